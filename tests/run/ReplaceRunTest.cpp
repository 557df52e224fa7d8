/*
 * Runs whole replaces over small files in a temporary folder and checks what was asked, what was
 * written and which rows were reported. Scripted prompts stand in for the user and record each
 * question, so a test can compare both the answers' effect and the order of the questions. The
 * cases cover the confirmation answers, the prompt levels, read-only and binary files, backup
 * errors, cancelling, outside changes, time stamps and the output file's encoding. Tests that loop
 * over cases clear the file list and write the files again in each round, since the fixture's
 * folder, list and options last for the whole test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "platform/SafeReplace.h"

namespace {

class ReplaceRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mode 2 asks nothing, so a test that leaves it can pass no prompts at all. Tests about
        // questions set mode 0 or 1 themselves.
        options.promptMode = 2;
        options.textAsUtf8 = true;
    }
    void Write(const wxString& name, const std::string& bytes)
    {
        // Creates missing parent folders too, so a name such as "a/b/sub/2.txt" can be written
        // directly.
        wxFileName::Mkdir(wxFileName(dir.File(name)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        WriteBytes(dir.File(name), bytes);
    }
    std::string Read(const wxString& name) { return ReadBytes(dir.File(name)); }
    void List(const std::vector<wxString>& names) { AddFiles(files, dir.Path(), names); }
    // Text that does not mention the folder comes back unchanged. The name ends at the first space
    // or '?', so "Replace 3 occurences in file /tmp/x/f.txt?" gives "f.txt"; file names used with
    // this must contain neither character.
    wxString Name(const wxString& text) const
    {
        // "Processing file : /tmp/x/a/1.txt" or a question about it: the part after the folder.
        const size_t at = text.find(dir.Path());
        if (at == wxString::npos) return text;
        wxString rest = text.substr(at + dir.Path().length() + 1);
        const size_t end = rest.find_first_of(" ?");
        return end == wxString::npos ? rest : rest.substr(0, end);
    }
    // Joins each question's kind with the file it was about, as in "confirm:x/1.txt". The two
    // recorded lists run in parallel, one entry in each per question.
    std::vector<wxString> Asked(const ScriptedPrompts& prompts)
    {
        std::vector<wxString> out;
        for (size_t i = 0; i < prompts.asked.size(); ++i) out.push_back(prompts.asked[i] + ":" + Name(prompts.texts[i]));
        return out;
    }

    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
};

// Each answer of the confirmation, given at the first hit; every later hit is answered "skip
// this" and every per-file question Yes.
struct ConfirmCase {
    int id;
    const char* name;
    std::vector<std::string> contents;  // x/1.txt, x/2.txt, y/3.txt afterwards
    std::vector<const char*> asked;
    // Whether the run must end with the row that says the user interrupted it.
    bool stopped;
};

TEST_F(ReplaceRunTest, EachConfirmationAnswerDoesWhatItsRowSays)
{
    // With "replace this" the first hit of x/1.txt is replaced and the second skipped, giving "dog
    // cat". Only that file then has something to write, so only it gets a "file" question. The
    // wider answers (rest of file, rest in folder, all remaining) bring no "file" question for
    // what they cover. "Rest in folder" covers x/2.txt but not y/3.txt, which is asked about
    // again.
    const std::vector<ConfirmCase> cases = {
        {wxID_OK, "replace this", {"dog cat", "cat", "cat"}, {"confirm:x/1.txt", "confirm:x/1.txt", "file:x/1.txt", "confirm:x/2.txt", "confirm:y/3.txt"}, false},
        {wxID_YES, "rest of file", {"dog dog", "cat", "cat"}, {"confirm:x/1.txt", "confirm:x/2.txt", "confirm:y/3.txt"}, false},
        {wxID_APPLY, "rest in folder", {"dog dog", "dog", "cat"}, {"confirm:x/1.txt", "confirm:y/3.txt"}, false},
        {wxID_YESTOALL, "all remaining", {"dog dog", "dog", "dog"}, {"confirm:x/1.txt"}, false},
        {wxID_NO, "skip this", {"cat cat", "cat", "cat"}, {"confirm:x/1.txt", "confirm:x/1.txt", "confirm:x/2.txt", "confirm:y/3.txt"}, false},
        {wxID_RETRY, "skip rest of file", {"cat cat", "cat", "cat"}, {"confirm:x/1.txt", "confirm:x/2.txt", "confirm:y/3.txt"}, false},
        {wxID_ABORT, "skip rest in folder", {"cat cat", "cat", "cat"}, {"confirm:x/1.txt", "confirm:y/3.txt"}, false},
        {wxID_CANCEL, "cancel", {"cat cat", "cat", "cat"}, {"confirm:x/1.txt"}, true},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        files.Clear();
        Write("x/1.txt", "cat cat");
        Write("x/2.txt", "cat");
        Write("y/3.txt", "cat");
        List({"x/1.txt", "x/2.txt", "y/3.txt"});
        options.promptMode = 0;
        // Declared inside the loop, so each case gives its own answer once. The later No answers
        // leave the remaining hits alone, and whatever else changes is the work of that first
        // answer.
        bool first = true;
        ScriptedPrompts prompts([&](const wxString& kind, const wxString&) {
            if (kind == "file") return int(wxYES);
            if (kind != "confirm") return int(wxCANCEL);
            const int id = first ? c.id : wxID_NO;
            first = false;
            return id;
        });
        auto pair = MakeReplacePair("cat", "dog");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        EXPECT_EQ(Read("x/1.txt"), c.contents[0]);
        EXPECT_EQ(Read("x/2.txt"), c.contents[1]);
        EXPECT_EQ(Read("y/3.txt"), c.contents[2]);
        std::vector<wxString> expected(c.asked.begin(), c.asked.end());
        EXPECT_EQ(Asked(prompts), expected);
        const std::vector<wxString> rows = result.gui.Level0Rows();
        // The row list may be empty, so that is tested before its last row is read.
        EXPECT_EQ(!rows.empty() && rows.back() == "Execution interrupted by the user!", c.stopped);
    }
}

// "a/bc" starts with the same characters as "a/b" but is a different folder, so comparing plain
// text beginnings would wrongly include it. The second confirmation is answered No, which leaves
// a/bc/3.txt as "cat" and makes the extra question visible in the list. The three replacements are
// two in 1.txt and one in sub/2.txt.
TEST_F(ReplaceRunTest, RestInFolderCoversSubfoldersButNotASiblingWithTheSameBeginning)
{
    Write("a/b/1.txt", "cat cat");
    Write("a/b/sub/2.txt", "cat");
    Write("a/bc/3.txt", "cat");
    List({"a/b/1.txt", "a/b/sub/2.txt", "a/bc/3.txt"});
    options.promptMode = 0;
    int confirms = 0;
    ScriptedPrompts counting([&](const wxString& kind, const wxString&) {
        if (kind != "confirm") return int(wxYES);
        return ++confirms == 1 ? int(wxID_APPLY) : int(wxID_NO);
    });
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, &counting, result);
    EXPECT_EQ(Read("a/b/1.txt"), "dog dog");
    EXPECT_EQ(Read("a/b/sub/2.txt"), "dog");
    EXPECT_EQ(Read("a/bc/3.txt"), "cat");
    EXPECT_EQ(Asked(counting), std::vector<wxString>({"confirm:a/b/1.txt", "confirm:a/bc/3.txt"}));
    EXPECT_EQ(result.filesReplaced, 2);
    EXPECT_EQ(result.replacements, 3);
}

// "Prompt_flag" against every kind of question: which are asked, and the file is replaced.
struct PromptCase {
    const char* name;
    int operation;       // 0 hits, 1 prepend, 2 append
    bool readOnly;
    bool binary;
    std::vector<std::vector<const char*>> asked;  // for Prompt_flag 0, 1, 2
};

TEST_F(ReplaceRunTest, PromptFlagAgainstEveryKindOfQuestion)
{
    // Mode 0 asks about the hit or the insertion, then about the file, then about a read-only or
    // binary file. Mode 1 drops the first of these and mode 2 drops them all. The replacement is
    // made in every mode, because each question that does come is answered yes.
    const std::vector<PromptCase> cases = {
        {"hit", 0, false, false, {{"confirm", "file"}, {"file"}, {}}},
        {"prepend", 1, false, false, {{"prepend", "file"}, {"file"}, {}}},
        {"append", 2, false, false, {{"append", "file"}, {"file"}, {}}},
        {"read-only", 0, true, false, {{"confirm", "file", "readonly"}, {"file", "readonly"}, {}}},
        {"binary", 0, false, true, {{"confirm", "file", "binary"}, {"file", "binary"}, {}}},
    };
    for (const PromptCase& c : cases) {
        for (int mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE(wxString::Format("%s, Prompt_flag %d", c.name, mode).ToStdString());
            files.Clear();
            // The binary content is nine bytes long: "cat", two control bytes, a space and "bin".
            // The control bytes must come through the replace unchanged.
            const std::string content = c.binary ? std::string("cat\x01\x02 bin", 9) : std::string("a cat");
            Write("f.txt", content);
            if (c.readOnly) chmod(dir.File("f.txt").fn_str(), 0444);
            List({"f.txt"});
            options.promptMode = mode;
            options.processBinaryFiles = true;
            ScriptedPrompts prompts(AnswerYes);
            auto pair = MakeReplacePair("cat", "dog", c.operation);
            ReplaceResult result;
            RunReplace(files, {pair.get()}, options, &prompts, result);
            std::vector<wxString> expected(c.asked[size_t(mode)].begin(), c.asked[size_t(mode)].end());
            EXPECT_EQ(prompts.asked, expected);
            const std::string after = Read("f.txt");
            // Prepending and appending put the text around the whole content and leave the "cat"
            // in it alone: "a cat" becomes "doga cat" or "a catdog".
            if (c.operation == 1) {
                EXPECT_EQ(after, "dog" + content);
            } else if (c.operation == 2) {
                EXPECT_EQ(after, content + "dog");
            } else if (c.binary) {
                EXPECT_EQ(after, std::string("dog\x01\x02 bin", 9));
            } else {
                EXPECT_EQ(after, "a dog");
            }
            EXPECT_EQ(result.filesReplaced, 1);
            if (c.readOnly) {
                struct stat st;
                ASSERT_EQ(stat(dir.File("f.txt").fn_str(), &st), 0);
                // The file was made writable or swapped for the replace, yet it must end with the
                // mode it had before.
                EXPECT_EQ(st.st_mode & 0777, 0444u);
                // The next round writes f.txt again, which an ordinary user could not do while its
                // mode is 0444.
                chmod(dir.File("f.txt").fn_str(), 0644);
            }
        }
    }
}

TEST_F(ReplaceRunTest, PromptFlagAgainstTheErrorBox)
{
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        files.Clear();
        Write("f.txt", "cat");
        List({"f.txt"});
        options.promptMode = mode;
        options.writeToBackupFolder = true;  // without a backup folder: an error that stops the run
        ScriptedPrompts prompts(AnswerYes);
        auto pair = MakeReplacePair("cat", "dog");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        // Quiet mode suppresses only the box. The error row under the file is expected in all
        // three modes, and the file keeps its content because a failed backup prevents the
        // replace.
        EXPECT_EQ(std::count(prompts.asked.begin(), prompts.asked.end(), "error"), mode == 2 ? 0 : 1);
        EXPECT_EQ(Read("f.txt"), "cat");
        const std::vector<wxString> rows = result.gui.RowsUnder("f.txt");
        EXPECT_NE(std::find(rows.begin(), rows.end(),
                            "Error creating/writing file to backup directory " + dir.File("f.txt")),
                  rows.end());
    }
}

// The first file is backed up and replaced. The backup of B/x.txt fails, so that file stays "cat",
// and cancelling its error box sets the host to quiet instead of ending the run. B/y.txt is still
// replaced after that, which makes two files in all.
TEST_F(ReplaceRunTest, CancelInTheErrorBoxTurnsQuietModeOnAndTheRunGoesOn)
{
    // Two roots whose files meet at the same backup target: the second backup fails.
    Write("A/Path1/x.txt", "cat");
    Write("B/x.txt", "cat");
    Write("B/y.txt", "cat");
    AddFiles(files, dir.File("A"), {"Path1/x.txt"});
    AddFiles(files, dir.File("B"), {"x.txt", "y.txt"});
    options.promptMode = 1;
    options.backupFolder = dir.File("bak");
    ScriptedPrompts prompts(AnswerYes);
    prompts.cancelErrorBox = true;
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, &prompts, result);
    EXPECT_EQ(std::count(prompts.asked.begin(), prompts.asked.end(), "error"), 1);
    EXPECT_TRUE(result.host.quiet);
    EXPECT_EQ(Read("B/x.txt"), "cat");
    EXPECT_EQ(Read("B/y.txt"), "dog");
    EXPECT_EQ(result.filesReplaced, 2);
}

TEST_F(ReplaceRunTest, TwoPairsGiveOneQuestionWithTheSumAndOneCommit)
{
    Write("f.txt", "cat cat bird");
    List({"f.txt"});
    options.promptMode = 1;
    ScriptedPrompts prompts(AnswerYes);
    auto first = MakeReplacePair("cat", "dog");
    auto second = MakeReplacePair("bird", "fish");
    // Being static, the counter can be used by the hook below without a capture. It also keeps its
    // value between calls, so it is set to zero before the hook is installed.
    static int renames;
    renames = 0;
    SetFileStepHook([](FileStep step) {
        if (step == FileStep::Rename) ++renames;
        return 0;
    });
    ReplaceResult result;
    RunReplace(files, {first.get(), second.get()}, options, &prompts, result);
    // The hook is not tied to the fixture and would go on counting in later tests if it were left
    // in place.
    SetFileStepHook(nullptr);
    EXPECT_EQ(Read("f.txt"), "dog dog fish");
    ASSERT_EQ(prompts.texts.size(), 1u);
    // Two hits of "cat" and one of "bird" make the 3. Both pairs are gathered before the question,
    // and the single rename below shows that they are written together.
    EXPECT_EQ(prompts.texts[0], "Replace 3 occurences in file " + dir.File("f.txt") + "?");
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(result.filesReplaced, 1);
}

// The yes given for a.txt also covers b.txt, so the second file brings only its "file" question.
// Each run has new prompts and a new result, and the read-only question comes again in the second
// one: the yes does not outlast its run. The modes 0444 and 0440 differ, so restoring one fixed
// read-only mode for both files would fail.
TEST_F(ReplaceRunTest, ReadOnlyYesOnceCoversTheRunAndModesComeBack)
{
    Write("a.txt", "cat");
    Write("b.txt", "cat");
    chmod(dir.File("a.txt").fn_str(), 0444);
    chmod(dir.File("b.txt").fn_str(), 0440);
    options.promptMode = 1;
    for (int run = 0; run < 2; ++run) {
        files.Clear();
        List({"a.txt", "b.txt"});
        ScriptedPrompts prompts(AnswerYes);
        // The second run searches for what the first one wrote, so "cow" in both files at the end
        // proves that both runs replaced them.
        auto pair = MakeReplacePair(run == 0 ? "cat" : "dog", run == 0 ? "dog" : "cow");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        EXPECT_EQ(prompts.asked, std::vector<wxString>({"file", "readonly", "file"}));
        struct stat st;
        ASSERT_EQ(stat(dir.File("a.txt").fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        ASSERT_EQ(stat(dir.File("b.txt").fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0440u);
    }
    EXPECT_EQ(Read("a.txt"), "cow");
    EXPECT_EQ(Read("b.txt"), "cow");
}

TEST_F(ReplaceRunTest, ReadOnlyNoKeepsTheFileAndItsMode)
{
    Write("a.txt", "cat");
    chmod(dir.File("a.txt").fn_str(), 0444);
    List({"a.txt"});
    options.promptMode = 1;
    // The "file" question is answered yes, so it is the read-only answer alone that stops the
    // write.
    ScriptedPrompts prompts([](const wxString& kind, const wxString&) { return kind == "readonly" ? wxNO : wxYES; });
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, &prompts, result);
    EXPECT_EQ(Read("a.txt"), "cat");
    struct stat st;
    ASSERT_EQ(stat(dir.File("a.txt").fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(result.filesReplaced, 0);
}

// The first hit is accepted and the second one cancels. The accepted replacement must be dropped
// as well, because nothing reaches the file until its hits have been gone through.
TEST_F(ReplaceRunTest, StopInTheMiddleLeavesTheFileByteIdentical)
{
    const std::string original = "cat one\ncat two\ncat three\n";
    Write("f.txt", original);
    Write("g.txt", "cat");
    List({"f.txt", "g.txt"});
    options.promptMode = 0;
    int n = 0;
    ScriptedPrompts prompts([&](const wxString&, const wxString&) { return ++n == 1 ? int(wxID_OK) : int(wxID_CANCEL); });
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, &prompts, result);
    EXPECT_EQ(Read("f.txt"), original);
    EXPECT_EQ(Read("g.txt"), "cat");
    EXPECT_EQ(result.gui.Level0Rows().back(), "Execution interrupted by the user!");
    // The folder must hold just the two files, so an abandoned replace leaves no temporary file
    // behind.
    EXPECT_EQ(TreeEntries(dir.Path().ToStdString()), std::set<std::string>({"f.txt", "g.txt"}));
}

// The given answer goes to the first question about an insertion and later ones get No, while
// "file" questions are always answered yes. The search text "ignored" occurs in neither file,
// which shows that these two operations do not depend on a hit.
TEST_F(ReplaceRunTest, PrependAndAppendAnswers)
{
    struct Case {
        bool append;
        int answer;
        std::string after;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {false, wxID_YES, "TOPa cat", false},  {false, wxID_NO, "a cat", false},
        {false, wxID_NOTOALL, "a cat", false}, {false, wxID_CANCEL, "a cat", true},
        {true, wxID_YES, "a catTOP", false},   {true, wxID_YESTOALL, "a catTOP", false},
        {true, wxID_NO, "a cat", false},       {true, wxID_CANCEL, "a cat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%d %d", int(c.append), c.answer).ToStdString());
        files.Clear();
        Write("f.txt", "a cat");
        Write("g.txt", "g");
        List({"f.txt", "g.txt"});
        options.promptMode = 0;
        int asked = 0;
        ScriptedPrompts prompts([&](const wxString& kind, const wxString&) {
            if (kind == "file") return int(wxYES);
            // "file" questions return earlier and are not counted, so the first count belongs to
            // f.txt's prepend or append question.
            return ++asked == 1 ? c.answer : int(wxID_NO);
        });
        auto pair = MakeReplacePair("ignored", "TOP", c.append ? 2 : 1);
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        EXPECT_EQ(Read("f.txt"), c.after);
        // Yes to all covers the next file without a question.
        if (c.answer == wxID_YESTOALL) {
            // Had g.txt been asked about, the answer would have been No and its content would
            // still be "g".
            EXPECT_EQ(Read("g.txt"), "gTOP");
        }
        const std::vector<wxString> rows = result.gui.Level0Rows();
        EXPECT_EQ(rows.back() == "Execution interrupted by the user!", c.stopped);
    }
}

// In mode 1 the one question comes after the file has been searched and before it is written. The
// callback changes the file in just that gap, so the yes it returns must not lead to a write over
// the newer content.
TEST_F(ReplaceRunTest, AFileChangedByAnotherProgramIsNotOverwritten)
{
    Write("f.txt", "cat");
    List({"f.txt"});
    options.promptMode = 1;
    ScriptedPrompts prompts([&](const wxString&, const wxString&) {
        WriteBytes(dir.File("f.txt"), "someone else's edit");
        return int(wxYES);
    });
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, &prompts, result);
    EXPECT_EQ(Read("f.txt"), "someone else's edit");
    EXPECT_EQ(result.filesReplaced, 0);
    EXPECT_EQ(result.gui.RowsUnder("f.txt").back(),
              "The file was changed by another program during the replace " + dir.File("f.txt"));
}

TEST_F(ReplaceRunTest, KeepFileTimeStampRestoresTheLastWriteTime)
{
    Write("f.txt", "cat");
    // The nanoseconds are not zero, so a restore that kept only whole seconds would fail.
    const timespec old = {1000000000, 123456789};
    // The old time is set before the file is listed, so the listing and the replace both see the
    // file with that time.
    SetFileWriteTime(dir.File("f.txt"), old);
    List({"f.txt"});
    options.keepFileTime = true;
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_EQ(Read("f.txt"), "dog");
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(dir.File("f.txt"), info));
    EXPECT_EQ(info.writeTime.tv_sec, old.tv_sec);
    EXPECT_EQ(info.writeTime.tv_nsec, old.tv_nsec);
}

// The second run asks for UTF-8, but the file already begins as UTF-16LE and must go on that way.
// Mixed encodings would leave a file that no single decoding can read.
TEST_F(ReplaceRunTest, AppendingToTheOutputFileKeepsTheFirstRunsEncoding)
{
    Write("src/f.txt", "cat cat");
    // The test does not create the "out" folder, so the run has to. Only "src" is listed, which
    // keeps the output file out of the files searched.
    options.outputFile = dir.File("out/result.txt");
    options.appendToOutputFile = true;
    for (int run = 0; run < 2; ++run) {
        files.Clear();
        AddFiles(files, dir.File("src"), {"f.txt"});
        options.outputEncoding = run == 0 ? 1 : 3;  // UTF-16LE, then UTF-8
        auto pair = MakeReplacePair(run == 0 ? "cat" : "dog", run == 0 ? "dog" : "cow");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        EXPECT_EQ(result.replacements, 2);
    }
    const std::string out = Read("out/result.txt");
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(0, 2), "\xFF\xFE");
    // A second byte order mark would mean that the second run began the file afresh in the middle
    // instead of continuing it.
    EXPECT_EQ(out.find("\xFF\xFE", 2), std::string::npos);
    // Decoding starts after the two bytes of the mark. A summary appended as UTF-8 would not
    // decode to the text looked for, and only one would be counted.
    const wxString text(out.data() + 2, wxMBConvUTF16LE(), out.size() - 2);
    int summaries = 0;
    for (size_t at = text.find("Replaced 2 occurrences in 1 file(s)\r\n"); at != wxString::npos;
         at = text.find("Replaced 2 occurrences in 1 file(s)\r\n", at + 1))
        ++summaries;
    EXPECT_EQ(summaries, 2) << text;
    EXPECT_EQ(Read("src/f.txt"), "cow cow");
}

}  // namespace
