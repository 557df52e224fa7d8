#include <gtest/gtest.h>

#include <climits>

#include <wx/app.h>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "run/HitLocation.h"

namespace {

// Stands in for the progress window: it logs what the reporter asks of it and can play a user who
// presses Cancel. The reporter gets its address, so it has to live until End has been called.
class FakeProgress : public IRunProgress {
public:
    void Begin(int maximum) override { maximums.push_back(maximum); }
    bool Update(int value, const wxString& message) override
    {
        values.push_back(value);
        messages.push_back(message);
        // Counts first, then compares, so the call numbered cancelAfter is the first to answer
        // false. With cancelAfter 2 the first call sees 1 < 2 and goes on, the second sees 2 < 2
        // and cancels.
        return ++updates < cancelAfter;
    }
    void Show(bool show) override { shown.push_back(show); }
    void End() override { ++ended; }

    std::vector<int> maximums, values;
    std::vector<wxString> messages;
    std::vector<bool> shown;
    int updates = 0;
    int cancelAfter = INT_MAX;
    int ended = 0;
};

// Builds the location of a hit in a line of UTF-8 text. Page and byteOffset keep their defaults,
// so FormatPrefix takes the line prefix; the tests of the other two prefixes set one of those
// fields on a fresh CHitLocation instead.
CHitLocation LineHit(long long line, long long column, long long lineOffset, const std::string& bytes)
{
    CHitLocation location;
    location.line = line;
    location.column = column;
    location.lineOffset = lineOffset;
    location.bytes = bytes;
    location.textForm = TextFormUtf8;
    return location;
}

// Progress is passed on as int, so a total above INT_MAX is divided by the smallest divisor that
// makes it fit. The cases sit on the edges: 2147483647 still fits undivided, one byte more needs
// 2, and 6442450941 is exactly 3 * 2147483647, where a plain "quotient plus one" would give 4.
TEST(RunReporter, ProgressDivisorAtTheLimitOfAnInt)
{
    // Needed before the events below: without an application object GetInstance() has nothing to
    // process them with.
    WxAppEnvironment app;
    ASSERT_TRUE(app.IsOk());
    struct Case {
        uint64_t total;
        int scaledTotal;
        int divisor;
    } cases[] = {{2147483647ull, 2147483647, 1}, {2147483648ull, 1073741824, 2}, {6442450941ull, 2147483647, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        RecordingGui gui;
        RecordingEventHandler handler(gui);
        FakeHost host(&handler);
        CSearchOptions options;
        CRunReporter reporter;
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
        reporter.SetHost(&host);
        reporter.Begin(nullptr, c.total, true);
        EXPECT_EQ(reporter.GetDivisor(), c.divisor);
        // Progress takes the bytes read since the last call, not a position, so the two calls add
        // up to 2001.
        reporter.Progress(1000);
        reporter.Progress(1001);
        reporter.End();
        // The progress values arrive as queued events; until the queue is worked off the handler
        // has seen none of them.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        ASSERT_EQ(handler.progress.size(), 3u);
        EXPECT_EQ(handler.progress[0], c.scaledTotal);
        EXPECT_EQ(handler.progress[1], 1000 / c.divisor);
        // The sum is divided, not the single steps. With divisor 3, 2001 / 3 is 667, while 1000 /
        // 3 + 1001 / 3 would lose the remainders and give 666.
        EXPECT_EQ(handler.progress[2], 2001 / c.divisor);
        EXPECT_TRUE(gui.Ended());
    }
}

TEST(RunReporter, PrefixesAreFormatsOfOneLongOnly)
{
    CSearchOptions options;
    CRunReporter reporter;
    reporter.SetOptions(&options);
    EXPECT_EQ(reporter.FormatPrefix(LineHit(7, 0, 0, "x")), "Line   7 - ");
    CHitLocation offset;
    offset.byteOffset = 0x1234567890ll;
    // Ten hex digits are wider than the padded field. A width is a minimum, so nothing is cut off.
    EXPECT_EQ(reporter.FormatPrefix(offset), "Offset 0x1234567890 - ");
    CHitLocation page;
    page.page = 12;
    EXPECT_EQ(reporter.FormatPrefix(page), "Page  12 - ");
    // A setting that is not one integer conversion is never used as a format.
    options.linePrefix = "%s %n - ";
    // Each conversion alone would do, but the second would ask for an argument that is not passed.
    options.pagePrefix = "%d %d";
    EXPECT_EQ(reporter.FormatPrefix(LineHit(7, 0, 0, "x")), "Line   7 - ");
    EXPECT_EQ(reporter.FormatPrefix(page), "Page  12 - ");
    // "%%" is a literal percent sign and does not count as a conversion, which leaves %05d as the
    // single one: 7 becomes 00007.
    options.linePrefix = "%%L%05d: ";
    EXPECT_EQ(reporter.FormatPrefix(LineHit(7, 0, 0, "x")), "%L00007: ");
}

// Prefixes are formatted by hand where the format allows; they must read as printf writes them.
TEST(RunReporter, PrefixesReadAsPrintfWritesThem)
{
    const std::string longText(250, 'x');
    // Mixes flags, widths, precisions and length modifiers, among them combinations where one flag
    // overrides another, as "-" does with "0". The entries with longText reach 250 + 255 + 250 =
    // 755 characters, which fits the buffer of 1024 below.
    const std::string formats[] = {"%ld",     "%3ld - ", "Offset 0x%-6lx - ", "%05d|",   "%-05d|",  "%-0-8i|",
                                   "%0x",     "%08X:",   "%u.",               "%12lo",   "%%%3d%%", "a%-3ub",
                                   "%+5d",    "% d",     "%#x",               "%.4d",    "%7.3lx",  "%lld",
                                   longText + "%-255ld" + longText, "%255ld" + longText, longText + "%d",
                                   longText + "%+d" + longText};
    // LONG_MIN has no positive counterpart in a long, so code that negates a value before writing
    // its digits would overflow on it.
    const long values[] = {0, 1, 7, 42, -5, 999, 1000, 0x7fffffffL, 1234567890123L, -1234567890123L, LONG_MAX, LONG_MIN};
    CSearchOptions options;
    CRunReporter reporter;
    reporter.SetOptions(&options);
    for (const std::string& format : formats) {
        wxString normalized;
        // Gives back the format with its conversion made to fit a long. The snprintf below needs
        // that form, as "%d" or "%lld" with a long argument would not match its type.
        ASSERT_TRUE(CheckLongFormat(format, &normalized)) << format;
        options.offsetPrefix = wxString(format);
        for (long value : values) {
            SCOPED_TRACE(format + " " + std::to_string(value));
            char expected[1024];
            std::snprintf(expected, sizeof expected, normalized.utf8_str(), value);
            CHitLocation offset;
            offset.byteOffset = value;
            EXPECT_EQ(reporter.FormatPrefix(offset), wxString(expected));
            CHitLocation line = LineHit(value, 0, 0, "x");
            // Line prefixes are compared for positive numbers only; zero and negative values are
            // covered through the byte offset above.
            if (value > 0) {
                options.linePrefix = wxString(format);
                EXPECT_EQ(reporter.FormatPrefix(line), wxString(expected));
            }
        }
    }
}

// The prefix made for one line serves the next hits on it; a changed setting, or a hit on another
// line, page or offset, makes it again.
TEST(RunReporter, PrefixOfTheLastHitIsMadeAgainWhenSettingOrNumberChanges)
{
    CSearchOptions options;
    CRunReporter reporter;
    reporter.SetOptions(&options);
    // Page and offset carry the same number, so remembering just the number of the last hit would
    // give the offset the page's prefix.
    CHitLocation page;
    page.page = 7;
    CHitLocation offset;
    offset.byteOffset = 7;
    // The steps share one reporter and build on each other, so their order matters. "%ld:" and
    // "%ld;" differ in one character at equal length, which a comparison of lengths would miss.
    struct Step {
        const char* linePrefix;  // null: as before
        CHitLocation location;
        const char* expected;
    } steps[] = {
        {nullptr, LineHit(7, 0, 0, "x"), "Line   7 - "},
        {nullptr, LineHit(7, 4, 0, "x"), "Line   7 - "},
        {"%ld:", LineHit(7, 8, 0, "x"), "7:"},
        {"%ld;", LineHit(7, 8, 0, "x"), "7;"},
        {"%4ld;", LineHit(7, 8, 0, "x"), "   7;"},
        {nullptr, LineHit(8, 0, 0, "x"), "   8;"},
        {nullptr, page, "Page   7 - "},
        {nullptr, offset, "Offset 0x7      - "},
        {nullptr, LineHit(8, 2, 0, "x"), "   8;"},
        // Not one integer conversion: the default serves, also for the same line again.
        {"%s", LineHit(8, 3, 0, "x"), "Line   8 - "},
        {"%ld|", LineHit(8, 4, 0, "x"), "8|"},
    };
    for (const Step& step : steps) {
        if (step.linePrefix) options.linePrefix = step.linePrefix;
        SCOPED_TRACE(step.expected);
        EXPECT_EQ(reporter.FormatPrefix(step.location), step.expected);
    }
}

// A row in pieces reads as the same row in one piece, prefix and record alike.
TEST(RunReporter, RowInPiecesEqualsTheRowInOnePiece)
{
    const wxString before = "ab ", hit = "12345678901", after = " x";
    const wxString whole = Marked(before, hit, after);
    CRowText pieces;
    pieces.Add(before.wx_str(), before.length());
    pieces.Add(kHitStartMarker, 2);
    pieces.Add(hit.wx_str(), hit.length());
    pieces.Add(kHitEndMarker, 2);
    pieces.Add(after.wx_str(), 0);  // an empty piece adds nothing
    pieces.Add(after.wx_str(), after.length());
    EXPECT_EQ(pieces.ToString(), whole);

    CSearchOptions options;
    RecordingGui gui;
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.Begin(nullptr, 100, false);
    reporter.BeginFile("f");
    reporter.AddHit(whole, LineHit(3, 3, 0, "12345678901"), "/a/f.txt", 512);
    // Fetched after the first AddHit has already used the same path, so the reporter should hand
    // out the text it keeps rather than a second copy.
    const CSharedPath& name = reporter.SharedName("/a/f.txt");
    reporter.AddHit(pieces, LineHit(3, 3, 0, "12345678901"), name, 512);
    reporter.End();
    const auto rows = gui.HitRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->text, "Line   3 - " + whole);
    EXPECT_EQ(rows[1]->text, rows[0]->text);
    EXPECT_EQ(rows[1]->record.offset, rows[0]->record.offset);
    // The length of the match, "12345678901", without the two marker characters on either side.
    EXPECT_EQ(rows[1]->record.matchLength, 11);
    // Both records share the one name the reporter keeps for the file.
    EXPECT_TRUE(rows[0]->record.path.SharesTextWith(rows[1]->record.path));
}

// With hitsOnOneLine the reporter holds back the row of a line and marks further hits in it, until
// a hit on another line or the end of the run sends it out.
TEST(RunReporter, MergedRowsKeepTheFirstRecordAndSkipHitsBeyondTheShownPart)
{
    CSearchOptions options;
    options.hitsOnOneLine = true;
    RecordingGui gui;
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.Begin(nullptr, 100, false);
    reporter.BeginFile("f");
    // Line 7 reads "ab cat cat cat xyz"; its row shows it whole.
    const wxString row = Marked("ab ", "cat", " cat cat xyz");
    // The first hit supplies the text of the row and its record. The later ones add their markers
    // at their columns, 7 and 11 in this text.
    reporter.AddHit(row, LineHit(7, 3, 0, "cat"), "f", 512);
    reporter.AddHit(Marked("ab cat ", "cat", " cat xyz"), LineHit(7, 7, 0, "cat"), "f", 512);
    reporter.AddHit(Marked("ab cat cat ", "cat", " xyz"), LineHit(7, 11, 0, "cat"), "f", 512);
    // Counted by the run, but beyond what the row shows.
    reporter.AddHit(Marked("", "cat", ""), LineHit(7, 600, 0, "cat"), "f", 512);
    EXPECT_TRUE(gui.HitRows().empty());
    reporter.AddHit(Marked("", "dog", ""), LineHit(8, 0, 0, "dog"), "f", 512);
    ASSERT_EQ(gui.HitRows().size(), 1u);
    EXPECT_EQ(gui.HitRows()[0]->text,
              "Line   7 - " + Marked("ab ", "cat", " ") + Marked("", "cat", " ") + Marked("", "cat", " xyz"));
    EXPECT_EQ(gui.HitRows()[0]->record.offset, 3);
    EXPECT_EQ(gui.HitRows()[0]->record.line, 7);
    // The pending row goes out before the end of the run.
    reporter.End();
    ASSERT_EQ(gui.HitRows().size(), 2u);
    EXPECT_EQ(gui.Calls().back().kind, GuiCall::EndRun);
}

// Runs a real search over two files with a progress window that cancels, and follows the cancel
// from Update through the reporter to the run.
TEST(RunReporter, ProgressWindowOnTheGuiThread)
{
    TempFolder dir;
    WriteBytes(dir.File("a.txt"), "one cat\n");
    WriteBytes(dir.File("b.txt"), "two cat\n");
    CFileArray files;
    AddFiles(files, dir.Path(), {"a.txt", "b.txt"});
    CSearchOptions options;
    FakeProgress progress;
    // The window is cancelled while the first file is read.
    progress.cancelAfter = 2;
    RecordingGui gui;
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetProgress(&progress);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    auto pair = MakePair("cat");
    // The run gets a bare pointer, so the unique_ptr must stay alive until Run returns.
    run.AddPair(pair.get());
    run.Run(false);
    reporter.End();
    // Two files of 8 bytes each, so Begin gets 16 as the maximum.
    EXPECT_EQ(progress.maximums, std::vector<int>({16}));
    EXPECT_EQ(progress.messages.front(), dir.File("a.txt"));
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(gui.Level0Rows().back(), "Execution interrupted by the user!");
    // The cancel comes during a.txt, so the run must not go on to the second file although it
    // holds a hit.
    EXPECT_TRUE(gui.RowsUnder("b.txt").empty());
}

// A line break together with the blanks around it becomes one space, and at either end of the text
// it vanishes. Blanks with no break beside them stay, since they may belong to a file name.
TEST(RunReporter, AMessageIsOneRow)
{
    struct Case {
        const char* text;
        const char* row;
    } cases[] = {
        {"Error opening \r\n/p/a.txt", "Error opening /p/a.txt"},
        {"Error reading file\r\n/p/a.txt", "Error reading file /p/a.txt"},
        {"Size mismatch:\n1 bytes expected in file \r\n/p/a b.txt",
         "Size mismatch: 1 bytes expected in file /p/a b.txt"},
        {"two\r\n\r\n\tbreaks  \n  and blanks", "two breaks and blanks"},
        {"a lone CR\rthen text", "a lone CR then text"},
        {"\r\nleading and trailing\r\n", "leading and trailing"},
        {"  kept  blanks  ", "  kept  blanks  "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OneRowMessage(c.text).ToStdString(), c.row);
    }
}

TEST(RunReporter, AMessageReachesTheRowsAndTheOutputFileOnOneLine)
{
    TempFolder dir;
    CSearchOptions options;
    options.outputFile = dir.File("out.txt");
    options.outputEncoding = 3;
    RecordingGui gui;
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    CFileArray files;
    reporter.Begin(&files, 0, false);
    reporter.AddMessage("Error writing archive\r\n" + dir.File("a.zip"), 0, nullptr);
    reporter.End();
    EXPECT_EQ(gui.Level0Rows(), std::vector<wxString>({"Error writing archive " + dir.File("a.zip")}));
    // Read after End, when the report is complete. The bytes are searched as they are, which works
    // because the chosen encoding writes this text one byte per character.
    const std::string out = ReadBytes(dir.File("out.txt"));
    EXPECT_NE(out.find("Error writing archive " + dir.File("a.zip").ToStdString() + "\r\n"),
              std::string::npos)
        << out;
}

// Breaks and tabs in the search text appear as escapes, so each entry of the header keeps to one
// line.
TEST(RunReporter, ReportHeader)
{
    CStringPair pair;
    pair.searchText = "a\r\nb\tc";
    pair.replaceText = "x";
    pair.caseSensitive = true;
    pair.wholeWord = true;
    wxString header;
    pair.GetReportHeader(header, "/p", "*.txt", true, false);
    // The header ends its lines with CR LF. Splitting at LF leaves the CR on each piece, and the
    // final break gives the empty seventh one.
    const wxArrayString lines = wxSplit(header, '\n');
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "Search String: a\\r\\nb\\tc\r");
    EXPECT_EQ(lines[2], "Replace String: x\r");
    EXPECT_EQ(lines[3], "Path: /p\r");
    EXPECT_EQ(lines[4], "File Mask: *.txt\r");
    EXPECT_EQ(lines[5], "Search Subdirectories, Case Sensitive, Whole Word Match\r");
    EXPECT_EQ(lines[6], "");
}

}  // namespace
