// The file manager's selection as the program receives it: the extension's own rules make the
// arguments, the program's command line reads them, and a walk with the path and mask it fills in
// finds exactly the files that were selected, whatever their names hold.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/FileFilter.h"
#include "shellext/ShellSelection.h"
#include "support/GuiTestSupport.h"
#include "support/MaskNameFixture.h"

namespace {

using Names = std::vector<std::string>;

ItemKind KindOf(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return ItemKind::Unreadable;
    return S_ISDIR(info.st_mode) ? ItemKind::Folder : ItemKind::File;
}

struct HandOver {
    CCommandLine args;
    CStartCommand plan;
    Names found; // relative paths, sorted
};

// What the program makes of a selection of these names in folder: parsed as its command line, and
// walked as the Path and File Mask fields then say.
HandOver Receive(const std::string& folder, const Names& selected, bool subfolders = false)
{
    std::vector<std::string> items;
    for (const std::string& name : selected)
        items.push_back(name.empty() ? folder : folder + "/" + name);
    wxArrayString argv;
    argv.Add("/usr/bin/Quillmark64");
    for (const std::string& argument : BuildMainProgramArguments(ReadSelection(items, KindOf)))
        argv.Add(wxString::FromUTF8(argument));

    HandOver result;
    EXPECT_EQ(ParseCommandLine(argv, result.args, false), CommandLineParse::Ok);
    result.plan = PlanCommandLine(result.args);
    if (!result.plan.path || !result.plan.mask)
        return result;
    CFileArray files;
    CDirFileDataTraverser walker(&files, *result.plan.mask, CFileFilter(), subfolders, nullptr, nullptr);
    walker.Traverse(*result.plan.path);
    for (size_t i = 0; i < files.GetCount(); ++i)
        result.found.push_back(files[i]->GetRelativePath().utf8_string());
    std::sort(result.found.begin(), result.found.end());
    return result;
}

TEST(ShellHandOver, TheSelectedFilesAreTheFilesSearched)
{
    const std::string folder = qmtest::MakeTempFolder("handover").utf8_string() + "/names";
    qmtest::MakeMaskLikeNamesFolder(folder);

    struct Case {
        Names selected;
        Names found;
    };
    const Case cases[] = {
        {{"-rf", "semi;*.txt"}, {"/-rf", "/semi;*.txt"}},
        {{"a;b.txt"}, {"/a;b.txt"}},
        {{"*.txt"}, {"/*.txt"}},
        {{"?.txt", "[ab].txt"}, {"/?.txt", "/[ab].txt"}},
        {{"\"quoted\".txt", "~tilde.txt", "back\\slash.txt"},
         {"/\"quoted\".txt", "/back\\slash.txt", "/~tilde.txt"}},
        {{".txt", "README", "Upper.TXT"}, {"/.txt", "/README", "/Upper.TXT"}},
        {{"a", "b.txt"}, {"/a", "/b.txt"}},
        {{"-rf"}, {"/-rf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.front());
        const HandOver got = Receive(folder, c.selected);
        EXPECT_TRUE(got.plan.pathOnly);
        EXPECT_EQ(got.plan.path, wxString::FromUTF8(folder + "/"));
        EXPECT_EQ(got.found, c.found);
        // Nothing but the path and the backup mark was read: no name passed for a switch.
        for (const char letter : std::string("idwxhqnusro"))
            EXPECT_FALSE(got.args.Has(letter)) << letter;
    }

    // The folder itself: every file in it, and below it with the subfolder switch the entry sets.
    const HandOver whole = Receive(folder, {""}, true);
    EXPECT_TRUE(whole.args.Has('d'));
    EXPECT_EQ(whole.found.size(), qmtest::MaskLikeNames().size() + 1);
}

} // namespace
