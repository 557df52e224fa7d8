// The main window driven from the keyboard alone, with real key presses at the X server under a window
// manager and the progress window on (as the program starts): Enter searches from any control and leaves
// the keys with the rows, also after the progress window and every dialog have gone; Esc stops a run;
// Tab and Shift+Tab leave the results list; Down and Home start at the first row.
#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <memory>

#include "FrameTestSupport.h"
#include "dialogs/FileOperations.h"
#include "dialogs/NoFilesDlg.h"
#include "dialogs/ViewContextDlg.h"
#include "support/ScreenLock.h"
#include "support/TestWindowManager.h"
#include "widgets/ProgressDialogEx.h"

using namespace frametest;
using namespace qmtest;

namespace {

class JxFrameKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunsAlone())
            GTEST_SKIP() << "ran in a process of its own";
        screen = std::make_unique<ScreenLock>();
        wm = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(wm->IsRunning()) << "openbox (scripts/install-deps)";
        folder.ManyHits(20, 20);
        frame = MakeFrame();
        frame->m_options.showProgressWindow = true;
        // Esc on an idle window would close it.
        frame->m_escapeCloses = false;
        SetJob(frame, "needle", folder.root);
        frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event) {
                ++searches;
                event.Skip();
            },
            ID_SEARCH);
    }
    void TearDown() override
    {
        if (frame)
            DestroyFrame(frame);
    }

    // A key pressed and released at the X server, into whatever window has the keyboard now.
    void Press(int key, int modifiers = wxMOD_NONE) { keys.Char(key, modifiers); }

    bool FocusIs(wxWindow* window, int timeoutMs = 3000)
    {
        return Pump([&] { return wxWindow::FindFocus() == window; }, timeoutMs);
    }

    // Enter pressed in the control: a search starts and ends.
    bool EnterSearches(wxWindow* from)
    {
        if (!ActivateWindow(frame, from))
            return false;
        const int before = searches;
        Press(WXK_RETURN);
        return Pump([&] { return searches > before && !frame->IsRunActive(); }, 20000);
    }

    std::unique_ptr<ScreenLock> screen;
    ScopedTestConfig config;
    Folder folder;
    std::unique_ptr<TestWindowManager> wm;
    jxFrame* frame = nullptr;
    wxUIActionSimulator keys;
    int searches = 0;
};

} // namespace

TEST_F(JxFrameKeyboard, EnterFromAnyControlSearchesAndLeavesTheKeysWithTheRows)
{
    const struct {
        const char* name;
        wxWindow* control;
    } starts[] = {
        {"search field", frame->m_searchField},
        {"replace field", frame->m_replaceField},
        {"path button", frame->m_pathButton},
        {"results", frame->m_results},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ASSERT_TRUE(EnterSearches(start.control));
        ASSERT_GT(frame->m_results->GetItemCount(), 400);
        EXPECT_TRUE(FocusIs(frame->m_results)) << "the progress window gave the keys back to the rows";

        // The rows take their keys at once.
        Press(WXK_DOWN);
        EXPECT_TRUE(Pump([&] { return frame->m_results->GetCurrentRow() == 0; }));
        Press(WXK_DOWN);
        EXPECT_TRUE(Pump([&] { return frame->m_results->GetCurrentRow() == 1; }));
        Press(WXK_HOME);
        EXPECT_TRUE(Pump([&] { return frame->m_results->GetCurrentRow() == 0; }));
        Press('a', wxMOD_CONTROL);
        EXPECT_TRUE(Pump([&] { return frame->m_results->GetSelectedFiles().size() == 20; })) << "Ctrl+A";
        // F5 opens the current row, here in View Context; Esc closes it and the keys come back.
        int views = 0;
        {
            ModalAnswerer view([&](wxDialog* dialog) {
                if (dynamic_cast<ViewContextDlg*>(dialog)) {
                    ++views;
                    dialog->CallAfter([this, dialog] {
                        if (ActivateWindow(dialog))
                            Press(WXK_ESCAPE);
                    });
                }
                return int(wxID_NONE);
            });
            Press(WXK_DOWN);
            Press(WXK_F5);
            EXPECT_TRUE(Pump([&] { return views == 1 && wxWindow::FindFocus() == frame->m_results; }))
                << "F5 opened View Context and its close gave the keys back";
        }

        // Enter from the rows starts the next search.
        const int before = searches;
        Press(WXK_RETURN);
        EXPECT_TRUE(Pump([&] { return searches == before + 1 && !frame->IsRunActive(); }, 20000));
        EXPECT_TRUE(FocusIs(frame->m_results));
    }
}

