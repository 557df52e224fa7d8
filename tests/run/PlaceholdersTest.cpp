/*
 * Checks the three functions that handle %%JX...%% keywords in a text, each of which changes the
 * wxString in place. ExpandPlaceholders fills in path, name, date, time and size and returns
 * whether it found a keyword; ExpandFoundPlaceholder fills in the matched text, and
 * ProtectPlaceholders escapes keywords, both returning how many they handled. Most tests are
 * tables of input and expected output, checking the return value and the text together.
 */
#include "run/Placeholders.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include "filemodel/FileData.h"
#include "filemodel/TextForm.h"
#include "RunTestSupport.h"

namespace {

struct ExpandCase {
    const char* text;
    const char* path;
    const char* expected;
    // False goes with a text that must come back unchanged.
    bool result;
};

void WriteFile(const wxString& path, const std::string& bytes)
{
    // The file closes when f leaves scope, so the bytes are on disk before the caller reads size
    // and time. A failed ASSERT returns from this helper only; the calling test goes on.
    wxFFile f(path, "wb");
    ASSERT_TRUE(f.IsOpened());
    f.Write(bytes.data(), bytes.size());
}

}  // namespace

// The path value keeps its final slash, so path and name joined give the full path again:
// "/t/dir/" and "name.txt". A bare name has an empty path, and "/" is all path.
TEST(Placeholders, PathAndNameInAnyCase)
{
    const ExpandCase cases[] = {
        {"%%JXFILE%%", "/t/dir/name.txt", "name.txt", true},
        {"<%%jxfile%%>", "/t/dir/name.txt", "<name.txt>", true},
        {"%%JxPath%%%%JXFILE%%", "/t/dir/name.txt", "/t/dir/name.txt", true},
        {"%%JXPATH%%|%%JXFILE%%", "name.txt", "|name.txt", true},
        {"%%JXPATH%%", "/", "/", true},
        {"no placeholder", "/t/a", "no placeholder", false},
        {"100%% sure", "/t/a", "100%% sure", false},
        {"%%JXFIL%%", "/t/a", "%%JXFIL%%", false},
        // Letters that only Unicode folding would take for "I" do not make a keyword.
        {"%%JXF\xC4\xB1LE%%", "/t/a", "%%JXF\xC4\xB1LE%%", false},
    };
    for (const auto& c : cases) {
        wxString text = wxString::FromUTF8(c.text);
        EXPECT_EQ(ExpandPlaceholders(text, c.path), c.result) << c.text;
        EXPECT_EQ(text, wxString::FromUTF8(c.expected)) << c.text;
    }
}

TEST(Placeholders, FileDateTimeAndSizeComeFromTheDisk)
{
    TempFolder dir;
    const wxString path = dir.File("five.txt");
    WriteFile(path, "12345");
    CFileData record;
    ASSERT_TRUE(record.SetFromPath(path));

    wxString text = "%%JXFILESIZE%% %%jxfiledate%% %%JXFILETIME%%";
    EXPECT_TRUE(ExpandPlaceholders(text, path));
    EXPECT_EQ(text, "5 " + FormatFileDate(record.lastWriteTime) + " " + FormatFileTime(record.lastWriteTime));
    // Both sides above use the same formatter, so two empty dates would also compare equal; this
    // rules that out.
    EXPECT_FALSE(FormatFileDate(record.lastWriteTime).empty());
}

TEST(Placeholders, MissingFileGivesEmptyDateTimeAndSize)
{
    TempFolder dir;
    wxString text = "[%%JXFILEDATE%%][%%JXFILETIME%%][%%JXFILESIZE%%][%%JXFILE%%]";
    // The result is still true, because keywords were replaced, if by nothing. The name needs no
    // file on disk, as it comes from the path alone.
    EXPECT_TRUE(ExpandPlaceholders(text, dir.File("gone.txt")));
    EXPECT_EQ(text, "[][][][gone.txt]");
}

TEST(Placeholders, TodayIsTakenOnce)
{
    const wxDateTime before = wxDateTime::Now();
    wxString text = "%%JXDATE%% %%jxtime%%";
    EXPECT_TRUE(ExpandPlaceholders(text, "/x"));
    const wxDateTime after = wxDateTime::Now();
    const wxString first = FormatFileDate(before) + " " + FormatFileTime(before);
    const wxString last = FormatFileDate(after) + " " + FormatFileTime(after);
    // The clock may tick between the two readings, so either one is accepted, but not a mix: the
    // date from before midnight with the time from after it matches neither.
    EXPECT_TRUE(text == first || text == last) << text;
}

