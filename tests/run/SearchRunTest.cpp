/*
 * Runs searches over small files in a temporary folder and checks what the window is told: rows,
 * status texts, hit records and totals. The fixture holds the folder, the file list and the
 * options; a test writes files, lists them, makes search pairs and hands all of it to
 * RunSearchDirect with a RecordingGui that keeps the calls. Tests that need a host, a progress
 * window, a worker thread or the reporter itself wire CRunReporter by hand. The order is then: set
 * up the reporter, Begin, give the run its reporter, options and pairs, Run, End.
 */
#include <gtest/gtest.h>

#include <thread>

#include <wx/app.h>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "filemodel/TextFileEncoding.h"

namespace {

// Stands between "Processing file : " and the path in a header row, which lets a test count
// headers. The marks around a match also begin with \x01, but go on with \x02 before it and \x03
// after it.
const wxString kFileMarker = L"\x01\x01";

// gtest builds a new fixture for each test, so listed files and changed options do not reach the
// next one. Within a test they stay, and several runs share them.
class SearchRunTest : public ::testing::Test {
protected:
    void Write(const wxString& name, const std::string& bytes) { WriteBytes(dir.File(name), bytes); }
    // Adds to the list without clearing it, so a test that lists anew has to call files.Clear()
    // first.
    void List(const std::vector<wxString>& names) { AddFiles(files, dir.Path(), names); }
    wxString Header(const wxString& name) const { return "Processing file : " + kFileMarker + dir.File(name); }
    // Builds the record part of a hit call as RecordingGui describes it. In text with lines the
    // page is 0; in binary files and paged text the line is 0.
    wxString Rec(long long off, long long line, long long page, long long len, int form, const wxString& name) const
    {
        return wxString::Format("|off=%lld line=%lld page=%lld len=%lld form=%d path=%s", off, line, page, len, form,
                                dir.File(name));
    }

