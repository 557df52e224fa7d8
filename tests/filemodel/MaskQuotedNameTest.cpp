// Quoted names in the mask language: a piece in double quotes names one file as it stands, and every
// mask a user writes without such a piece keeps its meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WalkTestTree.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/MaskList.h"
#include "support/MaskNameFixture.h"

namespace {

std::vector<std::string> Strings(const wxArrayString& texts)
{
    std::vector<std::string> out;
    for (const wxString& text : texts)
        out.push_back(text.utf8_string());
    return out;
}

TEST(MaskQuotedName, PiecesSplitOutsideQuotedNamesOnly)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", {""}},
        {"*.txt", {"*.txt"}},
        {"*.txt;", {"*.txt", ""}},
        {";a;;b", {"", "a", "", "b"}},
        {"\"a;b.txt\"", {"\"a;b.txt\""}},
        {"\"semi;*.txt\";\"-rf\"", {"\"semi;*.txt\"", "\"-rf\""}},
        {"*.c;~\"x;y\";*.h", {"*.c", "~\"x;y\"", "*.h"}},
        {"\"say \"\"hi;\"\".txt\"", {"\"say \"\"hi;\"\".txt\""}},
        {"\"\";x", {"\"\"", "x"}},
        // A quote that does not make the whole piece a quoted name is an ordinary character.
        {"\"a;b", {"\"a", "b"}},
        {"\"a;b\"c;d", {"\"a", "b\"c", "d"}},
        {"a\"b;c\"", {"a\"b", "c\""}},
        {"\"a\"\";b", {"\"a\"\"", "b"}},
        {"~~\"a;b\"", {"~~\"a", "b\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Strings(SplitMaskPieces(wxString::FromUTF8(c.text))), c.pieces);
    }
}

TEST(MaskQuotedName, EveryNameComesBackFromItsQuotedForm)
{
    for (const char* utf8 : {"a.txt", "semi;*.txt", "\"", "\"\"", "say \"hi\".txt", "", "~x", "a\\b", " ",
                             "-rf", "caf\xC3\xA9;?.txt"}) {
        const wxString name = wxString::FromUTF8(utf8);
        const wxString quoted = QuoteMaskName(name);
        SCOPED_TRACE(quoted.utf8_string());
        EXPECT_EQ(SplitMaskPieces(quoted).size(), 1u);
        wxString back;
        ASSERT_TRUE(ReadQuotedMaskName(quoted, back));
        EXPECT_EQ(back, name);
    }
    EXPECT_EQ(QuoteMaskName("say \"hi\""), "\"say \"\"hi\"\"\"");
    wxString unused;
    for (const char* piece : {"", "\"", "a", "\"a", "a\"", "\"a\"b\"", "~\"a\"", "\"a\"\""})
        EXPECT_FALSE(ReadQuotedMaskName(piece, unused)) << piece;
}

bool Selects(const wxString& maskText, const wxString& name, const wxString& folder = "/")
{
    wxArrayString files, folders;
    MaskLevelArray levels;
    ParseMaskList(maskText, files, folders, levels);
    return MatchMaskList(MaskMatchName(name), folder, files, folders, levels);
}

TEST(MaskQuotedName, AQuotedNameSelectsThatNameAlone)
{
    struct Case {
        const char* masks;
        const char* name;
        bool selected;
    };
    const Case cases[] = {
        {"\"*.txt\"", "*.txt", true},
        {"\"*.txt\"", "a.txt", false},
        {"\"?.txt\"", "a.txt", false},
        {"\"semi;*.txt\"", "semi;*.txt", true},
        {"\"semi;*.txt\"", "b.txt", false},
        {"\"a;b.txt\"", "a;b.txt", true},
        // Letter case counts: the name is one file's.
        {"\"Upper.TXT\"", "Upper.TXT", true},
        {"\"Upper.TXT\"", "upper.txt", false},
        {"\"upper.txt\"", "UPPER.TXT", false},
        // No normalising: a leading dot is not an extension, a "~" is no exclusion, "\" no folder.
        {"\".txt\"", ".txt", true},
        {"\".txt\"", "a.txt", false},
        {"\"~tilde.txt\"", "~tilde.txt", true},
        {"\"back\\slash.txt\"", "back\\slash.txt", true},
        {"\"say \"\"hi\"\".txt\"", "say \"hi\".txt", true},
        // A name without a dot is still that name only.
        {"\"README\"", "README", true},
        {"\"README\"", "readme", false},
        {"\"README\"", "README.md", false},
        // Quoted names in a list with ordinary masks, and as exclusions.
        {"*.txt;~\"a;b.txt\"", "a;b.txt", false},
        {"*.txt;~\"a;b.txt\"", "b.txt", true},
        {"\"-rf\";*.md", "-rf", true},
        {"\"-rf\";*.md", "x.md", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.masks) + " / " + c.name);
        EXPECT_EQ(Selects(wxString::FromUTF8(c.masks), wxString::FromUTF8(c.name)), c.selected);
    }
    // It names a file at any depth the walk reaches, as a bare name does.
    EXPECT_TRUE(Selects("\"a;b.txt\"", "a;b.txt", "/sub/"));
}

