// The file operations dialog as F2 opens it over a search's results, and the progress of a copy.
#include "Screens.h"

#include "dialogs/FileOperations.h"
#include "widgets/ProgressDialogEx.h"

#include <wx/evtloop.h>
#include <wx/textctrl.h>

namespace {

wxWindow* MakeDialog()
{
    auto* dlg = new FileOperations(nullptr, FileOperations::kId, "File Operations");
    wxArrayString files;
    for (const char* name :
         {"README.md", "docs/installation guide.html", "src/main.cpp", "src/search/pattern_matcher.cpp",
          "tests/fixtures/long file name with words.txt"})
        files.Add("/home/dana/projects/lighthouse/" + wxString(name));
    dlg->SetFiles(files);
    dlg->SetSearchRoots("/home/dana/projects/lighthouse");
    return dlg;
}

wxWindow* MakeProgress()
{
    // The screens program runs no event loop, and the progress dialog would make a temporary one that
    // it deletes with itself while the program still yields through it; it finds this one instead.
    if (!wxEventLoopBase::GetActive()) {
        static wxEventLoop loop;
        wxEventLoopBase::SetActive(&loop);
    }
    auto* dlg = new wxProgressDialogEx("File Operations", "Copying files...", 400, nullptr,
                                       wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_SMOOTH);
    dlg->Hide();
    return dlg;
}

QM_SCREEN("file-operations", MakeDialog, [](wxWindow* w) {
    static_cast<FileOperations*>(w)->InitDialog();
    static_cast<FileOperations*>(w)->GetTargetField()->ChangeValue("/media/dana/BACKUP/lighthouse");
});
QM_SCREEN("file-operations-progress", MakeProgress,
          [](wxWindow* w) { static_cast<wxProgressDialogEx*>(w)->Update(170); });

} // namespace
