/*
 * Tests the line-ending repair at three levels: the scanner that counts CR and LF units, the block
 * converter that carries an unfinished run into the next block, and FixLineEndings on real files.
 * Most file tests go through Fix, which writes the bytes, runs the repair and reads the file back.
 * Small texts are compared with results written by hand, large ones mostly with ReferenceFix,
 * which has no blocks, so a difference there points at the handling of block boundaries. Several
 * tests also count directory entries to catch a leftover temporary file.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/log.h>

#include "TextIoTestUtil.h"
#include "filemodel/FixLineEndings.h"
#include "filemodel/LineEndingScanner.h"
#include "filemodel/TextFileEncoding.h"

using namespace textio_test;

namespace {

constexpr size_t kBlock = kLineEndingBlockSize;

// The repair's rule applied to the whole text at once, with no blocks: each maximal run of CR
// and LF units is as many line ends as it has LFs (or CRs when it has none).
std::string ReferenceFix(const std::string& in, int unit, bool bigEndian, int style)
{
    // Sets the low byte of the unit and leaves the rest zero: '\n' in two-byte big-endian form is
    // 00 0A.
    const auto unitOf = [&](char c) {
        std::string u(size_t(unit), '\0');
        u[bigEndian ? unit - 1 : 0] = c;
        return u;
    };
    const std::string cr = unitOf('\r'), lf = unitOf('\n');
    const std::string ending = style == 1 ? lf : style == 2 ? cr + lf : cr;
    std::string out;
    size_t i = 0;
    // Seven bytes of two-byte units give whole = 6; the seventh byte is no full unit and is copied
    // unchanged after the loop.
    const size_t whole = in.size() - in.size() % size_t(unit);
    while (i < whole) {
        size_t nCR = 0, nLF = 0;
        // Stepping by units keeps a 0D byte that is half of another unit from counting as a CR.
        while (i < whole && (in.compare(i, size_t(unit), cr) == 0 || in.compare(i, size_t(unit), lf) == 0)) {
            (in.compare(i, size_t(unit), cr) == 0 ? nCR : nLF) += 1;
            i += size_t(unit);
        }
        // CR LF CR has one LF and gives one line end, LF LF CR gives two, and CR CR, with no LF,
        // gives two.
        for (size_t k = 0; k < (nLF > 0 ? nLF : nCR); ++k)
            out += ending;
        if (i < whole) {
            out.append(in, i, size_t(unit));
            i += size_t(unit);
        }
    }
    out.append(in, whole, std::string::npos);
    return out;
}

struct RecordingProgress : CLineEndingProgress {
    void Begin(const wxString& t, const wxString& m, int max) override
    {
        ++begun;
        title = t;
        message = m;
        maximum = max;
    }
    // The value is stored before the answer is worked out, so the one that cancels is recorded
    // too. With cancelAt at 5, value 4 returns true and 5 returns false; the default of -1 does
    // not cancel.
    bool Update(int value) override
    {
        values.push_back(value);
        return cancelAt < 0 || value < cancelAt;
    }
    void End() override { ++ended; }

    int begun = 0, ended = 0, maximum = 0, cancelAt = -1;
    wxString title, message;
    std::vector<int> values;
};

std::string Utf16LE(const std::string& ascii)
{
    std::string s;
    for (char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

// Lines of varied length ending in CR, LF, CR LF and now and then a blank line, over several
// blocks, with a last line that has no line end.
std::string MixedText(size_t minimum)
{
    // Since 5 and 6 share no factor, i * 5 % 6 visits all six endings, in the order 0, 5, 4, 3, 2,
    // 1. The text after each ending starts with a letter, so neighbouring runs do not merge.
    static const char* const endings[] = {"\n", "\r\n", "\r", "\r\n\r\n", "\n\n", "\r\r"};
    std::string text;
    for (unsigned i = 0; text.size() < minimum; ++i) {
        text += "line " + std::to_string(i) + std::string(i * 7 % 61, char('a' + i % 26));
        text += endings[i * 5 % 6];
    }
    return text + "the tail, no line end";
}

struct FixOutcome {
    bool changed;
    FixLineEndingsResult result;
    std::string bytes;
};

// Reuses one file name, so a directory can serve many cases and still hold one entry. The bytes
// are read back even when the repair declines, so callers can check that the file was left alone.
FixOutcome Fix(const ScratchDir& dir, const std::string& bytes, int style,
               CLineEndingProgress* progress = nullptr)
{
    const std::string path = dir.File("fix.txt");
    WriteFileBytes(path, bytes);
    FixOutcome outcome;
    outcome.changed = FixLineEndings(path, style, progress, &outcome.result);
    outcome.bytes = ReadFileBytes(path);
    return outcome;
}

} // namespace

// firstLineEnd is the byte offset just past the first line end, and 0 when none is settled yet. In
// "a\r\nb" the pair ends at 3; in UTF-16 three units make it 6.
TEST(LineEndingScanner, ScanCountsAndFirstLineEnd)
{
    CLineEndingScanner scanner(TextEncodingAnsi);
    uint64_t cr = 0, lf = 0;
    scanner.Scan("a\r\nb", 4, cr, lf);
    EXPECT_EQ(1u, cr);
    EXPECT_EQ(1u, lf);
    EXPECT_EQ(3u, scanner.firstLineEnd);

    CLineEndingScanner tail(TextEncodingAnsi);
    cr = lf = 0;
    tail.Scan("a\r", 2, cr, lf);
    EXPECT_EQ(1u, cr);
    EXPECT_EQ(0u, lf);
    EXPECT_EQ(0u, tail.firstLineEnd) << "a CR at the end of a block may be the first half of CR LF";

    CLineEndingScanner mac(TextEncodingAnsi);
    cr = lf = 0;
    mac.Scan("ab\rc\n", 5, cr, lf);
    EXPECT_EQ(3u, mac.firstLineEnd);

    CLineEndingScanner utf16(TextEncodingUtf16BE);
    cr = lf = 0;
    const std::string be = Bytes({0, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '\n'});
    utf16.Scan(be.data(), be.size(), cr, lf);
    EXPECT_EQ(1u, cr);
    EXPECT_EQ(2u, lf);
    EXPECT_EQ(6u, utf16.firstLineEnd);
}

// The length includes the line end, and 0 means the block holds no finished line. A CR in last
// place gives 0 because an LF could open the next block; followed by y, it gives 2.
TEST(LineEndingScanner, FirstLineLength)
{
    struct Case {
        TextFileEncoding encoding;
        std::string block;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, "\r\nx", 2},
        {0, "x\r", 0},
        {0, "x\ry", 2},
        {0, "ab\n", 3},
        {0, "none", 0},
        {1, Utf16LE("a\r\nb"), 6},
        {1, Utf16LE("a\r"), 0},
        // In UTF-16 a 0D byte inside another unit is not a CR.
        {1, Bytes({0x0D, 0x0A, 'x', 0}), 0},
        {2, Bytes({0, 'a', 0, '\r', 0, 'b'}), 4},
    };
    for (const Case& c : cases) {
        const CLineEndingScanner scanner(c.encoding);
        EXPECT_EQ(c.expected, scanner.FirstLineLength(c.block.data(), c.block.size()));
    }
}

// The run object carries state between calls, so consecutive blocks must share it. The first call
// writes a and holds the CR back. The second joins its LF to that CR as one line end and writes b;
// its last argument, true, turns the closing CR into a second line end, hence the return value 2.
TEST(LineEndingBlocks, PendingRunWaitsForTheNextBlock)
{
    const CLineEndingScanner scanner(TextEncodingAnsi);
    CLineEndingRun run;
    std::string out;
    EXPECT_EQ(0u, ConvertLineEndingsBlock(scanner, out, "a\r", 2, "\n", run, false));
    EXPECT_EQ("a", out);
    EXPECT_TRUE(run.IsPending());
    EXPECT_EQ(2u, ConvertLineEndingsBlock(scanner, out, "\nb\r", 3, "\n", run, true));
    EXPECT_EQ("a\nb\n", out);
    EXPECT_FALSE(run.IsPending());
}

TEST(FixLineEndingsSmall, StylesTable)
{
    struct Case {
        const char* name;
        std::string in;
        int style;
        bool changed;
        std::string out;
    };
    // LFs decide the count in a mixed run: "a\n\n\rb" has two, so the CR adds no third line end.
    // The row with 0D 01 and 0A 02 holds the UTF-16 units 010D and 020A, which are not line ends
    // although their low bytes look like CR and LF.
    const Case cases[] = {
        {"CR LF to LF", "a\r\nb", 1, true, "a\nb"},
        {"LF already", "a\nb", 1, false, "a\nb"},
        {"two LFs and a CR to CR LF", "a\n\n\rb", 2, true, "a\r\n\r\nb"},
        {"LF CR to CR LF", "a\n\rb", 2, true, "a\r\nb"},
        {"CR LF already", "a\r\nb\r\n", 2, false, "a\r\nb\r\n"},
        {"to CR", "a\nb\r\nc\rd", 3, true, "a\rb\rc\rd"},
        {"CR already", "a\rb\r", 3, false, "a\rb\r"},
        {"no line end", "abc", 2, false, "abc"},
        {"UTF-8 mark is text",
         "\xEF\xBB\xBF"
         "a\r\n",
         1, true,
         "\xEF\xBB\xBF"
         "a\n"},
        {"UTF-16LE to LF", Bytes({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x62, 0x00}), 1, true,
         Bytes({0xFF, 0xFE, 0x61, 0x00, 0x0A, 0x00, 0x62, 0x00})},
        {"UTF-16BE to CR LF", Bytes({0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'}), 2, true,
         Bytes({0xFE, 0xFF, 0, 'a', 0, '\r', 0, '\n', 0, 'b'})},
        {"UTF-16 keeps 0D bytes inside units", Bytes({0xFF, 0xFE, 0x0D, 0x01, 0x0A, 0x02}), 1, false,
         Bytes({0xFF, 0xFE, 0x0D, 0x01, 0x0A, 0x02})},
        {"UTF-16 odd last byte kept", Bytes({0xFF, 0xFE, '\r', 0, '\n', 0, 'x'}), 1, true,
         Bytes({0xFF, 0xFE, '\n', 0, 'x'})},
        {"unknown style", "a\r\nb", 4, false, "a\r\nb"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const FixOutcome outcome = Fix(dir, c.in, c.style);
        EXPECT_EQ(c.changed, outcome.changed) << c.name;
        EXPECT_EQ(c.out, outcome.bytes) << c.name;
        EXPECT_EQ(1, dir.EntryCount()) << c.name << ": a temporary file was left";
    }
}

TEST(FixLineEndingsSmall, UnchangedFileIsNotRewritten)
{
    ScratchDir dir;
    const std::string path = dir.File("same.txt");
    WriteFileBytes(path, "a\nb\n");
    // The bytes could not reveal a needless rewrite, since the new text would be the same. A
    // replacement file moved over the path would have another inode.
    const ino_t before = FileInode(path);
    FixLineEndingsResult result;
    EXPECT_FALSE(FixLineEndings(path, 1, nullptr, &result));
    EXPECT_EQ(FixLineEndingsUnchanged, result);
    EXPECT_EQ(before, FileInode(path));
}

TEST(FixLineEndingsSmall, RefusalsAndFailuresLeaveTheFile)
{
    ScratchDir dir;
    wxLogNull quiet;
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so looking at two bytes
    // alone would take this text for UTF-16.
    const std::string utf32le = Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0, '\r', 0, 0, 0, '\n', 0, 0, 0});
    const std::string utf32be = Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'a', 0, 0, 0, '\n'});
    for (const std::string& bytes : {utf32le, utf32be}) {
        const FixOutcome outcome = Fix(dir, bytes, 1);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(FixLineEndingsRefusedUtf32, outcome.result);
        EXPECT_EQ(bytes, outcome.bytes);
    }
    const FixOutcome empty = Fix(dir, "", 2);
    EXPECT_FALSE(empty.changed);
    EXPECT_EQ(FixLineEndingsUnchanged, empty.result);

    FixLineEndingsResult result;
    EXPECT_FALSE(FixLineEndings(wxString::FromUTF8(dir.File("missing.txt")), 1, nullptr, &result));
    EXPECT_EQ(FixLineEndingsOpenFailed, result);
}

TEST(FixLineEndingsSmall, SymlinkStaysAndItsTargetIsRewritten)
{
    ScratchDir dir;
    WriteFileBytes(dir.File("target.txt"), "a\r\nb");
    // The relative target resolves within the scratch directory. Moving a new file over link.txt
    // would turn the link into a plain file and leave target.txt unrepaired.
    ASSERT_EQ(0, symlink("target.txt", dir.File("link.txt").c_str()));
    EXPECT_TRUE(FixLineEndings(wxString::FromUTF8(dir.File("link.txt")), 1, nullptr));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.File("link.txt").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("a\nb", ReadFileBytes(dir.File("target.txt")));
}

TEST(FixLineEndingsSmall, FailedCommitLeavesTheFileByteIdentical)
{
    ScratchDir dir;
    const std::string path = dir.File("locked.txt");
    // The mixed endings give style 2 something to change, so the repair cannot end early with an
    // unchanged result.
    const std::string original = MixedText(3 * kBlock);
    WriteFileBytes(path, original);
    ReplaceBlocker blocker(path, dir.Path());
    if (!blocker.Active())
        GTEST_SKIP() << "cannot make a replace fail here";
    wxLogNull quiet;
    FixLineEndingsResult result;
    EXPECT_FALSE(FixLineEndings(wxString::FromUTF8(path), 2, nullptr, &result));
    EXPECT_TRUE(result == FixLineEndingsWriteFailed || result == FixLineEndingsOpenFailed) << result;
    EXPECT_EQ(original, ReadFileBytes(path));
    EXPECT_EQ(1, dir.EntryCount()) << "the temporary file was left";
}

TEST(FixLineEndingsLarge, MixedEndingsOverManyBlocksKeepEveryLine)
{
    ScratchDir dir;
    const std::string original = MixedText(7 * kBlock + 1234);
    for (int style : {1, 2, 3}) {
        const FixOutcome outcome = Fix(dir, original, style);
        EXPECT_TRUE(outcome.changed) << style;
        EXPECT_EQ(ReferenceFix(original, 1, false, style), outcome.bytes) << style;
        const std::string tail = "the tail, no line end";
        EXPECT_EQ(tail, outcome.bytes.substr(outcome.bytes.size() - tail.size())) << style;

        // Every text line comes back in order, whatever its ending was.
        std::vector<std::string> before, after;
        // Splits at CR and LF alike and drops empty pieces, because the gap inside CR LF would
        // look like a blank line and make the lists differ between styles. Blank lines are
        // therefore covered by the comparison with ReferenceFix, not by this one.
        const auto texts = [](const std::string& s) {
            std::vector<std::string> lines;
            std::string line;
            for (char c : s) {
                if (c == '\r' || c == '\n') {
                    if (!line.empty())
                        lines.push_back(line);
                    line.clear();
                } else {
                    line += c;
                }
            }
            lines.push_back(line);
            return lines;
        };
        EXPECT_EQ(texts(original), texts(outcome.bytes)) << style;
    }
}

TEST(FixLineEndingsLarge, MixedRunAtTheFirstBoundaryKeepsTheTail)
{
    ScratchDir dir;
    // Exactly two blocks, the first ending in CR LF CR: the whole second block must survive.
    std::string bytes(kBlock - 3, 'a');
    bytes += "\r\n\r";
    bytes += std::string(kBlock - 6, 'b');
    bytes += "\r\nTAIL";
    ASSERT_EQ(2 * kBlock, bytes.size());
    const FixOutcome outcome = Fix(dir, bytes, 1);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(ReferenceFix(bytes, 1, false, 1), outcome.bytes);
    // CR LF CR has one LF and becomes one line end, so the result is three bytes shorter than the
    // input: two from this run and one from the CR LF before TAIL.
    EXPECT_EQ(std::string(kBlock - 3, 'a') + "\n" + std::string(kBlock - 6, 'b') + "\nTAIL", outcome.bytes);
}

TEST(FixLineEndingsLarge, CrLfStraddlingABlockBoundaryIsOneLineEnd)
{
    ScratchDir dir;
    // The CR is the last byte of the first block and the LF the first of the second. Settled
    // separately, they would become two line ends.
    std::string bytes(kBlock - 1, 'a');
    bytes += "\r\nb\r\n";
    const FixOutcome toLF = Fix(dir, bytes, 1);
    EXPECT_TRUE(toLF.changed);
    EXPECT_EQ(std::string(kBlock - 1, 'a') + "\nb\n", toLF.bytes);

    // Already CR LF throughout: nothing to change, so the file is not rewritten.
    const FixOutcome toCRLF = Fix(dir, bytes, 2);
    EXPECT_FALSE(toCRLF.changed);
    EXPECT_EQ(bytes, toCRLF.bytes);

    // The same in UTF-16: the CR unit ends the first block, the LF unit starts the second.
    std::string utf16 =
        Bytes({0xFF, 0xFE}) + Utf16LE(std::string(kBlock / 2 - 2, 'a')) + Utf16LE("\r\nb\r\n");
    // The mark takes 2 bytes and the letters kBlock - 4, so the CR unit fills the last two bytes
    // of the block.
    ASSERT_EQ(Utf16LE("\r"), utf16.substr(kBlock - 2, 2));
    const FixOutcome utf16ToCRLF = Fix(dir, utf16, 2);
    EXPECT_FALSE(utf16ToCRLF.changed);
    EXPECT_EQ(utf16, utf16ToCRLF.bytes);
    const FixOutcome utf16ToCR = Fix(dir, utf16, 3);
    EXPECT_TRUE(utf16ToCR.changed);
    EXPECT_EQ(Bytes({0xFF, 0xFE}) + Utf16LE(std::string(kBlock / 2 - 2, 'a') + "\rb\r"), utf16ToCR.bytes);
}

TEST(FixLineEndingsLarge, ResultDoesNotDependOnWhereTheBoundaryFalls)
{
    ScratchDir dir;
    const char* const runs[] = {"\r\n", "\n\r", "\r\r\n", "\r\n\r\n", "\n\n\r", "\r\n\r"};
    for (const char* run : runs) {
        // For the four-byte run, a shift of -4 ends it exactly at the boundary, -3 to -1 split it,
        // and 0 or more puts it wholly in the second block. Shorter runs are split at fewer
        // shifts.
        for (int shift = -4; shift <= 4; ++shift) {
            std::string bytes(size_t(int(kBlock) + shift), 'a');
            bytes += run;
            bytes += std::string(100, 'b');
            for (int style : {1, 2, 3}) {
                const FixOutcome outcome = Fix(dir, bytes, style);
                EXPECT_EQ(ReferenceFix(bytes, 1, false, style), outcome.bytes)
                    << "run " << testing::PrintToString(std::string(run)) << " shift " << shift << " style "
                    << style;
            }
        }
    }
}

TEST(FixLineEndingsLarge, RunLongerThanABlock)
{
    ScratchDir dir;
    std::string crlf;
    for (int i = 0; i < 40000; ++i)
        crlf += "\r\n";
    const std::string bytes = "x" + crlf + "y";
    const FixOutcome toLF = Fix(dir, bytes, 1);
    EXPECT_TRUE(toLF.changed);
    EXPECT_EQ("x" + std::string(40000, '\n') + "y", toLF.bytes);
    const FixOutcome toCRLF = Fix(dir, bytes, 2);
    EXPECT_FALSE(toCRLF.changed);
    EXPECT_EQ(bytes, toCRLF.bytes);
}

TEST(FixLineEndingsProgress, ShownOnlyAboveTwentyBlocks)
{
    ScratchDir dir;
    // Twenty full blocks are the largest size that shows no progress. The single CR makes sure
    // there is a change to write, so the silence does not come from having nothing to do.
    std::string bytes(20 * kBlock, 'a');
    bytes[10] = '\r';
    RecordingProgress quiet;
    EXPECT_TRUE(Fix(dir, bytes, 1, &quiet).changed);
    EXPECT_EQ(0, quiet.begun);
    EXPECT_TRUE(quiet.values.empty());

    // One more byte starts a 21st block, which crosses the limit; a partial block counts as a
    // whole one, hence the maximum of 21.
    bytes += 'z';
    RecordingProgress shown;
    const FixOutcome outcome = Fix(dir, bytes, 1, &shown);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(1, shown.begun);
    EXPECT_EQ(1, shown.ended);
    EXPECT_EQ("Processing file", shown.title);
    EXPECT_EQ("Please wait", shown.message);
    EXPECT_EQ(21, shown.maximum);
    ASSERT_FALSE(shown.values.empty());
    EXPECT_EQ(0, shown.values.front());
    for (int value : shown.values)
        EXPECT_LE(value, shown.maximum);
    EXPECT_EQ(bytes.size(), outcome.bytes.size());
}

TEST(FixLineEndingsProgress, CancelLeavesTheFileUnchanged)
{
    ScratchDir dir;
    const std::string bytes = MixedText(30 * kBlock);
    RecordingProgress progress;
    // Thirty blocks are above the limit for showing progress, so Update gets called and can
    // cancel. End must still be called once afterwards, and no temporary file may remain.
    progress.cancelAt = 5;
    const FixOutcome outcome = Fix(dir, bytes, 2, &progress);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(FixLineEndingsCancelled, outcome.result);
    EXPECT_EQ(bytes, outcome.bytes);
    EXPECT_EQ(1, progress.ended);
    EXPECT_EQ(1, dir.EntryCount());
}
