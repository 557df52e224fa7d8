// "Check for updates" from the real window against an update server that accepts and never answers:
// the window keeps taking events behind a progress window, and Cancel ends the wait, the transfer
// and the check. The library is the real one beside the test program.
#include <chrono>

#include <wx/progdlg.h>

#include "FrameTestSupport.h"
#include "app/UpdateCheckCaller.h"
#include "support/SilentServer.h"
#include "widgets/ProgressDialogEx.h"

using namespace frametest;
using namespace qmtest;

namespace {

wxProgressDialogEx* FindUpdateProgress()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* progress = dynamic_cast<wxProgressDialogEx*>(window); progress && progress->IsShown())
            return progress;
    return nullptr;
}

} // namespace

TEST(UpdateCheckCancel, CancelEndsTheWaitForAServerThatNeverAnswers)
{
    ScopedTestConfig config;
    CSilentServer server;
    config.Config().Write(kUpdateUrlKey, wxString(server.Url("/versions/")));
    config.Config().Write(kUpdateUrlFallbackKey, wxString(server.Url("/fallback/")));
    jxFrame* frame = MakeFrame();

    std::vector<wxString> boxes;
    ModalAnswerer answerer([&](wxDialog* dialog) {
        boxes.push_back(dialog->GetTitle());
        return int(wxID_OK);
    });
    bool frameEnabledMeanwhile = true;
    wxString title;
    std::chrono::steady_clock::time_point cancelledAt;
    // Runs from the toolkit's timer: only while the window takes events during the check.
    WhenReady cancelWhenWaiting([&] { return server.Accepted() == 1 && FindUpdateProgress(); },
                                [&] {
                                    wxProgressDialogEx* progress = FindUpdateProgress();
                                    title = progress->GetTitle();
                                    frameEnabledMeanwhile = frame->IsEnabled();
                                    wxWindow* cancel = progress->FindWindow(wxID_CANCEL);
                                    ASSERT_NE(cancel, nullptr);
                                    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                                    click.SetEventObject(cancel);
                                    cancel->GetEventHandler()->ProcessEvent(click);
                                    cancelledAt = std::chrono::steady_clock::now();
                                });

    SendCommand(frame, ID_CHECK_UPDATES);
    const auto returnedAt = std::chrono::steady_clock::now();

    ASSERT_TRUE(cancelWhenWaiting.Done()) << "the window took no events while the server was asked";
    EXPECT_EQ(title, "Check for Updates");
    EXPECT_FALSE(frameEnabledMeanwhile) << "the progress window stands over the main window";
    // The library's own limit would end the wait after 30 s; a cancel that only stops looking would
    // leave it that long.
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(10));
    EXPECT_TRUE(CSilentServer::WaitUntil([&] { return server.ClosedByClient() == 1; }, 5000))
        << "the connection was left open";
    // A cancelled check asks no fallback and says nothing.
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FindUpdateProgress(), nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    DestroyFrame(frame);
}
