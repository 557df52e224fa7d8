// The main window on a first start, and after a small search: the fields as the user filled them, the rows of
// the files with hits, the summary row and the status bar.
#include "Screens.h"

#include "app/JxFrame.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

#include <wx/filename.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

wxString g_folder;

void WriteFile(const wxString& path, const std::string& text)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream out(path.ToStdString(wxConvUTF8), std::ios::binary | std::ios::trunc);
    out << text;
}

wxString MakeFixture()
{
    std::string pattern = (wxFileName::GetTempDir() + "/project.XXXXXX").ToStdString(wxConvUTF8);
    if (!mkdtemp(pattern.data()))
        return wxString();
    const wxString root = wxString::FromUTF8(pattern);
    WriteFile(root + "/src/palette.cpp",
              "// colours of the palette\nconst int colourCount = 16;\n"
              "int Pick(int index)\n{\n    return colours[index] ^ colourMask;\n}\n");
    WriteFile(root + "/src/theme.h", "struct colourPair {\n    Rgb colour;\n};\n");
    WriteFile(root + "/docs/readme.txt", "Pick a colour scheme in the options.\n");
    WriteFile(root + "/docs/notes.txt", "Nothing to see here.\n");
    return root;
}

wxWindow* MakeFrame()
{
    g_folder = MakeFixture();
    auto* frame = new jxFrame(nullptr);
    frame->m_options.showProgressWindow = false;
    frame->m_options.searchSubfolders = true;
    frame->m_searchField->SetValue("colour");
    frame->m_replaceField->SetValue("color");
    frame->m_maskField->SetValue("*.cpp;*.h;*.txt");
    frame->m_pathField->SetValue(g_folder);
    return frame;
}

void Search(wxWindow* window)
{
    auto* frame = static_cast<jxFrame*>(window);
    wxCommandEvent search(wxEVT_MENU, ID_SEARCH);
    frame->GetEventHandler()->ProcessEvent(search);
    for (int i = 0; i < 200 && frame->IsRunActive(); ++i)
        qmscreens::PumpFor(10);
    frame->m_results->SetSelected(2, true);
    frame->m_results->ScrollTo(0);
    if (!g_folder.empty())
        wxFileName::Rmdir(g_folder, wxPATH_RMDIR_RECURSIVE);
}

QM_SCREEN("main-window", MakeFrame, Search);

// What a first start shows: no settings, no command line.
QM_SCREEN(
    "main-window-first-start", [] { return static_cast<wxWindow*>(new jxFrame(nullptr)); }, nullptr);

} // namespace
