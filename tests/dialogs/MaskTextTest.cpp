// The mask editors' texts without a window: a mask list into rows and back, one mask into the file
// mask dialog's choices and back, the list buttons' enabling, and whether what the editor composes
// selects the same files on disk as the mask a user would write by hand.
#include "dialogs/MaskText.h"

#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/WalkTestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Strings(const wxArrayString& rows)
{
    std::vector<std::string> out;
    for (const wxString& row : rows)
        out.push_back(row.utf8_string());
    return out;
}

wxArrayString Rows(const std::vector<std::string>& rows)
{
    wxArrayString out;
    for (const std::string& row : rows)
        out.Add(wxString::FromUTF8(row));
    return out;
}

struct ListCase {
    const char* text;
    std::vector<std::string> rows;
    const char* joined;
};

TEST(MaskText, ListSplitsIntoRowsAndJoinsWithoutEmptyOnes)
{
    const ListCase cases[] = {
        {"", {}, ""},
        {"*.txt", {"*.txt"}, "*.txt"},
        {"*.txt;*.hlp", {"*.txt", "*.hlp"}, "*.txt;*.hlp"},
        // A ";" at the end gives no row, so it is gone after OK.
        {"*.txt;", {"*.txt"}, "*.txt"},
        {"*.txt;;", {"*.txt", ""}, "*.txt"},
        // Empty rows stay in the list and are dropped when it is joined.
        {";a", {"", "a"}, "a"},
        {"a;;b", {"a", "", "b"}, "a;b"},
        {";", {""}, ""},
        {";;", {"", ""}, ""},
        // Duplicates and blanks around a mask are the user's.
        {"a; a ;a", {"a", " a ", "a"}, "a; a ;a"},
        {"~/*/docs/*/*.txt;\\src\\", {"~/*/docs/*/*.txt", "\\src\\"}, "~/*/docs/*/*.txt;\\src\\"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        const wxArrayString rows = SplitMaskList(wxString::FromUTF8(c.text));
        EXPECT_EQ(Strings(rows), c.rows);
        EXPECT_EQ(JoinMaskList(rows).utf8_string(), c.joined);
    }
}

// A quoted name is one file's name: one row whatever ";" it holds, and shown and written back by the
// file mask dialog as it stands, its "\" no folder separator.
TEST(MaskText, QuotedNamesStayWholeInRowsAndInTheMaskDialog)
{
    const wxString text = wxString::FromUTF8("*.c;\"semi;*.txt\";~\"a\\b;c\";\"say \"\"hi;\"\"\";");
    EXPECT_EQ(Strings(SplitMaskList(text)),
              (std::vector<std::string>{"*.c", "\"semi;*.txt\"", "~\"a\\b;c\"", "\"say \"\"hi;\"\"\""}));
    EXPECT_EQ(JoinMaskList(SplitMaskList(text)), text.substr(0, text.length() - 1));

    for (const char* mask : {"\"semi;*.txt\"", "~\"a\\b;c\"", "\"/x\""}) {
        SCOPED_TRACE(mask);
        const MaskParts parts = SplitMask(mask);
        EXPECT_EQ(parts.exclude, mask[0] == '~');
        EXPECT_EQ(parts.fileText, wxString(mask).substr(parts.exclude ? 1 : 0));
        EXPECT_TRUE(parts.folderText.empty());
        EXPECT_EQ(ComposeMask(parts, false), mask);
    }
}

TEST(MaskText, JoiningARowThatHoldsASeparatorSplitsItOnTheNextOpening)
{
    const wxString joined = JoinMaskList(Rows({"*.c;*.h", "", "x"}));
    EXPECT_EQ(joined, "*.c;*.h;x");
    EXPECT_EQ(Strings(SplitMaskList(joined)), (std::vector<std::string>{"*.c", "*.h", "x"}));
}

MaskParts Parts(bool exclude, const char* file, const char* folder, bool anyLevel, bool subfolders)
{
    MaskParts parts;
    parts.exclude = exclude;
    parts.fileText = wxString::FromUTF8(file);
    parts.folderText = wxString::FromUTF8(folder);
    parts.anyLevel = anyLevel;
    parts.subfolders = subfolders;
    return parts;
}

struct ComposeCase {
    MaskParts parts;
    bool useFolder;
    const char* mask;
};

TEST(MaskText, ComposeWritesTheFormsTheParserReads)
{
    const ComposeCase cases[] = {
        {Parts(false, "*.txt", "", false, false), false, "*.txt"},
        {Parts(true, "*.txt", "", false, false), false, "~*.txt"},
        {Parts(false, "*.txt", "docs", false, false), true, "/docs/*.txt"},
        {Parts(false, "*.txt", "docs", true, false), true, "/*/docs/*.txt"},
        {Parts(false, "*.txt", "docs", false, true), true, "/docs/*/*.txt"},
        {Parts(true, "*.txt", "docs", true, true), true, "~/*/docs/*/*.txt"},
        {Parts(true, "", "doc", true, true), true, "~/*/doc/*/*"},
        {Parts(false, "", "docs", false, false), true, "/docs/*"},
        // A separator the user typed at either end is not doubled, whichever way it leans.
        {Parts(false, "*.txt", "/docs/", false, false), true, "/docs/*.txt"},
        {Parts(false, "*.txt", "\\docs\\", false, false), true, "/docs/*.txt"},
        {Parts(false, "*.txt", "\\docs\\", true, true), true, "/*/docs/*/*.txt"},
        {Parts(false, "*.c", "src\\lib", false, false), true, "/src/lib/*.c"},
        {Parts(false, "*.txt", "/", false, false), true, "/*.txt"},
        // All chosen, or no folder typed: the file text alone, both switches ignored.
        {Parts(false, "*.txt", "docs", true, true), false, "*.txt"},
        {Parts(false, "*.txt", "", true, true), true, "*.txt"},
        {Parts(true, "*.txt", "", true, true), true, "~*.txt"},
        // Nothing to write stays nothing, even as an exclusion.
        {Parts(true, "", "", false, false), false, ""},
        {Parts(true, "", "", false, false), true, ""},
        {Parts(true, "", "docs", true, true), false, ""},
        {Parts(false, "", "", true, true), true, ""},
        // The fields accept every character; a typed "\" in the file text is a separator too.
        {Parts(false, "a\\b.txt", "", false, false), false, "a/b.txt"},
        {Parts(false, "*.c;*.h", "", false, false), false, "*.c;*.h"},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " from " + c.parts.folderText.utf8_string() + " | " +
                     c.parts.fileText.utf8_string());
        EXPECT_EQ(ComposeMask(c.parts, c.useFolder).utf8_string(), c.mask);
    }
}

