#include "platform/RewriteRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"
#include "platform/InPlaceRewrite.h"
#include "platform/ReplaceJournal.h"
#include "platform/RewriteState.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"
#include "platform/TickWait.h"

// A replacing process killed at a chosen step (SIGKILL: nothing of its own runs after), then a
// later process's recovery. Both run as an unprivileged user when the tests run as root, so a
// read-only file of theirs really needs its write bit for a rewrite in place.
namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct stat LStat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The kill: the n-th step of one kind in the child.
FileStep g_killStep = FileStep::Write;
int g_killAt = 0;
int g_seen = 0;
int KillHook(FileStep step)
{
    if (step == g_killStep && ++g_seen == g_killAt)
        raise(SIGKILL);
    return 0;
}

struct Recovered {
    RecoveredRewrite::Outcome outcome;
    std::string path;
    std::string kept;
};

class RewriteRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-recovery-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        user = geteuid() == 0 ? 65534 : geteuid();
        tree = root + "/tree";
        for (const std::string& d : {root, tree, root + "/state", root + "/runtime"}) {
            if (d != root) {
                ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
            }
            ASSERT_EQ(chown(d.c_str(), user, user), 0);
        }
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        ASSERT_EQ(chmod(tree.c_str(), 0755), 0);
        journal = root + "/state/Quillmark/replace";
    }
    void TearDown() override { wxFileName::Rmdir(PathFromBytes(root), wxPATH_RMDIR_RECURSIVE); }

    std::string Make(const std::string& name, const std::string& content, mode_t mode)
    {
        const std::string path = tree + "/" + name;
        unlink(path.c_str());
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(chown(path.c_str(), user, user), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    // Runs body as the test's user, with the journal and temporary folders of this test; the
    // wait status.
    int Child(const std::function<int()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
                _exit(99);
            _exit(body());
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }

    // A replace of path by content, killed at the n-th step of kind.
    void KilledReplace(const std::string& path, const std::string& content, FileStep kind, int n,
                       bool namedTemps = false)
    {
        const int status = Child([&] {
            SetNamedSiblingTempsOnly(namedTemps);
            // Work files of the process too, which its death leaves behind.
            if (CreateTempFile("jx").empty())
                return 3;
            SafeReplace out(PathFromBytes(path));
            if (!out.Write(content))
                return 2;
            g_killStep = kind;
            g_killAt = n;
            SetFileStepHook(&KillHook);
            out.Commit();
            return 1; // not killed: the step never came
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }

    // A later process's recovery, as the test's user.
    std::vector<Recovered> Recover(bool dieBeforeReport = false)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const int status = Child([&] {
            close(fds[0]);
            std::string text;
            for (const RecoveredRewrite& item : RecoverUnfinishedRewrites())
                text += std::to_string(item.outcome) + '\t' + PathToBytes(item.path) + '\t' +
                        PathToBytes(item.keptPath) + '\n';
            // A recovery that dies before its report: the next one must tell it all the same.
            if (dieBeforeReport)
                raise(SIGKILL);
            const bool written = write(fds[1], text.data(), text.size()) == ssize_t(text.size());
            ForgetReportedRecoveries();
            return written ? 0 : 1;
        });
        close(fds[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        close(fds[0]);
        if (dieBeforeReport) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        std::vector<Recovered> out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            out.push_back({RecoveredRewrite::Outcome(std::stoi(line.substr(0, a))),
                           line.substr(a + 1, b - a - 1), line.substr(b + 1)});
        }
        return out;
    }

    // The text part of the one record in the journal.
    RewriteIntent OnlyRecord() const
    {
        const std::vector<std::string> records = Records();
        EXPECT_EQ(records.size(), 1u);
        RewriteIntent intent;
        if (records.size() != 1)
            return intent;
        const int fd = open((journal + "/" + records[0]).c_str(), O_RDONLY | O_CLOEXEC);
        off_t sumsAt = 0;
        EXPECT_TRUE(ReadRewriteIntent(fd, intent, &sumsAt));
        close(fd);
        return intent;
    }

    std::vector<std::string> Records() const
    {
        std::vector<std::string> out;
        for (const std::string& n : Names(journal))
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rec") == 0)
                out.push_back(n);
        return out;
    }

    std::string root, tree, journal;
    uid_t user = 0;
};

const std::string kOld(300000, 'o');
const std::string kNew = std::string(200000, 'n') + std::string(200000, 'N');

// A read-only, hard-linked file is rewritten in place; wherever the process dies, the file
// holds its old or its new content once a later process has recovered, with its mode, inode
// and links, and nothing is left in the journal.
TEST_F(RewriteRecoveryTest, KillAtEachStepOfARewriteInPlace)
{
    struct Case {
        const char* name;
        FileStep step;
        int nth;
        bool recovered; // else the file keeps its old content, and nothing is reported
        bool shrinks;   // the new content is shorter than the old
    } const cases[] = {
        {"syncing the new content", FileStep::Sync, 1, false, false},
        {"writing the record", FileStep::Write, 1, false, false},
        {"syncing the record", FileStep::Sync, 2, false, false},
        {"before the first byte of the file", FileStep::Write, 2, true, false},
        {"lengthening the file", FileStep::Truncate, 1, true, true},
        {"in the middle of the copy", FileStep::Write, 4, true, false},
        {"in the middle of a copy that shrinks the file", FileStep::Write, 4, true, true},
        {"cutting the file to its new length", FileStep::Truncate, 2, true, true},
        {"syncing the file", FileStep::Sync, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fresh = c.shrinks ? kNew.substr(0, 250000) : kNew;
        const std::string path = Make("ro.txt", kOld, 0444);
        unlink((tree + "/other-name").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/other-name").c_str()), 0);
        const ino_t inode = LStat(path).st_ino;
        KilledReplace(path, fresh, c.step, c.nth);
        const std::vector<Recovered> items = Recover();
        if (c.recovered) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].outcome, RecoveredRewrite::Recovered);
            EXPECT_EQ(items[0].path, path);
        } else {
            EXPECT_TRUE(items.empty());
        }
        EXPECT_EQ(Read(path), c.recovered ? fresh : kOld);
        EXPECT_EQ(Read(tree + "/other-name"), Read(path));
        const struct stat st = LStat(path);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0444));
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_nlink, nlink_t(2));
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(Names(tree), (std::vector<std::string>{"other-name", "ro.txt"}));
        EXPECT_EQ(Names(journal), std::vector<std::string>{});
        // A second recovery finds nothing more to do.
        EXPECT_TRUE(Recover().empty());
    }
}