    // Declared first and so destroyed last, after the list whose paths lead into it.
    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
};

TEST_F(SearchRunTest, LiteralSearchGivesExactCallsInOrder)
{
    Write("a.txt", "one cat\ntwo cats\n");
    Write("b.txt", "no match\n");
    List({"a.txt", "b.txt"});
    auto pair = MakePair("cat");
    RecordingGui gui;
    NoQuestions prompts;
    CSearchReplaceRun run(&files);
    RunSearchDirect(files, {pair.get()}, options, gui, &prompts, &run);

    const wxString summary = "Searched 2 file(s), found 2 occurrences in 1 file(s)";
    // The percentage is the share of bytes done when a file begins: a.txt has 17 of 26 bytes,
    // hence 65% at b.txt. Offsets count from the start of the line, so the second "cat" is at 4,
    // not at byte 12. b.txt gets a status text but no header, as it has no row to show.
    const std::vector<wxString> expected = {
        "BeginRun|1|",
        "SetStatus|0|0% " + dir.File("a.txt"),
        "AddLine|0|" + Header("a.txt"),
        "AddHitLine|1|Line   1 - " + Marked("one ", "cat", "") + Rec(4, 1, 0, 3, TextFormUtf8, "a.txt"),
        "AddHitLine|1|Line   2 - " + Marked("two ", "cat", "s") + Rec(4, 2, 0, 3, TextFormUtf8, "a.txt"),
        "AddLine|1|Found 2 occurrences.",
        "SetStatus|0|65% " + dir.File("b.txt"),
        "AddLine|0|" + summary,
        "SetStatus|0|" + summary,
        "EndRun|1|",
    };
    EXPECT_EQ(gui.Described(), expected);
    // Hits are counted twice, in the run for all pairs together and in the pair for itself; with a
    // single pair both must agree.
    EXPECT_EQ(run.GetTotalHits(), 2);
    EXPECT_EQ(run.GetFilesWithHits(), 1);
    EXPECT_EQ(run.GetFilesSearched(), 2);
    EXPECT_EQ(pair->hitsInRun, 2);
    EXPECT_EQ(pair->filesWithHits, 1);
    // A run on the GUI thread shows a busy cursor per file, the arrow kind for a search.
    EXPECT_EQ(prompts.busyReplace, std::vector<bool>({false, false}));
    EXPECT_EQ(prompts.depth, 0);
}

TEST_F(SearchRunTest, PatternPairFindsTheSameRowsAsTheLiteral)
{
    Write("a.txt", "one cat\ntwo cats\nthree cot\n");
    List({"a.txt"});
    auto literal = MakePair("cat");
    // The arguments after the text are case sensitive, whole word and pattern. "c[a-z]t" also
    // matches "cot", so this run has one hit more than the literal one.
    auto pattern = MakePair("c[a-z]t", true, false, true);
    RecordingGui literalGui, patternGui;
    RunSearchDirect(files, {literal.get()}, options, literalGui);
    RunSearchDirect(files, {pattern.get()}, options, patternGui);

    const std::vector<wxString> hits = {
        "1|Line   1 - " + Marked("one ", "cat", ""),
        "1|Line   2 - " + Marked("two ", "cat", "s"),
        "1|Line   3 - " + Marked("three ", "cot", ""),
    };
    const std::vector<wxString> rows = patternGui.Rows();
    // A header, three hits, the count of the file and the summary. This is an ASSERT because the
    // indexes and iterators below would run past the end of a shorter list.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "0|" + Header("a.txt"));
    EXPECT_EQ(std::vector<wxString>(rows.begin() + 1, rows.begin() + 4), hits);
    EXPECT_EQ(rows[4], "1|Found 3 occurrences.");
    EXPECT_EQ(rows[5], "0|Searched 1 file(s), found 3 occurrences in 1 file(s)");
    EXPECT_EQ(literalGui.Rows()[1], hits[0]);
    EXPECT_EQ(literalGui.Rows()[3], "1|Found 2 occurrences.");
}

TEST_F(SearchRunTest, SeveralPairsReportPerPairSummaries)
{
    Write("a.txt", "one cat\ntwo cats\n");
    Write("b.txt", "two dogs\n");
    List({"a.txt", "b.txt"});
    auto cat = MakePair("cat");
    auto two = MakePair("two");
    RecordingGui gui;
    RunSearchDirect(files, {cat.get(), two.get()}, options, gui);

    EXPECT_EQ(gui.RowsUnder("a.txt"), std::vector<wxString>({
                                          "Line   1 - " + Marked("one ", "cat", ""),
                                          "Line   2 - " + Marked("two ", "cat", "s"),
                                          "Line   2 - " + Marked("", "two", " cats"),
                                          "Found 3 occurrences.",
                                      }));
    EXPECT_EQ(gui.RowsUnder("b.txt"), std::vector<wxString>({
                                          "Line   1 - " + Marked("", "two", " dogs"),
                                          "Found 1 occurrences.",
                                      }));
    const std::vector<wxString> level0 = gui.Level0Rows();
    // Two headers, the summary of the run, then one summary for each pair. With a single pair
    // those last rows are left out, as the exact list in the first test shows.
    ASSERT_EQ(level0.size(), 5u);
    EXPECT_EQ(level0[2], "Searched 2 file(s), found 4 occurrences in 2 file(s)");
    // Hits add up over the pairs, 2 + 2 = 4, but files do not: a.txt has hits of both pairs and
    // counts once in the total.
    EXPECT_EQ(level0[3], "cat - Searched 2 file(s), found 2 occurrences in 1 file(s)");
    EXPECT_EQ(level0[4], "two - Searched 2 file(s), found 2 occurrences in 2 file(s)");
    // The header of a file comes once, although every pair begins the file again.
    int headers = 0;
    for (const wxString& row : level0) headers += row.Contains(kFileMarker);
    EXPECT_EQ(headers, 2);
}

// One search setting with the lines of the expected hits in order; a line is repeated for each hit
// on it.
struct CaseRule {
    const char* search;
    bool caseSensitive;
    bool wholeWord;
    std::vector<int> lines;
};

TEST_F(SearchRunTest, WholeWordAndCaseRules)
{
    Write("a.txt", "Cat\nconcat\ncats\n(cat).\nCAT_x\nbobcat cat\n");
    List({"a.txt"});
    const CaseRule rules[] = {
        {"cat", true, false, {2, 3, 4, 6, 6}},
        {"cat", false, false, {1, 2, 3, 4, 5, 6, 6}},
        {"cat", true, true, {4, 6}},
        {"cat", false, true, {1, 4, 6}},
        {"CAT", true, true, {}},
    };
    for (const CaseRule& rule : rules) {
        SCOPED_TRACE(wxString::Format("%s case=%d word=%d", rule.search, rule.caseSensitive, rule.wholeWord));
        auto pair = MakePair(rule.search, rule.caseSensitive, rule.wholeWord);
        RecordingGui gui;
        RunSearchDirect(files, {pair.get()}, options, gui);
        std::vector<int> lines;
        for (const GuiCall* hit : gui.HitRows()) lines.push_back(int(hit->record.line));
        EXPECT_EQ(lines, rule.lines);
    }
}

// One way of storing the same text. mark says whether the file starts with a byte order mark, and
// textAsUtf8 settles how a file without one is read. A mark decides by itself: utf8bom.txt must be
// taken as UTF-8 although textAsUtf8 is off.
struct FormCase {
    const char* name;
    int form;
    bool mark;
    bool textAsUtf8;
};

TEST_F(SearchRunTest, EveryTextFormGivesTheSameRows)
{
    const wxString text = L"one caf\u00e9 cat\r\ntwo \u00e9cats\r\n";
    const FormCase cases[] = {
        {"ansi.txt", TextFormAnsi, false, false},    {"utf8.txt", TextFormUtf8, false, true},
        {"utf8bom.txt", TextFormUtf8, true, false},  {"le.txt", TextFormUtf16LE, true, false},
        {"be.txt", TextFormUtf16BE, true, false},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, Encode(text, c.form, c.mark));
        CFileArray one;
        AddFiles(one, dir.Path(), {c.name});
        // Set anew for each form, because the options belong to the fixture and would otherwise
        // keep the value of the previous form.
        options.textAsUtf8 = c.textAsUtf8;
        auto pair = MakePair(L"cat", false);
        RecordingGui gui;
        RunSearchDirect(one, {pair.get()}, options, gui);
        const auto hits = gui.HitRows();
        ASSERT_EQ(hits.size(), 2u);
        // The row stops before the line break, so neither \r nor \n appears in it, whatever the
        // form.
        EXPECT_EQ(hits[0]->text, "Line   1 - " + Marked(L"one caf\u00e9 ", "cat", ""));
        EXPECT_EQ(hits[1]->text, "Line   2 - " + Marked(L"two \u00e9", "cat", "s"));
        // Offsets count characters, not bytes. The é before the match takes two bytes in UTF-8,
        // which would make this 10, and in UTF-16 a byte count would give 18.
        EXPECT_EQ(hits[0]->record.offset, 9);
        EXPECT_EQ(hits[1]->record.offset, 5);
        EXPECT_EQ(hits[0]->record.matchLength, 3);
        EXPECT_EQ(hits[1]->record.textForm, c.form);
    }
}