struct SplitCase {
    const char* mask;
    MaskParts parts;
    const char* afterOk; // what OK writes back when nothing is changed
};

TEST(MaskText, SplitShowsAMaskAsTheDialogsChoicesAndOkWritesItBack)
{
    const SplitCase cases[] = {
        {"", Parts(false, "", "", false, false), ""},
        {"*.txt", Parts(false, "*.txt", "", false, false), "*.txt"},
        {"~*.txt", Parts(true, "*.txt", "", false, false), "~*.txt"},
        {"/docs/*.txt", Parts(false, "*.txt", "/docs/", false, false), "/docs/*.txt"},
        {"/*/docs/*.txt", Parts(false, "*.txt", "docs/", true, false), "/*/docs/*.txt"},
        {"/docs/*/*.txt", Parts(false, "*.txt", "/docs", false, true), "/docs/*/*.txt"},
        {"~/*/docs/*/*.txt", Parts(true, "*.txt", "docs", true, true), "~/*/docs/*/*.txt"},
        {"~\\*\\docs\\*\\*.txt", Parts(true, "*.txt", "docs", true, true), "~/*/docs/*/*.txt"},
        // A mask naming a folder gets the file part "*".
        {"/docs/", Parts(false, "", "/docs/", false, false), "/docs/*"},
        {"\\docs\\", Parts(false, "", "/docs/", false, false), "/docs/*"},
        // A folder written without its leading separator gets one.
        {"docs\\*.txt", Parts(false, "*.txt", "docs/", false, false), "/docs/*.txt"},
        {"docs/*.txt", Parts(false, "*.txt", "docs/", false, false), "/docs/*.txt"},
        // A folder part no longer than the mark is never read as the mark.
        {"/*/*.txt", Parts(false, "*.txt", "/*/", false, false), "/*/*.txt"},
        {"\\*\\*.txt", Parts(false, "*.txt", "/*/", false, false), "/*/*.txt"},
        {"/*.txt", Parts(false, "*.txt", "/", false, false), "/*.txt"},
        {"~/", Parts(true, "", "/", false, false), "~/*"},
        // "any depth" written without the first separator stays in the folder text.
        {"*\\docs\\*.txt", Parts(false, "*.txt", "*/docs/", false, false), "/*/docs/*.txt"},
        {"*/docs/*/", Parts(false, "", "*/docs", false, true), "/*/docs/*/*"},
        {"/*/*/*.c", Parts(false, "*.c", "*/", true, false), "/*/*/*.c"},
        {"a\\b.txt", Parts(false, "b.txt", "a/", false, false), "/a/b.txt"},
        {"/src/lib/*.c", Parts(false, "*.c", "/src/lib/", false, false), "/src/lib/*.c"},
        {"~", Parts(true, "", "", false, false), ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.mask);
        const MaskParts parts = SplitMask(wxString::FromUTF8(c.mask));
        EXPECT_EQ(parts.exclude, c.parts.exclude);
        EXPECT_EQ(parts.fileText, c.parts.fileText);
        EXPECT_EQ(parts.folderText, c.parts.folderText);
        EXPECT_EQ(parts.anyLevel, c.parts.anyLevel);
        EXPECT_EQ(parts.subfolders, c.parts.subfolders);
        // The dialog chooses All exactly when the folder text is empty.
        EXPECT_EQ(ComposeMask(parts, !parts.folderText.empty()).utf8_string(), c.afterOk);
    }
}

