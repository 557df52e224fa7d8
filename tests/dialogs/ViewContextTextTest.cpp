// Reading a file into the view-context text and writing it back: every encoding round trip, the
// texts that must stay read-only, windows of large files, mixed line ends, and saves that fail
// without touching the file. Also where a hit lies in the view's bytes, and which rows have hits.
#include "dialogs/ContextText.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/SafeReplace.h"

#include <sys/stat.h>
#include <wx/dir.h>
#include <wx/filename.h>

using namespace qmtest;

namespace {

// Reads in binary so that NUL bytes, marks and line ends survive for exact comparison. A file that
// cannot be read gives an empty string.
std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.ToStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.ToStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Puts the file alone into a temporary folder. The failing-save test relies on that when it counts
// what is left beside it.
wxString NewFile(const std::string& bytes, const char* name = "f.txt")
{
    const wxString path = MakeTempFolder("ctx") + "/" + name;
    WriteBytes(path, bytes);
    return path;
}

// Loads with the default window size and no line-ending callback, so nothing can be asked. The
// hint stands for a search that treated the file as UTF-8.
ContextText Load(const wxString& path, uint64_t line = 1, bool utf8Hint = false)
{
    ContextLoadRequest request;
    request.wantedLine = line;
    request.utf8Hint = utf8Hint;
    return ContextTextLoader().Load(path, request);
}

// Hands the decoded text straight back, so a difference on disk can only come from decoding or
// encoding.
ContextSaveResult SaveUnchanged(const wxString& path, const ContextText& text)
{
    return ContextTextSaver().Save(path, text, text.utf8.data(), text.utf8.size());
}

// The length is given because the text contains NUL bytes, at which a plain C string would end.
// Two mark bytes and five 16-bit units, "hé", CR, LF and "x", make 12.
const std::string kUtf16LE("\xFF\xFE" "h\0\xE9\0\r\0\n\0x\0", 12);
const std::string kUtf16BE("\xFE\xFF" "\0h\0\xE9\0\r\0\n\0x", 12);

} // namespace

