#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ReplaceRunUtil.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/HitLocation.h"

namespace {

// Rows as plain strings, so that a failure shows their text.
std::vector<std::string> Text(const std::vector<wxString>& rows)
{
    std::vector<std::string> out;
    for (const wxString& row : rows)
        out.push_back(row.ToStdString());
    return out;
}

// One file reached under several names in one list: through symlinks, hard links and start
// folders that overlap. The file is processed under the first name the list holds; every later
// name gets a row naming that first one.
struct DuplicateCase {
    const char* name;
    // Builds the tree under root.
    std::function<void(const std::string& root)> make;
    // Start folders below root ("" for root itself), walked in order.
    std::vector<std::string> starts;
    // Every name of the tree and the content it must show after "needle" became "needle-x".
    std::vector<std::pair<std::string, std::string>> replaced;
    // Each later name (relative to root) with the earlier name it is reported as, in list order.
    std::vector<std::pair<std::string, std::string>> sameAs;
    int64_t files; // distinct files
    int64_t hits;  // distinct needles
};

void PrintTo(const DuplicateCase& c, std::ostream* os)
{
    *os << c.name;
}

void Link(const std::string& target, const std::string& name)
{
    ASSERT_EQ(link(target.c_str(), name.c_str()), 0) << name;
}

void Symlink(const std::string& target, const std::string& name)
{
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
}

const DuplicateCase kCases[] = {
    {"itself, a symlink and a hard link",
     [](const std::string& root) {
         mkdir((root + "/sub").c_str(), 0755);
         WriteRaw(root + "/t.txt", "needle one\nneedle two\n");
         WriteRaw(root + "/other.txt", "needle\n");
         Link(root + "/t.txt", root + "/sub/hard.txt");
         Symlink("t.txt", root + "/sym.txt");
     },
     {""},
     {{"t.txt", "needle-x one\nneedle-x two\n"},
      {"sub/hard.txt", "needle-x one\nneedle-x two\n"},
      {"sym.txt", "needle-x one\nneedle-x two\n"},
      {"other.txt", "needle-x\n"}},
     {{"sym.txt", "sub/hard.txt"}, {"t.txt", "sub/hard.txt"}},
     2,
     3},
    // The symlink's target is put in place as a new file before its own name comes.
    {"a symlink before its target",
     [](const std::string& root) {
         WriteRaw(root + "/z.txt", "needle\n");
         Symlink("z.txt", root + "/a-link.txt");
         Symlink("a-link.txt", root + "/b-link.txt");
     },
     {""},
     {{"z.txt", "needle-x\n"}, {"a-link.txt", "needle-x\n"}, {"b-link.txt", "needle-x\n"}},
     {{"b-link.txt", "a-link.txt"}, {"z.txt", "a-link.txt"}},
     1,
     1},
    {"start folders that overlap",
     [](const std::string& root) {
         mkdir((root + "/sub").c_str(), 0755);
         WriteRaw(root + "/t.txt", "needle\n");
         WriteRaw(root + "/sub/s.txt", "needle needle\n");
     },
     {"", "sub", ""},
     {{"t.txt", "needle-x\n"}, {"sub/s.txt", "needle-x needle-x\n"}},
     {{"sub/s.txt", "sub/s.txt"}, {"sub/s.txt", "sub/s.txt"}, {"t.txt", "t.txt"}},
     2,
     3},
};

class DuplicateFileTest : public ::testing::TestWithParam<DuplicateCase> {
protected:
    void SetUp() override
    {
        root = dir.Path().ToStdString();
        GetParam().make(root);
        options.promptMode = 2;
        CDirFileDataTraverser walker(&files, "*.txt", CFileFilter(), true, nullptr, nullptr);
        for (const std::string& start : GetParam().starts)
            walker.Traverse(dir.Path() + (start.empty() ? "" : "/" + start));
    }