TEST(MaskText, EveryComposedMaskComesBackUnchanged)
{
    const char* folders[] = {"", "docs", "/docs", "docs/", "/docs/", "\\a\\b\\", "*", "d?c", "/"};
    const char* files[] = {"", "*.txt", "readme", "~x", "a b.c"};
    int checked = 0;
    for (const char* folder : folders) {
        for (const char* file : files) {
            for (int bits = 0; bits < 8; ++bits) {
                const MaskParts parts = Parts(bits & 1, file, folder, bits & 2, bits & 4);
                const wxString composed = ComposeMask(parts, true);
                if (composed.empty())
                    continue;
                SCOPED_TRACE(composed.utf8_string());
                const MaskParts again = SplitMask(composed);
                EXPECT_EQ(ComposeMask(again, !again.folderText.empty()), composed);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

TEST(MaskText, ButtonStatesFollowCountAndSelection)
{
    struct Case {
        long count;
        long selected;
        const char* expected; // insert edit remove removeAll makeFirst moveUp moveDown makeLast
    };
    const Case cases[] = {
        {0, -1, "00000000"}, {0, 0, "00000000"},  {1, -1, "00010000"}, {1, 0, "11110000"},
        {1, 1, "00010000"},  {3, -1, "00010000"}, {3, 0, "11110011"},  {3, 1, "11111111"},
        {3, 2, "11111100"},  {3, 3, "00010000"},  {3, -2, "00010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, row " << c.selected);
        const MaskListButtons b = MaskListButtonStates(c.count, c.selected);
        const bool flags[] = {b.insert,    b.edit,   b.remove,   b.removeAll,
                              b.makeFirst, b.moveUp, b.moveDown, b.makeLast};
        std::string got;
        for (bool flag : flags)
            got += flag ? '1' : '0';
        EXPECT_EQ(got, c.expected);
    }
}

// What the editor composes selects, on a real tree, what the same mask written by hand does.
class MaskTextWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : {"a.txt", "b.bak", "README", "docs/d1.txt", "docs/d2.md", "docs/old/d3.txt",
                              "src/main.c", "src/docs/s1.txt", "src/docs/deep/s2.txt", "src/lib/l.c"})
            tree.File(f);
    }

    std::vector<std::string> Select(const wxString& masks)
    {
        CFileArray files;
        CDirFileDataTraverser walker(&files, masks, CFileFilter(), true, nullptr, nullptr);
        walker.Traverse(wxString::FromUTF8(tree.root));
        std::vector<std::string> out;
        for (size_t i = 0; i < files.GetCount(); ++i)
            out.push_back(files[i]->GetRelativePath().utf8_string());
        std::sort(out.begin(), out.end());
        return out;
    }

    WalkTestTree tree;
};

struct CrossCase {
    std::vector<MaskParts> rows; // each composed with its folder in use
    const char* byHand;
    std::vector<std::string> selected;
};

TEST_F(MaskTextWalk, ComposedMasksSelectWhatTheHandWrittenOnesSelect)
{
    const std::vector<std::string> allTxt = {"/a.txt", "/docs/d1.txt", "/docs/old/d3.txt",
                                             "/src/docs/deep/s2.txt", "/src/docs/s1.txt"};
    const MaskParts all = Parts(false, "*.*", "", false, false);
    const CrossCase cases[] = {
        {{Parts(false, "*.txt", "", false, false)}, "*.txt", allTxt},
        {{Parts(false, "readme", "", false, false)}, "readme", {"/README"}},
        {{Parts(false, "*.txt", "docs", false, false)}, "docs\\*.txt", {"/docs/d1.txt"}},
        {{Parts(false, "*.txt", "\\docs\\", false, false)}, "docs/*.txt", {"/docs/d1.txt"}},
        {{Parts(false, "*.txt", "docs", true, false)},
         "*\\docs\\*.txt",
         {"/docs/d1.txt", "/src/docs/s1.txt"}},
        {{Parts(false, "*.txt", "docs", false, true)},
         "docs\\*\\*.txt",
         {"/docs/d1.txt", "/docs/old/d3.txt"}},
        {{Parts(false, "*.txt", "docs", true, true)},
         "*\\docs\\*\\*.txt",
         {"/docs/d1.txt", "/docs/old/d3.txt", "/src/docs/deep/s2.txt", "/src/docs/s1.txt"}},
        {{Parts(false, "", "docs", false, false)}, "docs\\", {"/docs/d1.txt", "/docs/d2.md"}},
        {{Parts(false, "*.c", "src/lib", false, false)}, "src\\lib\\*.c", {"/src/lib/l.c"}},
        {{Parts(false, "*.txt", "/", false, false)}, "\\*.txt", {"/a.txt"}},
        {{Parts(false, "*.txt", "/*/", false, false)}, "*\\*.txt", allTxt},
        {{all, Parts(true, "*.bak", "", false, false)},
         "*.*;~*.bak",
         {"/README", "/a.txt", "/docs/d1.txt", "/docs/d2.md", "/docs/old/d3.txt", "/src/docs/deep/s2.txt",
          "/src/docs/s1.txt", "/src/lib/l.c", "/src/main.c"}},
        {{all, Parts(true, "", "docs", true, true)},
         "*.*;~*\\docs\\*\\",
         {"/README", "/a.txt", "/b.bak", "/src/lib/l.c", "/src/main.c"}},
        {{all, Parts(true, "", "docs", false, true), Parts(false, "*.md", "docs", false, false)},
         "*.*;~docs\\*\\;docs\\*.md",
         {"/README", "/a.txt", "/b.bak", "/docs/d2.md", "/src/docs/deep/s2.txt", "/src/docs/s1.txt",
          "/src/lib/l.c", "/src/main.c"}},
    };
    for (const CrossCase& c : cases) {
        wxArrayString rows;
        for (const MaskParts& parts : c.rows)
            rows.Add(ComposeMask(parts, true));
        const wxString composed = JoinMaskList(rows);
        SCOPED_TRACE(composed.utf8_string() + " against " + c.byHand);
        const std::vector<std::string> byHand = Select(wxString::FromUTF8(c.byHand));
        EXPECT_EQ(byHand, c.selected);
        EXPECT_EQ(Select(composed), byHand);
    }
}

} // namespace
