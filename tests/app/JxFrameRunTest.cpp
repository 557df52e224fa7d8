// Searches run from the main window on its worker thread over temporary folders: the rows, the
// header, the counts and status texts as the run reports them, in the run's order; the gauge and the
// Search tool during and after the run; a second start that stops instead; a close during a run; and
// a run on the GUI thread. A window touched from the worker fails the test through the reporting
// interface's assertion.
#include <memory>
#include <thread>

#include <gtest/gtest-spi.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "FrameTestSupport.h"
#include "filemodel/FileData.h"
#include "run/ContextHitInfo.h"
#include "run/HitLocation.h"
#include "run/JxGuiInterface.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"

using namespace frametest;
using namespace qmtest;

namespace {

// The window of a reference run: the rows exactly as the run reports them.
class RecordingGui : public JxGuiInterface {
public:
    struct Row {
        wxString text;
        int level;
        int64_t line; // -1 for a row without a hit record
    };
    void BeginRun(bool) override {}
    void EndRun(bool) override {}
    void AddLine(const wxString& text, int level) override { rows.push_back({text, level, -1}); }
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override
    {
        std::unique_ptr<CContextHitInfo> owned(record);
        rows.push_back({text, level, record ? record->line : -1});
    }
    void SetStatus(const wxString& text, int field) override
    {
        if (field == 0)
            lastStatus = text;
    }
    std::vector<Row> rows;
    wxString lastStatus;
};

// The same job run on this thread straight through the core, over the frame's own file list.
RecordingGui ReferenceRun(jxFrame* frame, const wxString& search)
{
    RecordingGui gui;
    CSearchOptions options;
    options.Assign(frame->m_options);
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.Begin(&frame->m_files, frame->m_listSizeTotal, false);
    CStringPair pair(frame->m_ownPair);
    pair.searchText = search;
    CSearchReplaceRun run(&frame->m_files);
    run.SetReporter(&reporter);
    run.AddPair(&pair);
    run.options.Assign(options);
    run.Run(false);
    reporter.End();
    return gui;
}

wxString ToolHelp(jxFrame* frame, int id)
{
    return frame->m_toolBar->GetToolShortHelp(id);
}

} // namespace

TEST(JxFrameRun, WorkerSearchListsTheRunsRowsHeaderAndCounts)
{
    ScopedTestConfig config;
    Folder folder;
    folder.File("a.txt", "one needle here\nnothing\nneedle and needle\n");
    folder.File("b.txt", "no hits at all\n");
    folder.File("sub/c.txt", "a needle\n");
    folder.File("skip.dat", "needle in a file the mask leaves out\n");

    jxFrame* frame = MakeFrame();
    SetJob(frame, "needle", folder.root + "/");
    SendCommand(frame, ID_SEARCH);
    EXPECT_TRUE(frame->IsWorkerRunActive());
    // The header is the window's before the worker starts.
    const wxString header = frame->m_results->GetHeaderText();
    EXPECT_NE(header.find("needle"), wxString::npos) << header;
    EXPECT_NE(header.find(folder.root), wxString::npos) << header;
    ASSERT_TRUE(WaitForRunEnd(frame));

    // The trailing "/" of the path went; the walk found the three text files.
    EXPECT_EQ(frame->m_pathText, folder.root);
    EXPECT_EQ(frame->m_files.size(), 3u);
    EXPECT_FALSE(frame->IsFileListStale());

    const RecordingGui reference = ReferenceRun(frame, "needle");
    ASSERT_EQ(size_t(frame->m_results->GetItemCount()), reference.rows.size());
    for (size_t i = 0; i < reference.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->m_results->GetRowText(int64_t(i)), reference.rows[i].text);
        EXPECT_EQ(frame->m_results->GetItemLevel(int64_t(i)), reference.rows[i].level);
        const CContextHitInfo* record = frame->m_results->GetRowHitInfo(int64_t(i));
        EXPECT_EQ(record ? record->line : -1, reference.rows[i].line);
    }
    // Two files with hits: their rows, and the summary with the counts.
    EXPECT_EQ(reference.rows.front().text,
              wxString::Format("Processing file : %s%s", wxString(kFileRowMarker), folder.Path("a.txt")));
    const wxString summary = "Searched 3 file(s), found 4 occurrences in 2 file(s)";
    EXPECT_EQ(frame->m_results->GetRowText(frame->m_results->GetItemCount() - 1), summary);
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), summary);
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), reference.lastStatus);
    EXPECT_EQ(frame->m_reporter.GetFilesListed(), 2u);

    EXPECT_EQ(ToolHelp(frame, ID_SEARCH), "Search");
    EXPECT_FALSE(frame->m_gauge->IsShown());
    // Many rows, few batches: the rows came in a handful of takes, never one event each.
    EXPECT_LE(frame->GetRowBatcher().GetBatchCount(), 5u);
    DestroyFrame(frame);
}