// A value put in is never read again, whichever kind of placeholder follows it.
TEST(Placeholders, InsertedValuesAreNotExpandedAgain)
{
    // In the last row the path splits into "/%%JXTIME%%/" and "%%JXPATH%%"; both must stay as they
    // are, even though the name looks like the keyword just expanded.
    const ExpandCase cases[] = {
        {"%%JXFILE%%", "/t/%%JXDATE%%.txt", "%%JXDATE%%.txt", true},
        {"%%JXPATH%%", "/t/%%JXFILE%%/a.txt", "/t/%%JXFILE%%/", true},
        {"%%JXFILE%%", "/t/%%JXFILESIZE%%", "%%JXFILESIZE%%", true},
        {"%%JXPATH%%%%JXFILE%%", "/%%JXTIME%%/%%JXPATH%%", "/%%JXTIME%%/%%JXPATH%%", true},
    };
    for (const auto& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(ExpandPlaceholders(text, c.path), c.result) << c.path;
        EXPECT_EQ(text, c.expected) << c.path;
    }
}

// Characters between the keyword and the closing "%%" form a set to be removed from the found
// text: "-b" turns "a-b-c" into "ac". The keyword matches in any case.
TEST(Placeholders, FoundText)
{
    struct FoundCase {
        const char* text;
        const char* expected;
        int count;
    } cases[] = {
        {"%%JXFOUND%%", "a-b-c", 1},
        {"%%JXFOUND-%%", "abc", 1},
        {"<%%jxfound-%%|%%JxFound%%>", "<abc|a-b-c>", 2},
        {"%%JXFOUND-b%%", "ac", 1},
        {"%%JXFOUNDB%%", "a-b-c", 1},  // removal is case-sensitive
        {"x%%JXFOUND-", "xabc", 1},    // no closing "%%": the rest is the set
        {"x%%JXFOUND-b tail", "xc", 1}, // the set "-b tail" takes the a as well
        {"%%JXFOUND%%%%JXFOUND%%", "a-b-ca-b-c", 2},
        {"no keyword %%", "no keyword %%", 0},
        {"plain", "plain", 0},
    };
    for (const auto& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(ExpandFoundPlaceholder(text, "a-b-c", 5, TextFormAnsi), c.count) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(Placeholders, FoundTextIsNotScannedAgain)
{
    const std::string found = "q%%JXFOUND-%%";
    wxString text = "[%%JXFOUND%%]";
    // A second look at the inserted text would find its keyword and count 2.
    EXPECT_EQ(ExpandFoundPlaceholder(text, found.data(), int64_t(found.size()), TextFormUtf8), 1);
    EXPECT_EQ(text, "[q%%JXFOUND-%%]");
}

TEST(Placeholders, FoundTextInEveryForm)
{
    // "é-x" in each form; UTF-16 counts are units.
    struct {
        std::string bytes;
        int64_t count;
        int32_t form;
    } cases[] = {
        {"\xC3\xA9-x", 4, TextFormUtf8},
        {"\xE9-x", 3, TextFormAnsi},
        {std::string("\xE9\x00-\x00x\x00", 6), 3, TextFormUtf16LE},
        {std::string("\x00\xE9\x00-\x00x", 6), 3, TextFormUtf16BE},
    };
    for (const auto& c : cases) {
        wxString text = "%%JXFOUND-%%";
        EXPECT_EQ(ExpandFoundPlaceholder(text, c.bytes.data(), c.count, c.form), 1);
        EXPECT_EQ(text, wxString::FromUTF8("\xC3\xA9x")) << c.form;
    }
}

// Each percent sign of a keyword gets a backslash, and a backslash in the set is doubled, while
// parser items such as %1 stay as they are. The keyword is put in upper case but the set is not,
// since removal depends on case: in the row with the set "\%x" the x stays small. In
// "%%JXFOUND-%%%1" the first "%%" after the set closes the keyword, which leaves %1 whole.
TEST(Placeholders, ProtectedForTheReplacementParser)
{
    struct {
        const char* text;
        const char* expected;
        int count;
    } cases[] = {
        {"%%jxfile%%", "\\%\\%JXFILE\\%\\%", 1},
        {"%1 %%JXPATH%%%%JXFILEDATE%%", "%1 \\%\\%JXPATH\\%\\%\\%\\%JXFILEDATE\\%\\%", 2},
        {"%%JXFILETIME%%%%JXFILESIZE%%%%JXDATE%%%%JXTIME%%%%JXFOUND%%",
         "\\%\\%JXFILETIME\\%\\%\\%\\%JXFILESIZE\\%\\%\\%\\%JXDATE\\%\\%\\%\\%JXTIME\\%\\%\\%\\%JXFOUND\\%\\%", 5},
        {"%%JXFOUND-%%%1", "\\%\\%JXFOUND-\\%\\%%1", 1},
        {"%%JXFOUND\\%x%%", "\\%\\%JXFOUND\\\\\\%x\\%\\%", 1},
        {"%%JXFOUND-", "\\%\\%JXFOUND-", 1},
        {"%1<%d>", "%1<%d>", 0},
    };
    for (const auto& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(ProtectPlaceholders(text), c.count) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}
