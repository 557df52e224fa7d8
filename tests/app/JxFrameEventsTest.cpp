// The main window's handling of a run's thread events one at a time (as the toolkit would deliver
// them), the reporting interface's effect on the Search and Replace tools, the gauge's rules, the
// status bar and the hit markers.
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "FrameTestSupport.h"
#include "app/GaugeState.h"
#include "run/ContextHitInfo.h"
#include "run/ThreadEvents.h"

using namespace frametest;
using namespace qmtest;

namespace {

// Builds one thread event and has the frame process it before returning, so a test can check the
// effect on the next line without pumping. withPayload keeps two cases apart: an event with no
// payload at all, and one whose payload is a null record.
void Send(jxFrame* frame, int id, int value, const wxString& text = wxString(), bool withPayload = false,
          CContextHitInfo* record = nullptr)
{
    wxThreadEvent event(wxEVT_THREAD, id);
    event.SetInt(value);
    event.SetString(text);
    if (withPayload)
        event.SetPayload(record);
    frame->ProcessWindowEvent(event);
}

// The configuration is a member, so it is in place before SetUp makes the frame and goes only
// after TearDown has destroyed it. The frame never runs on the user's own settings.
class JxFrameEvents : public ::testing::Test {
protected:
    void SetUp() override { frame = MakeFrame(); }
    void TearDown() override { DestroyFrame(frame); }
    wxString ToolHelp(int id) const { return frame->m_toolBar->GetToolShortHelp(id); }

    ScopedTestConfig config;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameEvents, ProgressWithoutAWorkerChangesNothing)
{
    // By the gauge's rules the first value, 1000, would become the range and show the gauge. It
    // stays hidden here because no worker run is active.
    Send(frame, ID_THREAD_PROGRESS, 1000);
    Send(frame, ID_THREAD_PROGRESS, 10);
    EXPECT_FALSE(frame->m_gauge->IsShown());
    EXPECT_FALSE(frame->GetGaugeState().shown);
}

TEST_F(JxFrameEvents, HitRowsNeedARecordAndTheListTakesIt)
{
    Send(frame, ID_THREAD_HIT_LINE, 0, "no payload");
    Send(frame, ID_THREAD_HIT_LINE, 0, "null payload", true, nullptr);
    EXPECT_EQ(frame->m_results->GetItemCount(), 0);

    // The list takes over the record: the test never deletes it, and the row later gives back this
    // same pointer, not a copy.
    auto* record = new CContextHitInfo;
    record->line = 7;
    Send(frame, ID_THREAD_HIT_LINE, 0, "a hit", true, record);
    ASSERT_EQ(frame->m_results->GetItemCount(), 1);
    EXPECT_EQ(frame->m_results->GetRowText(0), "a hit");
    EXPECT_EQ(frame->m_results->GetItemLevel(0), 1);
    EXPECT_EQ(frame->m_results->GetRowHitInfo(0), record);

    // For plain rows the event's number is the tree level, 0 for a file and 1 for a row under it.
    // The hit above was sent with 0 and still landed at level 1.
    Send(frame, ID_THREAD_LINE, 0, "a file row");
    Send(frame, ID_THREAD_LINE, 1, "a row under it");
    ASSERT_EQ(frame->m_results->GetItemCount(), 3);
    EXPECT_EQ(frame->m_results->GetItemLevel(1), 0);
    EXPECT_EQ(frame->m_results->GetItemLevel(2), 1);
    EXPECT_EQ(frame->m_results->GetRowHitInfo(2), nullptr);
}

TEST_F(JxFrameEvents, StateEventsRouteToBeginEndAndStatus)
{
    // Set beforehand so that the end event can be seen to clear it.
    frame->m_resultsFilesOnly = true;
    // In a state event -1 begins a run and -2 ends it, while numbers from 0 up name the status
    // field that takes the text.
    Send(frame, ID_THREAD_STATE, -1);
    EXPECT_EQ(ToolHelp(ID_SEARCH), "Stop");
    EXPECT_EQ(ToolHelp(ID_REPLACE), "Replace");

    Send(frame, ID_THREAD_STATE, 0, "field zero");
    Send(frame, ID_THREAD_STATE, 1, "field one");
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), "field zero");
    EXPECT_EQ(frame->m_statusBar->GetStatusText(1), "field one");
    // A field the bar does not have is nothing to write to.
    Send(frame, ID_THREAD_STATE, 5, "no such field");

    Send(frame, ID_THREAD_STATE, -2);
    EXPECT_EQ(ToolHelp(ID_SEARCH), "Search");
    EXPECT_FALSE(frame->m_resultsFilesOnly);
    EXPECT_FALSE(frame->m_gauge->IsShown());
}

TEST_F(JxFrameEvents, ARunOnTheGuiThreadShowsStopOnlyWithoutItsProgressDialog)
{
    struct Case {
        bool progressDialog;
        const char* during;
    };
    // The argument of BeginRun and EndRun picks the tool: true for Replace, false for Search. The
    // other tool keeps its own text during the run.
    for (const Case& c : {Case{true, "Replace"}, Case{false, "Stop"}}) {
        SCOPED_TRACE(c.during);
        frame->m_options.showProgressWindow = c.progressDialog;
        frame->m_gui.BeginRun(true);
        EXPECT_EQ(ToolHelp(ID_REPLACE), c.during);
        EXPECT_EQ(ToolHelp(ID_SEARCH), "Search");
        frame->m_gui.EndRun(true);
        EXPECT_EQ(ToolHelp(ID_REPLACE), "Replace");
    }
    // A search reports Stop whatever the progress dialog setting.
    frame->m_options.showProgressWindow = true;
    frame->m_gui.BeginRun(false);
    EXPECT_EQ(ToolHelp(ID_SEARCH), "Stop");
    frame->m_gui.EndRun(false);
    EXPECT_EQ(ToolHelp(ID_SEARCH), "Search");
}