TEST_F(SearchRunTest, BinaryFilesGiveOffsetsOrAreSkipped)
{
    // The length is given because the zero byte would otherwise end the string, and the literal is
    // split because \x02 would take the following "b" as a hex digit. The matches stand at 2 + 4 =
    // 6 and 2 + 7 + 1 + 5 = 15, shown as 0x6 and 0xf.
    Write("bin.dat", std::string("\x01\x02" "bin cat\0data cat", 18));
    List({"bin.dat"});
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto hits = gui.HitRows();
    ASSERT_EQ(hits.size(), 2u);
    // In a binary file the offset counts from the start of the file. The text shown around the
    // match stops at the control bytes and the zero byte.
    EXPECT_EQ(hits[0]->text, "Offset 0x6      - " + Marked("bin ", "cat", ""));
    EXPECT_EQ(hits[0]->record.offset, 6);
    EXPECT_EQ(hits[0]->record.line, 0);
    EXPECT_EQ(hits[0]->record.textForm, TextFormBinary);
    EXPECT_EQ(hits[1]->text, "Offset 0xf      - " + Marked("data ", "cat", ""));

    // A skipped binary file still counts as searched: the summary says 1 file and 0 occurrences.
    options.processBinaryFiles = false;
    RecordingGui skipped;
    RunSearchDirect(files, {pair.get()}, options, skipped);
    EXPECT_TRUE(skipped.HitRows().empty());
    EXPECT_EQ(skipped.Level0Rows().back(), "Searched 1 file(s), found 0 occurrences in 0 file(s)");
}

TEST_F(SearchRunTest, Utf32IsBinaryAndLateControlBytesAreText)
{
    // Only the first 1024 bytes decide.
    Write("late.txt", std::string(1100, 'x') + std::string("\x01 cat\n", 6));
    // Starts with the same FF FE as UTF-16LE. Each letter takes four bytes, so the bytes of "cat"
    // do not stand next to each other and the file adds no hit.
    Write("u32.txt", std::string("\xFF\xFE\0\0c\0\0\0a\0\0\0t\0\0\0", 16));
    List({"late.txt", "u32.txt"});
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto hits = gui.HitRows();
    ASSERT_EQ(hits.size(), 1u);
    // The hit is in late.txt, whose \x01 stands at offset 1100, beyond the bytes that decide. The
    // file remains text and its hit has a line number.
    EXPECT_EQ(hits[0]->record.textForm, TextFormUtf8);
    EXPECT_EQ(hits[0]->record.line, 1);
}

TEST_F(SearchRunTest, PagesOfContentText)
{
    Write("doc.pdx", "unused");
    Write("content.txt", "page one\fpage two cat\fthree cat\n");
    List({"doc.pdx"});
    // The search reads this text in place of doc.pdx, whose own content holds no "cat".
    files[0]->contentPath = dir.File("content.txt");
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto hits = gui.HitRows();
    ASSERT_EQ(hits.size(), 2u);
    // A form feed begins a new page, counted from 1, but does not end the row: it is shown as a
    // space, and the row runs across all three pages. The number in front is then the page, and
    // the line stays 0.
    EXPECT_EQ(hits[0]->text, "Page   2 - " + Marked("page one page two ", "cat", " three cat"));
    EXPECT_EQ(hits[0]->record.page, 2);
    EXPECT_EQ(hits[0]->record.line, 0);
    EXPECT_EQ(hits[1]->record.page, 3);
    // The content text is released when the file is done.
    EXPECT_FALSE(wxFileName::FileExists(dir.File("content.txt")));
}

TEST_F(SearchRunTest, LineNumbersCountLineFeedsOnly)
{
    Write("lf.txt", "a\nb\nc cat\n");
    Write("cr.txt", "a\rb\rc cat\r");
    Write("start.txt", "\ncat\n");
    List({"lf.txt", "cr.txt", "start.txt"});
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto hits = gui.HitRows();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]->record.line, 3);
    EXPECT_EQ(hits[1]->record.line, 1);
    EXPECT_EQ(hits[2]->record.line, 2);
    // A hit that begins with a line break belongs to the line after it.
    auto lf = MakePair("\ncat");
    RecordingGui gui2;
    CFileArray one;
    AddFiles(one, dir.Path(), {"start.txt"});
    RunSearchDirect(one, {lf.get()}, options, gui2);
    ASSERT_EQ(gui2.HitRows().size(), 1u);
    EXPECT_EQ(gui2.HitRows()[0]->record.line, 2);
}

