// The mask language: parsing, wildcard matching and the ordered select/deselect rule.
#include <gtest/gtest.h>

#include "filemodel/MaskList.h"

namespace {

struct ParsedMask {
    wxString file;
    wxString folder;
    int level;
};

std::vector<ParsedMask> Parse(const wxString& text)
{
    wxArrayString files, folders;
    MaskLevelArray levels;
    ParseMaskList(text, files, folders, levels);
    EXPECT_EQ(files.size(), folders.size());
    EXPECT_EQ(files.size(), levels.size());
    std::vector<ParsedMask> out;
    for (size_t i = 0; i < files.size(); ++i)
        out.push_back({files[i], folders[i], levels[i]});
    return out;
}

struct ParseCase {
    const char* written;
    const char* file;
    const char* folder;
    int level;
};

// Each mask written with "\" as job files made on Windows hold it; the same text with "/" must
// parse the same way.
const ParseCase parseCases[] = {
    {"*.txt", "*.txt", "", 0},
    {".txt", "*.txt", "", 0},
    {"readme", "readme.", "", 0},
    {"\\*.txt", "*.txt", "/", 0},
    {"sub\\*.txt", "*.txt", "/sub/", 0},
    {"sub\\", "*", "/sub/", 0},
    {"sub\\*\\", "*", "/sub/*", 0},
    {"sub\\*\\*.txt", "*.txt", "/sub/*", 0},
    {"*\\sub\\*.txt", "*.txt", "/sub/", 1},
    {"*\\*.txt", "*.txt", "", 1},
    {"\\", "*", "/", 0},
    {"~*.bak", "~*.bak", "", 0},
    {"~sub\\", "~*", "/sub/", 0},
    {"~.bak", "~.bak", "", 0},
    // Beyond the documented examples.
    {"~\\", "~*", "/", 0},
    {"\\readme", "readme.", "/", 0},
    {"~\\notes", "~notes.", "/", 0},
    {"\\sub\\*.txt", "*.txt", "/sub/", 0},
    {"a\\b\\*.c", "*.c", "/a/b/", 0},
    {"~obj\\*\\", "~*", "/obj/*", 0},
    {"~*\\obj\\*\\", "~*", "/obj/*", 1},
    {"~obj\\*\\*.*", "~*.*", "/obj/*", 0},
    {"*\\sub\\.txt", "*.txt", "/sub/", 1},
};

class MaskParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MaskParse, BackslashAndSlashFormsGiveTheSameMask)
{
    const ParseCase& c = GetParam();
    wxString slashForm = wxString::FromUTF8(c.written);
    slashForm.Replace(wxT("\\"), wxT("/"));
    for (const wxString& written : {wxString::FromUTF8(c.written), slashForm}) {
        SCOPED_TRACE(written.utf8_string());
        const std::vector<ParsedMask> masks = Parse(written);
        ASSERT_EQ(masks.size(), 1u);
        EXPECT_EQ(masks[0].file, wxString::FromUTF8(c.file));
        EXPECT_EQ(masks[0].folder, wxString::FromUTF8(c.folder));
        EXPECT_EQ(masks[0].level, c.level);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MaskParse, ::testing::ValuesIn(parseCases));

TEST(MaskParseList, EmptyPiecesCountButATrailingSeparatorDoesNot)
{
    EXPECT_TRUE(Parse(wxString()).empty());
    EXPECT_EQ(Parse(wxT("*.txt;")).size(), 1u);
    const std::vector<ParsedMask> masks = Parse(wxT("*.txt;;*.c"));
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[1].file, wxT("."));
    EXPECT_EQ(masks[2].file, wxT("*.c"));
    EXPECT_EQ(Parse(wxT(";*.c")).size(), 2u);
}

TEST(MaskParseList, AppendsToWhatTheArraysHold)
{
    wxArrayString files, folders;
    MaskLevelArray levels;
    ParseMaskList(wxT("*.a"), files, folders, levels);
    ParseMaskList(wxT("*.b;x/"), files, folders, levels);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2], wxT("*"));
    EXPECT_EQ(folders[2], wxT("/x/"));
}

TEST(MaskFileMask, NormalisesOnlyBareNamesAndExtensions)
{
    wxArrayString masks;
    AddFileMask(masks, wxT("readme"));
    AddFileMask(masks, wxT(".txt"));
    AddFileMask(masks, wxT("a*"));
    AddFileMask(masks, wxT("x.y"));
    AddFileMask(masks, wxT("~readme"));
    const wxString expected[] = {wxT("readme."), wxT("*.txt"), wxT("a*"), wxT("x.y"), wxT("~readme.")};
    ASSERT_EQ(masks.size(), 5u);
    for (size_t i = 0; i < masks.size(); ++i)
        EXPECT_EQ(masks[i], expected[i]);
}

struct WildcardCase {
    const char* mask;
    const char* text;
    bool match;
};

