/*
 * Runs SafeReplace and its helper functions on real files in a temporary folder, then checks
 * content, mode, owner, inode and what is left in the folder. An ordinary file is replaced by a
 * rename; a hard-linked one, or one whose owner the user may not give a new file, is rewritten in
 * place under a record in the journal. Content is written first, then committed, in one call or as
 * Prepare and Finish. The step hook and the switch for named temporaries live outside the fixture,
 * so TearDown resets them, and it also expects an empty journal.
 */
#include "platform/SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"
#include "platform/ReplaceJournal.h"
#include "platform/RewriteRecovery.h"

namespace {

// Runs body in a child process as an unprivileged user; its result is the child's exit status,
// -1 when that could not be arranged. Tests run as root in CI, where permissions are no obstacle.
int RunAsNobody(const std::function<int()>& body)
{
    if (geteuid() != 0)
        return -1;
    // The other user keeps its replace journal where it may write.
    char state[] = "/tmp/qm-nobody-state-XXXXXX";
    // The child gives up root before it runs body, so the folder must belong to the other user by
    // then.
    if (!mkdtemp(state) || chown(state, 65534, 65534) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Set in the child, so the parent's own journal stays where it is.
        setenv("XDG_STATE_HOME", state, 1);
        // The order matters: once setuid has dropped root, the process may no longer change its
        // groups. 99 lies outside the results the bodies here return, so a failure at this point
        // shows up as a wrong status.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice.
        _exit(body());
    }
    int status = 0;
    // A failed fork gives -1, and waitpid(-1) would wait for whatever child there is, so pid is
    // tested first.
    const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    wxFileName::Rmdir(state, wxPATH_RMDIR_RECURSIVE);
    return exited ? WEXITSTATUS(status) : -1;
}

// Files in the replace journal besides this process's own log: a finished replace leaves none.
std::vector<std::string> JournalEntries()
{
    std::vector<std::string> names;
    // An empty path or a folder that cannot be opened yields an empty list, the same as a journal
    // with nothing in it.
    const std::string dir = GetReplaceJournalDir(false);
    if (DIR* d = dir.empty() ? nullptr : opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // rfind from position 0 can match at the very start alone, so this is a test for the
            // prefix.
            if (n != "." && n != ".." && n.rfind("s-", 0) != 0)
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

class SafeReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Not in the private folder: some tests act as another user, who must reach the folder.
        std::string pattern = "/tmp/qm-replace-XXXXXX";
        // mkdtemp writes the final name into the string's own buffer, so dir is set from it
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // Done here and not at the end of a test, because a failed ASSERT leaves the test early
        // and the hook would then act on the tests that follow.
        SetFileStepHook(nullptr);
        SetNamedSiblingTempsOnly(false);
        EXPECT_EQ(JournalEntries(), std::vector<std::string>{});
        // A test may have taken away the write bit, without which the entries cannot be removed.
        chmod(dir.c_str(), 0700);
        wxFileName::Rmdir(PathFromBytes(dir), wxPATH_RMDIR_RECURSIVE);
    }

    // Writes the file anew and sets its mode. An existing file keeps its inode, so other hard
    // links to it get the content too. The mode is set by chmod because the umask would cut down
    // the one given at creation.
    std::string Make(const std::string& name, const std::string& content, mode_t mode = 0644)
    {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the content has been
        // written out before the mode changes.
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static struct stat LStat(const std::string& path)
    {
        // lstat does not follow a symlink, so a test can see whether the link itself survived. The
        // check is an EXPECT since ASSERT works in void functions only.
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    // Entries of the folder: no temporary file may be left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
        // readdir gives no fixed order; sorting lets the tests compare with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool Replace(const std::string& path, const std::string& content)
    {
        // The object is destroyed on return, so whatever it still held is let go before the caller
        // looks at the folder.
        SafeReplace out(PathFromBytes(path));
        return out.IsOpened() && out.Write(content) && out.Commit();
    }

    std::string dir;
};

TEST_F(SafeReplaceTest, ReplacesContentAndKeepsTheMode)
{
    // 0444 shows that the file's own write bit is not needed. 02755 carries the set-group-ID bit,
    // which a write or a change of owner can clear, hence the comparison under 07777 and not 0777.
    for (const mode_t mode : {mode_t(0640), mode_t(0444), mode_t(0600), mode_t(02755)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const std::string path = Make("file.txt", "old content", mode);
        ASSERT_TRUE(Replace(path, "new"));
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(LStat(path).st_mode & 07777, mode);
        EXPECT_EQ(Entries(), std::vector<std::string>{"file.txt"});
        // Make opens the same file for writing in the next round, which 0444 would forbid to a
        // user other than root.
        chmod(path.c_str(), 0600);
    }
}

TEST_F(SafeReplaceTest, ReplacesTheTargetOfASymlinkAndKeepsTheLink)
{
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0700), 0);
    const std::string target = Make("real/target.txt", "old", 0640);
    const std::string link = dir + "/link.txt";
    // The link's text is relative and counts from the link's folder, not from the working
    // directory of the test.
    ASSERT_EQ(symlink("real/target.txt", link.c_str()), 0);
    SafeReplace out(PathFromBytes(link));
    ASSERT_TRUE(out.IsOpened());
    // The link is resolved on opening, before there is any content, so a caller can learn early
    // which file will change.
    EXPECT_EQ(PathToBytes(out.GetRealPath()), target);
    ASSERT_TRUE(out.Write(std::string("through the link")));
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(S_ISLNK(LStat(link).st_mode));
    EXPECT_EQ(Read(target), "through the link");
    EXPECT_EQ(LStat(target).st_mode & 07777, mode_t(0640));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.txt", "real"}));
}

TEST_F(SafeReplaceTest, RewritesAHardLinkedFileInPlace)
{
    const std::string path = Make("a.txt", "a fairly long old content", 0640);
    const std::string other = dir + "/b.txt";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const ino_t inode = LStat(path).st_ino;
    // 5 bytes over 25: without the cut to the new length, the last 20 old bytes would stay behind
    // the new ones. A rename would fail the checks below in another way, with b.txt keeping the
    // old content under the old inode.
    ASSERT_TRUE(Replace(path, "short"));
    EXPECT_EQ(Read(path), "short");
    EXPECT_EQ(Read(other), "short");
    EXPECT_EQ(LStat(path).st_ino, inode);
    EXPECT_EQ(LStat(path).st_nlink, nlink_t(2));
    EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0640));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Growing works the same way, and a read-only file of ours gets its mode back.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Written through the second name and read through the first, so both must still lead to one
    // file.
    ASSERT_TRUE(Replace(other, std::string(100000, 'g')));
    EXPECT_EQ(Read(path), std::string(100000, 'g'));
    EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0444));
    EXPECT_EQ(LStat(path).st_ino, inode);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SafeReplaceTest, AReadOnlyFolderLeavesTheOriginalAlone)
{
    const std::string path = Make("keep.txt", "original");
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    // Permission bits do not stop root, so the refusal cannot be provoked there.
    if (access(dir.c_str(), W_OK) == 0)
        GTEST_SKIP() << "the folder stays writable for this user (root)";
    SafeReplace out(PathFromBytes(path));
    EXPECT_FALSE(out.IsOpened());
    EXPECT_EQ(out.GetError(), EACCES);
    // Calls on an object that failed to open return false and leave the target alone, so a caller
    // may check at the end just as well.
    EXPECT_FALSE(out.Write(std::string("x")));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(Read(path), "original");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
}

