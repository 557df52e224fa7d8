#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ReplaceRunUtil.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/CommitBatch.h"
#include "run/HitLocation.h"

// A replace that asks nothing commits its files in batches. What the window and the output file
// receive must not show it: the same rows in the same order as a replace that commits each file
// before the next, and no file's rows before every earlier file is in place.

namespace {

std::vector<std::string> Text(const std::vector<wxString>& rows)
{
    std::vector<std::string> out;
    for (const wxString& row : rows)
        out.push_back(row.ToStdString());
    return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The path of a file row ("Processing file : " + marker + path); empty for any other row.
wxString FileRowPath(const wxString& text)
{
    const size_t marker = text.find(wxString(kFileRowMarker));
    return marker == wxString::npos ? wxString() : text.substr(marker + 2);
}

// Records like RecordingGui and calls check on each file row and on each run-level row, before
// recording it.
class CheckingGui : public RecordingGui {
public:
    std::function<void(const wxString& text, int level)> check;
    std::function<void(const wxString& text)> checkHit;
    void AddLine(const wxString& text, int level) override
    {
        if (check && level == 0)
            check(text, level);
        RecordingGui::AddLine(text, level);
    }
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override
    {
        if (checkHit)
            checkHit(record ? wxString(record->path) : wxString());
        if (recordHits) {
            RecordingGui::AddHitLine(text, record, level);
        } else {
            delete record;
        }
    }
    bool recordHits = true;
};

// Whoever is asked says Yes; the stop flag is set as the n-th file begins.
class YesAndStop : public IRunPrompts {
public:
    int ConfirmHit(const wxString&, const wxString&, const wxString&) override { return wxID_OK; }
    int AskYesNoCancel(QuestionKind, const wxString&) override
    {
        ++questions;
        return wxYES;
    }
    int AskAll(AllKind, const wxString&) override { return wxID_YES; }
    bool ErrorBox(const wxString&) override { return false; }
    void BeginBusy(bool) override
    {
        if (++files == stopAt && run)
            run->GetStopFlag() = true;
        if (onFile)
            onFile(files);
    }
    void EndBusy() override {}

    CSearchReplaceRun* run = nullptr;
    int stopAt = -1;
    // Called as each file begins, with its number from 1.
    std::function<void(int)> onFile;
    int files = 0;
    int questions = 0;
};

struct Outcome {
    int64_t filesReplaced = 0;
    int64_t replacements = 0;
    std::vector<int64_t> sizeDeltas;
};

Outcome Replace(CFileArray& files, CStringPair* pair, const CSearchOptions& options, RecordingGui& gui,
                YesAndStop& prompts)
{
    FakeHost host;
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetPrompts(&prompts);
    reporter.SetHost(&host);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    prompts.run = &run;
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair);
    run.Run(true);
    reporter.End();
    prompts.run = nullptr;
    return {run.GetFilesReplaced(), run.GetTotalReplacements(), host.sizeDeltas};
}

// Options that change which rows a file gets.
struct RowCase {
    const char* name;
    bool hitsOnOneLine;
    bool keepFileTime;
    bool showDateAndSize;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchedCommitRows : public ::testing::TestWithParam<RowCase> {
protected:
    // 150 files in three folders, two of every three with hits, among them read-only ones, a
    // hard-linked one (rewritten in place, which commits the files before it first) and
    // symlinks to a file before them and to one after them. Returns each name's final content.
    std::map<std::string, std::string> MakeTree()
    {
        const std::string tree = dir.Path().ToStdString() + "/tree";
        wxFileName::Rmdir(wxString(tree), wxPATH_RMDIR_RECURSIVE);
        std::map<std::string, std::string> finals;
        mkdir(tree.c_str(), 0755);
        for (int d = 0; d < 3; ++d)
            mkdir((tree + "/d" + std::to_string(d)).c_str(), 0755);
        for (int i = 0; i < 150; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "d%d/f%03d.txt", i % 3, i);
            std::string text = "line one of " + std::string(name) + "\n";
            if (i % 3 != 0)
                text += "a cat here\n";
            if (i % 7 == 0)
                text += "cat and cat again\n";
            text += "the end\n";
            const std::string path = tree + "/" + name;
            WriteRaw(path, text);
            if (i % 11 == 5)
                chmod(path.c_str(), 0444);
            finals[path] = Replaced(text, "cat", "dog");
        }
        const std::string linked = tree + "/d1/f070.txt";
        EXPECT_EQ(link(linked.c_str(), (tree + "/d2/hard-link.txt").c_str()), 0);
        finals[tree + "/d2/hard-link.txt"] = finals[linked];
        EXPECT_EQ(symlink("f010.txt", (tree + "/d1/a-link.txt").c_str()), 0); // before its target
        finals[tree + "/d1/a-link.txt"] = finals[tree + "/d1/f010.txt"];
        EXPECT_EQ(symlink("../d0/f000.txt", (tree + "/d2/z-link.txt").c_str()), 0); // after its target
        finals[tree + "/d2/z-link.txt"] = finals[tree + "/d0/f000.txt"];
        for (const auto& entry : finals)
            SetFileWriteTime(wxString(entry.first), timespec{1500000000, 0});
        files.Clear();
        CDirFileDataTraverser walker(&files, "*.txt", CFileFilter(), true, nullptr, nullptr);
        walker.Traverse(wxString(tree));
        SortFileArray(files, 0, true);
        return finals;
    }
    CSearchOptions Options() const
    {
        CSearchOptions options;
        options.showFilesWithoutHits = true;
        options.hitsOnOneLine = GetParam().hitsOnOneLine;
        options.keepFileTime = GetParam().keepFileTime;
        options.showFileDateAndSize = GetParam().showDateAndSize;
        options.outputFile = dir.File("out.txt");
        return options;
    }

