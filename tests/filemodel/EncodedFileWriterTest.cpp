/*
 * Checks the exact bytes CEncodedFileWriter leaves on disk for new, recreated and appended files.
 * Most tests write lines in an inner scope, let the writer go out of scope, and then compare the
 * whole file, including byte order mark and line ends. Further tests cover the refusal of UTF-32,
 * a failed open, and characters that the target encoding cannot hold.
 */
#include <gtest/gtest.h>

#include <wx/log.h>

#include "TextIoTestUtil.h"
#include "filemodel/EncodedFileWriter.h"

using namespace textio_test;

namespace {

// Collects what the writer logs, so a test can see a substitution was reported.
class LogCollector : public wxLog {
public:
    // SetActiveTarget returns the previous target, which the destructor puts back. Collectors must
    // therefore end in reverse order of their creation, as scoped objects do.
    LogCollector() : m_old(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(m_old); }
    int count = 0;

protected:
    // Counts messages of every level and drops their text, so a test using it must not cause
    // unrelated log output.
    void DoLogTextAtLevel(wxLogLevel, const wxString&) override { ++count; }

private:
    wxLog* m_old;
};

} // namespace

TEST(EncodedFileWriterOpen, NewOrRecreatedFilesStartWithTheMark)
{
    struct Case {
        const char* name;
        bool exists;
        bool append;
        TextFileEncoding encoding;
        std::string bytes;
    };
    // The rows show what each number stands for in bytes: 3 is UTF-8 with a mark, 6 is UTF-8
    // without one, 0 is ANSI, 1 and 2 are UTF-16 in little and big endian order. WriteLine adds
    // \r\n itself, which takes four bytes in UTF-16.
    const Case cases[] = {
        {"recreate UTF-8", true, false, 3, Bytes({0xEF, 0xBB, 0xBF}) + "x\r\n"},
        {"recreate ANSI", true, false, 0, "x\r\n"},
        {"recreate declared UTF-8", true, false, 6, "x\r\n"},
        {"recreate UTF-16LE", true, false, 1, Bytes({0xFF, 0xFE, 'x', 0, '\r', 0, '\n', 0})},
        {"new UTF-16BE", false, false, 2, Bytes({0xFE, 0xFF, 0, 'x', 0, '\r', 0, '\n'})},
        {"new file with append", false, true, 3, Bytes({0xEF, 0xBB, 0xBF}) + "x\r\n"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("out.txt");
        ::remove(path.c_str());
        // The old content starts with a UTF-16LE mark, so a recreated file that kept its old bytes
        // or took over their encoding would fail the comparison.
        if (c.exists)
            WriteFileBytes(path, Bytes({0xFF, 0xFE}) + "old rows");
        {
            // The inner scope ends the writer before the file is read back.
            CEncodedFileWriter writer(path, c.append, c.encoding);
            ASSERT_TRUE(writer.IsOpened()) << c.name;
            EXPECT_EQ(CEncodedFileWriter::Opened, writer.GetOpenResult());
            EXPECT_TRUE(writer.WriteLine("x")) << c.name;
        }
        EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.name;
    }
}

TEST(EncodedFileWriterOpen, AppendKeepsTheExistingEncoding)
{
    struct Case {
        const char* name;
        std::string existing;
        TextFileEncoding asked;
        TextFileEncoding used;
        std::string appended;
    };
    // The mark in the file wins over the encoding asked for. In the second row FE FF selects big
    // endian, so "b" is added as 00 62 00 0D 00 0A, right after the "a", with no line break put
    // between them. An existing empty file gets no mark, unlike a file that append has to create.
    const Case cases[] = {
        {"UTF-16LE file, UTF-8 asked", Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}), 3, 1,
         Bytes({'b', 0, '\r', 0, '\n', 0})},
        {"UTF-16BE file, ANSI asked", Bytes({0xFE, 0xFF, 0, 'a'}), 0, 2, Bytes({0, 'b', 0, '\r', 0, '\n'})},
        {"UTF-8 file, UTF-16 asked", Bytes({0xEF, 0xBB, 0xBF, 'a'}), 1, 3, "b\r\n"},
        {"unmarked file goes on in ANSI", "a\r\n", 3, 0, "b\r\n"},
        {"empty file takes the asked encoding, without a mark", "", 1, 1, Bytes({'b', 0, '\r', 0, '\n', 0})},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("append.txt");
        WriteFileBytes(path, c.existing);
        {
            CEncodedFileWriter writer(path, true, c.asked);
            ASSERT_TRUE(writer.IsOpened()) << c.name;
            EXPECT_EQ(c.used, writer.GetEncoding()) << c.name;
            EXPECT_TRUE(writer.WriteLine("b")) << c.name;
        }
        EXPECT_EQ(c.existing + c.appended, ReadFileBytes(path)) << c.name;
    }
}