TEST(JxFrameRun, GaugeAndToolFollowTheRunEventByEvent)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(6, 3);
    jxFrame* frame = MakeFrame();
    SetJob(frame, "needle", folder.root);

    frame->HoldRunEvents(true);
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(Pump([&] { return frame->IsWorkerFinished(); }));
    // Nothing the worker queued has been handled: the window is as before, the run still active.
    EXPECT_TRUE(frame->IsRunActive());
    EXPECT_EQ(ToolHelp(frame, ID_SEARCH), "Search");
    EXPECT_EQ(frame->m_results->GetItemCount(), 0);

    const int total = int(frame->m_listSizeTotal);
    ASSERT_GT(total, 0);
    bool sawStop = false, sawGauge = false, sawRows = false;
    while (frame->ProcessRunEvents(1, 1000) == 1) {
        if (ToolHelp(frame, ID_SEARCH) == "Stop")
            sawStop = true;
        if (frame->m_gauge->IsShown()) {
            if (!sawGauge) {
                // The run's first progress value is its total: the gauge's range.
                EXPECT_EQ(frame->m_gauge->GetRange(), total);
                EXPECT_EQ(frame->GetGaugeState().range, total);
            }
            sawGauge = true;
            EXPECT_EQ(ToolHelp(frame, ID_SEARCH), "Stop");
        }
        if (frame->m_results->GetItemCount() > 0)
            sawRows = true;
    }
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(sawGauge);
    EXPECT_TRUE(sawRows);
    EXPECT_FALSE(frame->IsRunActive());
    EXPECT_FALSE(frame->m_gauge->IsShown());
    EXPECT_EQ(ToolHelp(frame, ID_SEARCH), "Search");

    // "Process only Files with Results" runs over the list as it is and is turned off at the end.
    const size_t files = frame->m_files.size();
    folder.File("new.txt", "needle\n");
    frame->HoldRunEvents(false);
    frame->m_resultsFilesOnly = true;
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_FALSE(frame->m_resultsFilesOnly);
    EXPECT_EQ(frame->m_files.size(), files);
    EXPECT_TRUE(frame->IsFileListStale());
    DestroyFrame(frame);
}

TEST(JxFrameRun, SecondStartWhileRunningStopsTheRun)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(40, 20);
    jxFrame* frame = MakeFrame();
    SetJob(frame, "needle", folder.root);

    ASSERT_TRUE(StartHeldSearch(frame));
    wxThread* worker = frame->GetThread();
    SendCommand(frame, ID_SEARCH);
    EXPECT_TRUE(frame->IsStopRequested());
    // Still the same run: no second worker, nothing cleared or built anew.
    EXPECT_EQ(frame->GetThread(), worker);
    EXPECT_EQ(frame->m_files.size(), 40u);
    ASSERT_TRUE(ReleaseHeldRun(frame));

    const std::vector<wxString> rows = RowTexts(frame->m_results);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Execution interrupted by the user!");
    int files = 0;
    for (const wxString& row : rows)
        files += row.StartsWith("Processing file : ") ? 1 : 0;
    EXPECT_LT(files, 40);
    EXPECT_EQ(ToolHelp(frame, ID_SEARCH), "Search");
    EXPECT_FALSE(frame->m_gauge->IsShown());

    // The next start is a new run of its own, to the end.
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_EQ(RowTexts(frame->m_results).back(), "Searched 40 file(s), found 800 occurrences in 40 file(s)");
    DestroyFrame(frame);
}

TEST(JxFrameRun, CloseDuringAWorkerRunIsVetoedStopsAndClosesAtTheEnd)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(40, 20);
    jxFrame* frame = MakeFrame();
    wxWeakRef<jxFrame> ref(frame);
    SetJob(frame, "needle", folder.root);

    ASSERT_TRUE(StartHeldSearch(frame));
    EXPECT_FALSE(frame->Close());
    PumpFor(50);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(frame->IsRunActive());
    EXPECT_TRUE(frame->IsStopRequested());

    frame->GetRowBatcher().SetCapacity(CRowBatcher::kDefaultCapacity);
    frame->HoldRunEvents(false);
    EXPECT_TRUE(Pump([&] { return !ref; }, 20000));
    // The window wrote its settings on its way out.
    EXPECT_FALSE(config.Config().Read("Main frame", wxString()).empty());
}

