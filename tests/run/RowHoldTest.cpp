/*
 * Checks that rows written while an earlier file still waits for its outcome are kept back and
 * then come out file by file. The first tests drive CRowHold alone, with plain addresses as file
 * keys. The fixture's tests drive a reporter over two files in the order a run needs: Begin,
 * BeginFile, HoldRows for the first and then the second file, rows for either, ReleaseRows, End.
 * They compare what the recorded window has seen before and after each release, for direct calls
 * and for queued events.
 */
#include <gtest/gtest.h>

#include <wx/app.h>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "run/HitLocation.h"
#include "run/RowHold.h"

namespace {

CRowHold::Row Line(const char* text)
{
    CRowHold::Row row;
    row.text = text;
    return row;
}

// What a sink received, one "text" each.
struct Collected {
    std::vector<std::string> rows;
    // The returned function points back to this object, so the object must outlive it. Rows from
    // successive releases add up in the same list, which is why later checks repeat the earlier
    // rows.
    CRowHold::Sink Sink()
    {
        return [this](CRowHold::Row& row) { rows.push_back(row.text.ToStdString()); };
    }
};

// Only the addresses count, and separate objects have different ones although the values are
// equal.
const int a = 0, b = 0, c = 0; // their addresses stand for three files

TEST(RowHold, KeepsEachFilesRowsInOrderAndLateRowsAfterTheirFile)
{
    CRowHold hold;
    EXPECT_FALSE(hold.IsHolding());
    // No file has been begun, so the row is not stored; the first row released below is "a1".
    hold.Add(nullptr, Line("dropped: nothing is held"));
    hold.BeginFile(&a);
    // A null file stands for the last file begun, here a.
    hold.Add(nullptr, Line("a1"));
    hold.BeginFile(&a); // the last file already: nothing changes
    hold.BeginFile(&b);
    hold.Add(nullptr, Line("b1"));
    hold.BeginFile(&c);
    hold.Add(&c, Line("c1"));
    EXPECT_TRUE(hold.IsHolding());
    EXPECT_EQ(hold.LastFile(), &c);
    EXPECT_TRUE(hold.IsEarlierFile(&a));
    EXPECT_TRUE(hold.IsEarlierFile(&b));
    EXPECT_FALSE(hold.IsEarlierFile(&c));
    EXPECT_FALSE(hold.IsEarlierFile(nullptr));
    // Late rows of a and b go after their own rows, before the next file's.
    hold.Add(&a, Line("a2"));
    hold.Add(&b, Line("b2"));
    hold.Add(&a, Line("a3"));
    // A file that is not kept: the row is the last file's.
    static const int other = 0;
    hold.Add(&other, Line("c2"));
    EXPECT_GT(hold.HeldBytes(), 0u);

    Collected out;
    // Releasing up to a sends a's three rows and forgets a: it is no longer an earlier file and
    // has no tally, while b and c stay held.
    hold.Release(&a, out.Sink());
    EXPECT_EQ(out.rows, std::vector<std::string>({"a1", "a2", "a3"}));
    EXPECT_FALSE(hold.IsEarlierFile(&a));
    EXPECT_EQ(hold.Tally(&a), nullptr);
    hold.Release(&b, out.Sink());
    EXPECT_TRUE(hold.IsHolding());
    // Null releases all that is left, here c's rows, and ends the hold.
    hold.Release(nullptr, out.Sink());
    EXPECT_EQ(out.rows, std::vector<std::string>({"a1", "a2", "a3", "b1", "b2", "c1", "c2"}));
    EXPECT_FALSE(hold.IsHolding());
    EXPECT_EQ(hold.HeldBytes(), 0u);
}

TEST(RowHold, ReleasingTheLastFileOrAnUnknownOneEndsTheHold)
{
    // b is the last file held and c was never begun. In both cases the release must send
    // everything, since no held file comes after the one named.
    for (const void* upTo : {static_cast<const void*>(&b), static_cast<const void*>(&c)}) {
        CRowHold hold;
        hold.BeginFile(&a);
        hold.Add(nullptr, Line("a1"));
        hold.BeginFile(&b);
        hold.Add(nullptr, Line("b1"));
        *hold.Tally(&a) = 3;
        // Tally points to a counter kept for each held file. It starts at 0 and is changed through
        // the pointer, so the 3 stored for a leaves b's at 0.
        EXPECT_EQ(*hold.Tally(&a), 3);
        EXPECT_EQ(*hold.Tally(&b), 0);
        Collected out;
        hold.Release(upTo, out.Sink());
        EXPECT_EQ(out.rows, std::vector<std::string>({"a1", "b1"}));
        EXPECT_FALSE(hold.IsHolding());
        // A file kept again after an earlier hold is a new one.
        hold.BeginFile(&a);
        hold.Add(nullptr, Line("a again"));
        EXPECT_FALSE(hold.IsEarlierFile(&a));
        // The 3 stored in the first hold must not come back with the same address.
        EXPECT_EQ(*hold.Tally(&a), 0);
        hold.Release(nullptr, out.Sink());
        EXPECT_EQ(out.rows.back(), "a again");
    }
}

// The reporter with rows held: a run's view of two files, the first waiting for its commit.
class ReporterHold : public ::testing::Test {
protected:
    // Each file is 4 bytes long, which gives the total of 8 that most tests pass to Begin. The
    // reporter gets the options by address, so a test can still change them before Begin.
    void SetUp() override
    {
        WriteBytes(dir.File("a.txt"), "cat\n");
        WriteBytes(dir.File("b.txt"), "cat\n");
        AddFiles(files, dir.Path(), {"a.txt", "b.txt"});
        options.outputFile = dir.File("out.txt");
        options.outputEncoding = 3; // UTF-8
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
    }
    void Hit(const wxString& name, long long line)
    {
        reporter.AddHit(Marked("", "cat", ""), HitAt(line), name, 512);
    }
    static CHitLocation HitAt(long long line)
    {
        CHitLocation location;
        location.line = line;
        location.bytes = "cat";
        location.textForm = TextFormUtf8;
        return location;
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (const wxString& row : gui.Rows())
            out.push_back(row.ToStdString());
        return out;
    }
    std::string Header(const wxString& path) const
    {
        // A header is a level 0 row with the file marker right before the full path.
        return "0|Processing file : " + wxString(kFileRowMarker).ToStdString() + path.ToStdString();
    }
    std::string HitRow(long long line) const
    {
        return "1|Line " + wxString::Format("%3lld", line).ToStdString() + " - " +
               Marked("", "cat", "").ToStdString();
    }