// A rename needs the folder; a rewrite in place only the file.
TEST_F(SafeReplaceTest, AFolderTheUserCannotWriteTakesOnlyRewritesInPlace)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool replaced;
    } const cases[] = {
        {"the user's own file: a rename, which the folder refuses", 65534, 0644, false},
        {"another user's file, writable for all: in place", 0, 0666, true},
        {"another user's file, read-only for the user", 0, 0644, false},
    };
    // The folder belongs to the user who runs the tests. The other user may enter and read it but
    // not create or rename in it, so a file's owner and mode decide each case.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make("keep.txt", "original", c.mode);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
        // The result carries what the child saw: 0 for replaced, 1 for refused with EACCES, 2 for
        // another error, 3 when CanReplaceFileContent promised something else than the commit then
        // did.
        const int status = RunAsNobody([&] {
            const bool allowed = CanReplaceFileContent(PathFromBytes(path));
            SafeReplace out(PathFromBytes(path));
            const bool done = out.IsOpened() && out.Write(std::string("new")) && out.Commit();
            if (allowed != done)
                return 3;
            return done ? 0 : out.GetError() == EACCES ? 1 : 2;
        });
        if (status < 0)
            GTEST_SKIP() << "needs root to act as another user";
        EXPECT_EQ(status, c.replaced ? 0 : 1);
        EXPECT_EQ(Read(path), c.replaced ? "new" : "original");
        // A replaced file that went through a rename would belong to the other user now.
        EXPECT_EQ(LStat(path).st_uid, c.owner);
        EXPECT_EQ(LStat(path).st_mode & 07777, c.mode);
        EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