TEST_F(JxFrameEvents, RowsFollowLoadTreeClosedAndScrollResults)
{
    // With this on, a new hit is added under a closed file row: row 0 shows and row 1 exists but
    // stays hidden.
    frame->m_loadTreeClosed = true;
    frame->m_gui.AddLine("file", 0);
    frame->m_gui.AddHitLine("hit", new CContextHitInfo, 1);
    EXPECT_TRUE(frame->m_results->IsItemShown(0));
    EXPECT_FALSE(frame->m_results->IsItemShown(1));

    frame->m_loadTreeClosed = false;
    frame->m_scrollResults = true;
    frame->m_gui.AddLine("file 2", 0);
    frame->m_gui.AddHitLine("hit 2", new CContextHitInfo, 1);
    // The first two rows are still in the list, so "file 2" is row 2 and "hit 2" is row 3, and the
    // newest row becomes the current one.
    EXPECT_EQ(frame->m_results->GetCurrentRow(), 3);
}

TEST_F(JxFrameEvents, GaugeSitsInsideTheSecondStatusField)
{
    frame->SetSize(900, 600);
    PumpFor(50);
    wxRect field;
    ASSERT_TRUE(frame->m_statusBar->GetFieldRect(1, field));
    const wxRect gauge = frame->m_gauge->GetRect();
    // The gauge keeps two pixels free on each side, so width and height shrink by four. A field at
    // x 600 that is 200 wide gives a gauge at x 602 that is 196 wide.
    EXPECT_EQ(gauge, wxRect(field.x + 2, field.y + 2, field.width - 4, field.height - 4));
    // Field 0 takes three quarters of the bar.
    wxRect first;
    ASSERT_TRUE(frame->m_statusBar->GetFieldRect(0, first));
    EXPECT_NEAR(double(first.width) / double(first.width + field.width), 0.75, 0.03);

    // A second size shows that the gauge is placed again on each of these resizes and not just
    // once at the start.
    frame->SetSize(700, 500);
    PumpFor(50);
    ASSERT_TRUE(frame->m_statusBar->GetFieldRect(1, field));
    EXPECT_EQ(frame->m_gauge->GetRect(), wxRect(field.x + 2, field.y + 2, field.width - 4, field.height - 4));
}

TEST_F(JxFrameEvents, NullHitMarkersAreEmptyAndTheFilterIndicatorFollowsTheFilter)
{
    frame->m_results->SetHitMarkers(static_cast<const wxChar*>(nullptr), static_cast<const wxChar*>(nullptr));
    EXPECT_EQ(frame->m_results->GetBeforeHitMarker(), "");
    EXPECT_EQ(frame->m_results->GetAfterHitMarker(), "");

    frame->UpdateFiltersIndicator();
    EXPECT_EQ(frame->m_statusBar->GetStatusText(1), "");
    frame->m_options.filter.minSize = 10;
    frame->UpdateFiltersIndicator();
    EXPECT_EQ(frame->m_statusBar->GetStatusText(1), "Filters");
    // With the size limit gone, an ignoreBits of 0 is enough to keep the filter active: no
    // attribute is ignored any more, so the indicator stays.
    frame->m_options.filter.minSize = 0;
    frame->m_options.filter.ignoreBits = 0;
    frame->UpdateFiltersIndicator();
    EXPECT_EQ(frame->m_statusBar->GetStatusText(1), "Filters");
}

TEST(GaugeState, FirstValueIsTheRangeAndReachingItHides)
{
    // One value given to Apply and the state expected right after it.
    struct Step {
        int value;
        bool shown;
        int range;
        int position;
    };
    // While the gauge is hidden, a value becomes the range and shows it; while it is shown, a
    // value becomes the position and hides it once it reaches the range. With 100, 30, 99, 100 the
    // range is 100, the position moves to 30 and 99, and the last 100 hides. Showing again does
    // not reset the position, which is why the last run ends with range 20 and position 70.
    const std::vector<std::vector<Step>> runs = {
        {{100, true, 100, 0}, {30, true, 100, 30}, {99, true, 100, 99}, {100, false, 100, 100}},
        // A run over nothing: range 0, and the next value hides the gauge again.
        {{0, true, 0, 0}, {0, false, 0, 0}},
        // A value beyond the range hides; the next shows with that value as its range.
        {{50, true, 50, 0}, {70, false, 50, 70}, {20, true, 20, 70}},
    };
    for (const auto& run : runs) {
        CGaugeState state;
        for (const Step& step : run) {
            state.Apply(step.value);
            EXPECT_EQ(state.shown, step.shown) << step.value;
            EXPECT_EQ(state.range, step.range) << step.value;
            EXPECT_EQ(state.position, step.position) << step.value;
            // The values meant for the widget are kept in bounds even where the raw state is not:
            // range 0 still gives at least 1, and position 70 with range 20 is held to the
            // widget's range.
            EXPECT_GE(state.WidgetRange(), 1);
            EXPECT_LE(state.WidgetPosition(), state.WidgetRange());
        }
    }
}