// The record is durable and complete before the first byte of the file changes: it names the
// file by path and identity, the complete new content by name, length and checksum, the mode to
// restore, and the file's size and times right before.
TEST_F(RewriteRecoveryTest, TheRecordComesBeforeTheFirstByte)
{
    const std::string path = Make("h.txt", kOld, 0640);
    ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
    KilledReplace(path, kNew, FileStep::Write, 2);
    EXPECT_EQ(Read(path), kOld);
    const RewriteIntent intent = OnlyRecord();
    const struct stat st = LStat(path);
    EXPECT_EQ(intent.target, path);
    EXPECT_EQ(intent.dev, st.st_dev);
    EXPECT_EQ(intent.ino, st.st_ino);
    EXPECT_EQ(intent.mode, mode_t(0640));
    EXPECT_EQ(intent.length, kNew.size());
    EXPECT_EQ(intent.oldSize, kOld.size());
    EXPECT_EQ(intent.oldWriteTime.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(intent.oldWriteTime.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(intent.oldChangeTime.tv_sec, st.st_ctim.tv_sec);
    EXPECT_EQ(intent.oldChangeTime.tv_nsec, st.st_ctim.tv_nsec);
    EXPECT_EQ(intent.sumCount, (kOld.size() + kStateSegment - 1) / kStateSegment);
    EXPECT_EQ(Read(journal + "/" + intent.content), kNew);
    const int fd = open((journal + "/" + intent.content).c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t length = 0, checksum = 0;
    ASSERT_TRUE(ChecksumContent(fd, &length, &checksum));
    close(fd);
    EXPECT_EQ(checksum, intent.checksum);
    ASSERT_EQ(Recover().size(), 1u);
    EXPECT_EQ(Read(path), kNew);
}

// A record is applied only to the very file it names: one put in its place, or its removal,
// leaves the record unapplied; the new content is kept aside and the report says where.
TEST_F(RewriteRecoveryTest, ARecordWhoseFileChangedIsNotApplied)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        const std::string path = Make("h.txt", kOld, 0644);
        unlink((tree + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
        KilledReplace(path, kNew, FileStep::Write, 4);
        const std::string half = Read(path);
        ASSERT_NE(half, kOld);
        if (removed) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        } else {
            const std::string other = Make("restored", "the user's own fix", 0644);
            ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
        }
        const std::vector<Recovered> items = Recover();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].outcome, RecoveredRewrite::TargetChanged);
        EXPECT_EQ(items[0].path, path);
        EXPECT_EQ(Read(items[0].kept), kNew);
        if (!removed) {
            EXPECT_EQ(Read(path), "the user's own fix");
        }
        EXPECT_EQ(Read(tree + "/h2.txt"), half);
        EXPECT_TRUE(Records().empty());
        const std::string keptName = items[0].kept.substr(items[0].kept.rfind('/') + 1);
        EXPECT_EQ(Names(journal), std::vector<std::string>{keptName});
        unlink(items[0].kept.c_str());
    }
}

