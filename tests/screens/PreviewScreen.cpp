// The file operation preview as a copy shows it: files from a project folder and its subfolders beside
// their targets on a backup drive.
#include "Screens.h"

#include "dialogs/FileOperationsPreview.h"

namespace {

wxWindow* MakePreview()
{
    auto* dlg = new FileOperationsPreview(nullptr, FileOperationsPreview::kId, "File Operation Preview");
    const char* names[] = {
        "README.md",
        "CMakeLists.txt",
        "docs/installation guide.html",
        "docs/images/toolbar-search.png",
        "src/main.cpp",
        "src/search/pattern_matcher.cpp",
        "src/search/pattern_matcher.h",
        "src/ui/caf\xc3\xa9_menu.cpp",
        "tests/fixtures/long file name with several words in it.txt",
        "tools/release.sh",
    };
    wxArrayString from;
    wxArrayString to;
    for (const char* name : names) {
        from.Add("/home/dana/projects/lighthouse/" + wxString::FromUTF8(name));
        to.Add("/media/dana/BACKUP/lighthouse-2024/" + wxString::FromUTF8(name));
    }
    dlg->SetMessage("Copying files...");
    dlg->SetFromList(from);
    dlg->SetToList(to);
    return dlg;
}

QM_SCREEN("file-operations-preview", MakePreview, nullptr);

} // namespace