    // The reporter is declared last so that it is destroyed first, while the options, files and
    // gui it points to still exist.
    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
    RecordingGui gui;
    CRunReporter reporter;
};

TEST_F(ReporterHold, ALaterRowOfAnEarlierFileGoesBeforeTheNextFilesRows)
{
    // The first file may or may not have shown rows before its commit began to wait; its late
    // row comes under its own header either way.
    for (const bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore);
        // A recorder accepts no call after EndRun, so each pass needs its own while the reporter
        // is used again.
        RecordingGui fresh;
        reporter.SetInterface(&fresh);
        reporter.Begin(&files, 8, false);
        CFileData* fa = files[0];
        CFileData* fb = files[1];
        reporter.BeginFile(fa->GetDisplayName());
        if (shownBefore) {
            reporter.FileHeader(fa, false);
            Hit(fa->GetDisplayName(), 1);
        }
        // Two rows, header and hit, when the file has shown some; otherwise none.
        const size_t before = fresh.Rows().size();
        // The files are held in run order, the waiting one first; this order decides whose rows
        // come out first.
        reporter.HoldRows(fa);
        reporter.HoldRows(fb);
        reporter.BeginFile(fb->GetDisplayName());
        reporter.FileHeader(fb, false);
        Hit(fb->GetDisplayName(), 1);
        reporter.AddMessage("b's own row", 1, fb);
        EXPECT_EQ(fresh.Rows().size(), before) << "a held row was shown";
        // The last argument names the row's owner. The current file is b, yet the row must be kept
        // with a.
        reporter.AddMessage("a's outcome", 1, fa);
        EXPECT_TRUE(reporter.IsHoldingRows());
        // Sends a's part alone. When a has shown its header already it must not be repeated; when
        // it has not, FileHeader was never called for a and the header must still appear above the
        // late row.
        reporter.ReleaseRows(fa);
        std::vector<std::string> expected;
        expected.push_back(Header(fa->GetFullPath()));
        if (shownBefore)
            expected.push_back(HitRow(1));
        expected.push_back("1|a's outcome");
        std::vector<std::string> rows;
        for (const wxString& row : fresh.Rows())
            rows.push_back(row.ToStdString());
        EXPECT_EQ(rows, expected);
        reporter.ReleaseRows();
        EXPECT_FALSE(reporter.IsHoldingRows());
        expected.push_back(Header(fb->GetFullPath()));
        expected.push_back(HitRow(1));
        expected.push_back("1|b's own row");
        rows.clear();
        for (const wxString& row : fresh.Rows())
            rows.push_back(row.ToStdString());
        EXPECT_EQ(rows, expected);
        reporter.End();
        // The output file has the same rows in the same order.
        const std::string out = ReadBytes(options.outputFile);
        // Each search starts where the previous text was found, so the four texts must occur in
        // this order. Neighbouring texts differ, so one match cannot serve for two of them.
        size_t at = 0;
        for (const char* text : {"Processing file : ", "a's outcome", "Processing file : ", "b's own row"}) {
            at = out.find(text, at);
            ASSERT_NE(at, std::string::npos) << text << " in\n" << out;
        }
        // The first header of b is also the last header in the file, so b's header was written
        // once and none follows it.
        EXPECT_EQ(out.find("Processing file : " + fb->GetFullPath().ToStdString()),
                  out.rfind("Processing file : "));
        // The fresh recorder ends with this pass, so the reporter must not keep its address.
        reporter.SetInterface(&gui);
    }
}