TEST_F(SearchRunTest, OutputFileHoldsTheRows)
{
    // The result goes to a folder of its own, apart from the searched files.
    TempFolder outDir;
    Write("a.txt", "one cat\n");
    List({"a.txt"});
    // The folder "sub" does not exist yet, so the run has to create it before it can open the
    // file.
    options.outputFile = outDir.File("sub/out.txt");
    options.outputEncoding = TextEncodingUtf8;
    options.beforeHit = "[";
    options.afterHit = "]";
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    // UTF-8 output begins with a byte order mark and ends each line with \r\n. The control
    // characters of the window rows are absent: the header has no marker, and beforeHit and
    // afterHit stand around the match.
    const std::string expected = "\xEF\xBB\xBF"
                                 "Processing file : " +
                                 std::string(dir.File("a.txt").utf8_str()) +
                                 "\r\n"
                                 "Line   1 - one [cat]\r\n"
                                 "Found 1 occurrences.\r\n"
                                 "Searched 1 file(s), found 1 occurrences in 1 file(s)\r\n";
    EXPECT_EQ(ReadBytes(outDir.File("sub/out.txt")), expected);
}

TEST_F(SearchRunTest, OutputFileAmongTheSearchedFilesIsLeftAlone)
{
    Write("a.txt", "one cat\n");
    Write("out.txt", "cat out\n");
    List({"a.txt", "out.txt"});
    // The same file reached through another spelling of its path.
    options.outputFile = dir.Path() + "/./out.txt";
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), "cat out\n");
    // out.txt is still searched like any other listed file, so each of the two files gives one
    // hit.
    EXPECT_EQ(gui.HitRows().size(), 2u);
}

TEST_F(SearchRunTest, UnopenableOutputFileGivesOneRow)
{
    Write("a.txt", "one cat\n");
    // "plain" is a file, so no folder of that name can be made for "plain/out.txt" and the opening
    // must fail.
    Write("plain", "x");
    List({"a.txt"});
    options.outputFile = dir.File("plain/out.txt");
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto level0 = gui.Level0Rows();
    ASSERT_FALSE(level0.empty());
    // The error comes before the first header, and the search then goes on without an output file.
    EXPECT_EQ(level0[0], "Error writing to output file");
    EXPECT_EQ(gui.HitRows().size(), 1u);
}

TEST_F(SearchRunTest, UnreadableFileIsReportedAndTheRunGoesOn)
{
    Write("a.txt", "one cat\n");
    Write("b.txt", "two cat\n");
    List({"a.txt", "b.txt"});
    ::remove(dir.File("a.txt").utf8_str());
    auto pair = MakePair("cat");
    RecordingGui gui;
    NoQuestions prompts;
    RunSearchDirect(files, {pair.get()}, options, gui, &prompts);
    // The file is removed after it was listed, so the run meets an entry it cannot open. The error
    // stands under the header of that file, and no "Found" row follows.
    EXPECT_EQ(gui.RowsUnder("a.txt"), std::vector<wxString>({"Error opening " + dir.File("a.txt")}));
    EXPECT_EQ(gui.HitRows().size(), 1u);
    // a.txt counts as searched although it could not be opened.
    EXPECT_EQ(gui.Level0Rows().back(), "Searched 2 file(s), found 1 occurrences in 1 file(s)");
    // On the GUI thread the error also comes as a box, unless quiet mode is on.
    EXPECT_EQ(prompts.errorBoxes.size(), 0u) << "no host: no box";
}

TEST_F(SearchRunTest, EmptyFileFindsNothing)
{
    Write("empty.txt", "");
    List({"empty.txt"});
    // This option brings the header and the "No occurrences found!" row. Without it a file with no
    // hits leaves no row, like b.txt in the first test.
    options.showFilesWithoutHits = true;
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    EXPECT_EQ(gui.RowsUnder("empty.txt"), std::vector<wxString>({"No occurrences found!"}));
}

TEST_F(SearchRunTest, HitsOnOneLineAreMerged)
{
    Write("a.txt", "x cat cat y cat\nzz cat\n");
    List({"a.txt"});
    options.hitsOnOneLine = true;
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const auto hits = gui.HitRows();
    ASSERT_EQ(hits.size(), 2u);
    // One row carries all three matches of the line, and its record describes the first, at offset
    // 2. The literal is split before each "cat" because \x02 would otherwise read the "c" as a
    // further hex digit.
    EXPECT_EQ(hits[0]->text, L"Line   1 - x \x01\x02" L"cat\x01\x03 \x01\x02" L"cat\x01\x03 y \x01\x02" L"cat\x01\x03");
    EXPECT_EQ(hits[0]->record.offset, 2);
    EXPECT_EQ(hits[1]->text, "Line   2 - " + Marked("zz ", "cat", ""));
    // The merged row comes before the file's count.
    EXPECT_EQ(gui.RowsUnder("a.txt").back(), "Found 4 occurrences.");
}

