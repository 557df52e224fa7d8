// The progress window of "Check for updates" while the update server is asked.
#include "Screens.h"

#include "app/UpdateCheckWait.h"
#include "widgets/ProgressDialogEx.h"

#include <wx/evtloop.h>

namespace {

wxWindow* MakeProgress()
{
    // As for the file operations' progress: the screens program runs no event loop of its own.
    if (!wxEventLoopBase::GetActive()) {
        static wxEventLoop loop;
        wxEventLoopBase::SetActive(&loop);
    }
    wxProgressDialogEx* dlg = CreateUpdateCheckProgress(nullptr, false);
    dlg->Hide();
    return dlg;
}

QM_SCREEN("update-check-progress", MakeProgress,
          [](wxWindow* w) { static_cast<wxProgressDialogEx*>(w)->Pulse(); });

} // namespace
