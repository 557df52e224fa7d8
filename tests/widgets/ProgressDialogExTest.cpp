// The progress dialog: at most one update every 500 ms on its clock, values above the range ignored,
// Cancel taken on the press, and its position kept under its title.
#include "support/GuiTestSupport.h"
#include "widgets/ProgressDialogEx.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

using namespace qmtest;

namespace {

constexpr int kStyle = wxPD_CAN_ABORT | wxPD_AUTO_HIDE;

} // namespace

TEST(ProgressDialogEx, UpdatesAreLimitedToOneEvery500Milliseconds)
{
    ScopedTestConfig config;
    wxProgressDialogEx dlg("Getting file list", "Please wait", 100, nullptr, kStyle);
    int64_t now = 0; // a clock at its very start: the first update must still go through
    dlg.SetClock([&] { return now; });

    EXPECT_TRUE(dlg.Update(10, "first"));
    EXPECT_EQ(dlg.GetValue(), 10);
    EXPECT_EQ(dlg.GetMessage(), "first");

    now += 100;
    EXPECT_TRUE(dlg.Update(20, "second"));
    EXPECT_EQ(dlg.GetValue(), 10) << "100 ms later the gauge stays";
    EXPECT_EQ(dlg.GetMessage(), "first");

    now += 399;
    EXPECT_TRUE(dlg.Update(25));
    EXPECT_EQ(dlg.GetValue(), 10) << "499 ms after the last update";

    now += 1;
    EXPECT_TRUE(dlg.Update(30, "third"));
    EXPECT_EQ(dlg.GetValue(), 30);
    EXPECT_EQ(dlg.GetMessage(), "third");

    // Above the range: go on, nothing shown, and the 500 ms start again.
    now += 500;
    EXPECT_TRUE(dlg.Update(150, "too far"));
    EXPECT_EQ(dlg.GetValue(), 30);
    EXPECT_EQ(dlg.GetMessage(), "third");
    now += 100;
    EXPECT_TRUE(dlg.Update(40));
    EXPECT_EQ(dlg.GetValue(), 30);

    // Pulse shares the limit.
    now += 500;
    EXPECT_TRUE(dlg.Pulse("pulsing"));
    EXPECT_EQ(dlg.GetMessage(), "pulsing");
    now += 10;
    EXPECT_TRUE(dlg.Pulse("too soon"));
    EXPECT_EQ(dlg.GetMessage(), "pulsing");
    now += 490;
    EXPECT_TRUE(dlg.Update(50, "after pulse"));
    EXPECT_EQ(dlg.GetValue(), 50);
}

TEST(ProgressDialogEx, PressingCancelStopsAtTheNextUpdate)
{
    ScopedTestConfig config;
    wxProgressDialogEx dlg("Replacing", "Please wait", 100, nullptr, kStyle);
    int64_t now = 1000;
    dlg.SetClock([&] { return now; });
    EXPECT_TRUE(dlg.Update(1));

    wxWindow* cancel = dlg.FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(dlg.WasCancelled()) << "registered on the press, before any click event";

    now += 100;
    EXPECT_TRUE(dlg.Update(2)) << "within the 500 ms nothing is asked";
    now += 500;
    EXPECT_FALSE(dlg.Update(3));
}

TEST(ProgressDialogEx, PositionIsKeptUnderTheTitle)
{
    ScopedTestConfig config;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(600, 400));
    frame->Show();
    config.Config().Write("Getting file list", "150,160");
    {
        wxProgressDialogEx dlg("Getting file list", "Please wait", 100, frame, kStyle);
        EXPECT_EQ(dlg.GetPosition(), wxPoint(150, 160));
        dlg.Move(170, 180);
        PumpFor(100); // the move event records the new position
    }
    EXPECT_EQ(config.Config().Read("Getting file list", wxString()), "170,180");

    // A position off the virtual screen is not used.
    config.Config().Write("Getting file list", "5000,160");
    {
        wxProgressDialogEx dlg("Getting file list", "Please wait", 100, frame, kStyle);
        EXPECT_NE(dlg.GetPosition().x, 5000);
    }

    frame->Destroy();
}