TEST(MaskQuotedName, MasksWithoutAWholeQuotedPieceKeepTheirMeaning)
{
    struct Case {
        const char* masks;
        const char* name;
        bool selected;
    };
    const Case cases[] = {
        // A quote inside a mask, or one that is not closed, is a character to match.
        {"a\"b*", "a\"bc.txt", true},
        {"\"a", "\"a", true},
        {"\"a;b", "\"a", true},
        {"\"a;b", "b", true},
        {"\"a\"x", "\"a\"x", true},
        {"\"a\"x", "a", false},
        // Quotes around a folder part are no quoted name either.
        {"sub/\"x.txt\"", "\"x.txt\"", true},
        // Ordinary masks as before: wildcards, case, bare names, extensions, exclusions.
        {"*.TXT", "a.txt", true},
        {"readme", "README", true},
        {".txt", "a.txt", true},
        {"*.*;~*.bak", "a.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.masks) + " / " + c.name);
        const wxString folder = std::string(c.masks).find('/') == std::string::npos ? "/" : "/sub/";
        EXPECT_EQ(Selects(wxString::FromUTF8(c.masks), wxString::FromUTF8(c.name), folder), c.selected);
    }
    // The parsed forms of the ordinary masks are what they always were.
    wxArrayString files, folders;
    MaskLevelArray levels;
    ParseMaskList("*.txt;readme;*/sub/*.c;\"a\"x", files, folders, levels);
    EXPECT_EQ(Strings(files), (std::vector<std::string>{"*.txt", "readme.", "*.c", "\"a\"x."}));
    EXPECT_EQ(levels, (MaskLevelArray{0, 0, kMaskAnyLevel, 0}));
}

// The walk over the folder of mask-like names: quoted, each name finds its file and no other; the
// same names unquoted show what they were taken for before.
TEST(MaskQuotedName, WalkFindsExactlyTheQuotedNames)
{
    WalkTestTree tree;
    qmtest::MakeMaskLikeNamesFolder(tree.root + "/f");
    const auto found = [&](const wxString& masks, bool recurse = false) {
        CFileArray files;
        CDirFileDataTraverser walker(&files, masks, CFileFilter(), recurse, nullptr, nullptr);
        walker.Traverse(wxString::FromUTF8(tree.Path("f")));
        std::vector<std::string> names;
        for (size_t i = 0; i < files.GetCount(); ++i)
            names.push_back(files[i]->GetRelativePath().utf8_string());
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;

    // Each name of the folder, quoted alone, finds that one file.
    for (const std::string& name : qmtest::MaskLikeNames()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(found(QuoteMaskName(wxString::FromUTF8(name))), Names{"/" + name});
    }
    EXPECT_EQ(found("\"-rf\";\"semi;*.txt\""), (Names{"/-rf", "/semi;*.txt"}));
    EXPECT_EQ(found("\"a;b.txt\";\"*.txt\""), (Names{"/*.txt", "/a;b.txt"}));
    EXPECT_EQ(found("\"one.txt\"", true), (Names{"/one.txt", "/sub/one.txt"}));

    // Unquoted, the same names are masks: "*.txt" takes every .txt file, "a;b.txt" finds nothing of
    // its own.
    const std::vector<std::string> txt = qmtest::MaskLikeTxtNames();
    EXPECT_GT(found("-rf;semi;*.txt").size(), txt.size());
    EXPECT_EQ(found("a;b.txt"), (Names{"/a", "/b.txt"}));
}

} // namespace