TEST(EncodedFileWriterOpen, Utf32IsRefusedAndLeftAlone)
{
    ScratchDir dir;
    wxLogNull quiet;
    const std::string path = dir.File("utf32.txt");
    // These bytes also begin with FF FE, the UTF-16LE mark. Only the two zero bytes after it tell
    // UTF-32LE apart, so a check of two bytes would append to this file.
    const std::string utf32 = Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0});
    WriteFileBytes(path, utf32);
    {
        CEncodedFileWriter writer(path, true, TextEncodingUtf8);
        EXPECT_FALSE(writer.IsOpened());
        EXPECT_EQ(CEncodedFileWriter::Utf32Refused, writer.GetOpenResult());
        EXPECT_FALSE(writer.WriteLine("b"));
    }
    EXPECT_EQ(utf32, ReadFileBytes(path));

    // Asking for UTF-32 is refused even without append. No new file may appear, and the existing
    // one must not be truncated, so the refusal has to come before the file is opened for writing.
    for (TextFileEncoding asked : {TextEncodingUtf32LE, TextEncodingUtf32BE}) {
        CEncodedFileWriter fresh(dir.File("new.txt"), false, asked);
        EXPECT_EQ(CEncodedFileWriter::Utf32Refused, fresh.GetOpenResult());
        EXPECT_FALSE(FileExists(dir.File("new.txt")));
        CEncodedFileWriter recreate(path, false, asked);
        EXPECT_EQ(CEncodedFileWriter::Utf32Refused, recreate.GetOpenResult());
        EXPECT_EQ(utf32, ReadFileBytes(path));
    }
}

TEST(EncodedFileWriterOpen, OpenFailureLeavesTheWriterClosed)
{
    ScratchDir dir;
    wxLogNull quiet;
    // The parent folders do not exist and are not created by the writer. The result differs from a
    // refusal, so callers can tell the two apart.
    CEncodedFileWriter writer(dir.File("no/such/folder/out.txt"), false, TextEncodingUtf8);
    EXPECT_FALSE(writer.IsOpened());
    EXPECT_EQ(CEncodedFileWriter::OpenFailed, writer.GetOpenResult());
    EXPECT_FALSE(writer.WriteLine("x"));
}

TEST(EncodedFileWriterLines, UnicodeBeyondTheBmpAndSubstitutes)
{
    ScratchDir dir;
    const wxString grin(wxUniChar(0x1F600));
    {
        CEncodedFileWriter writer(dir.File("16.txt"), false, TextEncodingUtf16LE);
        EXPECT_TRUE(writer.WriteLine(grin));
    }
    // U+1F600 needs a surrogate pair. Less 0x10000 it is 0xF600; the upper ten bits give 0xD83D
    // and the lower ten 0xDE00, each stored low byte first.
    EXPECT_EQ(Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, '\r', 0, '\n', 0}),
              ReadFileBytes(dir.File("16.txt")));

    // A row the ANSI code page cannot hold is still written, with "?" for what it lacks, and
    // the substitution is logged once for the file, not once per row.
    LogCollector log;
    {
        CEncodedFileWriter writer(dir.File("ansi.txt"), false, TextEncodingAnsi);
        // The row is "a", U+4E2D and U+00E9. The second has no place in the expected code page and
        // becomes "?", while the third is the single byte E9. The next row substitutes again but
        // must not log again.
        EXPECT_TRUE(writer.WriteLine(wxString::FromUTF8("a\xE4\xB8\xAD\xC3\xA9")));
        EXPECT_TRUE(writer.WriteLine(wxString::FromUTF8("\xE4\xB8\xAD")));
        EXPECT_TRUE(writer.WriteLine("plain"));
    }
    // Messages still held back by wxLog must reach the collector before the count is read.
    wxLog::FlushActive();
    EXPECT_EQ(1, log.count);
    EXPECT_EQ(Bytes({'a', '?', 0xE9, '\r', '\n', '?', '\r', '\n'}) + "plain\r\n",
              ReadFileBytes(dir.File("ansi.txt")));
}

TEST(EncodedFileWriterLines, TwoAppendingRunsKeepTheFirstRunsEncoding)
{
    ScratchDir dir;
    const std::string path = dir.File("runs.txt");
    {
        CEncodedFileWriter first(path, true, TextEncodingUtf16BE);
        EXPECT_TRUE(first.WriteLine("1"));
    }
    {
        // The second writer finds the FE FF of the first, so it goes on in UTF-16BE despite being
        // asked for UTF-8, and it adds no second mark.
        CEncodedFileWriter second(path, true, TextEncodingUtf8);
        EXPECT_TRUE(second.WriteLine("2"));
    }
    EXPECT_EQ(Bytes({0xFE, 0xFF, 0, '1', 0, '\r', 0, '\n', 0, '2', 0, '\r', 0, '\n'}), ReadFileBytes(path));
}