TEST(ViewContextText, EveryEncodingLoadsWithoutItsMarkAndSavesBackToTheSameBytes)
{
    // The same unmarked bytes appear twice: with the hint C3 A9 is one é, without it two
    // single-byte characters, which the view shows as four UTF-8 bytes. An XML declaration of
    // UTF-8 has the same effect as the hint.
    const struct {
        const char* name;
        std::string bytes;
        bool utf8Hint;
        TextFileEncoding encoding;
        std::string shown; // the view's UTF-8
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBFh\xC3\xA9\r\nx", false, TextEncodingUtf8, "h\xC3\xA9\r\nx"},
        {"utf-16le with mark", kUtf16LE, false, TextEncodingUtf16LE, "h\xC3\xA9\r\nx"},
        {"utf-16be with mark", kUtf16BE, false, TextEncodingUtf16BE, "h\xC3\xA9\r\nx"},
        {"ansi", "caf\xE9\r\n", false, TextEncodingAnsi, "caf\xC3\xA9\r\n"},
        {"unmarked utf-8 from a utf-8 search", "h\xC3\xA9\n", true, TextEncodingUtf8Declared, "h\xC3\xA9\n"},
        {"unmarked, no utf-8 search: single-byte", "h\xC3\xA9\n", false, TextEncodingAnsi, "h\xC3\x83\xC2\xA9\n"},
        {"declared utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC3\xA9</a>\n", false,
         TextEncodingUtf8Declared, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC3\xA9</a>\n"},
        {"nul bytes", std::string("a\0b\0\0c\r\n", 8), false, TextEncodingAnsi, std::string("a\0b\0\0c\r\n", 8)},
        {"a character above U+FFFF", "\xEF\xBB\xBF\xF0\x9F\x98\x80!", false, TextEncodingUtf8, "\xF0\x9F\x98\x80!"},
        {"empty", "", false, TextEncodingAnsi, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = NewFile(c.bytes);
        const ContextText text = Load(path, 1, c.utf8Hint);
        ASSERT_TRUE(text.IsLoaded());
        EXPECT_EQ(text.encoding, c.encoding);
        EXPECT_FALSE(text.readOnly) << text.note;
        EXPECT_TRUE(text.IsWhole());
        EXPECT_EQ(text.utf8, c.shown);
        // The window starts behind the mark, at 2 for UTF-16 and 3 for marked UTF-8, and runs to
        // the end of the file. For the UTF-16 samples that is 2 + 10 = 12 bytes.
        EXPECT_EQ(text.windowOffset, GetBOMLength(c.encoding));
        EXPECT_EQ(text.windowOffset + text.windowLength, c.bytes.size());
        // The mark is missing from the text passed in, so the save has to keep it in the file by
        // itself.
        EXPECT_TRUE(SaveUnchanged(path, text).Ok());
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST(ViewContextText, TextThatWouldNotRoundTripOpensReadOnlyAndIsNeverWritten)
{
    // Each text would lose or change bytes if decoded and encoded again. UTF-32LE starts with the
    // same FF FE as UTF-16LE, and its 10 further bytes would even pass as whole UTF-16 units, so
    // the longer mark must be told apart. The odd UTF-16 file ends in half a unit, and C3 followed
    // by "(" is a broken sequence.
    const struct {
        const char* name;
        std::string bytes;
        bool utf8Hint;
    } cases[] = {
        {"utf-32le", std::string("\xFF\xFE\0\0h\0\0\0i\0\0\0", 12), false},
        {"utf-32be", std::string("\0\0\xFE\xFF\0\0\0h", 8), false},
        {"invalid utf-8 after a mark", "\xEF\xBB\xBF" "ab\xFF\xFEzz", false},
        {"short invalid utf-8", "\xEF\xBB\xBF\xFF", false},
        {"invalid unmarked utf-8 from a utf-8 search", "abc\xC3(\n", true},
        {"odd utf-16", std::string("\xFF\xFEh\0i", 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = NewFile(c.bytes);
        const ContextText text = Load(path, 1, c.utf8Hint);
        ASSERT_TRUE(text.IsLoaded());
        EXPECT_TRUE(text.readOnly);
        EXPECT_FALSE(text.note.empty());
        // Changed on purpose: saving the same text could leave the bytes equal and hide a write
        // that should have been refused.
        const std::string edited = text.utf8 + "more";
        EXPECT_EQ(ContextTextSaver().Save(path, text, edited.data(), edited.size()).status,
                  ContextSaveStatus::Refused);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST(ViewContextText, AFileThatCannotBeReadLoadsNothingAndNothingCanBeSavedUnderIt)
{
    const wxString folder = MakeTempFolder("ctx");
    const wxString missing = folder + "/missing.txt";
    ContextText text = Load(missing);
    EXPECT_EQ(text.status, ContextLoadStatus::OpenFailed);
    EXPECT_TRUE(text.utf8.empty());
    // Text still at hand from some other file must not create or fill the file that failed to
    // load.
    const std::string other = "another file's text";
    EXPECT_EQ(ContextTextSaver().Save(missing, text, other.data(), other.size()).status,
              ContextSaveStatus::Refused);
    EXPECT_FALSE(wxFileExists(missing));
    // A folder can exist and yet has no text, so it must report the same status as a missing file.
    EXPECT_EQ(Load(folder).status, ContextLoadStatus::OpenFailed) << "a folder";
}

TEST(ViewContextText, TextTheEncodingCannotHoldIsRefusedAndTheFileKept)
{
    const std::string original = "caf\xE9\n";
    const wxString path = NewFile(original);
    const ContextText text = Load(path);
    ASSERT_TRUE(text.IsLoaded());
    // One character that does not fit refuses the whole save; no substitute such as a question
    // mark may reach the file.
    const std::string edited = "caf\xC3\xA9 \xE4\xB8\xAD\n"; // a CJK character has no single-byte form
    const ContextSaveResult result = ContextTextSaver().Save(path, text, edited.data(), edited.size());
    EXPECT_EQ(result.status, ContextSaveStatus::NotRepresentable);
    EXPECT_EQ(ReadBytes(path), original);

    // The refused save left the file as loaded, so the same loaded text can still serve for this
    // one. The single-byte form of the euro sign is 0x80, as in Windows-1252.
    const std::string fits = "caf\xC3\xA9 \xE2\x82\xAC\n"; // the euro sign has one
    EXPECT_TRUE(ContextTextSaver().Save(path, text, fits.data(), fits.size()).Ok());
    EXPECT_EQ(ReadBytes(path), "caf\xE9 \x80\n");
}

namespace {
// The hook is a plain function and cannot carry state, so the step to fail is kept in a global.
FileStep g_failStep;
// Returns an errno value to make the chosen step fail, and 0 to let the others go ahead.
int FailOneStep(FileStep step)
{
    return step == g_failStep ? EIO : 0;
}
// Makes one step of replacing a file fail while it lives. The step is set before the hook is
// installed, and the destructor removes the hook even if the test leaves early, so later saves
// work normally.
struct ScopedStepFailure {
    explicit ScopedStepFailure(FileStep step)
    {
        g_failStep = step;
        SetFileStepHook(&FailOneStep);
    }
    ~ScopedStepFailure() { SetFileStepHook(nullptr); }
};
} // namespace

TEST(ViewContextText, AWriteSyncOrRenameThatFailsLeavesTheFileByteIdentical)
{
    // One failure for each stage: the new bytes cannot be written, cannot be synced, or cannot be
    // moved over the old file.
    for (FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        SCOPED_TRACE(int(step));
        const std::string original = "\xEF\xBB\xBFone\r\ntwo\r\n";
        const wxString path = NewFile(original);
        const ContextText text = Load(path);
        ASSERT_TRUE(text.IsLoaded());
        const std::string edited = "changed\r\n";
        // Declared outside the block so that it outlives the failure, and the checks below run
        // with the hook removed.
        ContextSaveResult result;
        {
            ScopedStepFailure failure(step);
            result = ContextTextSaver().Save(path, text, edited.data(), edited.size());
        }
        EXPECT_EQ(result.status, ContextSaveStatus::WriteFailed);
        EXPECT_NE(result.error, 0);
        EXPECT_EQ(ReadBytes(path), original);
        wxArrayString left;
        // Hidden files are included, as a temporary file may have a name starting with a dot. The
        // one file allowed is the original.
        wxDir::GetAllFiles(wxFileName(path).GetPath(), &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(left.size(), 1u) << "no temporary file stays behind";
    }
}

TEST(ViewContextText, AReadOnlyFileStaysReadOnlyAfterASave)
{
    const wxString path = NewFile("old\n");
    // Write permission on the file is not needed to rename another one over it, so the save can
    // succeed, but the replacement has to be given the old mode.
    ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
    const ContextText text = Load(path);
    const std::string edited = "new\n";
    // The permission is a separate matter from the text's readOnly flag, so the save is accepted
    // here.
    ASSERT_TRUE(ContextTextSaver().Save(path, text, edited.data(), edited.size()).Ok());
    EXPECT_EQ(ReadBytes(path), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.fn_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

namespace {

// Lines of varying length, "L<n>:" then filler, LF-terminated, until at least size bytes.
std::string NumberedLines(size_t size, uint64_t* lineCount)
{
    std::string bytes;
    uint64_t n = 0;
    while (bytes.size() < size) {
        ++n;
        bytes += "L" + std::to_string(n) + ":" + std::string(size_t(n * 7 % 97), 'a' + char(n % 26)) + "\n";
    }
    *lineCount = n;
    return bytes;
}

// Reads the digits up to the colon. A text that starts in the middle of a line normally gives 0,
// which is no valid number since lines count from 1.
uint64_t FirstLineNumber(const std::string& text)
{
    return text.size() > 1 && text[0] == 'L' ? std::stoull(text.substr(1)) : 0;
}

} // namespace

TEST(ViewContextText, ALargeFileShowsTheWindowOfTheWantedLineFromALineBoundaryToACompleteLine)
{
    constexpr size_t kWindow = 64 * 1024;
    uint64_t lines = 0;
    const std::string bytes = NumberedLines(5 * kWindow + 1234, &lines);
    const wxString path = NewFile(bytes);
    // A small window keeps the file short while it still spans more than five of them. The window
    // may exceed its size by up to 4096 bytes here, which leaves room to finish its last line.
    ContextTextLoader loader(kWindow, 4096);
    uint64_t previousOffset = 0;
    // The wanted lines must ascend, because the loop also checks that the window never moves
    // backwards.
    for (uint64_t wanted : {uint64_t(1), uint64_t(2), lines / 3, lines / 2, lines - 1, lines}) {
        SCOPED_TRACE(wanted);
        ContextLoadRequest request;
        request.wantedLine = wanted;
        const ContextText text = loader.Load(path, request);
        ASSERT_TRUE(text.IsLoaded());
        EXPECT_FALSE(text.readOnly);
        EXPECT_LE(text.windowLength, kWindow + 4096);
        // The file is plain ASCII without a mark, so the shown text must equal the same slice of
        // the file byte for byte.
        EXPECT_EQ(text.utf8, bytes.substr(size_t(text.windowOffset), size_t(text.windowLength)));
        // Starts at a line boundary with the line it says, ends with a complete line.
        EXPECT_TRUE(text.windowOffset == 0 || bytes[size_t(text.windowOffset - 1)] == '\n');
        EXPECT_EQ(FirstLineNumber(text.utf8), text.firstLine);
        EXPECT_EQ(text.utf8.back(), '\n');
        // The colon keeps L1 from matching L10, and the filler is all lower case, so only the
        // wanted line itself can match.
        EXPECT_NE(text.utf8.find("L" + std::to_string(wanted) + ":"), std::string::npos);
        EXPECT_GE(text.windowOffset, previousOffset);
        previousOffset = text.windowOffset;
        EXPECT_NE(text.lastLineEnds, 0u);
    }
    EXPECT_GT(previousOffset, 3 * kWindow) << "the last lines come from a later window";
}

TEST(ViewContextText, TheLineStraddlingAWindowBoundaryIsShownCompleteInTheEarlierWindow)
{
    constexpr size_t kWindow = 64 * 1024;
    // A line crossing the first boundary: short lines up to near it, then one long line over it.
    std::string bytes;
    uint64_t n = 0;
    // Short lines of at most 12 bytes stop within the last 100 bytes before the boundary, so the
    // next line, over 300 bytes long, is sure to cross it.
    while (bytes.size() < kWindow - 100)
        bytes += "L" + std::to_string(++n) + ":short\n";
    const uint64_t straddling = ++n;
    bytes += "L" + std::to_string(straddling) + ":" + std::string(300, 'x') + "\n";
    // More lines follow for two further windows, so the long line is not simply the end of the
    // file.
    while (bytes.size() < 3 * kWindow)
        bytes += "L" + std::to_string(++n) + ":after\n";
    const wxString path = NewFile(bytes);
    ContextLoadRequest request;
    request.wantedLine = straddling;
    const ContextText text = ContextTextLoader(kWindow, 4096).Load(path, request);
    ASSERT_TRUE(text.IsLoaded());
    EXPECT_EQ(text.firstLine, 1u);
    EXPECT_EQ(text.windowOffset, 0u);
    EXPECT_EQ(text.lastLineEnds, straddling - 1);
    const std::string line = "L" + std::to_string(straddling) + ":" + std::string(300, 'x') + "\n";
    // Guards the subtraction in the next line, which would wrap around for a text shorter than the
    // long line.
    ASSERT_GE(text.utf8.size(), line.size());
    EXPECT_EQ(text.utf8.substr(text.utf8.size() - line.size()), line);

    // The next line opens the next window, so the long line is neither shown twice nor cut in two.
    request.wantedLine = straddling + 1;
    const ContextText next = ContextTextLoader(kWindow, 4096).Load(path, request);
    EXPECT_EQ(next.firstLine, straddling + 1);
    EXPECT_EQ(FirstLineNumber(next.utf8), straddling + 1);
}

TEST(ViewContextText, SavingAnEditedWindowChangesOnlyTheWindowsBytes)
{
    constexpr size_t kWindow = 64 * 1024;
    uint64_t lines = 0;
    const std::string original = "\xEF\xBB\xBF" + NumberedLines(4 * kWindow, &lines);
    const wxString path = NewFile(original);
    ContextLoadRequest request;
    request.wantedLine = lines / 2;
    const ContextText text = ContextTextLoader(kWindow, 4096).Load(path, request);
    ASSERT_TRUE(text.IsLoaded());
    ASSERT_FALSE(text.IsWhole());
    // More than the three mark bytes lie before the window, so there is real text in front that
    // the save must keep.
    ASSERT_GT(text.windowOffset, 3u);
    // Adds 8 bytes in front and 11 behind, so what follows the window has to move by 19 bytes. The
    // literal is split because the "d" would be taken as a hex digit of the escape.
    const std::string edited = "\xC3\xA9" "dited\n" + text.utf8 + "added line\n";
    ASSERT_TRUE(ContextTextSaver(4096).Save(path, text, edited.data(), edited.size()).Ok());
    const std::string saved = ReadBytes(path);
    const size_t offset = size_t(text.windowOffset);
    // The number of bytes behind the window. They are compared from the end of both files because
    // their offsets differ after the save.
    const size_t suffix = original.size() - offset - size_t(text.windowLength);
    ASSERT_EQ(saved.size(), original.size() - text.windowLength + edited.size());
    EXPECT_EQ(saved.substr(0, offset), original.substr(0, offset));
    EXPECT_EQ(saved.substr(offset, edited.size()), edited) << "no second mark inside the file";
    EXPECT_EQ(saved.substr(saved.size() - suffix), original.substr(original.size() - suffix));
}

TEST(ViewContextText, MixedLineEndsAreAskedAboutOnceAndFixedOnlyOnYes)
{
    const std::string mixed = "one\r\ntwo\r\nthree\nfour";
    {
        const wxString path = NewFile(mixed);
        int asked = 0;
        ContextLoadRequest request;
        // Returns the style to convert to; 0 means leave the file as it is, and the mixed text is
        // then loaded unchanged.
        request.askLineEndingStyle = [&] {
            ++asked;
            return 0;
        };
        const ContextText text = ContextTextLoader().Load(path, request);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(text.IsLoaded());
        EXPECT_EQ(text.utf8, mixed);
        EXPECT_EQ(ReadBytes(path), mixed);
    }
    // Style 1 is LF, 2 is CR LF and 3 is CR. The last line has no end, and the conversion must not
    // add one.
    const struct {
        int style;
        std::string fixed;
    } answers[] = {
        {1, "one\ntwo\nthree\nfour"},
        {2, "one\r\ntwo\r\nthree\r\nfour"},
        {3, "one\rtwo\rthree\rfour"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.style);
        const wxString path = NewFile(mixed);
        ContextLoadRequest request;
        request.askLineEndingStyle = [&] { return answer.style; };
        const ContextText text = ContextTextLoader().Load(path, request);
        // A rewritten file is reported as Fixed, with a fixError of 0 when the rewrite went well.
        EXPECT_EQ(text.status, ContextLoadStatus::Fixed);
        EXPECT_EQ(text.fixError, 0);
        EXPECT_EQ(ReadBytes(path), answer.fixed);
    }
    // One kind of line end is not mixed, even if the last line has none. The callback would choose
    // LF, so a needless question would also show up as changed bytes in the CR files.
    for (const char* consistent : {"a\nb\nc\n", "a\r\nb\r\nc", "a\rb\rc\r", "no line end"}) {
        SCOPED_TRACE(consistent);
        const wxString path = NewFile(consistent);
        int asked = 0;
        ContextLoadRequest request;
        request.askLineEndingStyle = [&] {
            ++asked;
            return 1;
        };
        EXPECT_TRUE(ContextTextLoader().Load(path, request).IsLoaded());
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(ReadBytes(path), consistent);
    }
}

TEST(ViewContextText, AHitMapsToTheWholeMatchInTheViewsBytes)
{
    // The line start is a byte offset, while column and length count characters. An emoji counts
    // one, not two UTF-16 units, as does an invalid byte, and CR and LF count one each. In
    // "naïve", column 1 and length 4 give bytes 1 to 6. A column of 40 stops before the line's CR,
    // and from there the length still runs on; whatever exceeds the text is cut off.
    const struct {
        const char* name;
        std::string text;
        size_t lineStart;
        int64_t column, length;
        std::string selected;
    } cases[] = {
        {"ascii", "abc def\n", 0, 4, 3, "def"},
        {"after e-acute", "x\n\xC3\xA9t\xC3\xA9 ok\n", 2, 4, 2, "ok"},
        {"a match with non-ascii characters", "na\xC3\xAFve\n", 0, 1, 4, "a\xC3\xAFve"},
        {"after a character above U+FFFF", "\xF0\x9F\x98\x80 hit\n", 0, 2, 3, "hit"},
        {"a match over CR LF into the next line", "end\r\nnext\r\n", 0, 1, 6, "nd\r\nne"},
        {"a match over several lines", "a\nb\nc\nd\n", 0, 0, 5, "a\nb\nc"},
        {"a column past the line end", "short\r\nnext\n", 0, 40, 3, "\r\nn"},
        {"a length past the text", "abc", 0, 1, 10, "bc"},
        {"a line start past the text", "abc", 9, 0, 2, ""},
        {"an invalid byte counts one", "a\xFF" "bc\n", 0, 2, 1, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteRange range = MapHitToBytes(c.text.data(), c.text.size(), c.lineStart, c.column, c.length);
        // Both checks must hold before substr: a reversed range would wrap to a huge length, and a
        // start past the text would throw.
        ASSERT_LE(range.start, range.end);
        ASSERT_LE(range.end, c.text.size());
        EXPECT_EQ(c.text.substr(range.start, range.end - range.start), c.selected);
    }
}

namespace {
// Only whether a row has a record matters here, so the records keep their default content.
class VectorHits : public ContextHitList {
public:
    explicit VectorHits(std::vector<bool> has)
    {
        for (bool h : has)
            rows.push_back(h ? std::make_unique<CContextHitInfo>() : nullptr);
    }
    int64_t GetRowCount() const override { return int64_t(rows.size()); }
    const CContextHitInfo* GetHit(int64_t row) const override
    {
        return row >= 0 && row < GetRowCount() ? rows[size_t(row)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CContextHitInfo>> rows;
};
} // namespace

TEST(ViewContextText, NextAndPreviousHitRowsSkipRowsWithoutARecord)
{
    // run header, file header, hit, hit, file header, hit
    const VectorHits hits({false, false, true, true, false, true});
    // The starting row itself is never returned. A header is a fine place to start: row 4 gives 5
    // and 3. A start outside the list finds nothing, so -1 does not lead to row 2, nor 6, just
    // past the end, back to row 5.
    const struct {
        int64_t row, next, previous;
    } cases[] = {
        {-1, -1, -1}, {0, 2, -1}, {1, 2, -1}, {2, 3, -1}, {3, 5, 2}, {4, 5, 3}, {5, -1, 3}, {6, -1, -1}, {99, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(FindNextHitRow(&hits, c.row), c.next);
        EXPECT_EQ(FindPreviousHitRow(&hits, c.row), c.previous);
    }
    // Without a list the answer is -1 as well, the same as for no further hit.
    EXPECT_EQ(FindNextHitRow(nullptr, 0), -1);
    EXPECT_EQ(FindPreviousHitRow(nullptr, 3), -1);
}