TEST_F(SafeReplaceTest, AFileOfAnotherOwnerIsRewrittenInPlaceAndKeepsItsOwner)
{
    // Renaming our copy over it would hand the file to us; the content is copied in instead.
    const std::string path = Make("theirs.txt", "their old content", 0666);
    // With the folder writable for all, a rename would be possible too, so it is the file's owner
    // that leads to the rewrite in place.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const struct stat before = LStat(path);
    const int status = RunAsNobody([&] {
        SafeReplace out(PathFromBytes(path));
        return out.Write(std::string("ours")) && out.Commit() ? 0 : 1;
    });
    if (status < 0)
        GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read(path), "ours");
    const struct stat after = LStat(path);
    // The same inode proves that the content was copied in.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0666));
    EXPECT_EQ(Entries(), std::vector<std::string>{"theirs.txt"});
}

TEST_F(SafeReplaceTest, KeepsAnotherOwnerWhenAllowedTo)
{
    const std::string path = Make("owned.txt", "old", 0640);
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
    // Root may give the new file both ids. They differ from each other, so an owner and a group
    // that got swapped would show.
    ASSERT_TRUE(Replace(path, "new"));
    const struct stat st = LStat(path);
    EXPECT_EQ(st.st_uid, uid_t(12345));
    EXPECT_EQ(st.st_gid, gid_t(23456));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(Read(path), "new");
}

TEST_F(SafeReplaceTest, UncommittedContentIsDiscarded)
{
    const std::string path = Make("keep.txt", "original");
    {
        // No Discard in this block: leaving it without a commit has to be enough. The second half
        // does the same by an explicit call, after which a commit must fail.
        SafeReplace out(PathFromBytes(path));
        ASSERT_TRUE(out.Write(std::string("never seen")));
        // The new content has no name while it is written.
        EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
    }
    EXPECT_EQ(Read(path), "original");
    SafeReplace out(PathFromBytes(path));
    ASSERT_TRUE(out.Write(std::string("never seen")));
    out.Discard();
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(Read(path), "original");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(SafeReplaceTest, SomethingElseInTheTargetsPlaceFailsTheCommit)
{
    const std::string path = Make("gone.txt", "original");
    SafeReplace out(PathFromBytes(path));
    ASSERT_TRUE(out.Write(std::string("new content")));
    // Something else takes the name before the commit.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // A rename cannot put a file over a directory and fails with EISDIR.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.GetError(), EISDIR);
    // A failed rename changes nothing, so there is no half-written target to report; incomplete is
    // for rewrites in place.
    EXPECT_FALSE(out.IsIncomplete());
    EXPECT_EQ(Entries(), std::vector<std::string>{"gone.txt"});
}

// Where the file system has no unnamed files, a named hidden temporary stands in: held under a
// lock while it lives, gone after the commit or a discard.
TEST_F(SafeReplaceTest, NamedTemporariesWhereUnnamedOnesAreMissing)
{
    // Makes the code take the way it would take on a file system without unnamed files, whatever
    // the one under /tmp offers.
    SetNamedSiblingTempsOnly(true);
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        const std::string path = Make("f.txt", "old", 0640);
        {
            SafeReplace out(PathFromBytes(path));
            ASSERT_TRUE(out.Write(std::string("new")));
            const std::vector<std::string> names = Entries();
            ASSERT_EQ(names.size(), 2u);
            // The folder holds the target and one more file, and that other one must be the
            // temporary.
            const std::string temp = names[0] == "f.txt" ? names[1] : names[0];
            EXPECT_TRUE(IsSiblingTempName(temp.c_str())) << temp;
            const int fd = open((dir + "/" + temp).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // flock locks belong to an open file description, not to a process. This second open
            // therefore competes with the one SafeReplace holds, even within the same process, and
            // LOCK_NB makes it fail at once instead of waiting.
            EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
            close(fd);
            if (commit) {
                ASSERT_TRUE(out.Commit());
            }
        }
        EXPECT_EQ(Read(path), commit ? "new" : "old");
        EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0640));
        EXPECT_EQ(Entries(), std::vector<std::string>{"f.txt"});
    }
}

