#include "app/StartDefaults.h"

#include <wx/utils.h>

#include "platform/Launcher.h"

namespace {

// The hex editors looked for, in this order, each with the arguments that open a file in it (none of
// them takes a position to go to).
const struct {
    const char* name;
    const char* arguments;
} kHexEditors[] = {
    {"ghex", "\"%path%\""},
    {"okteta", "\"%path%\""},
    {"bless", "\"%path%\""},
};

wxString Quoted(const wxString& text)
{
    return "\"" + text + "\"";
}

wxString HomeFolder()
{
    wxString home = wxGetHomeDir();
    while (home.length() > 1 && home.EndsWith("/"))
        home.RemoveLast();
    return home;
}

} // namespace

wxString DefaultViewerCommand(const AssociationLookup& associatedProgram)
{
    const AssociatedProgram program = associatedProgram ? associatedProgram(".txt") : AssociatedProgram();
    if (program.path.empty())
        return "xdg-open";
    return program.needsTerminal ? wxString() : program.path;
}

wxString DefaultViewerCommand()
{
    return DefaultViewerCommand(&GetAssociatedProgram);
}

wxString BinaryEditorCommand(const wxString& stored, const ProgramLookup& findOnPath)
{
    // The program word decides: the arguments of a command hold "/" themselves.
    wxString first = stored;
    first.Trim(false);
    if (first.StartsWith("\""))
        first = first.Mid(1).BeforeFirst('"');
    else
        first = first.BeforeFirst(' ');
    if (first.find('/') != wxString::npos)
        return stored;
    for (const auto& editor : kHexEditors) {
        const wxString program = findOnPath ? findOnPath(editor.name) : wxString();
        if (!program.empty())
            return Quoted(program) + " " + editor.arguments;
    }
    return wxString();
}

wxString BinaryEditorCommand(const wxString& stored)
{
    return BinaryEditorCommand(stored, &FindProgramOnPath);
}

wxString PdfViewerCommand(const wxString& stored, const AssociatedProgram& associated)
{
    // A terminal program started alone shows nothing; the stored value (or, when that is empty, the
    // desktop's own way of opening the file) does better.
    if (associated.path.empty() || associated.needsTerminal)
        return stored;
    wxString command = Quoted(associated.path);
    if (associated.path.find("Acro") != wxString::npos)
        command += " /A " + Quoted("page=%page%");
    return command + " " + Quoted("%path%");
}

wxString DefaultFavoritesFolder()
{
    wxString home = HomeFolder();
    if (!home.EndsWith("/"))
        home += "/";
    return home + "Quillmark/Favorites";
}

wxString FirstStartFolder()
{
    return HomeFolder();
}