// Writes content over the file in place, as "cp backup file" or an editor that saves in place
// does: the same inode.
void WriteInPlace(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
}

// What the user may do to a file after a replacing process died on it.
enum class UserAction { Nothing, Restore, RestoreAndEdit, RestoreWithItsTime, EditTheOldPart };

void Act(UserAction action, const std::string& path, const std::string& old)
{
    WaitForTheNextTick(path);
    switch (action) {
    case UserAction::Nothing:
        break;
    case UserAction::Restore:
        WriteInPlace(path, old);
        break;
    case UserAction::RestoreAndEdit:
        WriteInPlace(path, old + "one more line\n");
        break;
    case UserAction::RestoreWithItsTime: {
        // As "cp -p" does: the old content and the old time of last write (the tests give the
        // file this time before the replace).
        WriteInPlace(path, old);
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        break;
    }
    case UserAction::EditTheOldPart: {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(pwrite(fd, "X", 1, off_t(old.size() - 10)), 1);
        close(fd);
        break;
    }
    }
}

// After a kill, the user puts the file back from a backup (the same inode), edits it, or both:
// the next recovery leaves it as the user made it, reports that the replace was not completed
// and keeps the new content aside. A file nobody touched since is completed.
TEST_F(RewriteRecoveryTest, AFileWrittenSinceTheKillIsLeftAsTheUserMadeIt)
{
    struct Case {
        const char* name;
        int killAtWrite; // 2: before the file's first byte; 4: two blocks of it written
        UserAction action;
        const char* expected; // "new", "old", or "user": what the user wrote
        mode_t mode = 0644;
    } const cases[] = {
        {"untouched, left alone", 2, UserAction::Nothing, "new"},
        {"half written, left alone", 4, UserAction::Nothing, "new"},
        {"untouched, restored", 2, UserAction::Restore, "old"},
        {"half written, restored", 4, UserAction::Restore, "old"},
        {"half written, restored and edited", 4, UserAction::RestoreAndEdit, "user"},
        {"untouched, restored with its old time", 2, UserAction::RestoreWithItsTime, "old"},
        {"half written, restored with its old time", 4, UserAction::RestoreWithItsTime, "old"},
        {"half written, its old part edited", 4, UserAction::EditTheOldPart, "user"},
        // The copy gave it the owner's write bit, which the user's restore keeps: it goes again.
        {"read-only, half written, restored", 4, UserAction::Restore, "old", 0444},
        {"read-only, half written, left alone", 4, UserAction::Nothing, "new", 0444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make("h.txt", kOld, c.mode);
        unlink((tree + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
        const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
        const ino_t inode = LStat(path).st_ino;
        KilledReplace(path, kNew, FileStep::Write, c.killAtWrite);
        ASSERT_EQ(Records().size(), 1u);
        Act(c.action, path, kOld);
        const std::string made = Read(path);
        const std::vector<Recovered> items = Recover();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].path, path);
        EXPECT_EQ(LStat(path).st_ino, inode);
        EXPECT_EQ(LStat(path).st_mode & 07777, c.mode);
        EXPECT_TRUE(Records().empty());
        if (std::string(c.expected) == "new") {
            EXPECT_EQ(items[0].outcome, RecoveredRewrite::Recovered);
            EXPECT_EQ(Read(path), kNew);
            EXPECT_EQ(Names(journal), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(items[0].outcome, RecoveredRewrite::TargetChanged);
        EXPECT_EQ(Read(path), made);
        if (std::string(c.expected) == "old") {
            EXPECT_EQ(made, kOld);
        }
        EXPECT_EQ(Read(items[0].kept), kNew);
        const std::string keptName = items[0].kept.substr(items[0].kept.rfind('/') + 1);
        EXPECT_EQ(keptName.rfind("jx-kept-", 0), 0u);
        EXPECT_EQ(Names(journal), std::vector<std::string>{keptName});
        unlink(items[0].kept.c_str());
    }
}

// The recovering process dies once it has settled the file, before its report is written: the
// next recovery reports it, and only once.
TEST_F(RewriteRecoveryTest, ARecoveryThatDiesBeforeItsReportIsReportedByTheNext)
{
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "restored since: not completed" : "completed");
        const std::string path = Make("h.txt", kOld, 0644);
        unlink((tree + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
        const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
        KilledReplace(path, kNew, FileStep::Write, 4);
        if (restored)
            Act(UserAction::Restore, path, kOld);
        EXPECT_TRUE(Recover(true).empty());
        EXPECT_EQ(Read(path), restored ? kOld : kNew);
        EXPECT_TRUE(Records().empty());
        const std::vector<Recovered> items = Recover();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].path, path);
        EXPECT_EQ(items[0].outcome, restored ? RecoveredRewrite::TargetChanged : RecoveredRewrite::Recovered);
        EXPECT_EQ(Read(path), restored ? kOld : kNew);
        if (restored) {
            EXPECT_EQ(Read(items[0].kept), kNew);
            unlink(items[0].kept.c_str());
        }
        EXPECT_EQ(Names(journal), std::vector<std::string>{});
        EXPECT_TRUE(Recover().empty());
    }
}

// New content that is not what the record says (cut short, changed, gone) is never copied.
TEST_F(RewriteRecoveryTest, ADamagedContentIsNotApplied)
{
    for (const char* damage : {"short", "changed", "missing"}) {
        SCOPED_TRACE(damage);
        const std::string path = Make("h.txt", kOld, 0644);
        unlink((tree + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
        KilledReplace(path, kNew, FileStep::Write, 2);
        const RewriteIntent intent = OnlyRecord();
        const std::string content = journal + "/" + intent.content;
        if (std::string(damage) == "short") {
            ASSERT_EQ(truncate(content.c_str(), off_t(kNew.size() - 1)), 0);
        } else if (std::string(damage) == "changed") {
            const int fd = open(content.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_EQ(pwrite(fd, "x", 1, 123456), 1);
            close(fd);
        } else {
            ASSERT_EQ(unlink(content.c_str()), 0);
        }
        const std::vector<Recovered> items = Recover();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].outcome, RecoveredRewrite::ContentDamaged);
        EXPECT_EQ(items[0].path, path);
        EXPECT_EQ(Read(path), kOld);
        EXPECT_EQ(Names(journal), std::vector<std::string>{});
    }
}

// Records are per process while it lives: another process's recovery leaves a live rewrite alone.
TEST_F(RewriteRecoveryTest, ALiveRewriteIsLeftToItsProcess)
{
    const std::string path = Make("h.txt", kOld, 0644);
    ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
    static int s_toChild[2], s_fromChild[2];
    ASSERT_EQ(pipe(s_toChild), 0);
    ASSERT_EQ(pipe(s_fromChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
            _exit(99);
        SafeReplace out(PathFromBytes(path));
        out.Write(kNew);
        // Waits, its record written, right before the first byte of the file.
        g_seen = 0;
        SetFileStepHook([](FileStep step) {
            if (step == FileStep::Write && ++g_seen == 2) {
                char c = 'r';
                (void)!write(s_fromChild[1], &c, 1);
                (void)!read(s_toChild[0], &c, 1);
            }
            return 0;
        });
        _exit(out.Commit() ? 0 : 1);
    }
    char c;
    ASSERT_EQ(read(s_fromChild[0], &c, 1), 1);
    EXPECT_TRUE(Recover().empty());
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(Read(path), kOld);
    ASSERT_EQ(write(s_toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(path), kNew);
    EXPECT_EQ(Names(journal), std::vector<std::string>{});
    for (int fd : {s_toChild[0], s_toChild[1], s_fromChild[0], s_fromChild[1]})
        close(fd);
}

// A replace by rename killed at any step leaves the file whole, read-only as it was, and, after
// the next process's clean-up, no temporary file anywhere: none beside the file (named or not),
// none in the private temporary folder, no log in the journal.
TEST_F(RewriteRecoveryTest, AKilledReplaceByRenameLeavesNothingBehind)
{
    struct Case {
        const char* name;
        bool named;
        FileStep step;
    } const cases[] = {
        {"unnamed, syncing", false, FileStep::Sync},
        {"unnamed, at the rename", false, FileStep::Rename},
        {"named, syncing", true, FileStep::Sync},
        {"named, at the rename", true, FileStep::Rename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make("ro.txt", kOld, 0444);
        KilledReplace(path, kNew, c.step, 1, c.named);
        if (c.named) {
            EXPECT_EQ(Names(tree).size(), 2u); // the dead process's temporary, until the clean-up
        }
        EXPECT_TRUE(Recover().empty());
        EXPECT_EQ(Read(path), kOld);
        EXPECT_EQ(LStat(path).st_mode & 07777, mode_t(0444));
        EXPECT_EQ(Names(tree), std::vector<std::string>{"ro.txt"});
        EXPECT_EQ(Names(journal), std::vector<std::string>{});
        const std::string privateDir = root + "/runtime/quillmark-" + std::to_string(user);
        EXPECT_EQ(Names(privateDir), std::vector<std::string>{});
    }
}

TEST(RewriteIntentFormat, RoundTripsAndRefusesAnythingElse)
{
    RewriteIntent intent;
    intent.target = std::string("/a folder/odd\nname \xff.txt");
    intent.dev = 2049;
    intent.ino = 1234567890123ULL;
    intent.content = "abcdefghijkl.new";
    intent.length = 5000000000ULL;
    intent.checksum = 0xfedcba9876543210ULL;
    intent.mode = 04755;
    intent.oldSize = 4999999999ULL;
    intent.oldWriteTime = {1700000000, 123456789};
    intent.oldChangeTime = {-5, 7};
    intent.sumCount = 1220703;
    intent.sumsChecksum = 0x0123456789abcdefULL;
    const std::string text = FormatRewriteIntent(intent);
    RewriteIntent back;
    ASSERT_TRUE(ParseRewriteIntent(text, back));
    EXPECT_EQ(back.target, intent.target);
    EXPECT_EQ(back.dev, intent.dev);
    EXPECT_EQ(back.ino, intent.ino);
    EXPECT_EQ(back.content, intent.content);
    EXPECT_EQ(back.length, intent.length);
    EXPECT_EQ(back.checksum, intent.checksum);
    EXPECT_EQ(back.mode, intent.mode);
    EXPECT_EQ(back.oldSize, intent.oldSize);
    EXPECT_EQ(back.oldWriteTime.tv_sec, intent.oldWriteTime.tv_sec);
    EXPECT_EQ(back.oldWriteTime.tv_nsec, intent.oldWriteTime.tv_nsec);
    EXPECT_EQ(back.oldChangeTime.tv_sec, intent.oldChangeTime.tv_sec);
    EXPECT_EQ(back.oldChangeTime.tv_nsec, intent.oldChangeTime.tv_nsec);
    EXPECT_EQ(back.sumCount, intent.sumCount);
    EXPECT_EQ(back.sumsChecksum, intent.sumsChecksum);

    auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    const std::string bad[] = {
        text.substr(0, text.size() - 1),         // cut short
        text.substr(0, text.find("end")),        // no end line
        with("abcdefghijkl.new", "../x.new"),    // content outside the journal
        with("abcdefghijkl.new", "abcdefg.txt"), // not a content file
        with("mode 4755", "mode 17777"),         // not a mode
        with("dev 2049", "dev -1"),
        with("target 2f", "target 2g"),
        with("before 4999999999 ", "before 4999999999"), // a field missing
        with(".123456789 ", ".12345678 "),               // not nanoseconds
        with("sums 1220703 ", "sums x "),
        "",
    };
    for (const std::string& t : bad) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(ParseRewriteIntent(t, back));
    }
}

} // namespace