// The new content has the original's mode (and owner) before it takes the original's place, and
// the original's mode is never touched: a read-only file is read-only at every moment.
TEST_F(SafeReplaceTest, TheModeIsGivenBeforeTheRename)
{
    // An unnamed file would not be listed in the folder, and the hook could not look at its mode.
    SetNamedSiblingTempsOnly(true);
    // The hook captures nothing, so the folder and what it finds pass through statics, which are
    // set anew for the run.
    static std::string s_dir;
    static std::vector<std::string> s_seen;
    s_dir = dir;
    s_seen.clear();
    SetFileStepHook([](FileStep step) {
        // A hook that returns 0 lets the step go on; another value makes it fail with that error
        // number.
        if (step != FileStep::Rename)
            return 0;
        DIR* d = opendir(s_dir.c_str());
        while (dirent* e = readdir(d)) {
            struct stat st {};
            lstat((s_dir + "/" + e->d_name).c_str(), &st);
            // Leaves out "." and "..", and keeps the target and the temporary.
            if (e->d_name[0] != '.' || IsSiblingTempName(e->d_name))
                s_seen.push_back(std::string(e->d_name) + " " + std::to_string(st.st_mode & 07777) + " " +
                                 std::to_string(st.st_uid));
        }
        closedir(d);
        return 0;
    });
    const std::string path = Make("ro.txt", "old", 0444);
    // Root can test the owner as well, by an id that is not its own; another user can merely check
    // that the file stays theirs.
    const uid_t owner = geteuid() == 0 ? 4321 : geteuid();
    ASSERT_EQ(chown(path.c_str(), owner, uid_t(-1)), 0);
    ASSERT_TRUE(Replace(path, "new"));
    // Two entries mean one rename, with the original still in place beside the new file at that
    // moment.
    ASSERT_EQ(s_seen.size(), 2u);
    std::sort(s_seen.begin(), s_seen.end());
    // Both sides print the mode in decimal, so 0444 reads 292; as root the target's entry is
    // "ro.txt 292 4321".
    const std::string expected = " " + std::to_string(0444) + " " + std::to_string(owner);
    // The temporary's leading dot sorts before the r of ro.txt, so it comes first.
    EXPECT_TRUE(IsSiblingTempName(s_seen[0].substr(0, s_seen[0].find(' ')).c_str())) << s_seen[0];
    EXPECT_EQ(s_seen[0].substr(s_seen[0].find(' ')), expected);
    EXPECT_EQ(s_seen[1], "ro.txt" + expected);
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0444));
    EXPECT_EQ(LStat(path).st_uid, owner);
}

// Prepare and Finish apart: nothing changes before Finish, and a file that gained a link
// between the two is not renamed over.
TEST_F(SafeReplaceTest, PrepareThenFinish)
{
    const std::string path = Make("p.txt", "old");
    {
        SafeReplace out(PathFromBytes(path));
        ASSERT_TRUE(out.Write(std::string("new")));
        // After Prepare the new content is ready but still has no name in the folder, and the
        // target is untouched.
        ASSERT_TRUE(out.Prepare());
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(Entries(), std::vector<std::string>{"p.txt"});
        ASSERT_TRUE(out.Finish());
        EXPECT_EQ(Read(path), "new");
    }
    SafeReplace out(PathFromBytes(path));
    ASSERT_TRUE(out.Write(std::string("newer")));
    ASSERT_TRUE(out.Prepare());
    // A rename now would part the two names: p.txt would get the new content and second would keep
    // the old.
    ASSERT_EQ(link(path.c_str(), (dir + "/second").c_str()), 0);
    EXPECT_FALSE(out.Finish());
    // EAGAIN tells the caller to start over; a new SafeReplace would find two links and rewrite in
    // place.
    EXPECT_EQ(out.GetError(), EAGAIN);
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"p.txt", "second"}));
}

