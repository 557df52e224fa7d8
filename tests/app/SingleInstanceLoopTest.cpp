// The raise listener under the toolkit's own event loop, as the program runs it.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/thread.h>

#include "platform/SingleInstance.h"
#include "support/GuiTestSupport.h"

namespace {

TEST(SingleInstanceEventLoop, RaiseRequestsReachTheGuiThread)
{
    const wxString folder = qmtest::MakeTempFolder("instance");
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "first");
    frame->Show();
    int raised = 0;
    bool onGuiThread = true;
    CSingleInstance first(folder);
    // The callback refers to raised, onGuiThread and frame. They are declared before first, so
    // they outlive it.
    ASSERT_TRUE(first.Claim([&] {
        ++raised;
        // One call off the main thread keeps the flag false, so a later good call cannot hide it.
        onGuiThread = onGuiThread && wxIsMainThread();
        frame->Raise();
    }));
    ASSERT_TRUE(first.IsListening());

    {
        CSingleInstance second(folder);
        // No request is sent by hand before raised is expected to reach 1, so the refused claim
        // itself must raise the first window.
        EXPECT_FALSE(second.Claim([] { FAIL() << "the second instance takes no requests"; }));
    }
    EXPECT_TRUE(qmtest::Pump([&] { return raised == 1; }));
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(qmtest::Pump([&] { return raised == 2; }));
    EXPECT_TRUE(onGuiThread);
    frame->Destroy();
    // Destroy only marks a top-level window for deletion, and the event loop carries it out.
    qmtest::PumpFor(20);
}

} // namespace