const WildcardCase wildcardCases[] = {
    {"*.*", "a.txt", true},
    {"*.*", "abc", false},
    {"file??.txt", "file12.txt", true},
    {"file??.txt", "file1.txt", false},
    {"abc*", "abc", true},
    {"", "", true},
    {"*", "", true},
    {"", "a", false},
    {"*aa", "aaa", true},
    // Standard semantics: a star tries later occurrences too.
    {"*x?z", "xyxaz", true},
    {"*.t?t", "backup.tar.txt", true},
    {"*a*b*c", "aXbXbYc", true},
    {"*a*b*c", "aXbXbYcd", false},
    {"a*", "ba", false},
    {"?", "", false},
    {"*?", "", false},
    {"**", "x", true},
    {"README.", "readme.", true},
    {"*.TXT", "notes.txt", true},
    {"ÉTÉ.*", "été.doc", true},
    {"/sub/*", "/sub/a/b/", true},
    {"/sub/*", "/other/sub/", false},
};

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesTheWholeTextWithoutRegardToCase)
{
    const WildcardCase& c = GetParam();
    EXPECT_EQ(WildcardMatch(wxString::FromUTF8(c.mask), wxString::FromUTF8(c.text), false), c.match)
        << c.mask << " / " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, Wildcard, ::testing::ValuesIn(wildcardCases));

TEST(WildcardCase, CaseSensitiveWhenAsked)
{
    EXPECT_FALSE(WildcardMatch(wxT("*.TXT"), wxT("a.txt"), true));
    EXPECT_TRUE(WildcardMatch(wxT("*.txt"), wxT("a.txt"), true));
}

TEST(WildcardLongText, StaysFastOnPathologicalMasks)
{
    // Exponential backtracking would not finish.
    const wxString text(wxT('a'), 5000);
    EXPECT_FALSE(WildcardMatch(wxT("*a*a*a*a*a*a*a*a*a*b"), text, false));
}

bool Selects(const wxString& maskText, const wxString& name, const wxString& folder = wxT("/"))
{
    wxArrayString files, folders;
    MaskLevelArray levels;
    ParseMaskList(maskText, files, folders, levels);
    return MatchMaskList(MaskMatchName(name), folder, files, folders, levels);
}

struct SelectCase {
    const char* masks;
    const char* name;
    const char* folder;
    bool selected;
};

const SelectCase selectCases[] = {
    // An exclusion only ever deselects; before every include it has no effect.
    {"*.txt;~*.bak", "a.bak", "/", false},
    {"*.txt;~*.bak", "a.txt", "/", true},
    {"~*.txt;*.*", "a.txt", "/", true},
    // A later include selects again what an exclusion deselected.
    {"*.*;~*.bak;b*.bak", "big.bak", "/", true},
    {"*.*;~*.bak;b*.bak", "old.bak", "/", false},
    // An empty piece changes nothing.
    {"*.txt;;~a*", "b.txt", "/", true},
    {"*.txt;;~a*", "a.txt", "/", false},
    // The trailing-dot rule: bare names and "*.*" select names without a dot.
    {"readme", "README", "/", true},
    {"*.*", "README", "/", true},
    {"readme", "README.md", "/", false},
    {"~.bak", "x.bak", "/", false},
    {"*.*;~.bak", ".bak", "/", false},
    {"*.*;~.bak", "x.bak", "/", true},
    // Folder parts.
    {"\\*.txt", "a.txt", "/", true},
    {"\\*.txt", "a.txt", "/sub/", false},
    {"sub\\*.txt", "a.txt", "/sub/", true},
    {"sub\\*.txt", "a.txt", "/sub/deeper/", false},
    {"sub/*/", "a.c", "/sub/deeper/", true},
    {"sub/*/", "a.c", "/subway/", false},
    {"*\\sub\\*.txt", "a.txt", "/a/b/sub/", true},
    {"*\\sub\\*.txt", "a.txt", "/sub/", true},
    {"*\\sub\\*.txt", "a.txt", "/sub/x/", false},
    {"*/sub/*/", "a.txt", "/x/sub/y/", true},
    {"*.*;~obj\\*\\", "a.o", "/obj/x/", false},
    {"*.*;~obj\\*\\", "a.o", "/src/obj/", true},
    {"*.*;~*\\obj\\*\\", "a.o", "/src/obj/", false},
    {"", "a.txt", "/", false},
};

class MaskSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(MaskSelection, FollowsTheOrderOfTheMasks)
{
    const SelectCase& c = GetParam();
    EXPECT_EQ(Selects(wxString::FromUTF8(c.masks), wxString::FromUTF8(c.name), wxString::FromUTF8(c.folder)),
              c.selected)
        << c.masks << " / " << c.folder << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MaskSelection, ::testing::ValuesIn(selectCases));

TEST(MaskMatchName, AddsADotOnlyToNamesWithout)
{
    EXPECT_EQ(MaskMatchName(wxT("README")), wxT("README."));
    EXPECT_EQ(MaskMatchName(wxT("a.txt")), wxT("a.txt"));
    EXPECT_EQ(MaskMatchName(wxT(".bashrc")), wxT(".bashrc"));
}

TEST(MaskFolderWithin, OnlyTheLiteralHeadRulesAFolderOut)
{
    EXPECT_TRUE(FolderMaskMayMatchWithin(wxT("/obj/keep/"), wxT("/obj/")));
    EXPECT_TRUE(FolderMaskMayMatchWithin(wxT("/OBJ/"), wxT("/obj/")));
    EXPECT_FALSE(FolderMaskMayMatchWithin(wxT("/"), wxT("/obj/")));
    EXPECT_FALSE(FolderMaskMayMatchWithin(wxT("/src/*"), wxT("/obj/")));
    EXPECT_TRUE(FolderMaskMayMatchWithin(wxT("/o*/x/"), wxT("/obj/deep/")));
    EXPECT_TRUE(FolderMaskMayMatchWithin(wxT("/o?j/"), wxT("/obj/")));
}

} // namespace
