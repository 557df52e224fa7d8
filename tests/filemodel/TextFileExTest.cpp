/*
 * Checks reading and writing whole text files, either as one string or as a list of lines with
 * their line ends. The read tests put exact bytes on disk and compare the decoded text, and the
 * write tests compare the bytes left on disk. Output objects live in inner scopes because part of
 * their work, such as restoring a read-only mode, shows only after they are destroyed. The write
 * tests also hold that a failed write keeps the old content, and that permissions and symbolic
 * links survive a successful one.
 */
#include <gtest/gtest.h>

#include <wx/log.h>

#include "TextIoTestUtil.h"
#include "filemodel/TextFileEx.h"

using namespace textio_test;

TEST(TextFileExRead, ReadToStringTable)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        wxString text;
    };
    // In all successful cases with a mark, the mark is absent from the text. The fallback case
    // drops it too: E9 FC 80 after a UTF-8 mark is read as the ANSI characters e acute, u umlaut
    // and euro. With only one invalid byte the read fails instead.
    const Case cases[] = {
        {"empty file", "", true, ""},
        {"UTF-16LE mark only", Bytes({0xFF, 0xFE}), true, ""},
        {"UTF-16LE a", Bytes({0xFF, 0xFE, 0x61, 0x00}), true, "a"},
        {"UTF-16BE ab", Bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x62}), true, "ab"},
        {"UTF-8 mark a", Bytes({0xEF, 0xBB, 0xBF, 0x61}), true, "a"},
        {"UTF-8 mark, text",
         Bytes({0xEF, 0xBB, 0xBF}) + "Gr\xC3\xBC\xC3\x9F"
                                     "e",
         true,
         wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                            "e")},
        // Not valid after its mark: taken as ANSI text once there is enough of it to judge.
        {"UTF-8 mark, 3 invalid bytes", Bytes({0xEF, 0xBB, 0xBF, 0xE9, 0xFC, 0x80}), true,
         wxString::FromUTF8("\xC3\xA9\xC3\xBC\xE2\x82\xAC")},
        {"UTF-8 mark, 1 invalid byte", Bytes({0xEF, 0xBB, 0xBF, 0xE9}), false, ""},
        {"ANSI", Bytes({'c', 'a', 'f', 0xE9, '\r', '\n'}), true, wxString::FromUTF8("caf\xC3\xA9\r\n")},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\xC3\xA9", true,
         wxString::FromUTF8("<?xml version=\"1.0\" encoding=\"utf-8\"?>\xC3\xA9")},
        {"lone surrogate kept", Bytes({0xFF, 0xFE, 0x00, 0xD8, 0x61, 0x00}), true,
         wxString(wxUniChar(0xD800)) + "a"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("in.txt");
        WriteFileBytes(path, c.bytes);
        wxInputTextFile file(path);
        // The preset value shows that the call replaces the string. Failure must clear it as well,
        // since the failing case expects empty text.
        wxString text = "stale";
        EXPECT_EQ(c.ok, file.ReadToString(text)) << c.name;
        EXPECT_EQ(c.text, text) << c.name;
    }
}

TEST(TextFileExRead, MissingFileFails)
{
    ScratchDir dir;
    // Suppresses wxWidgets log messages while it is in scope, because the failure is expected.
    wxLogNull quiet;
    wxInputTextFile file(dir.File("missing.txt"));
    wxString text = "stale";
    EXPECT_FALSE(file.ReadToString(text));
    EXPECT_TRUE(text.empty());
}

TEST(TextFileExRead, LongFileReadWhole)
{
    ScratchDir dir;
    // Builds roughly 269,000 bytes with a two-byte character in each line. If the file were read
    // in blocks and converted block by block, such a character could be split at a boundary.
    std::string utf8;
    for (int i = 0; i < 20000; ++i)
        utf8 += "line " + std::to_string(i) + " \xC3\xA9\n";
    WriteFileBytes(dir.File("long.txt"), Bytes({0xEF, 0xBB, 0xBF}) + utf8);
    wxInputTextFile file(dir.File("long.txt"));
    wxString text;
    ASSERT_TRUE(file.ReadToString(text));
    EXPECT_EQ(wxString::FromUTF8(utf8), text);
    // The encoding is asked for after the read and must be the one found in the file.
    EXPECT_EQ(TextEncodingUtf8, file.GetEncoding());
}

