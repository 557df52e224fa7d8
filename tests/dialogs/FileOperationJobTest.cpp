// The file-operation job over temporary trees with scripted answers: the overwrite and read-only
// questions, the delete confirmation and the preview, result lines beside their files, and that no
// answer, failure or cancel ever loses a file.
#include "dialogs/FileOperationJob.h"

#include "dialogs/AllPromptDlg.h"
#include "dialogs/FileOperationsPreview.h"
#include "support/GuiTestSupport.h"
#include "widgets/ProgressDialogEx.h"
#include "widgets/VmListView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <iostream>

using namespace qmtest;

namespace {

// Answers the job's dialogs from scripts and records what they showed.
struct Script {
    // A question takes the front answer and removes it, so a test that finds this empty afterwards
    // knows that no scripted answer went unused.
    std::deque<int> prompts;         // answers to the Yes/All questions, in order
    std::deque<int> previews;        // answers to the previews; wxID_OK when the script runs out
    std::vector<wxString> questions; // each question's message
    std::vector<wxString> previewMessages;
    std::vector<wxArrayString> errorLists;
    // Declared after the containers the callback fills, so it is built last and destroyed first.
    // The lambda holds this, so a copied or moved Script would leave the callback pointing at the
    // old object.
    ModalAnswerer answerer{[this](wxDialog* dialog) { return Answer(dialog); }};