    // "<later name> => <row>" for every row about an earlier name, under the file it belongs to.
    std::vector<std::string> SameFileRows(const RecordingGui& gui) const
    {
        std::vector<std::string> out;
        std::string current;
        for (const GuiCall& call : gui.Calls()) {
            if (call.kind != GuiCall::AddLine)
                continue;
            const std::string text = call.text.ToStdString();
            const size_t marker = text.find("\x01\x01");
            if (call.number == 0 && marker != std::string::npos)
                current = Relative(text.substr(marker + 2));
            if (call.number == 1 && text.rfind("Same file as", 0) == 0)
                out.push_back(current + " => " + text);
        }
        return out;
    }
    std::vector<std::string> ExpectedSameFileRows() const
    {
        std::vector<std::string> out;
        for (const auto& [later, earlier] : GetParam().sameAs)
            out.push_back(later + " => Same file as " + root + "/" + earlier + ", already processed");
        return out;
    }
    std::string Relative(const std::string& path) const { return path.substr(root.size() + 1); }
    std::string Searched(int64_t searched, int64_t found, int64_t withHits) const
    {
        return "Searched " + std::to_string(searched) + " file(s), found " + std::to_string(found) +
               " occurrences in " + std::to_string(withHits) + " file(s)";
    }

    TempFolder dir;
    std::string root;
    CSearchOptions options;
    CFileArray files;
};

TEST_P(DuplicateFileTest, AReplaceChangesTheFileOnce)
{
    const DuplicateCase& c = GetParam();
    struct stat before;
    const bool hasHardLink = lstat((root + "/sub/hard.txt").c_str(), &before) == 0 && before.st_nlink > 1;
    auto pair = MakeReplacePair("needle", "needle-x");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);

    for (const auto& [name, content] : c.replaced)
        EXPECT_EQ(ReadRaw(root + "/" + name), content) << name;
    EXPECT_EQ(result.filesReplaced, c.files);
    EXPECT_EQ(result.replacements, c.hits);
    EXPECT_EQ(SameFileRows(result.gui), ExpectedSameFileRows());
    const std::vector<std::string> summary = Text(result.gui.Level0Rows());
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[summary.size() - 2], Searched(c.files, c.hits, c.files));
    EXPECT_EQ(summary.back(), "Replaced " + std::to_string(c.hits) + " occurrences in " +
                                  std::to_string(c.files) + " file(s)");
    // Links stay links: the symlinks still point where they did, the hard link still shares its file.
    for (const auto& [name, content] : c.replaced) {
        struct stat st;
        ASSERT_EQ(lstat((root + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), name.find("link") != std::string::npos || name == "sym.txt") << name;
    }
    if (hasHardLink) {
        struct stat hard, self;
        ASSERT_EQ(stat((root + "/sub/hard.txt").c_str(), &hard), 0);
        ASSERT_EQ(stat((root + "/t.txt").c_str(), &self), 0);
        EXPECT_EQ(hard.st_ino, self.st_ino);
        EXPECT_EQ(hard.st_ino, before.st_ino);
    }
}