TEST(TextFileExWrite, WriteStringBytes)
{
    struct Case {
        const char* name;
        TextFileEncoding encoding;
        wxString text;
        std::string bytes;
    };
    // WriteString does not alter line ends, whatever mix the text has. Empty text still produces a
    // mark when the encoding has one, so the result can be 3 bytes rather than 0.
    const Case cases[] = {
        {"UTF-16LE ab", 1, "ab", Bytes({0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00})},
        {"UTF-16BE ab", 2, "ab", Bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x62})},
        {"ANSI empty", 0, "", ""},
        {"UTF-8 empty keeps its mark", 3, "", Bytes({0xEF, 0xBB, 0xBF})},
        {"line ends untouched", 0, "a\nb\r\nc\r", "a\nb\r\nc\r"},
        {"declared UTF-8 has no mark", 6, wxString::FromUTF8("\xC3\xA9"), Bytes({0xC3, 0xA9})},
        {"lone surrogate round-trips", 1, wxString(wxUniChar(0xDC00)), Bytes({0xFF, 0xFE, 0x00, 0xDC})},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("out.txt");
        // Existing content makes each case a replacement, so leftover old bytes would show in the
        // comparison.
        WriteFileBytes(path, "old content");
        {
            wxOutputTextFile file(path);
            file.SetEncoding(c.encoding);
            EXPECT_TRUE(file.WriteString(c.text)) << c.name;
        }
        EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.name;
        // The target itself is the only entry allowed once the output object is gone.
        EXPECT_EQ(1, dir.EntryCount()) << c.name << ": a temporary file was left";
    }
}

TEST(TextFileExWrite, FailureLeavesTargetUnchanged)
{
    struct Case {
        const char* name;
        TextFileEncoding encoding;
        wxString text;
    };
    // These fail for two different reasons: a character that the encoding cannot hold, and
    // encodings that are not written at all. In both, the old file must be untouched and no
    // temporary file may remain.
    const Case cases[] = {
        {"unmappable in ANSI", 0, wxString::FromUTF8("a\xE4\xB8\xAD")},
        {"UTF-32LE refused", 4, "abc"},
        {"UTF-32BE refused", 5, "abc"},
    };
    ScratchDir dir;
    wxLogNull quiet;
    for (const Case& c : cases) {
        const std::string path = dir.File("keep.txt");
        WriteFileBytes(path, "original");
        {
            wxOutputTextFile file(path);
            file.SetEncoding(c.encoding);
            EXPECT_FALSE(file.WriteString(c.text)) << c.name;
        }
        EXPECT_EQ("original", ReadFileBytes(path)) << c.name;
        EXPECT_EQ(1, dir.EntryCount()) << c.name;
    }
}

TEST(TextFileExWrite, FailedReplaceLeavesTargetByteIdentical)
{
    ScratchDir dir;
    const std::string path = dir.File("locked.txt");
    const std::string original = Bytes({0xEF, 0xBB, 0xBF}) + "before\r\n";
    WriteFileBytes(path, original);
    // Must come after the original is written, since the blocker may make the file immutable.
    // Being declared after the scratch folder, it is destroyed first and lifts the block before
    // the folder is deleted.
    ReplaceBlocker blocker(path, dir.Path());
    if (!blocker.Active())
        GTEST_SKIP() << "cannot make a replace fail here";
    wxLogNull quiet;
    {
        wxOutputTextFile file(path);
        file.SetEncoding(TextEncodingUtf8);
        EXPECT_FALSE(file.WriteString("after"));
    }
    EXPECT_EQ(original, ReadFileBytes(path));
}

TEST(TextFileExWrite, ReadOnlyTargetWritableOnlyWhileTheObjectLives)
{
    ScratchDir dir;
    // Runs once without writing and once with it, because constructing the object already makes
    // the file writable. The destructor has to restore 0444 in both cases, including when the
    // write has replaced the file.
    for (const bool write : {false, true}) {
        const std::string path = dir.File("ro.txt");
        WriteFileBytes(path, "old");
        ASSERT_EQ(0, chmod(path.c_str(), 0444));
        {
            wxOutputTextFile file(path);
            EXPECT_NE(0u, FileMode(path) & S_IWUSR) << "write " << write;
            if (write) {
                EXPECT_TRUE(file.WriteString("new"));
            }
        }
        EXPECT_EQ(mode_t(0444), FileMode(path)) << "write " << write;
        EXPECT_EQ(write ? "new" : "old", ReadFileBytes(path));
        // Makes the file writable and removes it, so the next round can create its own starting
        // content. An ordinary user could not reopen a 0444 file for writing.
        chmod(path.c_str(), 0644);
        ::remove(path.c_str());
    }
}

TEST(TextFileExWrite, ModeKeptAndNewFileGetsDefault)
{
    ScratchDir dir;
    const std::string kept = dir.File("kept.txt");
    WriteFileBytes(kept, "x");
    // A newly created file would not get 0751 by default, so finding it afterwards shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(0, chmod(kept.c_str(), 0751));
    {
        wxOutputTextFile file(kept);
        EXPECT_TRUE(file.WriteString("y"));
    }
    EXPECT_EQ(mode_t(0751), FileMode(kept));

    // The process mask can only be read by setting it, so the second call puts the old value back
    // at once. With a mask of 022 the new file is expected to have mode 0644.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string fresh = dir.File("fresh.txt");
    {
        wxOutputTextFile file(fresh);
        EXPECT_TRUE(file.WriteString("z"));
    }
    EXPECT_EQ("z", ReadFileBytes(fresh));
    EXPECT_EQ(mode_t(0666 & ~mask), FileMode(fresh));
}

