#include <gtest/gtest.h>

#include "ReplaceRunUtil.h"

// How a run builds each replacement: the counters of replacement formats from file to file, and
// the letter case of "Replace Processing" before the file and found-text placeholders go in.

namespace {

class ReplaceProcessingRunTest : public ::testing::Test {
protected:
    void SetUp() override { options.promptMode = 2; }
    void Write(const wxString& name, const std::string& bytes) { WriteBytes(dir.File(name), bytes); }
    std::string Read(const wxString& name) { return ReadBytes(dir.File(name)); }
    // The rows under a file that are neither hit rows nor the statistics row.
    std::vector<wxString> Shown(const RecordingGui& gui, const wxString& name)
    {
        std::vector<wxString> out;
        for (const wxString& row : gui.RowsUnder(name))
            if (!row.Contains(L"\x01\x02") && !row.StartsWith("Found ")) out.push_back(row);
        return out;
    }

    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
};

// A counter ('%1>5>' steps from 5) starts again in every file unless "Count across files" is on;
// a file without hits does not move it. The same in a replace, with and without the replacement
// shown, and in a search that shows it.
TEST_F(ReplaceProcessingRunTest, CountersRestartPerFileUnlessCountAcrossFiles)
{
    struct Case {
        bool replace;
        bool show;
        bool across;
        std::vector<std::string> after;        // a, b, c, d
        std::vector<std::vector<wxString>> shown;  // rows of a, b, d
    };
    const std::vector<std::string> before = {"n1 n2\n", "n3\n", "none\n", "n4\n"};
    const std::vector<Case> cases = {
        {true, false, false, {"n6 n7\n", "n6\n", "none\n", "n6\n"}, {{}, {}, {}}},
        {true, false, true, {"n6 n7\n", "n8\n", "none\n", "n9\n"}, {{}, {}, {}}},
        {true, true, false, {"n6 n7\n", "n6\n", "none\n", "n6\n"}, {{"6", "7"}, {"6"}, {"6"}}},
        {true, true, true, {"n6 n7\n", "n8\n", "none\n", "n9\n"}, {{"6", "7"}, {"8"}, {"9"}}},
        {false, true, false, before, {{"6", "7"}, {"6"}, {"6"}}},
        {false, true, true, before, {{"6", "7"}, {"8"}, {"9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            wxString::Format("replace %d, shown %d, across %d", c.replace, c.show, c.across).ToStdString());
        const std::vector<wxString> names = {"a.txt", "b.txt", "c.txt", "d.txt"};
        for (size_t i = 0; i < names.size(); ++i) Write(names[i], before[i]);
        files.Clear();
        AddFiles(files, dir.Path(), names);
        options.showReplaceText = c.show;
        options.countAcrossFiles = c.across;
        auto pair = MakePair("+[0-9]", true, false, true);
        pair->replaceText = "%1>5>";
        ReplaceResult result;
        if (c.replace) {
            RunReplace(files, {pair.get()}, options, nullptr, result);
            EXPECT_EQ(result.replacements, 4);
            EXPECT_EQ(result.filesReplaced, 3);
        } else {
            RunSearchDirect(files, {pair.get()}, options, result.gui);
        }
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Read(names[i]), c.after[i]) << names[i];
        EXPECT_EQ(Shown(result.gui, "a.txt"), c.shown[0]);
        EXPECT_EQ(Shown(result.gui, "b.txt"), c.shown[1]);
        EXPECT_EQ(Shown(result.gui, "d.txt"), c.shown[2]);
        // The per-file statistics count each file's own hits.
        EXPECT_EQ(result.gui.RowsUnder("a.txt").back(), "Found 2 occurrences.");
        EXPECT_EQ(result.gui.RowsUnder("b.txt").back(), "Found 1 occurrences.");
        EXPECT_TRUE(result.gui.RowsUnder("c.txt").empty());
        EXPECT_EQ(result.gui.Level0Rows()[result.gui.Level0Rows().size() - (c.replace ? 2 : 1)],
                  "Searched 4 file(s), found 4 occurrences in 3 file(s)");
    }
}

// "Replace Processing" changes the letter case of the replace text first; the file name and the
// found text are put in afterwards and keep their own case. The file's name, "dAta File.txt",
// would read "Data File.txt" if the order were the other way round.
TEST_F(ReplaceProcessingRunTest, CapitalizationComesBeforeThePlaceholders)
{
    struct Case {
        bool pattern;
        int processing;
        std::string after;
    };
    const std::string before = "OLD x\nold x\nOld x\n";
    const std::vector<Case> cases = {
        {false, 0, "new dAta File.txt OLD x\nnew dAta File.txt old x\nnew dAta File.txt Old x\n"},
        {false, 1, "New dAta File.txt OLD x\nNew dAta File.txt old x\nNew dAta File.txt Old x\n"},
        {false, 2, "NEW dAta File.txt OLD x\nnew dAta File.txt old x\nNew dAta File.txt Old x\n"},
        {true, 0, "new dAta File.txt OLD x\nnew dAta File.txt old x\nnew dAta File.txt Old x\n"},
        {true, 1, "New dAta File.txt OLD x\nNew dAta File.txt old x\nNew dAta File.txt Old x\n"},
        {true, 2, "NEW dAta File.txt OLD x\nnew dAta File.txt old x\nNew dAta File.txt Old x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("pattern %d, processing %d", c.pattern, c.processing).ToStdString());
        Write("dAta File.txt", before);
        files.Clear();
        AddFiles(files, dir.Path(), {"dAta File.txt"});
        options.replaceProcessing = c.processing;
        options.showReplaceText = true;
        auto pair = MakePair("old", false, false, c.pattern);
        pair->replaceText = "new %%JXFILE%% %%JXFOUND%%";
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        EXPECT_EQ(Read("dAta File.txt"), c.after);
        EXPECT_EQ(result.replacements, 3);
        // The rows show each replacement as it was written.
        std::vector<wxString> expected;
        for (const wxString& line : wxSplit(wxString::FromUTF8(c.after), '\n'))
            if (!line.empty()) expected.push_back(line.BeforeLast(' '));
        EXPECT_EQ(Shown(result.gui, "dAta File.txt"), expected);
    }
}

// A literal pair's search text holds placeholders too; they are put in before it is searched
// for, whatever "Replace Processing" says (it changes only replacements).
TEST_F(ReplaceProcessingRunTest, PlaceholdersInTheSearchTextAreNotCapitalized)
{
    Write("MiXed.txt", "name: MiXed.txt\n");
    AddFiles(files, dir.Path(), {"MiXed.txt"});
    options.replaceProcessing = 1;
    auto pair = MakeReplacePair("%%JXFILE%%", "was %%jxfile%%");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_EQ(Read("MiXed.txt"), "name: Was MiXed.txt\n");
}

}  // namespace