TEST_P(DuplicateFileTest, ASearchReportsTheHitsOnceAndNamesTheOtherPaths)
{
    const DuplicateCase& c = GetParam();
    RecordingGui gui;
    auto pair = MakePair("needle");
    CSearchReplaceRun run(&files);
    NoQuestions prompts;
    RunSearchDirect(files, {pair.get()}, options, gui, &prompts, &run);
    EXPECT_EQ(run.GetTotalHits(), c.hits);
    EXPECT_EQ(int64_t(gui.HitRows().size()), c.hits);
    EXPECT_EQ(run.GetFilesSearched(), c.files);
    EXPECT_EQ(run.GetFilesWithHits(), c.files);
    EXPECT_EQ(pair->hitsInRun, c.hits);
    EXPECT_EQ(pair->filesWithHits, c.files);
    EXPECT_EQ(SameFileRows(gui), ExpectedSameFileRows());
    EXPECT_EQ(Text(gui.Level0Rows()).back(), Searched(c.files, c.hits, c.files));
    // The rows of a later name: its header and the row naming the earlier one, nothing else.
    for (const auto& [later, earlier] : c.sameAs) {
        if (later == earlier)
            continue;
        const std::vector<std::string> rows = Text(gui.RowsUnder(wxString(later).AfterLast('/')));
        EXPECT_EQ(rows,
                  std::vector<std::string>({"Same file as " + root + "/" + earlier + ", already processed"}))
            << later;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, DuplicateFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Two pairs on a file reached twice: the later name is passed over before any pair reads it,
// and the per-pair summaries count the file once.
TEST(DuplicateFile, EveryPairSkipsTheLaterName)
{
    TempFolder dir;
    const std::string root = dir.Path().ToStdString();
    WriteRaw(root + "/a.txt", "needle pin\n");
    Symlink("a.txt", root + "/b.txt");
    CFileArray files;
    AddFiles(files, dir.Path(), {"a.txt", "b.txt", "a.txt"});
    CSearchOptions options;
    options.promptMode = 2;
    auto first = MakeReplacePair("needle", "needle-x");
    auto second = MakeReplacePair("pin", "pin-y");
    ReplaceResult result;
    RunReplace(files, {first.get(), second.get()}, options, nullptr, result);
    EXPECT_EQ(ReadRaw(root + "/a.txt"), "needle-x pin-y\n");
    EXPECT_EQ(result.replacements, 2);
    EXPECT_EQ(first->filesWithHits + second->filesWithHits, 2);
    const std::vector<std::string> summary = Text(result.gui.Level0Rows());
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[summary.size() - 2], "needle - Searched 1 file(s), found 1 occurrences in 1 file(s)");
    EXPECT_EQ(summary.back(), "pin - Searched 1 file(s), found 1 occurrences in 1 file(s)");
}

// A PDF is searched through a text file of ours; it is the PDF that is known by its identity.
TEST(DuplicateFile, APdfIsKnownByThePdfItself)
{
    std::string fixtures = QM_FIXTURES;
    fixtures.replace(fixtures.rfind("/run/fixtures"), std::string::npos, "/filemodel/fixtures");
    const std::string pdf = ReadRaw(fixtures + "/two-pages.pdf");
    ASSERT_NE(pdf, "<missing>");
    TempFolder dir;
    const std::string root = dir.Path().ToStdString();
    WriteRaw(root + "/doc.pdf", pdf);
    WriteRaw(root + "/copy.pdf", pdf);
    Symlink("doc.pdf", root + "/link.pdf");
    CFileArray files;
    AddFiles(files, dir.Path(), {"copy.pdf", "doc.pdf", "link.pdf"});
    CSearchOptions options;
    RecordingGui gui;
    auto pair = MakePair("Second page");
    CSearchReplaceRun run(&files);
    RunSearchDirect(files, {pair.get()}, options, gui, nullptr, &run);
    EXPECT_EQ(run.GetTotalHits(), 2);
    EXPECT_EQ(run.GetFilesSearched(), 2);
    EXPECT_EQ(Text(gui.RowsUnder("link.pdf")),
              std::vector<std::string>({"Same file as " + root + "/doc.pdf, already processed"}));
    for (const CFileData* file : files)
        EXPECT_TRUE(file->contentPath.empty()) << file->path;
}

// A search takes a file's identity from the walk's record when the walk read it just before,
// and looks at the file it opens otherwise: a name that reaches another file since the walk is
// told apart only then.
TEST(DuplicateFile, AFreshRecordIsTakenAndAnOldOneLookedAtAgain)
{
    for (bool fresh : {true, false}) {
        TempFolder dir;
        const std::string root = dir.Path().ToStdString();
        WriteRaw(root + "/a.txt", "needle\n");
        WriteRaw(root + "/b.txt", "another needle, and more\n");
        CFileArray files;
        AddFiles(files, dir.Path(), {"a.txt", "b.txt"});
        // b.txt is now a second name of a.txt.
        ASSERT_EQ(unlink((root + "/b.txt").c_str()), 0);
        Link(root + "/a.txt", root + "/b.txt");
        if (!fresh) {
            for (CFileData* file : files)
                file->readAtMs -= 3600 * 1000;
        }
        CSearchOptions options;
        options.showFileDateAndSize = true;
        RecordingGui gui;
        auto pair = MakePair("needle");
        CSearchReplaceRun run(&files);
        RunSearchDirect(files, {pair.get()}, options, gui, nullptr, &run);
        const std::vector<std::string> rows = Text(gui.RowsUnder("b.txt"));
        if (fresh) {
            // Searched as the walk saw it, with the size the walk read.
            EXPECT_EQ(run.GetFilesSearched(), 2);
            ASSERT_FALSE(rows.empty());
            EXPECT_NE(rows[0].find("25 bytes"), std::string::npos) << rows[0];
        } else {
            EXPECT_EQ(run.GetFilesSearched(), 1);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[1], "Same file as " + root + "/a.txt, already processed");
        }
    }
}

} // namespace
