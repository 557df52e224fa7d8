#include <gtest/gtest.h>

#include "ReplaceRunUtil.h"

// "One hit" and "Display Replace String" in a replace, and the row of a file's date and size.

namespace {

class ReplaceRowsTest : public ::testing::Test {
protected:
    void Write(const wxString& name, const std::string& bytes) { WriteBytes(dir.File(name), bytes); }
    std::string Read(const wxString& name) { return ReadBytes(dir.File(name)); }
    static bool IsHitRow(const wxString& row) { return row.Contains(L"\x01\x02"); }
    // Rows under a file, hit rows as "hit:<line>".
    std::vector<wxString> Rows(const RecordingGui& gui, const wxString& name) const
    {
        std::vector<wxString> out;
        for (const wxString& row : gui.RowsUnder(name))
            out.push_back(IsHitRow(row) ? "hit:" + row.BeforeFirst('-').AfterFirst(' ').Strip(wxString::both)
                                        : row);
        return out;
    }

    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
};

// With "One hit" the first hit replaced ends the file: its later hits and the later pairs are
// left, and the next file starts afresh. A hit that is declined does not end it.
TEST_F(ReplaceRowsTest, OneHitEndsTheFileAtItsFirstReplacement)
{
    struct Case {
        const char* name;
        int promptMode;
        std::vector<int> answers;  // to the hit confirmations, in order
        std::string first, second;
        int64_t replacements;
    };
    const std::vector<Case> cases = {
        {"no questions", 2, {}, "dog cat\ncat bird\n", "dog\ncat\n", 2},
        {"first hit declined", 0, {wxID_NO, wxID_OK, wxID_OK}, "cat dog\ncat bird\n", "dog\ncat\n", 2},
        {"every cat declined", 0, {wxID_NO, wxID_NO, wxID_NO, wxID_OK, wxID_NO, wxID_NO}, "cat cat\ncat fish\n",
         "cat\ncat\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("1.txt", "cat cat\ncat bird\n");
        Write("2.txt", "cat\ncat\n");
        files.Clear();
        AddFiles(files, dir.Path(), {"1.txt", "2.txt"});
        options.promptMode = c.promptMode;
        options.oneHit = true;
        size_t asked = 0;
        ScriptedPrompts prompts([&](const wxString& kind, const wxString& text) {
            if (kind != "confirm") return AnswerYes(kind, text);
            return asked < c.answers.size() ? c.answers[asked++] : int(wxID_CANCEL);
        });
        auto cat = MakeReplacePair("cat", "dog");
        auto bird = MakeReplacePair("bird", "fish");
        ReplaceResult result;
        RunReplace(files, {cat.get(), bird.get()}, options, &prompts, result);
        EXPECT_EQ(Read("1.txt"), c.first);
        EXPECT_EQ(Read("2.txt"), c.second);
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(result.replacements, c.replacements);
        EXPECT_NE(result.gui.Level0Rows().back(), "Execution interrupted by the user!");
    }
}

// With "Display Replace String" every replacement made gets a row, right after its hit row,
// showing the text written (placeholders and counters filled in); a declined hit gets none.
TEST_F(ReplaceRowsTest, DisplayReplaceStringShowsEachReplacementUnderItsHit)
{
    Write("f.txt", "cat 1\ncat 2\ncat 3\n");
    AddFiles(files, dir.Path(), {"f.txt"});
    options.promptMode = 0;
    options.showReplaceText = true;
    int confirms = 0;
    ScriptedPrompts prompts([&](const wxString& kind, const wxString& text) {
        if (kind != "confirm") return AnswerYes(kind, text);
        return ++confirms == 2 ? int(wxID_NO) : int(wxID_OK);
    });
    auto literal = MakeReplacePair("cat", "[%%JXFOUND%%]");
    auto counter = MakePair("+[0-9]", true, false, true);
    counter->replaceText = "#%1>10>";
    ReplaceResult result;
    RunReplace(files, {literal.get(), counter.get()}, options, &prompts, result);
    EXPECT_EQ(Read("f.txt"), "[cat] #11\ncat #12\n[cat] #13\n");
    EXPECT_EQ(Rows(result.gui, "f.txt"),
              std::vector<wxString>({"hit:1", "[cat]", "hit:2", "hit:3", "[cat]", "hit:1", "#11", "hit:2",
                                     "#12", "hit:3", "#13", "Found 6 occurrences."}));
    EXPECT_EQ(result.replacements, 5);
}

// With "Show File Date and Size" a file's header row is followed by its last-write date and time
// and its size, once per file however many pairs search it; without a valid time only the size.
TEST_F(ReplaceRowsTest, TheDateAndSizeRowFollowsTheFileHeaderOnce)
{
    Write("small.txt", "cat\n");
    Write("large.txt", "cat\n" + std::string(2044, 'x'));
    Write("none.txt", "nothing\n");
    Write("undated.txt", "cat cat\n");
    const timespec stamp = {1600000000, 0};
    for (const char* name : {"small.txt", "large.txt", "none.txt"})
        ASSERT_TRUE(SetFileWriteTime(dir.File(name), stamp));
    AddFiles(files, dir.Path(), {"small.txt", "large.txt", "none.txt", "undated.txt"});
    files[3]->lastWriteTime = wxDateTime();
    options.showFileDateAndSize = true;
    options.showFilesWithoutHits = true;
    options.outputFile = dir.File("out/rows.txt");
    options.outputEncoding = 3;
    const wxDateTime when(time_t(stamp.tv_sec));
    const wxString dated = FormatFileDate(when) + " " + FormatFileTime(when) + ", ";
    ASSERT_FALSE(FormatFileDate(when).empty());

    auto cat = MakePair("cat");
    auto dog = MakePair("dog");
    RecordingGui gui;
    RunSearchDirect(files, {cat.get(), dog.get()}, options, gui);
    using RowList = std::vector<wxString>;
    EXPECT_EQ(Rows(gui, "small.txt"), RowList({dated + "4 bytes", "hit:1", "Found 1 occurrences."}));
    EXPECT_EQ(Rows(gui, "large.txt"), RowList({dated + "2.00 KB", "hit:1", "Found 1 occurrences."}));
    EXPECT_EQ(Rows(gui, "none.txt"), RowList({dated + "8 bytes", "No occurrences found!"}));
    EXPECT_EQ(Rows(gui, "undated.txt"), RowList({"8 bytes", "hit:1", "hit:1", "Found 2 occurrences."}));
    // The date and size rows are at the level of the rows under a file.
    for (const wxString& row : gui.Rows()) {
        if (row.EndsWith("bytes") || row.EndsWith("KB")) {
            EXPECT_TRUE(row.StartsWith("1|")) << row;
        }
    }

    // The output file has the same rows, the header without its marker.
    const std::string out = ReadBytes(dir.File("out/rows.txt"));
    const std::string expected = "Processing file : " + dir.File("small.txt").ToStdString() + "\r\n" +
                                 dated.utf8_string() + "4 bytes\r\nLine   1 - <cat>\r\n";
    EXPECT_EQ(out.substr(3, expected.size()), expected);
}

}  // namespace
