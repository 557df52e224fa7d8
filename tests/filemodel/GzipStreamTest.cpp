// A .gz file seen as an archive of one member; the decompressor under it.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zstream.h>

#include "ArchiveTestSupport.h"
#include "filemodel/GzipStream.h"

using namespace archive_test;

namespace {

// Everything the stream gives, and whether it ended cleanly.
std::string ReadAll(wxInputStream& in, bool* clean = nullptr)
{
    std::string out;
    char buffer[5000];
    for (;;) {
        const size_t n = in.Read(buffer, sizeof buffer).LastRead();
        if (n == 0) break;
        out.append(buffer, n);
    }
    // Read gives 0 bytes both at the end and after a failure, so the last error has to tell them
    // apart: wxSTREAM_EOF is the clean end.
    if (clean) *clean = in.GetLastError() == wxSTREAM_EOF;
    return out;
}

std::string Inflate(const std::string& path, bool* clean)
{
    CInflateInputStream in(new wxFileInputStream(wxString::FromUTF8(path)));
    return ReadAll(in, clean);
}

std::string Text(int lines, const char* tag)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::string(tag) + " line " + std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST(GzipInputStream, GivesOneEntryNamedAfterTheFileThenNull)
{
    ScratchDir dir;
    WriteBytes(dir / "Report.txt", Text(50, "r"));
    // gzip stores the original file's time in its header, so the archive is given a different date
    // here: the entry has to take its time from the file on disk.
    ASSERT_EQ(0, dir.Run("gzip Report.txt && touch -d '2021-05-06 07:08:09' Report.txt.gz"));
    const wxString path = wxString::FromUTF8(dir / "Report.txt.gz");

    wxGzipInputStream in(new CInflateInputStream(new wxFileInputStream(path)), path);
    std::unique_ptr<wxArchiveEntry> entry(in.GetNextEntry());
    ASSERT_TRUE(entry);
    EXPECT_EQ(wxT("Report.txt"), entry->GetName());
    EXPECT_EQ(wxFileName(path).GetModificationTime(), entry->GetDateTime());
    EXPECT_FALSE(entry->IsDir());
    EXPECT_EQ(Text(50, "r"), ReadAll(in));
    EXPECT_EQ(nullptr, in.GetNextEntry());
    EXPECT_EQ(wxSTREAM_EOF, in.GetLastError());
    EXPECT_EQ(nullptr, in.GetNextEntry());
}

TEST(GzipInputStream, SizeIsTheTrailersUntilReadThenTheBytesRead)
{
    ScratchDir dir;
    const std::string content = Text(400, "size");
    WriteBytes(dir / "a.txt", content);
    ASSERT_EQ(0, dir.Run("gzip a.txt"));
    const wxString path = wxString::FromUTF8(dir / "a.txt.gz");

    wxGzipInputStream in(new CInflateInputStream(new wxFileInputStream(path)), path);
    std::unique_ptr<wxArchiveEntry> entry(in.GetNextEntry());
    ASSERT_TRUE(entry);
    // Before reading, the size comes from the length in the gzip trailer, while
    // GetUncompressedSize counts the bytes given out so far: 0 here, and the content's length once
    // ReadAll has run.
    EXPECT_EQ(wxFileOffset(content.size()), entry->GetSize());
    EXPECT_EQ(0u, in.GetUncompressedSize());
    ReadAll(in);
    EXPECT_EQ(content.size(), in.GetUncompressedSize());
}

TEST(GzipInputStream, EstimateFallsBackToTwentyTimesInSixtyFourBits)
{
    ScratchDir dir;
    // A gzip header and then nothing but zeros: the trailer says 0, which no 300 MB gzip file
    // can hold, so the estimate is 20 times the file's size, far beyond 32 bits.
    WriteBytes(dir / "big.gz", std::string("\x1f\x8b\x08\x00", 4));
    // truncate extends the file with zeros, so the test need not write 300 MB itself. 300000000
    // times 20 is 6000000000, above the 4294967295 that 32 bits can hold.
    ASSERT_EQ(0, dir.Run("truncate -s 300000000 big.gz"));
    EXPECT_EQ(wxFileOffset(6000000000LL), wxGzipInputStream::EstimateUncompressedSize(wxString::FromUTF8(dir / "big.gz")));

    // Zlib format has no trailer of lengths.
    WriteBytes(dir / "z.gz", std::string(1000, 'x'));
    EXPECT_EQ(wxFileOffset(20000), wxGzipInputStream::EstimateUncompressedSize(wxString::FromUTF8(dir / "z.gz")));
    EXPECT_EQ(wxInvalidOffset, wxGzipInputStream::EstimateUncompressedSize(wxString::FromUTF8(dir / "missing.gz")));
}

TEST(GzipOutputStream, WritesAStandardGzipFileOfExactlyTheContent)
{
    ScratchDir dir;
    // The length 3 is passed explicitly because the NUL byte would otherwise end the literal, and
    // the file must keep NUL and high bytes unchanged.
    const std::string content = Text(1000, "out") + std::string("\0\xff\x80", 3);
    const wxString path = wxString::FromUTF8(dir / "w.txt.gz");
    {
        // The streams are chained by pointer and released with this block, so the file is closed
        // before gzip opens it. The entry must be put before the data is written, and closed
        // before the stream is.
        auto* file = new wxFileOutputStream(path);
        wxGzipOutputStream out(new wxZlibOutputStream(file, 9, wxZLIB_GZIP));
        ASSERT_TRUE(out.PutNextEntry(new wxGzipEntry(wxT("w.txt"), wxDateTime::Now(), wxFileOffset(content.size()))));
        ASSERT_EQ(content.size(), out.Write(content.data(), content.size()).LastWrite());
        ASSERT_TRUE(out.CloseEntry());
        ASSERT_TRUE(out.Close());
    }
    EXPECT_EQ(0, dir.Run("gzip -t w.txt.gz"));
    EXPECT_EQ(content, dir.Output("gzip -dc w.txt.gz"));
}

TEST(GzipEntry, IsCreatedByClassName)
{
    std::unique_ptr<wxObject> object(wxCreateDynamicObject(wxT("wxGzipEntry")));
    // object keeps ownership and entry is a borrowed pointer to the same object; Clone gives a
    // separate one that the test owns.
    auto* entry = dynamic_cast<wxGzipEntry*>(object.get());
    ASSERT_TRUE(entry);
    EXPECT_EQ(wxString(), entry->GetName());
    EXPECT_EQ(wxInvalidOffset, entry->GetSize());
    EXPECT_TRUE(entry->GetDateTime().IsValid());
    std::unique_ptr<wxGzipEntry> copy(entry->Clone());
    EXPECT_EQ(entry->GetDateTime(), copy->GetDateTime());
}

TEST(InflateInputStream, ReadsEveryMemberOfAMultiMemberFile)
{
    ScratchDir dir;
    WriteBytes(dir / "a", Text(300, "first"));
    WriteBytes(dir / "b", Text(200, "second"));
    // Two gzip files joined end to end are one valid gzip file, so the reader must go on past the
    // first trailer instead of stopping there.
    ASSERT_EQ(0, dir.Run("gzip -c a > x.gz && gzip -c b >> x.gz"));
    bool clean = false;
    EXPECT_EQ(Text(300, "first") + Text(200, "second"), Inflate(dir / "x.gz", &clean));
    EXPECT_TRUE(clean);
}

TEST(InflateInputStream, DetectsZlibFormat)
{
    ScratchDir dir;
    const std::string content = Text(100, "zlib");
    {
        // The name does not give away the zlib format, so it has to be recognised from the bytes.
        // The inner scope closes the file before it is read.
        wxFileOutputStream file(wxString::FromUTF8(dir / "z.taz"));
        wxZlibOutputStream out(file, 9, wxZLIB_ZLIB);
        out.Write(content.data(), content.size());
        ASSERT_TRUE(out.Close());
    }
    bool clean = false;
    CInflateInputStream in(new wxFileInputStream(wxString::FromUTF8(dir / "z.taz")));
    EXPECT_EQ(content, ReadAll(in, &clean));
    EXPECT_TRUE(clean);
    EXPECT_FALSE(in.IsGzipFormat());
    EXPECT_EQ(CompressionFormat::Zlib, DetectCompressionFormat(wxString::FromUTF8(dir / "z.taz")));
}

// What follows the compressed data decides between a clean end and a read error.
TEST(InflateInputStream, EndsCleanOnlyWhenTheWholeFileWasAccountedFor)
{
    ScratchDir dir;
    WriteBytes(dir / "a", Text(2000, "tail"));
    ASSERT_EQ(0, dir.Run("gzip -c a > good.gz"));
    const std::string good = ReadBytes(dir / "good.gz");
    const std::string content = Text(2000, "tail");

    struct Case {
        const char* what;
        std::string bytes;
        bool clean;
    };
    std::string flipped = good;
    // Flips bits in the middle of the file, within the compressed data.
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badCrc = good;
    // The last eight bytes are a four-byte checksum and a four-byte length, so the sixth byte from
    // the end belongs to the checksum.
    badCrc[badCrc.size() - 6] ^= 0x01;
    const Case cases[] = {
        {"whole", good, true},
        {"zero padding", good + std::string(700, '\0'), true},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"trailer cut", good.substr(0, good.size() - 3), false},
        {"trailing garbage", good + "garbage", false},
        {"zeros then garbage", good + std::string(10, '\0') + "x", false},
        {"corrupt data", flipped, false},
        {"checksum mismatch", badCrc, false},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / "t.gz", c.bytes);
        // Starts at the wrong answer, so the check cannot pass unless Inflate sets it.
        bool clean = !c.clean;
        const std::string read = Inflate(dir / "t.gz", &clean);
        EXPECT_EQ(c.clean, clean) << c.what;
        // How much text comes out before an error is left open, so content is compared for the
        // clean cases alone.
        if (c.clean) {
            EXPECT_EQ(content, read) << c.what;
        }
    }
}