TEST_F(SearchRunTest, WithoutHitRowsTheHeaderComesWithTheFirstMessage)
{
    Write("a.txt", "one cat\n");
    List({"a.txt"});
    options.showHitRows = false;
    auto pair = MakePair("cat");
    RecordingGui gui;
    // Wired by hand because the reporter itself is asked for GetFilesListed once the run is over.
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    // Takes the list, the total number of bytes, against which progress is measured, and whether
    // the run is on a worker thread. It has to come before Run, and End after it.
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.Run(false);
    reporter.End();
    EXPECT_TRUE(gui.HitRows().empty());
    EXPECT_EQ(gui.Rows(), std::vector<wxString>({"0|" + Header("a.txt"), "1|Found 1 occurrences.",
                                                 "0|Searched 1 file(s), found 1 occurrences in 1 file(s)"}));
    EXPECT_EQ(reporter.GetFilesListed(), 1u);
}

TEST_F(SearchRunTest, OneHitAndFirstBufferLimits)
{
    // 109 bytes, with the second "cat" at 105. A single buffer of 64 bytes therefore reaches the
    // first match and not the second.
    std::string big = "cat\n" + std::string(100, 'x') + "\ncat\n";
    Write("a.txt", big);
    List({"a.txt"});
    auto pair = MakePair("cat");
    options.oneHit = true;
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    EXPECT_EQ(gui.HitRows().size(), 1u);

    options.oneHit = false;
    // Set in the record directly, without TransferConfig, whose lower bound of 1024 would raise
    // it.
    options.bufferSize = 64;
    options.buffersPerFile = 1;
    RecordingGui first;
    RunSearchDirect(files, {pair.get()}, options, first);
    EXPECT_EQ(first.HitRows().size(), 1u);
}

TEST_F(SearchRunTest, ThreadedRunPostsTheSameRowsAsEvents)
{
    // The posted events are delivered through the wx application object, so one has to exist
    // before the worker starts.
    WxAppEnvironment app;
    ASSERT_TRUE(app.IsOk());
    Write("a.txt", "one cat\ntwo cats\n");
    Write("b.txt", "no match\n");
    Write("c.txt", "cat again\n");
    List({"a.txt", "b.txt", "c.txt"});
    auto pair = MakePair("cat");

    // The direct run supplies the reference that the replayed events are compared with.
    RecordingGui direct;
    RunSearchDirect(files, {pair.get()}, options, direct);

    // The worker's reporter is wired to a window it must never call: the recorder expects
    // calls only on this thread, and only from the event handler.
    RecordingGui replayed;
    RecordingEventHandler handler(replayed);
    FakeHost host(&handler);
    NoQuestions prompts;
    CRunReporter reporter;
    reporter.SetInterface(&replayed);
    reporter.SetOptions(&options);
    reporter.SetHost(&host);
    reporter.SetPrompts(&prompts);
    // Begin, Run and End all happen on the worker, and true makes the reporter post events instead
    // of calling the window. The captured objects are declared outside, so they outlive the
    // thread.
    std::thread worker([&] {
        reporter.Begin(&files, TotalSize(files), true);
        CSearchReplaceRun run(&files);
        run.SetReporter(&reporter);
        run.options = options;
        run.AddPair(pair.get());
        run.Run(false);
        reporter.End();
    });
    // Joining first means the worker can no longer touch anything the checks below read, and that
    // all its events are already queued.
    worker.join();
    EXPECT_TRUE(replayed.Calls().empty()) << "the worker called the window";
    ASSERT_NE(wxAppConsole::GetInstance(), nullptr);
    // Delivers the queued events on this thread. Only now does the handler turn them into calls on
    // replayed, which have to equal those of the direct run.
    wxAppConsole::GetInstance()->ProcessPendingEvents();

    EXPECT_EQ(replayed.Described(), direct.Described());
    ASSERT_GE(handler.events.size(), 2u);
    // A run opens with the state -1, then gives the total size as the range of the progress, and
    // closes with the state -2.
    EXPECT_EQ(handler.events[0].id, ID_THREAD_STATE);
    EXPECT_EQ(handler.events[0].value, -1);
    EXPECT_EQ(handler.events[1].id, ID_THREAD_PROGRESS);
    EXPECT_EQ(handler.events[1].value, int(TotalSize(files)));
    EXPECT_EQ(handler.events.back().id, ID_THREAD_STATE);
    EXPECT_EQ(handler.events.back().value, -2);
    for (const auto& e : handler.events)
        if (e.id == ID_THREAD_HIT_LINE) {
            EXPECT_TRUE(e.hasRecord);
        }
    // Ends at the sum of all sizes, 17 + 9 + 10 = 36, so the file without hits moves the progress
    // too.
    EXPECT_EQ(handler.progress.back(), int(TotalSize(files)));
    EXPECT_TRUE(prompts.busyReplace.empty()) << "no busy cursor off the GUI thread";
}

