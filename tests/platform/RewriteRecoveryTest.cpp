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
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"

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
    std::vector<Recovered> Recover()
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const int status = Child([&] {
            close(fds[0]);
            std::string text;
            for (const RecoveredRewrite& item : RecoverUnfinishedRewrites())
                text += std::to_string(item.outcome) + '\t' + PathToBytes(item.path) + '\t' +
                        PathToBytes(item.keptPath) + '\n';
            return write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
        });
        close(fds[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        close(fds[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<Recovered> out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            out.push_back({RecoveredRewrite::Outcome(std::stoi(line.substr(0, a))),
                           line.substr(a + 1, b - a - 1), line.substr(b + 1)});
        }
        return out;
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
    } const cases[] = {
        {"syncing the new content", FileStep::Sync, 1, false},
        {"writing the record", FileStep::Write, 1, false},
        {"syncing the record", FileStep::Sync, 2, false},
        {"before the first byte of the file", FileStep::Write, 2, true},
        {"in the middle of the copy", FileStep::Write, 4, true},
        {"syncing the file", FileStep::Sync, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make("ro.txt", kOld, 0444);
        unlink((tree + "/other-name").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/other-name").c_str()), 0);
        const ino_t inode = LStat(path).st_ino;
        KilledReplace(path, kNew, c.step, c.nth);
        const std::vector<Recovered> items = Recover();
        if (c.recovered) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].outcome, RecoveredRewrite::Recovered);
            EXPECT_EQ(items[0].path, path);
        } else {
            EXPECT_TRUE(items.empty());
        }
        EXPECT_EQ(Read(path), c.recovered ? kNew : kOld);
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
// file by path and identity, the complete new content by name, length and checksum, and the
// mode to restore.
TEST_F(RewriteRecoveryTest, TheRecordComesBeforeTheFirstByte)
{
    const std::string path = Make("h.txt", kOld, 0640);
    ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
    KilledReplace(path, kNew, FileStep::Write, 2);
    EXPECT_EQ(Read(path), kOld);
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 1u);
    RewriteIntent intent;
    ASSERT_TRUE(ParseRewriteIntent(Read(journal + "/" + records[0]), intent));
    const struct stat st = LStat(path);
    EXPECT_EQ(intent.target, path);
    EXPECT_EQ(intent.dev, st.st_dev);
    EXPECT_EQ(intent.ino, st.st_ino);
    EXPECT_EQ(intent.mode, mode_t(0640));
    EXPECT_EQ(intent.length, kNew.size());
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

// New content that is not what the record says (cut short, changed, gone) is never copied.
TEST_F(RewriteRecoveryTest, ADamagedContentIsNotApplied)
{
    for (const char* damage : {"short", "changed", "missing"}) {
        SCOPED_TRACE(damage);
        const std::string path = Make("h.txt", kOld, 0644);
        unlink((tree + "/h2.txt").c_str());
        ASSERT_EQ(link(path.c_str(), (tree + "/h2.txt").c_str()), 0);
        KilledReplace(path, kNew, FileStep::Write, 2);
        const std::vector<std::string> records = Records();
        ASSERT_EQ(records.size(), 1u);
        RewriteIntent intent;
        ASSERT_TRUE(ParseRewriteIntent(Read(journal + "/" + records[0]), intent));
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
        "",
    };
    for (const std::string& t : bad) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(ParseRewriteIntent(t, back));
    }
}

} // namespace
