// The selection rules on their own, with the kind of each item given by the test (the root's own files
// cannot be made by a test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#include "shellext/ShellSelection.h"

namespace {

using ::testing::ElementsAreArray;

// Checks how a selection becomes program arguments without loading the library or touching the
// disk. ReadSelection gets the item names and a function that tells the kind of each, and
// BuildMainProgramArguments turns its result into the argument list. The other tests cover an
// empty selection and the derivation of the help text from the menu text.
TEST(ShellExtSelection, RulesForEachKindOfSelection)
{
    const std::map<std::string, ItemKind> kinds = {
        {"/a.txt", ItemKind::File},        {"/b.txt", ItemKind::File},     {"/", ItemKind::Folder},
        {"/d", ItemKind::Folder},          {"/d/x", ItemKind::File},       {"/d/y", ItemKind::File},
        {"relative", ItemKind::File},      {"/d/sub", ItemKind::Folder},   {"/d/-rf", ItemKind::File},
        {"/d/semi;*.txt", ItemKind::File}, {"/q\"d/a\"b", ItemKind::File}, {"/q\"d/-", ItemKind::File},
    };
    // A path missing from the table counts as unreadable, which is how "other" is treated below.
    const auto kindOf = [&](const std::string& path) {
        const auto found = kinds.find(path);
        return found == kinds.end() ? ItemKind::Unreadable : found->second;
    };
    struct Case {
        std::vector<std::string> items;
        std::vector<std::string> arguments;
    };
    // "relative" is listed as a file, yet it is dropped from a longer selection because it has no
    // folder part; alone it is passed whole. For files in the root the folder stays "/" and does
    // not become empty.
    const Case cases[] = {
        {{"/a.txt", "/b.txt"}, {"-bb", "-p", "\"/\";\"a.txt\";\"b.txt\""}},
        {{"/"}, {"-d", "-bb", "-p", "\"/\";*.*"}},
        {{"/d"}, {"-d", "-bb", "-p", "\"/d/\";*.*"}},
        {{"/d/x", "relative", "/d/y"}, {"-bb", "-p", "\"/d\";\"x\";\"y\""}},
        {{"relative", "/d/x"}, {"-bb", "-p", "\"/d\";\"x\""}},
        {{"relative", "other"}, {}},
        {{"/d/x", "/d/sub", "/d/y"}, {"-d", "-bb", "-p", "\"/d\";*.*"}},
        {{"/d/sub", "/d/x"}, {"-d", "-bb", "-p", "\"/d/sub/\";*.*"}},
        {{"relative"}, {"-bb", "-p", "\"relative\""}},
        // Names that read as masks or switches, and quotes, in the folder's name too.
        {{"/d/-rf", "/d/semi;*.txt"}, {"-bb", "-p", "\"/d\";\"-rf\";\"semi;*.txt\""}},
        {{"/d/-rf"}, {"-bb", "-p", "\"/d/-rf\""}},
        {{"/q\"d/a\"b", "/q\"d/-"}, {"-bb", "-p", "\"/q\"\"d\";\"a\"\"b\";\"-\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.empty() ? std::string() : c.items.front());
        EXPECT_THAT(BuildMainProgramArguments(ReadSelection(c.items, kindOf)), ElementsAreArray(c.arguments));
    }
}

TEST(ShellExtSelection, EmptyPathWithoutListFileGivesNoArguments)
{
    // A default selection has neither a path nor a list, so no switches are produced either.
    EXPECT_TRUE(BuildMainProgramArguments(ShellSelection()).empty());
}

TEST(ShellExtSelection, HelpTextDropsTheFirstAmpersandAndCutsAtTheFirstDot)
{
    EXPECT_EQ(HelpTextFromMenuText("&Quillmark Pro..."), "Quillmark Pro");
    // Only the first ampersand goes, so the doubled one leaves a single "&". A dot in first place,
    // as in the next check, leaves nothing.
    EXPECT_EQ(HelpTextFromMenuText("A && B"), "A & B");
    EXPECT_EQ(HelpTextFromMenuText(".hidden"), "");
    EXPECT_EQ(HelpTextFromMenuText("plain"), "plain");
}

} // namespace