TEST(TextFileExWrite, SymlinkStaysAndItsTargetIsRewritten)
{
    ScratchDir dir;
    const std::string target = dir.File("target.txt");
    const std::string link = dir.File("link.txt");
    WriteFileBytes(target, "old");
    // The link text is relative and resolves from the link's own folder, not from the current
    // directory.
    ASSERT_EQ(0, symlink("target.txt", link.c_str()));
    {
        wxOutputTextFile file(link);
        file.SetEncoding(TextEncodingUtf16LE);
        EXPECT_TRUE(file.WriteString("n"));
    }
    struct stat st;
    // lstat examines the link itself. With stat the check would look at the target and could not
    // tell whether the link had been replaced by a regular file.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Bytes({0xFF, 0xFE, 'n', 0}), ReadFileBytes(target));
}

TEST(TextFileExLines, ReadMixedLineEnds)
{
    ScratchDir dir;
    const std::string path = dir.File("lines.txt");
    // The hard part is "d", CR, CR, LF: the first CR is not followed by LF, so it ends "d" as a
    // Mac line, and the remaining CR LF ends an empty Dos line. The final "e" has no terminator
    // and gets type None.
    WriteFileBytes(path, "a\nb\r\nc\rd\r\r\ne");
    wxInputTextFile file(path);
    ASSERT_TRUE(file.Open());
    const wxString lines[] = {"a", "b", "c", "d", "", "e"};
    const wxTextFileType types[] = {wxTextFileType_Unix, wxTextFileType_Dos, wxTextFileType_Mac,
                                    wxTextFileType_Mac,  wxTextFileType_Dos, wxTextFileType_None};
    ASSERT_EQ(6u, file.GetLineCount());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i], file.GetLine(i)) << i;
        EXPECT_EQ(types[i], file.GetLineType(i)) << i;
    }
}

TEST(TextFileExLines, ReadUtf16WithMark)
{
    ScratchDir dir;
    const std::string path = dir.File("utf16.txt");
    // In UTF-16BE, CR LF is 00 0D 00 0A, so the two characters are not adjacent bytes and still
    // have to be seen as one Dos line end. The mark must not show up in the first line, and the
    // final LF must not open a third, empty line.
    WriteFileBytes(path, Bytes({0xFE, 0xFF, 0, 'x', 0, '\r', 0, '\n', 0, 'y', 0, '\n'}));
    wxInputTextFile file(path);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(TextEncodingUtf16BE, file.GetEncoding());
    ASSERT_EQ(2u, file.GetLineCount());
    EXPECT_EQ("x", file.GetLine(0));
    EXPECT_EQ(wxTextFileType_Dos, file.GetLineType(0));
    EXPECT_EQ("y", file.GetLine(1));
    EXPECT_EQ(wxTextFileType_Unix, file.GetLineType(1));
}

TEST(TextFileExLines, EmptyAndUnconvertibleFiles)
{
    ScratchDir dir;
    WriteFileBytes(dir.File("empty.txt"), "");
    wxInputTextFile empty(dir.File("empty.txt"));
    // An empty file opens successfully with zero lines, not with one empty line.
    EXPECT_TRUE(empty.Open());
    EXPECT_EQ(0u, empty.GetLineCount());

    // Its mark says UTF-8, its bytes are not: the read fails rather than giving no lines.
    WriteFileBytes(dir.File("bad.txt"), Bytes({0xEF, 0xBB, 0xBF, 0xFF, 0xFF, 0xFF}));
    // Open is stricter here than ReadToString, which accepts three invalid bytes after a UTF-8
    // mark as ANSI text.
    wxInputTextFile bad(dir.File("bad.txt"));
    wxLogNull quiet;
    EXPECT_FALSE(bad.Open());
}

TEST(TextFileExLines, WriteLinesWithMarkAndChosenEnds)
{
    ScratchDir dir;
    const std::string path = dir.File("w.txt");
    {
        wxOutputTextFile file(path);
        file.SetEncoding(TextEncodingUtf16LE);
        file.AddLine("a", wxTextFileType_Unix);
        file.AddLine("b", wxTextFileType_Mac);
        // A type passed to Write overrides the ones given to AddLine, so both lines end in CR LF
        // here.
        ASSERT_TRUE(file.Write(wxTextFileType_Dos));
    }
    EXPECT_EQ(Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '\r', 0, '\n', 0}), ReadFileBytes(path));
    {
        // A new output object starts without lines even though the file exists: the earlier lines
        // and the UTF-16 mark must be gone afterwards. Without an argument to Write, the lines
        // keep their own ends, giving LF, CR and none.
        wxOutputTextFile file(path);
        file.SetEncoding(TextEncodingAnsi);
        file.AddLine("a", wxTextFileType_Unix);
        file.AddLine("b", wxTextFileType_Mac);
        file.AddLine("c", wxTextFileType_None);
        ASSERT_TRUE(file.Write());
    }
    EXPECT_EQ("a\nb\rc", ReadFileBytes(path));
}