TEST(JxFrameRun, DestroyingTheWindowDuringARunStopsAndWaitsForTheWorker)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(40, 20);
    jxFrame* frame = MakeFrame();
    SetJob(frame, "needle", folder.root);
    ASSERT_TRUE(StartHeldSearch(frame));
    // A destroy that no close preceded must neither cut the worker off nor leave it running.
    DestroyFrame(frame);
}

TEST(JxFrameRun, ReplaceRunsOnTheGuiThreadAndACloseDuringItWaitsForItsEnd)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(30, 20);
    jxFrame* frame = MakeFrame();
    wxWeakRef<jxFrame> ref(frame);
    SetJob(frame, "needle", folder.root, "*.txt", "pin");
    // Asked once per file, the replace commits each file before the next and its rows flow at once.
    frame->m_options.promptMode = 1;
    ModalAnswerer yes([](wxDialog*) { return wxID_YES; });

    bool closeRefused = false, replaceToolStop = false;
    WhenReady during([&] { return frame->IsRunActive() && frame->m_results->GetItemCount() > 0; },
                     [&] {
                         EXPECT_FALSE(frame->IsWorkerRunActive());
                         replaceToolStop = ToolHelp(frame, ID_REPLACE) == "Stop";
                         closeRefused = !frame->Close();
                     });
    SendCommand(frame, ID_REPLACE);
    // The replace ran inside the command, on this thread.
    EXPECT_TRUE(during.Done());
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(replaceToolStop);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(frame->IsRunActive());
    EXPECT_EQ(RowTexts(frame->m_results).back(), "Execution interrupted by the user!");
    EXPECT_EQ(ToolHelp(frame, ID_REPLACE), "Replace");
    // The stop came between files: every file is whole, either replaced or as it was.
    int replaced = 0;
    for (int f = 0; f < 30; ++f) {
        const std::string text = folder.Read(wxString::Format("f%02d.txt", f));
        if (text.find("pin") != std::string::npos) {
            ++replaced;
            EXPECT_EQ(text.find("needle"), std::string::npos);
        }
    }
    EXPECT_LT(replaced, 30);
    EXPECT_TRUE(Pump([&] { return !ref; }, 10000));
}

TEST(JxFrameRun, BothFieldsShowingTheBatchMarkerRunThePairListWithoutItsIgnoredPairs)
{
    ScopedTestConfig config;
    Folder folder;
    folder.File("a.txt", "alpha\nbeta\ngamma\n");
    jxFrame* frame = MakeFrame();
    for (const char* text : {"alpha", "beta", "gamma"}) {
        auto pair = std::make_unique<CStringPair>();
        pair->searchText = text;
        pair->ignored = wxString(text) == "beta";
        frame->m_pairList.push_back(std::move(pair));
    }
    SetJob(frame, frame->m_batchMarker, folder.root, "*.txt", frame->m_batchMarker);
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    wxString hits;
    for (int64_t i = 0; i < frame->m_results->GetItemCount(); ++i) {
        if (frame->m_results->GetRowHitInfo(i))
            hits += frame->m_results->GetItemText(i, 0) + "|";
    }
    EXPECT_NE(hits.find("alpha"), wxString::npos) << hits;
    EXPECT_NE(hits.find("gamma"), wxString::npos) << hits;
    EXPECT_EQ(hits.find("beta"), wxString::npos) << hits;
    // The own pair was not run and kept its texts.
    EXPECT_NE(frame->m_ownPair.searchText, frame->m_batchMarker);

    // Only one field showing the marker: the own pair runs, with the marker as its text.
    SetJob(frame, frame->m_batchMarker, folder.root, "*.txt", "x");
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_EQ(frame->m_ownPair.searchText, frame->m_batchMarker);
    frame->m_pairList.clear();
    DestroyFrame(frame);
}

TEST(JxFrameRun, EmptySearchTextListsTheFiles)
{
    ScopedTestConfig config;
    Folder folder;
    folder.File("a.txt", "x");
    folder.File("b.txt", "y");
    jxFrame* frame = MakeFrame();
    SetJob(frame, "", folder.root);
    SendCommand(frame, ID_SEARCH);
    EXPECT_FALSE(frame->IsRunActive());
    const std::vector<wxString> rows = RowTexts(frame->m_results);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Processing file : " + wxString(kFileRowMarker) + folder.Path("a.txt"));
    EXPECT_EQ(rows[2], "Found 2 files");
    DestroyFrame(frame);
}

void ReportFromAnotherThread()
{
    std::thread worker([] {
        JxFrameGui gui(nullptr);
        gui.SetStatus("from the worker", 0);
    });
    worker.join();
}

TEST(JxFrameRun, TheReportingInterfaceAssertsItRunsOnTheGuiThread)
{
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(ReportFromAnotherThread(), "off the GUI thread");
}