// Case folding: UTF-16 folds per 16-bit unit with the program's one fold,
// and a literal UTF-8 pair folds like the pattern engine.
TEST_F(SearchRunTest, Utf16LiteralFoldsPerUnit)
{
    for (int form : {TextFormUtf16LE, TextFormUtf16BE}) {
        SCOPED_TRACE(form);
        const wxString name = wxString::Format("u%d.txt", form);
        Write(name, Encode(L"\u0436 \u0161 \u0141\n", form, true));
        CFileArray one;
        AddFiles(one, dir.Path(), {name});
        // Searches for the capital Ж where the file has the small ж. Their low bytes are 16 and
        // 36, which are no ASCII letters, so the match needs a fold of the whole unit.
        auto zhe = MakePair(L"\u0416", false);
        RecordingGui gui;
        RunSearchDirect(one, {zhe.get()}, options, gui);
        ASSERT_EQ(gui.HitRows().size(), 1u);
        EXPECT_EQ(gui.HitRows()[0]->text, "Line   1 - " + Marked("", L"\u0436", L" \u0161 \u0141"));

        // Ł (U+0141) and š (U+0161) share a low byte's case pattern but are different letters.
        auto stroke = MakePair(L"\u0141", false);
        RecordingGui gui2;
        RunSearchDirect(one, {stroke.get()}, options, gui2);
        ASSERT_EQ(gui2.HitRows().size(), 1u);
        // Ł stands at unit 4. Folding single bytes would also take š at 2, since the low bytes 41
        // and 61 are "A" and "a" in ASCII.
        EXPECT_EQ(gui2.HitRows()[0]->record.offset, 4);
    }
}

TEST_F(SearchRunTest, Utf8LiteralAndPatternFoldAlike)
{
    // Holds letters whose folding is easily done in two different ways: Greek with a breathing
    // mark, the dotted and dotless i, and the long s next to the plain one.
    const wxString text = L"\u1f08 \u1f00 \u00c4\u00e4 \u0130i I\u0131 \u017f s\n";
    Write("g.txt", Encode(text, TextFormUtf8, false));
    List({"g.txt"});
    const wchar_t* searches[] = {L"\u1f00", L"\u00e4", L"i", L"\u0130", L"s", L"\u00c4\u00c4"};
    for (const wchar_t* s : searches) {
        SCOPED_TRACE(wxString(s));
        auto literal = MakePair(s, false);
        auto pattern = MakePair(s, false, false, true);
        RecordingGui a, b;
        RunSearchDirect(files, {literal.get()}, options, a);
        RunSearchDirect(files, {pattern.get()}, options, b);
        std::vector<long long> offsetsA, offsetsB;
        for (const GuiCall* hit : a.HitRows()) offsetsA.push_back(hit->record.offset);
        for (const GuiCall* hit : b.HitRows()) offsetsB.push_back(hit->record.offset);
        // Compares the two ways with each other and does not say which letters belong together.
        // Two empty lists would agree as well, hence the check that follows.
        EXPECT_EQ(offsetsA, offsetsB);
        EXPECT_FALSE(offsetsA.empty());
    }
    auto alpha = MakePair(L"\u1f00", false);
    RecordingGui gui;
    RunSearchDirect(files, {alpha.get()}, options, gui);
    // Finds both the capital at offset 0 and the small letter that was searched for.
    ASSERT_EQ(gui.HitRows().size(), 2u);
    EXPECT_EQ(gui.HitRows()[0]->record.offset, 0);
}

}  // namespace

namespace {

// A text, a word to look for, and how often it stands there as a whole word.
struct NeighbourCase {
    const wchar_t* text;
    const wchar_t* search;
    int hits;
};

// The characters around a whole-word match are decoded in the file's own form, so the high
// bytes of UTF-16BE or the lead bytes of UTF-8 never stand in for them.
TEST_F(SearchRunTest, WholeWordNeighboursAreDecodedInEachForm)
{
    // An accented é blocks the match on either side, just as "s" and "_" do. The start and end of
    // the file, a space, a dot, brackets and the no-break space U+00A0 do not.
    const NeighbourCase cases[] = {
        {L"concat", L"cat", 0},          {L"cats", L"cat", 0},        {L" cat.", L"cat", 1},
        {L"cat", L"cat", 1},             {L"\u00e9cat", L"cat", 0},   {L"cat\u00e9", L"cat", 0},
        {L"caf\u00e9", L"caf", 0},       {L"caf\u00e9", L"caf\u00e9", 1}, {L"(caf\u00e9)", L"caf\u00e9", 1},
        {L"x_cat", L"cat", 0},           {L"\u00a0cat\u00a0", L"cat", 1},
    };
    const FormCase forms[] = {
        {"ansi", TextFormAnsi, false, false},
        {"utf8", TextFormUtf8, false, true},
        {"le", TextFormUtf16LE, true, false},
        {"be", TextFormUtf16BE, true, false},
    };
    int n = 0;
    for (const FormCase& form : forms) {
        for (const NeighbourCase& c : cases) {
            SCOPED_TRACE(wxString::Format("%s: '%s' in '%s'", form.name, c.search, c.text));
            // The running number gives each combination of form and text its own file.
            const wxString name = wxString::Format("w%d.txt", n++);
            Write(name, Encode(c.text, form.form, form.mark));
            CFileArray one;
            AddFiles(one, dir.Path(), {name});
            options.textAsUtf8 = form.textAsUtf8;
            auto pair = MakePair(c.search, true, true);
            RecordingGui gui;
            RunSearchDirect(one, {pair.get()}, options, gui);
            EXPECT_EQ(int(gui.HitRows().size()), c.hits);
        }
    }
}

// A whole-word candidate at the very end of a full block waits for the next block, which shows
// the character after it.
TEST_F(SearchRunTest, WholeWordAtTheEndOfAFullBlockIsCheckedInTheNext)
{
    // 16-byte blocks: "cat" ends the first block, "s" begins the second.
    Write("a.txt", "0123456789abcat" "s cat\n");
    // The first "cat" fills bytes 13 to 15 and so ends the first 16-byte block. That it is a whole
    // word is known only from the space at 16, in the second block.
    Write("b.txt", "0123456789ab cat" " cat\n");
    List({"a.txt", "b.txt"});
    options.bufferSize = 16;
    auto pair = MakePair("cat", true, true);
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    std::vector<wxString> rows;
    for (const GuiCall* hit : gui.HitRows()) rows.push_back(hit->record.path.Get().AfterLast('/') + wxString::Format(":%lld", (long long)hit->record.offset));
    // Each match must come once, whichever block settles it. In a.txt the first "cat" sits inside
    // a longer word, so just the one at 17 counts.
    EXPECT_EQ(rows, std::vector<wxString>({"a.txt:17", "b.txt:13", "b.txt:17"}));
}

}  // namespace