TEST_F(SafeReplaceTest, CreatesAMissingTarget)
{
    const std::string path = dir + "/new.txt";
    // The umask can be read only by setting it, so it is put back at once. With 022 the new file
    // is expected to have 0644.
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_TRUE(Replace(path, "fresh"));
    EXPECT_EQ(Read(path), "fresh");
    EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0666 & ~mask));
}

TEST_F(SafeReplaceTest, RefusesTargetsItCannotReplaceSafely)
{
    const std::string dangling = dir + "/dangling";
    // The folder the link leads into does not exist, so there is no place for a target, and
    // putting a file at the link's own path would destroy the link. The check after the loop makes
    // sure that it is still one.
    ASSERT_EQ(symlink("nowhere/file", dangling.c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    const std::string cases[] = {dangling, dir + "/sub", dir + "/missing/file.txt", ""};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        SafeReplace out(PathFromBytes(path));
        EXPECT_FALSE(out.IsOpened());
        EXPECT_NE(out.GetError(), 0);
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_TRUE(S_ISLNK(LStat(dangling).st_mode));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling", "sub"}));
}

TEST_F(SafeReplaceTest, WritesThroughTheStream)
{
    const std::string path = Make("s.txt", "old");
    SafeReplace out(PathFromBytes(path));
    wxOutputStream& stream = out.GetStream();
    stream.Write("ab", 2);
    // Written between two writes to the stream: both ways must share one position and one buffer,
    // or "cd" would come out before "ab" or after "ef".
    out.Write(std::string("cd"));
    stream.Write("ef", 2);
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(Read(path), "abcdef");
}

TEST_F(SafeReplaceTest, ReplacesContentFromAnotherFile)
{
    // 0604 differs from the source's 0644, so the check below shows that the mode comes from the
    // target.
    const std::string path = Make("target.bin", "old", 0604);
    std::string binary(200000, '\0');
    // 7 is odd, so i * 7 runs through all 256 byte values, zeros and line ends included; a copy
    // that treated the content as text would show.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    const std::string source = Make("source.bin", binary);
    ASSERT_TRUE(ReplaceFileContentFrom(PathFromBytes(path), PathFromBytes(source)));
    EXPECT_EQ(Read(path), binary);
    EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0604));
    EXPECT_EQ(Read(source), binary);

    // A source that cannot be opened must leave the target with the content of the replace above.
    EXPECT_FALSE(ReplaceFileContentFrom(PathFromBytes(path), PathFromBytes(dir + "/missing")));
    EXPECT_EQ(Read(path), binary);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

// The source may lie on another file system (the private temporary folder often is one), where
// the kernel cannot copy between the two: every byte still arrives, from the read position on.
TEST_F(SafeReplaceTest, WriteFromCopiesTheRestOfAFileFromAnyFileSystem)
{
    std::string binary(300000, '\0');
    // i * 13 alone would repeat every 256 bytes. The second term shifts the pattern every 251, so
    // a block copied from a wrong offset does not match.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 13 + i / 251);
    std::vector<std::string> sources = {Make("source.bin", binary)};
    char shm[] = "/dev/shm/qm-replace-XXXXXX";
    const int shmFd = mkstemp(shm);
    // Without /dev/shm the test goes on with the source in the folder alone.
    if (shmFd >= 0) {
        EXPECT_EQ(write(shmFd, binary.data(), binary.size()), ssize_t(binary.size()));
        close(shmFd);
        sources.push_back(shm);
    }
    for (const std::string& source : sources) {
        for (const size_t from : {size_t(0), size_t(1), size_t(70000)}) {
            SCOPED_TRACE(source + " from " + std::to_string(from));
            const std::string path = Make("target.bin", "old");
            const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(in, 0);
            ASSERT_EQ(lseek(in, off_t(from), SEEK_SET), off_t(from));
            SafeReplace out(PathFromBytes(path));
            // Puts the output 4 bytes in, so source and target offsets differ. From 1, the result
            // is "head" and 299999 bytes; a copy that used the source's offset for the target
            // would lose or misplace some.
            ASSERT_TRUE(out.Write("head", 4));
            EXPECT_TRUE(out.WriteFrom(in));
            // Closed before the commit, so WriteFrom must have taken the bytes by now and may not
            // put off reading them.
            close(in);
            ASSERT_TRUE(out.Commit());
            EXPECT_EQ(Read(path), "head" + binary.substr(from));
        }
    }
    if (shmFd >= 0)
        unlink(shm);
}

// Counters and switches for the hook, which captures nothing. They outlast a test, so each test
// sets them before use.
int g_syncs = 0;
int g_failWrites = 0;

TEST_F(SafeReplaceTest, ACommitSyncsTheNewContentOnceAndAFailedCopyLeavesTheTarget)
{
    const std::string path = Make("target.bin", "old");
    const std::string source = Make("source.bin", std::string(100000, 'n'));
    g_syncs = 0;
    g_failWrites = 0;
    SetFileStepHook([](FileStep step) {
        if (step == FileStep::Sync)
            ++g_syncs;
        // g_failWrites is looked at on each write, so one hook serves the replaces that succeed
        // and the one that fails.
        return step == FileStep::Write && g_failWrites ? ENOSPC : 0;
    });
    EXPECT_TRUE(ReplaceFileContentFrom(PathFromBytes(path), PathFromBytes(source)));
    EXPECT_EQ(g_syncs, 1);
    EXPECT_EQ(Read(path), std::string(100000, 'n'));

    // A hard-linked target is overwritten in place: the new content, its only complete copy
    // meanwhile, is synced first, then the record that names it, then the target.
    ASSERT_EQ(link(path.c_str(), (dir + "/link").c_str()), 0);
    g_syncs = 0;
    EXPECT_TRUE(ReplaceFileContentFrom(PathFromBytes(path), PathFromBytes(source)));
    EXPECT_EQ(g_syncs, 3);
    // With a single link again, the next replace goes back to a rename.
    ASSERT_EQ(unlink((dir + "/link").c_str()), 0);

    // Make writes through a plain stream and not through the hooked steps; the failure is switched
    // on afterwards.
    Make("target.bin", "old");
    g_failWrites = 1;
    EXPECT_FALSE(ReplaceFileContentFrom(PathFromBytes(path), PathFromBytes(source)));
    // There is no object to ask for the error here, so it comes through errno, which is read
    // before another call can change it.
    EXPECT_EQ(errno, ENOSPC);
    SetFileStepHook(nullptr);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

// What the commit needs, never the file's own write bit: a read-only file of ours can be replaced
// by a rename, and a read-only hard-linked one in place; neither has its mode changed by asking.
TEST_F(SafeReplaceTest, CanReplaceAsksWhatTheCommitNeeds)
{
    const std::string ro = Make("ro.txt", "x", 0444);
    // Its second link rules out a rename. The owner may still set the write bit for the time of
    // the copy, so 0444 is no obstacle.
    const std::string linked = Make("linked.txt", "x", 0444);
    ASSERT_EQ(link(linked.c_str(), (dir + "/second").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    struct Case {
        std::string path;
        bool can;
    } const cases[] = {
        {Make("plain.txt", "x"), true},
        {ro, true},
        {linked, true},
        {dir + "/not-yet-there.txt", true},
        {dir + "/sub", false},
        {dir + "/missing/file.txt", false},
    };
    // A missing file is fine while its folder exists, as it would be created; with the folder
    // missing too, there is nowhere to put it. A directory is no file to replace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CanReplaceFileContent(PathFromBytes(c.path)), c.can);
    }
    EXPECT_EQ(LStat(ro).st_mode & 07777, mode_t(0444));
    EXPECT_EQ(LStat(linked).st_mode & 07777, mode_t(0444));
}

// Which occurrence of the chosen step fails, counted from 1, and how many have been seen so far.
int g_failStep = 0;
int g_stepsSeen = 0;

// A rewrite in place that fails before the file changes leaves it as it was, and no record. One
// that fails once it has begun (a write after the first block, the cut to the new length after a
// complete copy, the sync) leaves the file incomplete: its record and the complete new content
// stay, the failure says so, and the next recovery completes the file.
TEST_F(SafeReplaceTest, ARewriteInPlaceThatFailsPartWayIsCompletedByTheNextRecovery)
{
    // Within the commit the new content is synced (sync 1), the record written and synced (write
    // 1, sync 2), the file lengthened (truncate 1), filled (write 2 onwards), cut if it is too
    // long (truncate 2) and synced (sync 3). With 200000 new bytes, an old size of 150000 needs no
    // cut; one of 250000 does.
    struct Case {
        const char* name;
        FileStep step;
        int nth; // counted within the commit
        size_t oldSize;
        bool incomplete;
    } const cases[] = {
        {"the record's write", FileStep::Write, 1, 150000, false},
        {"the record's sync", FileStep::Sync, 2, 150000, false},
        {"the first write into the file", FileStep::Write, 2, 150000, false},
        {"lengthening the file", FileStep::Truncate, 1, 250000, false},
        {"the second write into the file", FileStep::Write, 3, 150000, true},
        {"the second write into a file that shrinks", FileStep::Write, 3, 250000, true},
        {"the cut to the new length after a complete copy", FileStep::Truncate, 2, 250000, true},
        {"the file's sync", FileStep::Sync, 3, 150000, true},
    };
    const std::string fresh(200000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old(c.oldSize, 'o');
        // From the second round on, this writes into the inode that h2.txt still names as well, so
        // that name is dropped and linked again below.
        const std::string path = Make("h.txt", old, 0640);
        unlink((dir + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (dir + "/h2.txt").c_str()), 0);
        const ino_t inode = LStat(path).st_ino;
        SafeReplace out(PathFromBytes(path));
        // The way is chosen on opening, from the link count, so the second link has to exist
        // before.
        ASSERT_TRUE(out.IsInPlace());
        // Written before the hook is set, so that these writes are not counted.
        ASSERT_TRUE(out.Write(fresh));
        static FileStep s_step;
        s_step = c.step;
        g_failStep = c.nth;
        g_stepsSeen = 0;
        // The count moves on matching steps alone, and the comparison is true just once. What
        // follows the failure, such as putting the file back, is therefore not made to fail as
        // well.
        SetFileStepHook(
            [](FileStep step) { return step == s_step && ++g_stepsSeen == g_failStep ? EIO : 0; });
        EXPECT_FALSE(out.Commit());
        SetFileStepHook(nullptr);
        EXPECT_EQ(out.GetError(), EIO);
        EXPECT_EQ(out.IsIncomplete(), c.incomplete);
        EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0640));
        if (!c.incomplete) {
            // Compares the length too: a file that had been lengthened before the failing step
            // must be back at its old size.
            EXPECT_EQ(Read(path), old);
            EXPECT_EQ(JournalEntries(), std::vector<std::string>{});
        } else {
            EXPECT_NE(Read(path), old);
            // Only the sync failed: the new content is all there, but not known to be durable.
            if (c.step != FileStep::Sync) {
                EXPECT_NE(Read(path), fresh);
            }
            std::vector<std::string> journal = JournalEntries();
            std::sort(journal.begin(), journal.end());
            // The two share the start of their names, so sorting puts the content, .new, before
            // the record, .rec.
            ASSERT_EQ(journal.size(), 2u);
            EXPECT_NE(journal[0].find(".new"), std::string::npos);
            EXPECT_NE(journal[1].find(".rec"), std::string::npos);
            // The object whose commit failed is still alive here, and the recovery must be able to
            // finish its file all the same.
            const std::vector<RecoveredRewrite> items = RecoverUnfinishedRewrites();
            ForgetReportedRecoveries();
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].outcome, RecoveredRewrite::Recovered);
            EXPECT_EQ(Read(path), fresh);
            // The recovery copies into the same file as well. A rename would leave h2.txt with the
            // half-written content.
            EXPECT_EQ(LStat(path).st_ino, inode);
            EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0640));
        }
        // Holds after a failure that was undone and after a recovery alike: both names lead to one
        // content.
        EXPECT_EQ(Read(dir + "/h2.txt"), Read(path));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"h.txt", "h2.txt"}));
    }
}

} // namespace