TEST_F(JxFrameKeyboard, EscStopsASearchStartedWithEnter)
{
    ASSERT_TRUE(ActivateWindow(frame, frame->m_searchField));
    // The worker stops at a full queue that nobody takes: the run goes on until it is stopped.
    frame->HoldRunEvents(true);
    frame->GetRowBatcher().SetCapacity(4);
    Press(WXK_RETURN);
    ASSERT_TRUE(
        Pump([&] { return frame->IsWorkerRunActive() && frame->GetRowBatcher().GetPendingCount() >= 4; }));
    EXPECT_TRUE(FocusIs(frame->m_results));
    Press(WXK_ESCAPE);
    EXPECT_TRUE(Pump([&] { return frame->IsStopRequested(); })) << "Esc reached the window's key hook";
    EXPECT_TRUE(ReleaseHeldRun(frame));
    EXPECT_TRUE(FocusIs(frame->m_results));
}

TEST_F(JxFrameKeyboard, EscInTheProgressWindowStopsTheRun)
{
    // Enough files that the run is still going when the key arrives; a stopped run leaves most alone.
    folder.ManyHits(400, 40);
    frame->m_options.backupFolder.clear();
    ASSERT_TRUE(ActivateWindow(frame, frame->m_replaceField));
    frame->m_replaceField->SetValue("pin");
    bool pressed = false;
    WhenReady escape(
        [] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* progress = dynamic_cast<wxProgressDialogEx*>(window))
                    if (progress->IsShown() && progress->IsActive())
                        return true;
            return false;
        },
        [&] {
            pressed = true;
            Press(WXK_ESCAPE);
        });
    SendCommand(frame, ID_REPLACE);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_TRUE(pressed) << "the progress window came up with the keys";
    int untouched = 0;
    for (int f = 0; f < 400; ++f)
        untouched += folder.Read(wxString::Format("f%02d.txt", f)).find("needle") != std::string::npos;
    EXPECT_GT(untouched, 0) << "Esc in the progress window stopped the run";
    EXPECT_TRUE(FocusIs(frame->m_replaceField)) << "the keys went back where they were";
}

TEST_F(JxFrameKeyboard, TabAndShiftTabMoveOnFromTheRows)
{
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    ASSERT_TRUE(ActivateWindow(frame, frame->m_results));
    Press(WXK_TAB);
    EXPECT_TRUE(FocusIs(frame->m_searchField)) << "Tab: the first control after the list, round the panel";
    ASSERT_TRUE(ActivateWindow(frame, frame->m_results));
    Press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(FocusIs(frame->m_pathButton)) << "Shift+Tab: the control before the list";
}

TEST_F(JxFrameKeyboard, DownOrHomeWithoutACurrentRowMakesTheFirstRowCurrent)
{
    ASSERT_TRUE(EnterSearches(frame->m_searchField));
    EXPECT_EQ(frame->m_results->GetCurrentRow(), -1) << "the rows of a run leave no current row behind";
    for (int key : {int(WXK_DOWN), int(WXK_HOME)}) {
        SCOPED_TRACE(key);
        frame->m_results->RestoreCurrentRow(-1);
        frame->m_results->SetSelected(-1, false);
        ASSERT_TRUE(ActivateWindow(frame, frame->m_results));
        Press(key);
        EXPECT_TRUE(Pump([&] { return frame->m_results->GetCurrentRow() == 0; }));
        EXPECT_TRUE(frame->m_results->IsItemSelected(0));
    }
    // With "Scroll Results" the current row follows the rows as they come, as before.
    frame->m_scrollResults = true;
    ASSERT_TRUE(EnterSearches(frame->m_searchField));
    EXPECT_EQ(frame->m_results->GetCurrentRow(), frame->m_results->GetItemCount() - 1);
}

TEST_F(JxFrameKeyboard, TheKeysComeBackAfterEveryBoxOfAKeyboardRun)
{
    // Nothing found: the notice comes after the progress window; Enter closes it.
    SetJob(frame, "needle", folder.root, "*.none");
    int notices = 0;
    ModalAnswerer notice([&](wxDialog* dialog) {
        if (dynamic_cast<NoFilesDlg*>(dialog)) {
            ++notices;
            dialog->CallAfter([this, dialog] {
                if (ActivateWindow(dialog))
                    Press(WXK_ESCAPE);
            });
        }
        return int(wxID_NONE);
    });
    ASSERT_TRUE(EnterSearches(frame->m_maskField));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(FocusIs(frame->m_results));

    // F2 opens File Operations over the rows; its Esc gives the keys back to them.
    SetJob(frame, "needle", folder.root);
    ASSERT_TRUE(EnterSearches(frame->m_maskField));
    ASSERT_TRUE(FocusIs(frame->m_results));
    int operations = 0;
    ModalAnswerer files([&](wxDialog* dialog) {
        if (dynamic_cast<FileOperations*>(dialog)) {
            ++operations;
            dialog->CallAfter([this, dialog] {
                if (ActivateWindow(dialog))
                    Press(WXK_ESCAPE);
            });
        }
        return int(wxID_NONE);
    });
    Press(WXK_F2);
    EXPECT_TRUE(Pump([&] { return operations == 1 && wxWindow::FindFocus() == frame->m_results; }));
}