    TempFolder dir;
    CFileArray files;
};

TEST_P(BatchedCommitRows, TheRowsOfACommitOneByOneAndNoFileShownBeforeTheOnesBeforeItAreInPlace)
{
    // One by one: every file is asked about ("Prompt_flag" 1), so each is committed at once.
    MakeTree();
    CSearchOptions options = Options();
    options.promptMode = 1;
    RecordingGui oneByOne;
    YesAndStop yes;
    auto pair = MakeReplacePair("cat", "dog");
    const Outcome first = Replace(files, pair.get(), options, oneByOne, yes);
    EXPECT_GT(yes.questions, 90);
    const std::string firstOutput = ReadRaw(options.outputFile.ToStdString());

    // In batches, on the same tree made afresh.
    const std::map<std::string, std::string> finals = MakeTree();
    options.promptMode = 2;
    CheckingGui batched;
    wxString previous;
    int checked = 0;
    batched.check = [&](const wxString& text, int) {
        // A file's rows, or the run's last rows, come only once the file shown before is in place.
        if (!previous.empty()) {
            const auto it = finals.find(previous.ToStdString());
            ASSERT_NE(it, finals.end()) << previous;
            EXPECT_EQ(ReadRaw(it->first), it->second) << "shown before it was in place: " << previous;
            ++checked;
        }
        previous = FileRowPath(text);
    };
    YesAndStop none;
    const Outcome second = Replace(files, pair.get(), options, batched, none);
    EXPECT_EQ(none.questions, 0);
    EXPECT_GT(checked, 150);

    EXPECT_EQ(Text(batched.Rows()), Text(oneByOne.Rows()));
    EXPECT_EQ(ReadRaw(options.outputFile.ToStdString()), firstOutput);
    EXPECT_EQ(second.filesReplaced, first.filesReplaced);
    EXPECT_EQ(second.replacements, first.replacements);
    EXPECT_EQ(second.sizeDeltas, first.sizeDeltas);
    EXPECT_EQ(second.filesReplaced, 108);
    for (const auto& [path, content] : finals)
        EXPECT_EQ(ReadRaw(path), content) << path;
    struct stat st;
    ASSERT_EQ(stat((dir.Path().ToStdString() + "/tree/d2/f005.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0444));
    if (GetParam().keepFileTime) {
        EXPECT_EQ(st.st_mtime, 1500000000);
    }
    ASSERT_EQ(stat((dir.Path().ToStdString() + "/tree/d2/hard-link.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
}

INSTANTIATE_TEST_SUITE_P(Options, BatchedCommitRows,
                         ::testing::Values(RowCase{"defaults", false, false, false},
                                           RowCase{"hits on one line, kept time", true, true, false},
                                           RowCase{"date and size", false, true, true}));

TEST(BatchedCommit, AStopCommitsTheFilesDoneBeforeIt)
{
    TempFolder dir;
    std::vector<wxString> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back(wxString::Format("f%d.txt", i));
        WriteRaw(dir.File(names.back()).ToStdString(), "one cat\n");
    }
    CFileArray files;
    AddFiles(files, dir.Path(), names);
    CSearchOptions options;
    options.promptMode = 2;
    YesAndStop prompts;
    prompts.stopAt = 5;
    RecordingGui gui;
    auto pair = MakeReplacePair("cat", "dog");
    const Outcome outcome = Replace(files, pair.get(), options, gui, prompts);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ReadRaw(dir.File(names[size_t(i)]).ToStdString()), i < 4 ? "one dog\n" : "one cat\n") << i;
    EXPECT_EQ(outcome.filesReplaced, 4);
    const std::vector<std::string> summary = Text(gui.Level0Rows());
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[summary.size() - 2], "Replaced 4 occurrences in 4 file(s)");
    EXPECT_EQ(summary.back(), "Execution interrupted by the user!");
}

// A full batch is committed while the next files are read. A later name of a file in it may then
// reach the new content, renamed into place already: it is still the same file, replaced once.
TEST(BatchedCommit, ALaterNameOfAFileBeingCommittedIsTheSameFile)
{
    TempFolder dir;
    std::vector<wxString> names;
    for (size_t i = 0; i < CCommitBatch::kMaxFiles; ++i) {
        names.push_back(wxString::Format("a%02d.txt", int(i)));
        WriteRaw(dir.File(names.back()).ToStdString(), "one needle\n");
    }
    const std::string last = dir.File(names.back()).ToStdString();
    ASSERT_EQ(symlink(last.c_str(), dir.File("b-link.txt").ToStdString().c_str()), 0);
    ASSERT_EQ(
        symlink(dir.File(names.front()).ToStdString().c_str(), dir.File("c-link.txt").ToStdString().c_str()),
        0);
    names.push_back("b-link.txt");
    names.push_back("c-link.txt");
    struct stat before;
    ASSERT_EQ(stat(last.c_str(), &before), 0);
    CFileArray files;
    AddFiles(files, dir.Path(), names);
    CSearchOptions options;
    options.promptMode = 2;
    YesAndStop prompts;
    bool renamedFirst = false;
    prompts.onFile = [&](int number) {
        if (number != int(CCommitBatch::kMaxFiles) + 1)
            return;
        // The batch is being committed; the link is opened only once its target is renamed.
        for (int wait = 0; wait < 500 && !renamedFirst; ++wait) {
            struct stat now;
            renamedFirst = stat(last.c_str(), &now) == 0 && now.st_ino != before.st_ino;
            if (!renamedFirst)
                usleep(10000);
        }
    };
    RecordingGui gui;
    auto pair = MakeReplacePair("needle", "needle-x");
    const Outcome outcome = Replace(files, pair.get(), options, gui, prompts);
    EXPECT_TRUE(renamedFirst);
    EXPECT_EQ(outcome.filesReplaced, int64_t(CCommitBatch::kMaxFiles));
    for (const wxString& name : names)
        EXPECT_EQ(ReadRaw(dir.File(name).ToStdString()), "one needle-x\n") << name;
    EXPECT_EQ(Text(gui.RowsUnder("b-link.txt")),
              std::vector<std::string>({"Same file as " + last + ", already processed"}));
    EXPECT_EQ(Text(gui.RowsUnder("c-link.txt")),
              std::vector<std::string>(
                  {"Same file as " + dir.File(names.front()).ToStdString() + ", already processed"}));
}

// The rows held behind a waiting commit are bounded: a file with very many hits after it gets
// the batch committed while it is read, and its rows shown from then on.
TEST(BatchedCommit, ManyRowsBehindAWaitingCommitCommitItEarly)
{
    TempFolder dir;
    WriteRaw(dir.File("a.txt").ToStdString(), "a cat\n");
    // Rows of about 60 characters: some 70 MB held, were nothing committed early.
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "cat and some more words on this line of the file\n";
    WriteRaw(dir.File("b.txt").ToStdString(), big);
    struct stat before;
    ASSERT_EQ(stat(dir.File("b.txt").ToStdString().c_str(), &before), 0);
    CFileArray files;
    AddFiles(files, dir.Path(), {"a.txt", "b.txt"});
    CSearchOptions options;
    options.promptMode = 2;
    CheckingGui gui;
    gui.recordHits = false;
    int rowsOfB = 0, whileBWasRead = 0;
    gui.checkHit = [&](const wxString& path) {
        if (!path.EndsWith("b.txt"))
            return;
        if (++rowsOfB == 1) {
            EXPECT_EQ(ReadRaw(dir.File("a.txt").ToStdString()), "a dog\n");
        }
        struct stat now;
        if (stat(dir.File("b.txt").ToStdString().c_str(), &now) == 0 && now.st_ino == before.st_ino)
            ++whileBWasRead;
    };
    YesAndStop prompts;
    auto pair = MakeReplacePair("cat", "dog");
    const Outcome outcome = Replace(files, pair.get(), options, gui, prompts);
    EXPECT_EQ(outcome.filesReplaced, 2);
    EXPECT_EQ(rowsOfB, 200000);
    EXPECT_GT(whileBWasRead, 0);
    EXPECT_EQ(ReadRaw(dir.File("b.txt").ToStdString()), Replaced(big, "cat", "dog"));
}

} // namespace