    // Returns the modal result for a dialog, chosen by its runtime type. A type it does not know
    // fails the test and gets Cancel.
    int Answer(wxDialog* dialog)
    {
        if (auto* prompt = dynamic_cast<AllPromptDlg*>(dialog)) {
            questions.push_back(prompt->m_message);
            // ADD_FAILURE records the failure but does not leave the function, so the explicit
            // Cancel gives the job an answer and keeps front() from being called on an empty
            // deque.
            if (prompts.empty()) {
                ADD_FAILURE() << "unexpected question: " << prompt->m_message;
                return wxID_CANCEL;
            }
            const int answer = prompts.front();
            prompts.pop_front();
            return answer;
        }
        if (auto* preview = dynamic_cast<FileOperationsPreview*>(dialog)) {
            // The init event is sent before the label and the list are read, so that anything
            // filled in by its handlers is already there.
            preview->InitDialog();
            previewMessages.push_back(preview->GetMessageText()->GetLabelText());
            wxArrayString shown;
            auto* list = preview->GetListView();
            // The text is taken from column 1, so a list with fewer columns is recorded as an
            // empty array. Each preview still adds one entry, which keeps errorLists and
            // previewMessages in step by index.
            if (list->GetColumnCount() > 1) {
                for (long row = 0; row < list->GetItemCount(); ++row)
                    shown.Add(list->GetItemText(row, 1));
            }
            errorLists.push_back(shown);
            if (previews.empty())
                return wxID_OK;
            const int answer = previews.front();
            previews.pop_front();
            return answer;
        }
        ADD_FAILURE() << "unexpected dialog";
        return wxID_CANCEL;
    }
};

// Gives each test its own temporary folder. The helpers take names relative to it, and P turns
// them into full paths.
class FileOperationJobTest : public ::testing::Test {
protected:
    void SetUp() override { root = std::string(MakeTempFolder("fileop").utf8_str()); }
    // Tests leave read-only files behind, and rm cannot empty a folder it may not write to, so
    // write permission is restored first. The semicolon lets rm run even if chmod reports an
    // error.
    void TearDown() override { std::system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'").c_str()); }

    std::string P(const std::string& name) const { return root + "/" + name; }
    static wxString W(const std::string& path) { return wxString::FromUTF8(path); }
    // The temporary stream is flushed and closed at the end of the statement, so the content is on
    // disk before the next line. It truncates an existing file, and a missing parent folder makes
    // the write fail silently.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A file that is missing or cannot be opened reads as an empty string. Comparing with
    // non-empty text therefore also proves that the file exists.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Uses lstat so that a symbolic link counts as itself: a link whose target is gone still
    // exists here.
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    // An empty target name is passed on as a null pointer, the form the delete tests use. The wide
    // strings are temporaries that live only until this call returns.
    void Add(CFileOperationJob& job, const std::string& source, const std::string& target)
    {
        job.AddFile(W(P(source)).wc_str(), target.empty() ? nullptr : W(P(target)).wc_str());
    }
    // Builds the expected result line by putting full paths in place of the two markers. With an
    // empty second name the target marker would become the root and a slash, so it is left out
    // only for templates without that marker.
    wxString Line(const char* templ, const std::string& from, const std::string& to = std::string())
    {
        wxString line = templ;
        line.Replace("<FromFileName>", W(P(from)));
        line.Replace("<ToFileName>", W(P(to)));
        return line;
    }

    ScopedTestConfig config;
    std::string root;
};

// One job has no files, the other is a copy whose only source has no target. The last argument of
// Run is true, which lets the preview appear in other tests, so a dialog count of zero shows that
// the refusal comes first.
TEST_F(FileOperationJobTest, RefusedJobsChangeNothing)
{
    Script script;
    CFileOperationJob empty;
    EXPECT_FALSE(empty.Run(CFileOperationJob::kCopy, nullptr, true, true));
    CFileOperationJob uneven;
    Add(uneven, "a", "");
    EXPECT_FALSE(uneven.Run(CFileOperationJob::kCopy, nullptr, true, true));
    EXPECT_EQ(script.answerer.Count(), 0);
}

TEST_F(FileOperationJobTest, QuestionTable)
{
    // Each row: the targets that exist before the run (r = read-only), the answers given, and for each
    // of the four sources whether its target ends up with the new content.
    struct Case {
        const char* name;
        const char* existing; // per source: '-' missing, 'w' writable, 'r' read-only
        std::vector<int> answers;
        const char* replaced; // per source: 'y' new content, 'n' old content kept, '-' never existed
        size_t questions;
    };
    // Traced for "wwr-" with Yes to All, No: f0 asks and is replaced, f1 is replaced silently, f2
    // asks the read-only question and is kept, f3 has no target and is simply copied. That makes
    // two questions and the outcome "yyn-".
    const Case cases[] = {
        {"No keeps the target", "w---", {wxID_NO}, "n---", 1},
        {"Yes replaces", "w---", {wxID_YES}, "y---", 1},
        {"read-only target gets only the read-only question", "r---", {wxID_YES}, "y---", 1},
        {"read-only No", "r---", {wxID_NO}, "n---", 1},
        {"Yes to All, later read-only still asked", "wwr-", {wxID_YESTOALL, wxID_NO}, "yyn-", 2},
        {"No to All skips every later target", "wwwr", {wxID_NOTOALL}, "nnnn", 1},
        {"Cancel stops the loop", "ww--", {wxID_CANCEL}, "nn--", 1},
        // Yes to All on the read-only question leaves the replace question on for every later target.
        {"read-only Yes to All, replace still asked", "rrw-", {wxID_YESTOALL, wxID_YES, wxID_NO}, "yyn-", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt for each row, so no target, content or permission carries over
        // from the row before.
        std::system(
            ("rm -rf '" + P("src") + "' '" + P("dst") + "'; mkdir -p '" + P("src") + "' '" + P("dst") + "'")
                .c_str());
        CFileOperationJob job;
        // Four sources would otherwise bring up the progress dialog, which this table is not
        // about.
        job.SetShowProgress(false);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            Write(P("src/" + name), "new " + name);
            if (c.existing[i] != '-') {
                Write(P("dst/" + name), "old " + name);
                // The mode is changed only after writing, because a file with mode 0444 could not
                // normally be opened for writing.
                if (c.existing[i] == 'r')
                    chmod(P("dst/" + name).c_str(), 0444);
            }
            Add(job, "src/" + name, "dst/" + name);
        }
        Script script;
        script.prompts.assign(c.answers.begin(), c.answers.end());
        // Run returns true in the Cancel row too: cancelling at a question ends the loop but still
        // counts as a run, unlike cancelling the opening preview.
        EXPECT_TRUE(job.Run(CFileOperationJob::kCopy, nullptr, true, false));
        EXPECT_EQ(script.questions.size(), c.questions);
        EXPECT_TRUE(script.prompts.empty());
        // Cancel ends the loop, so in a row that uses it, it can only be the last answer.
        const bool cancelled = c.answers.back() == wxID_CANCEL;
        ASSERT_EQ(job.GetResultLines().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string name = "f" + std::to_string(i) + ".txt";
            EXPECT_EQ(Read(P("src/" + name)), "new " + name); // a copy never touches its source
            const wxString& line = job.GetResultLines()[i];
            if (c.replaced[i] == 'y') {
                EXPECT_EQ(Read(P("dst/" + name)), "new " + name);
                EXPECT_EQ(line, Line("File <FromFileName> was copied to <ToFileName>", "src/" + name,
                                     "dst/" + name));
            } else if (c.replaced[i] == 'n') {
                EXPECT_EQ(Read(P("dst/" + name)), "old " + name);
                // After Cancel even the file that was asked about has an empty result line,
                // whereas No and No to All leave a "User aborted" line.
                if (cancelled)
                    EXPECT_TRUE(line.empty()) << line;
                else
                    EXPECT_EQ(line, Line("User aborted copying over file <ToFileName> with <FromFileName>",
                                         "src/" + name, "dst/" + name));
            } else if (cancelled) {
                EXPECT_FALSE(Exists(P("dst/" + name)));
                EXPECT_TRUE(line.empty()) << line;
            } else {
                EXPECT_EQ(Read(P("dst/" + name)), "new " + name);
            }
        }
    }
}

TEST_F(FileOperationJobTest, QuestionsNameBothFilesAndTheirTimes)
{
    Write(P("a.txt"), "new");
    std::system(("mkdir -p '" + P("d") + "'").c_str());
    Write(P("d/a.txt"), "old");
    Write(P("d/r.txt"), "old");
    Write(P("r.txt"), "new");
    chmod(P("d/r.txt").c_str(), 0444);
    CFileOperationJob job;
    Add(job, "a.txt", "d/a.txt");
    Add(job, "r.txt", "d/r.txt");
    Script script;
    // The first No meets the replace question for a.txt, the second the read-only question for
    // r.txt, because files are asked about in the order they were added.
    script.prompts = {wxID_NO, wxID_NO};
    ASSERT_TRUE(job.Run(CFileOperationJob::kMove, nullptr, true, false));
    ASSERT_EQ(script.questions.size(), 2u);
    const wxString& replace = script.questions[0];
    EXPECT_TRUE(replace.StartsWith("Are you sure you want to replace file \n" + W(P("d/a.txt")) + "\n"))
        << replace;
    EXPECT_NE(replace.find(" with \n" + W(P("a.txt")) + "\n"), wxString::npos) << replace;
    EXPECT_EQ(script.questions[1],
              "Are you sure you want to overwrite read-only file \n" + W(P("d/r.txt")) + "?");
    // A move says "replacing file" where the copy in the question table says "copying over file".
    EXPECT_EQ(job.GetResultLines()[0],
              Line("User aborted replacing file <ToFileName> with <FromFileName>", "a.txt", "d/a.txt"));
    EXPECT_EQ(Read(P("a.txt")), "new"); // a declined move keeps its source
    EXPECT_EQ(Read(P("r.txt")), "new");
}

TEST_F(FileOperationJobTest, DeleteConfirmationCancelledTouchesNothing)
{
    Write(P("a.txt"), "a");
    CFileOperationJob job;
    Add(job, "a.txt", "");
    Script script;
    script.previews = {wxID_CANCEL};
    EXPECT_FALSE(job.Run(CFileOperationJob::kDelete, nullptr, true, true));
    // Cancelling the delete confirmation marks the job as aborted; cancelling a copy preview,
    // tested next, does not.
    EXPECT_TRUE(job.WasAborted());
    EXPECT_EQ(Read(P("a.txt")), "a");
    ASSERT_EQ(script.previewMessages.size(), 1u);
    EXPECT_EQ(script.previewMessages[0], "Are you sure you want to delete 1 file(s)?");
}

TEST_F(FileOperationJobTest, CopyPreviewCancelledIsNoAbort)
{
    Write(P("a.txt"), "a");
    CFileOperationJob job;
    Add(job, "a.txt", "b/a.txt");
    Script script;
    script.previews = {wxID_CANCEL};
    EXPECT_FALSE(job.Run(CFileOperationJob::kCopy, nullptr, true, true));
    EXPECT_FALSE(job.WasAborted());
    // Checks the target's folder, not just the file: folders must not be created before the
    // preview is accepted.
    EXPECT_FALSE(Exists(P("b")));
    EXPECT_EQ(script.previewMessages, std::vector<wxString>{"Copying files..."});
}

TEST_F(FileOperationJobTest, DeleteAfterConfirmation)
{
    Write(P("a.txt"), "a");
    Write(P("ro.txt"), "r");
    chmod(P("ro.txt").c_str(), 0444);
    std::system(("mkdir -p '" + P("tree/sub") + "' '" + P("outside") + "'").c_str());
    Write(P("tree/sub/x"), "x");
    Write(P("outside/keep"), "keep");
    // The link leads out of the tree being deleted. A delete that followed it would remove
    // outside/keep, which is checked at the end.
    symlink(P("outside").c_str(), P("tree/link").c_str());
    CFileOperationJob job;
    // The order fixes the indexes of the result lines below. gone.txt is never created, which
    // gives the "already deleted" case.
    for (const char* name : {"a.txt", "gone.txt", "ro.txt", "tree"})
        Add(job, name, "");
    Script script;
    // No preview answers are scripted, so the confirmation gets the default wxID_OK.
    EXPECT_TRUE(job.Run(CFileOperationJob::kDelete, nullptr, true, true));
    EXPECT_FALSE(job.WasAborted());
    EXPECT_EQ(script.previewMessages.size(), 1u); // no questions, no preview, no errors
    EXPECT_TRUE(script.questions.empty());
    const wxArrayString& lines = job.GetResultLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Line("File <FromFileName> was deleted", "a.txt"));
    EXPECT_EQ(lines[1], Line("File <FromFileName> was already deleted", "gone.txt"));
    EXPECT_EQ(lines[2], Line("File <FromFileName> was deleted", "ro.txt"));
    // For a folder the contents go but the folder itself stays, and its result line is left empty.
    EXPECT_TRUE(lines[3].empty());
    EXPECT_FALSE(Exists(P("a.txt")));
    EXPECT_FALSE(Exists(P("ro.txt")));
    EXPECT_TRUE(Exists(P("tree")));
    EXPECT_FALSE(Exists(P("tree/sub")));
    EXPECT_FALSE(Exists(P("tree/link")));
    EXPECT_EQ(Read(P("outside/keep")), "keep");
}

TEST_F(FileOperationJobTest, CopyCreatesFolderChainAndKeepsModificationTime)
{
    Write(P("a.txt"), "a");
    // The first entry is the access time, the second the modification time. They differ, so a copy
    // that mixed them up would fail the check for 1100000000.
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, P("a.txt").c_str(), times, 0), 0);
    CFileOperationJob job;
    Add(job, "a.txt", "x/y/z/a.txt");
    Script script;
    ASSERT_TRUE(job.Run(CFileOperationJob::kCopy, nullptr, true, false));
    EXPECT_EQ(Read(P("x/y/z/a.txt")), "a");
    struct stat st;
    ASSERT_EQ(stat(P("x/y/z/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
}

TEST_F(FileOperationJobTest, MoveOfReadOnlySourceRemovesIt)
{
    Write(P("a.txt"), "a");
    chmod(P("a.txt").c_str(), 0444);
    CFileOperationJob job;
    Add(job, "a.txt", "d/a.txt");
    // With no answers scripted, any question about the read-only source would fail the test.
    Script script;
    ASSERT_TRUE(job.Run(CFileOperationJob::kMove, nullptr, true, false));
    EXPECT_FALSE(Exists(P("a.txt")));
    EXPECT_EQ(Read(P("d/a.txt")), "a");
    EXPECT_EQ(job.GetResultLines()[0],
              Line("File <FromFileName> was moved to <ToFileName>", "a.txt", "d/a.txt"));
}

TEST_F(FileOperationJobTest, SameFileIsRefusedWithErrorsBesideTheirFiles)
{
    Write(P("a.txt"), "only copy");
    Write(P("b.txt"), "b");
    Write(P("blocker"), "in the way");
    // Both names lead to the same data, so comparing paths would not reveal it. Opening the target
    // for writing would truncate the only copy.
    link(P("a.txt").c_str(), P("hard.txt").c_str());
    std::system(("mkdir -p '" + P("real") + "'").c_str());
    Write(P("real/c.txt"), "c");
    symlink(P("real").c_str(), P("alias").c_str());
    // Both operations can use the same tree because a correct first pass changes nothing in it.
    for (int op : {CFileOperationJob::kCopy, CFileOperationJob::kMove}) {
        SCOPED_TRACE(op);
        CFileOperationJob job;
        Add(job, "a.txt", "a.txt");            // the same name
        Add(job, "b.txt", "blocker/b.txt");    // a folder that cannot be made
        Add(job, "a.txt", "hard.txt");         // a hard link
        Add(job, "real/c.txt", "alias/c.txt"); // through a linked folder
        Script script;
        // Run returns true although every file fails; failures are reported through the result
        // lines and the error list.
        ASSERT_TRUE(job.Run(op, nullptr, true, false));
        EXPECT_TRUE(script.questions.empty()); // nothing to replace, so nothing asked
        EXPECT_EQ(Read(P("a.txt")), "only copy");
        EXPECT_EQ(Read(P("hard.txt")), "only copy");
        EXPECT_EQ(Read(P("b.txt")), "b");
        EXPECT_EQ(Read(P("real/c.txt")), "c");
        const wxArrayString& lines = job.GetResultLines();
        ASSERT_EQ(lines.size(), 4u);
        const wxString verb = op == CFileOperationJob::kCopy ? "copying" : "moving";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(lines[i].StartsWith("Error <")) << lines[i];
            EXPECT_NE(
                lines[i].find("> " + verb + " file " + job.GetSources()[i] + " to " + job.GetTargets()[i]),
                wxString::npos)
                << lines[i];
        }
        EXPECT_NE(lines[0].find("same file"), wxString::npos);
        // The errors are shown at the end, each beside its own source.
        ASSERT_EQ(script.errorLists.size(), 1u);
        EXPECT_EQ(script.previewMessages.back(), "File Operations Errors");
        ASSERT_EQ(script.errorLists[0].size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(script.errorLists[0][i], lines[i]);
    }
}

TEST_F(FileOperationJobTest, CancelledLargeCopyKeepsEverything)
{
    // Four sources so the progress dialog shows; the first is large enough to copy in many steps.
    const int fd = open(P("big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size to 300 * 1048576 = 314572800 bytes without the test having to write
    // them.
    ASSERT_EQ(ftruncate(fd, off_t(300) << 20), 0);
    close(fd);
    Write(P("dst-big.bin"), "existing target");
    for (const char* name : {"b", "c", "d"})
        Write(P(name), name);

    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        const std::string target = overwrite ? "dst-big.bin" : "new-big.bin";
        CFileOperationJob job;
        job.SetShowProgress(true);
        Add(job, "big.bin", target);
        for (const char* name : {"b", "c", "d"})
            Add(job, name, std::string("out/") + name);
        // A clock that moves a second per update lets every update through; Cancel is pressed at the
        // third, which lies inside the large file.
        int64_t now = 0;
        // The hook and the clock hold references to these counters, so they must outlive Run.
        int updates = 0;
        int maximum = 0;
        job.SetProgressHook([&](wxProgressDialogEx& dialog) {
            maximum = dialog.GetRange();
            dialog.SetClock([&now, &updates, &dialog] {
                if (++updates == 3) {
                    // The event is processed at once, inside the clock call, so Cancel takes
                    // effect during the third update.
                    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                    cancel.SetEventObject(&dialog);
                    dialog.GetEventHandler()->ProcessEvent(cancel);
                }
                return now += 1000;
            });
        });
        Script script;
        // Used only in the overwrite pass; with a new target no question comes up and the answer
        // stays in the queue.
        script.prompts = {wxID_YES};
        EXPECT_TRUE(job.Run(CFileOperationJob::kCopy, nullptr, true, false));
        // Four sources give a range of 400, or 100 per source. The value would still be 0 if the
        // hook had never run.
        EXPECT_EQ(maximum, 400);
        EXPECT_LE(updates, 5); // the copy stopped soon after Cancel, and the loop with it
        const wxArrayString& lines = job.GetResultLines();
        ASSERT_EQ(lines.size(), 4u);
        // Cancelling inside a copy leaves an error line for that file, unlike cancelling at a
        // question. The files after it are never started and keep empty lines.
        EXPECT_TRUE(lines[0].StartsWith("Error <")) << lines[0];
        for (size_t i = 1; i < 4; ++i)
            EXPECT_TRUE(lines[i].empty()) << lines[i];
        EXPECT_FALSE(Exists(P("out")));
        // The old target must survive a copy stopped halfway, and a new target must not be left
        // behind as a partial file.
        if (overwrite)
            EXPECT_EQ(Read(P(target)), "existing target");
        else
            EXPECT_FALSE(Exists(P(target)));
        struct stat st;
        ASSERT_EQ(stat(P("big.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, off_t(300) << 20);
    }
}

TEST_F(FileOperationJobTest, LargeCopyReportsProgressAsItGoes)
{
    const int fd = open(P("big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(200) << 20), 0);
    close(fd);
    CFileOperationJob job;
    job.SetShowProgress(true);
    Add(job, "big.bin", "out/big.bin");
    for (const char* name : {"b", "c", "d"}) {
        Write(P(name), name);
        Add(job, name, std::string("out/") + name);
    }
    // Every update the copy asks for reads the dialog's clock, which decides what reaches the screen.
    std::vector<int64_t> forwarded;
    // This clock returns real time and records each reading, so the vector's size is the number of
    // updates asked for, whether or not they were drawn.
    job.SetProgressHook([&](wxProgressDialogEx& dialog) {
        dialog.SetClock([&forwarded] {
            const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            forwarded.push_back(ms);
            return ms;
        });
    });
    Script script;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(job.Run(CFileOperationJob::kCopy, nullptr, true, false));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The duration is only printed, never checked, so a slow machine cannot fail the test.
    std::cout << "[ info ] 200 MB copied in " << ms.count() << " ms with " << forwarded.size()
              << " progress updates asked\n";
    // One update per file would give four, so a larger count needs further updates beyond that.
    EXPECT_GT(forwarded.size(), 4u);
    EXPECT_EQ(Read(P("out/d")), "d");
    struct stat st;
    ASSERT_EQ(stat(P("out/big.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(200) << 20);
}

} // namespace
