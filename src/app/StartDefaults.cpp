#include "app/StartDefaults.h"

#include <wx/utils.h>

#include "platform/Associations.h"
#include "platform/Launcher.h"

namespace {

const char* const kHexEditorName = "Hexvane64";

wxString Quoted(const wxString& text)
{
    return "\"" + text + "\"";
}

} // namespace

wxString DefaultViewerCommand(const ProgramLookup& associatedProgram)
{
    const wxString program = associatedProgram ? associatedProgram(".txt") : wxString();
    return program.empty() ? wxString("xdg-open") : program;
}

wxString DefaultViewerCommand()
{
    return DefaultViewerCommand(&GetAssociatedExecutable);
}

wxString BinaryEditorCommand(const wxString& stored, const ProgramLookup& findOnPath)
{
    // The program word decides: the arguments of the command made here hold "/" themselves.
    wxString first = stored;
    first.Trim(false);
    if (first.StartsWith("\""))
        first = first.Mid(1).BeforeFirst('"');
    else
        first = first.BeforeFirst(' ');
    if (first.find('/') != wxString::npos)
        return stored;
    wxString program = findOnPath ? findOnPath(kHexEditorName) : wxString();
    if (program.empty())
        program = kHexEditorName;
    return Quoted(program) + " " + Quoted("%path%") + " /s%start% /l%length%";
}

wxString BinaryEditorCommand(const wxString& stored)
{
    return BinaryEditorCommand(stored, &FindProgramOnPath);
}

wxString PdfViewerCommand(const wxString& stored, const wxString& associated)
{
    if (associated.empty())
        return stored;
    wxString command = Quoted(associated);
    if (associated.find("Acro") != wxString::npos)
        command += " /A " + Quoted("page=%page%");
    return command + " " + Quoted("%path%");
}

wxString DefaultFavoritesFolder()
{
    wxString home = wxGetHomeDir();
    if (!home.EndsWith("/"))
        home += "/";
    return home + "Quillmark/Favorites";
}
