#include "app/UpdateCheckWait.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <memory>
#include <thread>

#include "widgets/ProgressDialogEx.h"

namespace {

// Can abort, application-modal (the other windows take no input meanwhile), elapsed time, smooth bar.
constexpr int kWaitStyle = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_SMOOTH;
// How long the loop sleeps between two rounds of events.
constexpr unsigned long kPollMs = 20;

} // namespace

wxProgressDialogEx* CreateUpdateCheckProgress(wxWindow* parent, bool appModal)
{
    return new wxProgressDialogEx(_("Check for Updates"), _("Please wait while we ask the update server"),
                                  100, parent, appModal ? kWaitStyle : kWaitStyle & ~wxPD_APP_MODAL);
}

bool WaitForUpdateCheck(wxWindow* parent, const std::function<void(const std::atomic<bool>& cancel)>& work)
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work(cancel);
        done = true;
        wxWakeUpIdle();
    });
    {
        const std::unique_ptr<wxProgressDialogEx> progress(CreateUpdateCheckProgress(parent));
        while (!done) {
            // Cancel is taken as soon as it is pressed; the window stays, its button disabled, until the
            // worker has let go of the library.
            if (!progress->Pulse() || progress->WasCancelled())
                cancel = true;
            if (wxTheApp)
                wxTheApp->Yield(true);
            if (!done)
                wxMilliSleep(kPollMs);
        }
    }
    worker.join();
    return !cancel;
}
