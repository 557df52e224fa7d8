// The focus given back after a window in front has gone, under a window manager: an application-modal
// progress window disables the windows behind it (under GTK their focused control loses the focus for
// good), and a dialog that shows one leaves its opener without a focused control unless it is given back.
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>

#include "support/GuiTestSupport.h"
#include "support/ScreenLock.h"
#include "support/TestWindowManager.h"
#include "widgets/FocusReturn.h"
#include "widgets/ProgressDialogEx.h"

#include <gtest/gtest.h>

using namespace qmtest;

namespace {

constexpr int kProgressStyle = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE;

class FocusReturn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunsAlone())
            GTEST_SKIP() << "ran in a process of its own";
        screen = std::make_unique<ScreenLock>();
        wm = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(wm->IsRunning()) << "openbox (scripts/install-deps)";
        frame = new wxFrame(nullptr, wxID_ANY, "focus");
        auto* column = new wxBoxSizer(wxVERTICAL);
        first = new wxTextCtrl(frame, wxID_ANY);
        second = new wxTextCtrl(frame, wxID_ANY);
        column->Add(first);
        column->Add(second);
        frame->SetSizer(column);
        frame->Show();
        ASSERT_TRUE(ActivateWindow(frame, second));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpFor(50);
    }

    // Shows an application-modal progress window over the frame, steps it to its end and lets it go.
    static void ShowProgress(wxWindow* parent)
    {
        wxProgressDialogEx progress("Working", "Please wait", 2, parent, kProgressStyle);
        progress.Update(1, "half");
        PumpFor(200);
        progress.SetClock([] { return int64_t(1) << 40; });
        progress.Update(2, "done");
    }

    bool SecondHasTheFocus()
    {
        return Pump([&] { return wxWindow::FindFocus() == second; }, 3000);
    }

    std::unique_ptr<ScreenLock> screen;
    ScopedTestConfig config;
    std::unique_ptr<TestWindowManager> wm;
    wxFrame* frame = nullptr;
    wxTextCtrl* first = nullptr;
    wxTextCtrl* second = nullptr;
};

} // namespace

TEST_F(FocusReturn, AProgressWindowGivesTheFocusBackToTheControlThatHadIt)
{
    ShowProgress(frame);
    EXPECT_TRUE(SecondHasTheFocus());
}

TEST_F(FocusReturn, ADialogThatShowedAProgressWindowGivesTheFocusBackToItsOpener)
{
    auto hook = std::make_unique<ModalFocusReturn>();
    hook->Register();
    wxDialog dialog(frame, wxID_ANY, "asks");
    auto* answer = new wxTextCtrl(&dialog, wxID_ANY);
    dialog.CallAfter([&] {
        ActivateWindow(&dialog, answer);
        // The progress window disables every window, the opener behind the dialog too.
        ShowProgress(&dialog);
        EXPECT_TRUE(Pump([&] { return wxWindow::FindFocus() == answer; }, 3000)) << "inside the dialog";
        dialog.EndModal(wxID_OK);
    });
    dialog.ShowModal();
    EXPECT_TRUE(SecondHasTheFocus()) << "back in the opener";
    hook->Unregister();
}

TEST_F(FocusReturn, AControlGoneMeanwhileOrDisabledIsLeftAlone)
{
    EXPECT_FALSE(ReturnFocusTo(nullptr));
    first->Disable();
    EXPECT_FALSE(ReturnFocusTo(first));
    EXPECT_TRUE(ReturnFocusTo(second));
    {
        ScopedFocusReturn note;
        EXPECT_EQ(note.GetNoted(), second);
        second->Destroy();
        second = nullptr;
    } // nothing to give the focus back to: no crash, nothing focused by mistake
    EXPECT_NE(wxWindow::FindFocus(), first);
}