namespace {

TEST_F(SearchRunTest, DisplayedReplaceTextIsBuiltAfreshForEveryHit)
{
    Write("a.txt", "Foo FOO\n");
    List({"a.txt"});
    options.showReplaceText = true;
    // Leaves out the "Found" row, so the rows under the file are hits and replacement texts alone.
    options.showStatistics = false;
    auto pair = MakePair("foo", false);
    // %%JXFOUND%% stands for the matched text. The pair must keep it unexpanded, or the second hit
    // would show "[Foo]" again.
    pair->replaceText = "[%%JXFOUND%%]";
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    EXPECT_EQ(gui.RowsUnder("a.txt"), std::vector<wxString>({
                                          "Line   1 - " + Marked("", "Foo", " FOO"),
                                          "[Foo]",
                                          "Line   1 - " + Marked("Foo ", "FOO", ""),
                                          "[FOO]",
                                      }));
}

TEST_F(SearchRunTest, PatternReplacementIsShown)
{
    Write("a.txt", "cat cot\n");
    List({"a.txt"});
    options.showReplaceText = true;
    options.showStatistics = false;
    // "?" stands for one character in this pattern syntax, not for an optional "c", so "cat" and
    // "cot" are matched whole.
    auto pair = MakePair("c?t", true, false, true);
    pair->replaceText = "dog %%JXFOUND%%";
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    const std::vector<wxString> rows = gui.RowsUnder("a.txt");
    // Hits and replacement texts alternate, so the replacements are rows 1 and 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], "dog cat");
    EXPECT_EQ(rows[3], "dog cot");
}

TEST_F(SearchRunTest, InvalidPatternIsReportedOnce)
{
    Write("a.txt", "cat\n");
    Write("b.txt", "cat\n");
    List({"a.txt", "b.txt"});
    // The bracket is not closed, so the pattern cannot be parsed. Two files are listed because an
    // error repeated for each file would then count 2.
    auto pair = MakePair("ca(t", true, false, true);
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    int errors = 0;
    for (const wxString& row : gui.Level0Rows()) errors += row.StartsWith("Error parsing: ");
    EXPECT_EQ(errors, 1);
}

TEST_F(SearchRunTest, ErrorsShowABoxOnTheGuiThreadUnlessQuiet)
{
    Write("b.txt", "cat\n");
    // Entered by hand with just a path, for a file that is never written.
    files.Add(new CFileData());
    files.Last()->path = dir.File("missing.txt");
    List({"b.txt"});
    auto pair = MakePair("cat");
    // Quiet mode removes the box but not the row: the error stands under missing.txt in both
    // passes, and the search goes on to b.txt.
    for (bool quiet : {false, true}) {
        FakeHost host;
        host.quiet = quiet;
        NoQuestions prompts;
        RecordingGui gui;
        CRunReporter reporter;
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
        reporter.SetHost(&host);
        reporter.SetPrompts(&prompts);
        // 4 is the size of b.txt in bytes; the missing file adds nothing.
        reporter.Begin(&files, 4, false);
        CSearchReplaceRun run(&files);
        run.SetReporter(&reporter);
        run.options = options;
        run.AddPair(pair.get());
        run.Run(false);
        reporter.End();
        EXPECT_EQ(prompts.errorBoxes.size(), quiet ? 0u : 1u);
        EXPECT_EQ(gui.RowsUnder("missing.txt"),
                  std::vector<wxString>({"Error opening " + dir.File("missing.txt")}));
        EXPECT_EQ(gui.HitRows().size(), 1u);
    }
}

TEST_F(SearchRunTest, TextTheCodePageCannotHoldFindsNothingInAnsi)
{
    // The file holds a "?" because a conversion that puts "?" for a character outside the code
    // page would turn the search for ж into one that matches here.
    Write("a.txt", "a ? b\n");
    List({"a.txt"});
    options.textAsUtf8 = false;
    auto pair = MakePair(L"\u0436");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    EXPECT_TRUE(gui.HitRows().empty());
}

TEST_F(SearchRunTest, RowsShowAtMostMaxDisplayCharsAroundTheHit)
{
    // The row keeps 9 + 3 + 8 = 20 characters of this line, not counting the prefix and the marks.
    const std::string line = std::string(40, 'a') + "cat" + std::string(40, 'b') + "\n";
    Write("a.txt", line);
    List({"a.txt"});
    options.maxDisplayChars = 20;
    auto pair = MakePair("cat");
    RecordingGui gui;
    RunSearchDirect(files, {pair.get()}, options, gui);
    ASSERT_EQ(gui.HitRows().size(), 1u);
    // At most half before the hit, at most the whole count in all.
    EXPECT_EQ(gui.HitRows()[0]->text, "Line   1 - " + Marked(std::string(9, 'a'), "cat", std::string(8, 'b')));
    // Counted in the full line, not in the shortened row.
    EXPECT_EQ(gui.HitRows()[0]->record.offset, 40);

    // A hit running past the shown part still gets its end marker.
    auto longer = MakePair(std::string(5, 'a') + "cat" + std::string(15, 'b'));
    RecordingGui gui2;
    RunSearchDirect(files, {longer.get()}, options, gui2);
    ASSERT_EQ(gui2.HitRows().size(), 1u);
    // The match begins at 35 and is 23 characters long. After 9 characters before it there is room
    // for 11 of them: five "a", "cat" and three "b".
    EXPECT_EQ(gui2.HitRows()[0]->text,
              "Line   1 - " + Marked(std::string(9, 'a'), std::string(5, 'a') + "cat" + std::string(3, 'b'), ""));
}

// The progress window's positions, as a run on the GUI thread moves it.
class ProgressSteps : public IRunProgress {
public:
    void Begin(int) override {}
    // Keeps the values in the order they come, so that two runs can be compared step by step.
    bool Update(int value, const wxString&) override
    {
        values.push_back(value);
        return true;
    }
    void Show(bool) override {}
    void End() override {}
    std::vector<int> values;
};

TEST_F(SearchRunTest, AFilesBlocksDoNotDependOnTheFileSearchedBefore)
{
    // How far a block reaches back into the one before depends on the pattern's longest match,
    // which a leading "^" makes depend on where its last search started: the first file of a
    // run, or a file after another, must still be read in the same blocks.
    Write("a.txt", "hay\n");
    std::string big = "needle at a line start\n";
    // Adds a "needle" line at i = 0, 100, 200 and 300. With the one above, five hits are spread
    // over 6847 bytes, which takes several buffers of 1024.
    for (int i = 0; i < 400; ++i) big += i % 100 ? "hay and more hay\n" : "needle at a line start\n";
    Write("b.txt", big);
    options.bufferSize = 1024;
    options.showProgressWindow = true;
    std::vector<std::vector<int>> steps;
    std::vector<std::vector<wxString>> rows;
    for (bool after : {false, true}) {
        // List adds to what is there, so without this b.txt would be listed twice in the second
        // pass.
        files.Clear();
        if (after) {
            List({"a.txt", "b.txt"});
        } else {
            List({"b.txt"});
        }
        // Made anew in each pass, so nothing a pair remembers from the first search can affect the
        // second.
        auto pair = MakePair("^needle", true, false, true);
        RecordingGui gui;
        ProgressSteps progress;
        CRunReporter reporter;
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
        reporter.SetProgress(&progress);
        reporter.Begin(&files, TotalSize(files), false);
        CSearchReplaceRun run(&files);
        run.SetReporter(&reporter);
        run.options = options;
        run.AddPair(pair.get());
        run.Run(false);
        reporter.End();
        // Progress counts over the whole run. Taking off the 4 bytes of a.txt turns the values
        // into positions within b.txt, and values up to start belong to what came before.
        const int start = after ? int(files[0]->size) : 0;
        std::vector<int> mine;
        for (int value : progress.values)
            if (value > start) mine.push_back(value - start);
        steps.push_back(mine);
        rows.push_back(gui.RowsUnder("b.txt"));
    }
    // The steps show where the blocks end. Equal rows alone would not reveal a border that had
    // moved.
    EXPECT_EQ(steps[0], steps[1]);
    EXPECT_EQ(rows[0], rows[1]);
}

TEST_F(SearchRunTest, AnchoredHitsWhereABlockEndsAreFound)
{
    // A hit near a block's end is left to the next block; a leading "^" matched the line break
    // before it, which the next block must hold too.
    std::string text;
    // Every third line, from i = 0 to 399, starts with "needle", which makes 134 lines. The text
    // has 7604 bytes.
    for (int i = 0; i < 400; ++i) text += i % 3 ? "hay and more hay\n" : "needle at a line start\n";
    Write("b.txt", text);
    List({"b.txt"});
    for (const char* search : {"^needle", "^^needle", "start$"}) {
        std::vector<size_t> found;
        // 1024 and 4096 cut the text into several blocks, while 102400 holds it in one and shows
        // what a search without borders finds.
        for (int size : {1024, 4096, 102400}) {
            options.bufferSize = size;
            auto pair = MakePair(search, true, false, true);
            RecordingGui gui;
            RunSearchDirect(files, {pair.get()}, options, gui);
            found.push_back(gui.HitRows().size());
        }
        // There is no empty line in the text, so a doubled "^" finds the line break it needs twice
        // nowhere and matches just at the very start. The other two searches match on each of the
        // 134 lines.
        const size_t expected = std::string(search) == "^^needle" ? 1 : 134;
        EXPECT_EQ(found, std::vector<size_t>(3, expected)) << search;
    }
}

}  // namespace
