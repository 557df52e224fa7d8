/*
 * Checks how text encodings are recognised, converted and written. Raw byte strings go through
 * detection, then the table lookups for mark length and converter, and finally through the writers
 * into a scratch folder, from which the resulting bytes are read back. Encodings are plain
 * integers here: 0 ANSI, 1 and 2 UTF-16LE and BE, 3 UTF-8 with a mark, 4 and 5 UTF-32LE and BE, 6
 * UTF-8 known only from an XML declaration. Several tables are indexed by that number, so
 * renumbering the encodings breaks them. The last test compares the writers with iconv as an
 * independent reference.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TextIoTestUtil.h"
#include "filemodel/EncodedFileWriter.h"
#include "filemodel/TextFileEncoding.h"
#include "filemodel/TextFileEx.h"

using namespace textio_test;

namespace {

// The input is a std::string rather than a C string because several cases contain zero bytes,
// which would otherwise end the input early.
struct DetectCase {
    const char* name;
    std::string bytes;
    TextFileEncoding expected;
};

// Puts text at an exact byte offset and fills up to total. Nothing is cut when offset plus text is
// already longer than total, so callers that need a limit apply substr themselves.
std::string Padded(size_t offset, const std::string& text, size_t total)
{
    std::string s(offset, 'x');
    s += text;
    if (s.size() < total)
        s.append(total - s.size(), 'y');
    return s;
}

// The declaration is 16 bytes long, and the offsets in the cases rest on that: starting at 84 it
// ends exactly at byte 100, starting at 90 it would run to 106. Taking the first 15 bytes drops
// just the closing quote.
const std::string kDecl = "encoding=\"utf-8\"";

} // namespace

TEST(TextFileEncodingDetect, EveryMarkAndDeclaration)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>";
    // Putting a zero after each ASCII character gives UTF-16LE without a mark. The declaration is
    // still readable to a person, but its bytes are no longer adjacent, so it must not count as a
    // UTF-8 declaration.
    std::string utf16Xml;
    for (char c : xml) {
        utf16Xml += c;
        utf16Xml += '\0';
    }
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so detection has to rule
    // out the longer one first. FF FE 00 41 differs in the fourth byte and stays UTF-16LE.
    // Incomplete marks fall back to ANSI. The declaration cases fix an exact match apart from
    // letter case: single quotes or blanks around the equals sign are not accepted, and neither is
    // a declaration at byte 0, though one at byte 1 is.
    const DetectCase cases[] = {
        {"empty", "", TextEncodingAnsi},
        {"one FF", Bytes({0xFF}), TextEncodingAnsi},
        {"plain text", "hello, world", TextEncodingAnsi},
        {"UTF-16LE mark", Bytes({0xFF, 0xFE}), TextEncodingUtf16LE},
        {"UTF-16LE mark, odd byte", Bytes({0xFF, 0xFE, 0x00}), TextEncodingUtf16LE},
        {"UTF-16LE mark then A", Bytes({0xFF, 0xFE, 0x00, 0x41}), TextEncodingUtf16LE},
        {"UTF-16LE text", Bytes({0xFF, 0xFE, 0x61, 0x00}), TextEncodingUtf16LE},
        {"UTF-16BE mark", Bytes({0xFE, 0xFF, 0x00, 0x61}), TextEncodingUtf16BE},
        {"FE FE", Bytes({0xFE, 0xFE}), TextEncodingAnsi},
        {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF}), TextEncodingUtf8},
        {"UTF-8 mark and declaration", Bytes({0xEF, 0xBB, 0xBF}) + xml, TextEncodingUtf8},
        {"EF BB", Bytes({0xEF, 0xBB}), TextEncodingAnsi},
        {"EF without mark, declaration after", Bytes({0xEF, 0x41}) + xml, TextEncodingAnsi},
        {"UTF-32LE mark", Bytes({0xFF, 0xFE, 0x00, 0x00}), TextEncodingUtf32LE},
        {"UTF-32BE mark", Bytes({0x00, 0x00, 0xFE, 0xFF}), TextEncodingUtf32BE},
        {"00 00 FE FE", Bytes({0x00, 0x00, 0xFE, 0xFE}), TextEncodingAnsi},
        {"00 00 FE", Bytes({0x00, 0x00, 0xFE}), TextEncodingAnsi},
        {"XML declaration", xml, TextEncodingUtf8Declared},
        {"declaration in capitals", "<?xml version=\"1.0\" ENCODING=\"UTF-8\"?>", TextEncodingUtf8Declared},
        {"single quotes", "<?xml version='1.0' encoding='utf-8'?>", TextEncodingAnsi},
        {"blank before =", "<?xml version=\"1.0\" encoding =\"utf-8\"?>", TextEncodingAnsi},
        {"blank after =", "<?xml version=\"1.0\" encoding= \"utf-8\"?>", TextEncodingAnsi},
        {"declaration at byte 0", kDecl, TextEncodingAnsi},
        {"declaration at byte 0, more after", kDecl + " ?>", TextEncodingAnsi},
        {"declaration at byte 1, ends the input", " " + kDecl, TextEncodingUtf8Declared},
        {"declaration cut short", " " + kDecl.substr(0, 15), TextEncodingAnsi},
        {"declaration ends at byte 100", Padded(84, kDecl, 100), TextEncodingUtf8Declared},
        {"declaration crosses byte 100", Padded(90, kDecl, 120).substr(0, kEncodingProbeSize),
         TextEncodingAnsi},
        {"UTF-16 without a mark", utf16Xml.substr(0, kEncodingProbeSize), TextEncodingAnsi},
    };
    for (const DetectCase& c : cases)
        EXPECT_EQ(c.expected, DetectTextEncoding(c.bytes.data(), c.bytes.size())) << c.name;
}

TEST(TextFileEncodingDetect, MarkLengths)
{
    // Indexed by encoding number. The UTF-32 marks have a length of 4 because they can be detected
    // in input, even though the writing tests expect no mark for them. Declared UTF-8 has length
    // 0, so no text is skipped as a mark.
    const size_t expected[] = {0, 2, 2, 3, 4, 4, 0};
    for (int encoding = 0; encoding < 7; ++encoding)
        EXPECT_EQ(expected[encoding], GetBOMLength(encoding)) << encoding;
    // Numbers just outside the range on both sides must give 0, not an entry from beyond a table.
    EXPECT_EQ(0u, GetBOMLength(7));
    EXPECT_EQ(0u, GetBOMLength(-1));
}

TEST(TextFileEncodingConverters, SharedPerEncoding)
{
    // Addresses are compared, not behaviour: repeated calls must return the same converter object.
    EXPECT_EQ(&GetTextConverter(1), &GetTextConverter(1));
    EXPECT_NE(&GetTextConverter(1), &GetTextConverter(2));
    // UTF-8 with a mark and declared UTF-8 differ only in the mark, so one converter serves both.
    // The UTF-32 encodings and unknown numbers get the ANSI converter, which means a caller cannot
    // tell from the converter alone that an encoding is unsupported.
    EXPECT_EQ(&GetTextConverter(3), &GetTextConverter(6));
    EXPECT_EQ(&GetTextConverter(0), &GetTextConverter(4));
    EXPECT_EQ(&GetTextConverter(0), &GetTextConverter(5));
    EXPECT_EQ(&GetTextConverter(0), &GetTextConverter(99));
}

TEST(TextFileEncodingConverters, AnsiRoundTripsEveryByte)
{
    // Covers all 256 byte values, including zero and the few that Windows-1252 leaves unassigned,
    // so that reading and saving an ANSI file cannot change bytes.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const wxMBConv& ansi = GetTextConverter(TextEncodingAnsi);
    // With a null destination the call only measures. The explicit source length makes the zero
    // byte count as an ordinary character, so 256 bytes must give 256 characters with no
    // terminator added.
    const size_t chars = ansi.ToWChar(nullptr, 0, all.data(), all.size());
    ASSERT_EQ(256u, chars);
    std::wstring wide(chars, L'\0');
    ansi.ToWChar(&wide[0], chars, all.data(), all.size());
    std::string back;
    ASSERT_TRUE(EncodeText(wxString(wide), TextEncodingAnsi, back));
    EXPECT_EQ(all, back);
}

TEST(TextFileEncodingConverters, Utf8IsStrictWhenReading)
{
    // FF and FE cannot occur in valid UTF-8. The length 2 in the call keeps the literal's
    // terminating zero out of the conversion.
    const char invalid[] = "\xFF\xFE";
    EXPECT_EQ(wxCONV_FAILED, GetTextConverter(TextEncodingUtf8).ToWChar(nullptr, 0, invalid, 2));
}

TEST(TextFileEncodingWrite, MarksOnlyForUtf16AndUtf8)
{
    ScratchDir dir;
    // Entries 4 and 5 are empty although GetBOMLength gives 4 for them: the length describes marks
    // found in input, while WriteBOM and GetBOMBytes produce none for UTF-32.
    const std::string expected[] = {
        "", Bytes({0xFF, 0xFE}), Bytes({0xFE, 0xFF}), Bytes({0xEF, 0xBB, 0xBF}), "", "", ""};
    for (int encoding = 0; encoding < 7; ++encoding) {
        const std::string path = dir.File("bom" + std::to_string(encoding));
        {
            // The inner scope closes the file before its bytes are read back.
            wxFile file(path, wxFile::write);
            ASSERT_TRUE(file.IsOpened());
            // Having no mark to write counts as success, so callers can call WriteBOM for any of
            // these encodings without testing first.
            EXPECT_TRUE(WriteBOM(file, encoding));
        }
        EXPECT_EQ(expected[encoding], ReadFileBytes(path)) << encoding;
        EXPECT_EQ(expected[encoding], GetBOMBytes(encoding)) << encoding;
    }
}

TEST(TextFileEncodingWrite, EncodedTextBytes)
{
    struct Case {
        const char* name;
        wxString text;
        TextFileEncoding encoding;
        bool ok;
        std::string bytes;
    };
    // For the surrogate pair, 1F600 minus 10000 is F600. Its upper ten bits, 3D, give D83D and its
    // lower ten bits, 200, give DE00, so little-endian output is 3D D8 00 DE.
    const wxString grin(wxUniChar(0x1F600));
    // A refused text must leave the file empty. In the unmappable ANSI case even the leading "a"
    // is not written, so the whole text has to be converted before any output starts.
    const Case cases[] = {
        {"abc UTF-16LE", "abc", 1, true, Bytes({0x61, 0, 0x62, 0, 0x63, 0})},
        {"abc UTF-16BE", "abc", 2, true, Bytes({0, 0x61, 0, 0x62, 0, 0x63})},
        // A character beyond the BMP is one wxString character but a surrogate pair on disk.
        {"U+1F600 UTF-16LE", grin, 1, true, Bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {"U+1F600 UTF-16BE", grin, 2, true, Bytes({0xD8, 0x3D, 0xDE, 0x00})},
        {"U+1F600 UTF-8", grin, 3, true, Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"lone surrogate UTF-16LE", wxString(wxUniChar(0xD800)), 1, true, Bytes({0x00, 0xD8})},
        {"e acute UTF-8", wxString::FromUTF8("\xC3\xA9"), 3, true, Bytes({0xC3, 0xA9})},
        {"e acute declared UTF-8", wxString::FromUTF8("\xC3\xA9"), 6, true, Bytes({0xC3, 0xA9})},
        {"e acute and euro ANSI", wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC"), 0, true, Bytes({0xE9, 0x80})},
        {"embedded NUL kept", wxString("a", 1) + wxUniChar(0) + "b", 0, true, Bytes({0x61, 0x00, 0x62})},
        {"empty ANSI", "", 0, true, ""},
        {"unmappable ANSI", wxString::FromUTF8("a\xE4\xB8\xAD"), 0, false, ""},
        {"UTF-32LE refused", "abc", 4, false, ""},
        {"UTF-32BE refused", "abc", 5, false, ""},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("text");
        {
            wxFile file(path, wxFile::write);
            ASSERT_TRUE(file.IsOpened());
            EXPECT_EQ(c.ok, WriteEncodedText(file, c.text, c.encoding)) << c.name;
        }
        EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.name;
    }
}

// Every writer's output checked against iconv in both directions: iconv decodes what we wrote
// to the same text, and iconv's own encoding of the text is byte for byte what we wrote.
TEST(TextFileEncodingReference, IconvAgreesWithEveryWriter)
{
    if (!HaveIconv())
        GTEST_SKIP() << "iconv is not installed";
    struct Target {
        TextFileEncoding encoding;
        const char* iconvName;
        // The mark is checked separately and cut off before iconv sees the rest, because iconv's
        // UTF-16LE and UTF-16BE treat a mark as an ordinary character instead of removing or
        // adding it.
        std::string mark;
    };
    const Target targets[] = {
        {TextEncodingAnsi, "WINDOWS-1252", ""},
        {TextEncodingUtf16LE, "UTF-16LE", Bytes({0xFF, 0xFE})},
        {TextEncodingUtf16BE, "UTF-16BE", Bytes({0xFE, 0xFF})},
        {TextEncodingUtf8, "UTF-8", Bytes({0xEF, 0xBB, 0xBF})},
        {TextEncodingUtf8Declared, "UTF-8", ""},
    };
    // Text each encoding can hold: Windows-1252 only has Western letters.
    const std::string ansiText = "Gr\xC3\xBC\xC3\x9F"
                                 "e, na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x93 10 \xE2\x82\xAC \xE2\x80\xB0";
    // Adds Cyrillic and Chinese letters and two characters beyond the BMP, so the UTF-16 targets
    // also have to produce surrogate pairs within longer text.
    const std::string unicodeText =
        ansiText + " \xD0\x96\xD0\xB8 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E";

    struct Writer {
        const char* name;
        std::function<bool(const std::string& path, const wxString& text, TextFileEncoding)> write;
        // What the file holds after the mark, as UTF-8, for a given UTF-8 text.
        std::function<std::string(const std::string&)> expected;
    };
    const auto same = [](const std::string& s) { return s; };
    const Writer writers[] = {
        {"WriteBOM + WriteEncodedText",
         [](const std::string& path, const wxString& text, TextFileEncoding encoding) {
             wxFile file(path, wxFile::write);
             return WriteBOM(file, encoding) && WriteEncodedText(file, text, encoding);
         },
         same},
        {"CEncodedFileWriter",
         [](const std::string& path, const wxString& text, TextFileEncoding encoding) {
             // The writer is destroyed when the lambda returns, before the test reads the file.
             // WriteLine is expected to end both lines with CR LF.
             CEncodedFileWriter writer(path, false, encoding);
             return writer.IsOpened() && writer.WriteLine(text) && writer.WriteLine("second line");
         },
         [](const std::string& s) { return s + "\r\nsecond line\r\n"; }},
        {"wxOutputTextFile::WriteString",
         [](const std::string& path, const wxString& text, TextFileEncoding encoding) {
             wxOutputTextFile file(path);
             // The encoding is set before the write, since it decides both the mark and the
             // converted bytes.
             file.SetEncoding(encoding);
             return file.WriteString(text + "\n");
         },
         [](const std::string& s) { return s + "\n"; }},
        {"wxOutputTextFile lines",
         [](const std::string& path, const wxString& text, TextFileEncoding encoding) {
             wxOutputTextFile file(path);
             file.SetEncoding(encoding);
             // Write without an argument keeps the line end given with each line, so the final
             // line with type None ends the file without a terminator.
             file.AddLine(text, wxTextFileType_Dos);
             file.AddLine("end", wxTextFileType_None);
             return file.Write();
         },
         [](const std::string& s) { return s + "\r\nend"; }},
    };

    ScratchDir dir;
    for (const Writer& writer : writers) {
        for (const Target& target : targets) {
            const std::string& utf8 = target.encoding == TextEncodingAnsi ? ansiText : unicodeText;
            const std::string label = std::string(writer.name) + " in " + target.iconvName + " (encoding " +
                                      std::to_string(target.encoding) + ")";
            // All writers share one path, so the previous result is removed to keep it from being
            // mistaken for this writer's output.
            const std::string path = dir.File("out.txt");
            ::remove(path.c_str());
            ASSERT_TRUE(writer.write(path, wxString::FromUTF8(utf8), target.encoding)) << label;
            const std::string written = ReadFileBytes(path);
            // For targets without a mark this compares two empty strings. An unwanted mark is
            // still caught, because it stays in the body and differs from iconv's bytes below.
            ASSERT_EQ(target.mark, written.substr(0, target.mark.size())) << label;
            const std::string body = written.substr(target.mark.size());

            const std::string expectedUtf8 = writer.expected(utf8);
            const auto decoded = Iconv(dir, body, target.iconvName, "UTF-8");
            // Iconv gives an empty optional on failure, so this must stop the test before the
            // value is dereferenced.
            ASSERT_TRUE(decoded) << label << ": iconv rejected the bytes";
            EXPECT_EQ(expectedUtf8, *decoded) << label;
            const auto encoded = Iconv(dir, expectedUtf8, "UTF-8", target.iconvName);
            ASSERT_TRUE(encoded) << label;
            EXPECT_EQ(*encoded, body) << label;
        }
    }
}