TEST_F(ReporterHold, AMergedRowOfTheCurrentFileStaysWhole)
{
    // Hits on one line make one row; a row for an earlier file in the middle must neither
    // split it nor send it early.
    options.hitsOnOneLine = true;
    reporter.Begin(&files, 8, false);
    CFileData* fa = files[0];
    CFileData* fb = files[1];
    reporter.BeginFile(fa->GetDisplayName());
    reporter.HoldRows(fa);
    reporter.HoldRows(fb);
    reporter.BeginFile(fb->GetDisplayName());
    reporter.FileHeader(fb, false);
    CHitLocation first = HitAt(4);
    CHitLocation second = HitAt(4);
    // In "cat cat" the second hit starts at 4; the line number is the same, so both belong in one
    // row.
    second.column = 4;
    reporter.AddHit(Marked("", "cat", " cat"), first, fb->GetDisplayName(), 512);
    // Arrives while b's row can still grow. It is stored with a, and the next hit must join b's
    // row as if nothing had come between.
    reporter.AddMessage("a's outcome", 1, fa);
    reporter.AddHit(Marked("cat ", "cat", ""), second, fb->GetDisplayName(), 512);
    reporter.ReleaseRows(fa);
    reporter.ReleaseRows();
    reporter.End();
    // The first hit's tail " cat" is cut to the space before the second hit, and the second hit's
    // own text follows, so the line's text appears once with both hits marked.
    EXPECT_EQ(Rows(),
              std::vector<std::string>(
                  {Header(fa->GetFullPath()), "1|a's outcome", Header(fb->GetFullPath()),
                   "1|Line   4 - " + (Marked("", "cat", " ") + Marked("", "cat", "")).ToStdString()}));
}

TEST_F(ReporterHold, EndSendsWhatIsStillHeldAndTheLimitCallsTheHandler)
{
    reporter.Begin(&files, 1000, false);
    CFileData* fa = files[0];
    CFileData* fb = files[1];
    int calls = 0;
    // The handler does the releasing itself. Once the hold is empty it must not be called again,
    // hence the single call expected below.
    reporter.SetHoldLimit(2000, [&] {
        ++calls;
        reporter.ReleaseRows();
    });
    reporter.BeginFile(fa->GetDisplayName());
    reporter.HoldRows(fa);
    reporter.HoldRows(fb);
    reporter.BeginFile(fb->GetDisplayName());
    reporter.FileHeader(fb, false);
    Hit(fb->GetDisplayName(), 1);
    // Under the limit: a block's progress leaves the rows held.
    reporter.Progress(10);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(gui.Rows().empty());
    for (long long line = 2; line < 40; ++line)
        Hit(fb->GetDisplayName(), line);
    reporter.Progress(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gui.Rows().size(), 40u);
    EXPECT_FALSE(reporter.IsHoldingRows());

    // Held again, and the run ends without releasing them: the end does.
    reporter.SetHoldLimit(0, nullptr);
    reporter.HoldRows(fb);
    reporter.AddMessage("late", 1, fb);
    reporter.Progress(10);
    EXPECT_EQ(gui.Rows().size(), 40u);
    reporter.End();
    EXPECT_EQ(Rows().back(), "1|late");
    // EndRun must be the last call: the late row has to reach the window before it, because the
    // recorder fails on a row that comes after.
    EXPECT_EQ(gui.Calls().back().kind, GuiCall::EndRun);
}

TEST_F(ReporterHold, AThreadedRunQueuesHeldRowsOnlyWhenReleased)
{
    // Made first so that it is destroyed last, after the handler and the host that work with its
    // events.
    WxAppEnvironment app;
    ASSERT_TRUE(app.IsOk());
    RecordingEventHandler handler(gui);
    FakeHost host(&handler);
    reporter.SetHost(&host);
    // With true the reporter posts events to the host's target instead of calling the gui.
    reporter.Begin(&files, 8, true);
    CFileData* fa = files[0];
    CFileData* fb = files[1];
    reporter.BeginFile(fa->GetDisplayName());
    reporter.FileHeader(fa, false);
    Hit(fa->GetDisplayName(), 1);
    reporter.HoldRows(fa);
    reporter.HoldRows(fb);
    reporter.BeginFile(fb->GetDisplayName());
    reporter.FileHeader(fb, false);
    Hit(fb->GetDisplayName(), 2);
    reporter.AddMessage("a's outcome", 1, fa);
    // Queued events are delivered only here, on the test's own thread. What shows up now was
    // queued before the hold began; the held rows are not yet among it.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ(Rows(), std::vector<std::string>({Header(fa->GetFullPath()), HitRow(1)}));
    reporter.ReleaseRows();
    reporter.End();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ(Rows(), std::vector<std::string>({Header(fa->GetFullPath()), HitRow(1), "1|a's outcome",
                                                Header(fb->GetFullPath()), HitRow(2)}));
    ASSERT_EQ(gui.HitRows().size(), 2u);
    // The hit's record has to survive both the hold and the queue together with its row.
    EXPECT_EQ(gui.HitRows()[1]->record.line, 2);
    EXPECT_TRUE(gui.Ended());
}

} // namespace
