// Copy, delete and the tree delete of the file-operation layer over real temporary trees: what is
// kept, what is refused, and that nothing outside the asked-for files is ever touched.
#include "platform/FileOperation.h"

#include "platform/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each test works in a new directory of its own. P builds byte paths below it, and W turns them
// into the wxString that the functions under test take. Results are read back with plain streams
// and stat calls, so a check does not lean on the code it is checking.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, or the pattern would land in the root of the file
        // system. mkdtemp overwrites the six X in place, which is why it gets the string's own
        // buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-fileop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    // rm cannot remove entries from a directory without its write bit, so the bits are given back
    // first.
    void TearDown() override { std::system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'").c_str()); }

    std::string P(const std::string& name) const { return root + "/" + name; }
    static wxString W(const std::string& path) { return wxString::FromUTF8(path); }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // lstat looks at the name itself, so a dangling link still exists and a removed link is gone
    // even though its target stays.
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    // A sparse file of the given size: quick to make, and copied byte by byte like any other.
    static void MakeLarge(const std::string& path, off_t size)
    {
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        // An ASSERT that fails here leaves only this helper; the calling test goes on.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        close(fd);
    }

    std::string root;
};

TEST_F(FileOperationTest, CopyKeepsContentModeAndModificationTime)
{
    Write(P("a.txt"), "alpha");
    // Set explicitly, so the umask has no say in the mode that the copy must reproduce.
    chmod(P("a.txt").c_str(), 0640);
    // The first entry is the access time, the second the modification time. Both lie far in the
    // past, so a target stamped with the time of copying fails the check below.
    const timespec times[2] = {{1000000000, 0}, {1200000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, P("a.txt").c_str(), times, 0), 0);

    wxString error;
    ASSERT_TRUE(CopyFileWithProgress(W(P("a.txt")), W(P("b.txt")), false, {}, &error)) << error;
    EXPECT_EQ(Read(P("b.txt")), "alpha");
    struct stat st;
    ASSERT_EQ(stat(P("b.txt").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
}

TEST_F(FileOperationTest, ExistingTargetNeedsOverwrite)
{
    Write(P("a.txt"), "new");
    Write(P("b.txt"), "old");
    wxString error;
    EXPECT_FALSE(CopyFileWithProgress(W(P("a.txt")), W(P("b.txt")), false, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(P("b.txt")), "old"); // refused, and not removed as a "partial" copy
    // The same pair again with only the overwrite flag changed, so the flag alone decides between
    // refusal and copy.
    EXPECT_TRUE(CopyFileWithProgress(W(P("a.txt")), W(P("b.txt")), true, {}, &error)) << error;
    EXPECT_EQ(Read(P("b.txt")), "new");
}

TEST_F(FileOperationTest, SameFileUnderAnyNameIsRefusedAndKept)
{
    Write(P("a.txt"), "only copy");
    // Three ways to reach one inode: a second name for it, a link to the file, and a link to the
    // folder that holds it. Comparing path strings would miss all of them.
    ASSERT_EQ(link(P("a.txt").c_str(), P("hard.txt").c_str()), 0);
    ASSERT_EQ(symlink(P("a.txt").c_str(), P("soft.txt").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), P("dirlink").c_str()), 0);
    for (const char* target : {"a.txt", "hard.txt", "soft.txt", "dirlink/a.txt"}) {
        SCOPED_TRACE(target);
        wxString error;
        EXPECT_TRUE(IsSameFile(W(P("a.txt")), W(P(target))));
        // Overwriting is allowed here, so the refusal has to come from the same-file check.
        // Opening such a target with truncation would empty the source before a byte was read.
        EXPECT_FALSE(CopyFileWithProgress(W(P("a.txt")), W(P(target)), true, {}, &error));
        EXPECT_NE(error.find("same file"), wxString::npos) << error;
        EXPECT_EQ(Read(P("a.txt")), "only copy");
    }
    Write(P("other.txt"), "x");
    EXPECT_FALSE(IsSameFile(W(P("a.txt")), W(P("other.txt"))));
    // A target that does not exist yet is not the same file, otherwise no copy to a new name could
    // start.
    EXPECT_FALSE(IsSameFile(W(P("a.txt")), W(P("missing.txt"))));
}

TEST_F(FileOperationTest, FailedCopyIntoBlockedFolderLeavesSourceAndNoTarget)
{
    Write(P("a.txt"), "alpha");
    Write(P("blocker"), "a file where a folder should be");
    wxString error;
    // A regular file stands where the path needs a folder, so nothing can be created below it, not
    // even by root.
    EXPECT_FALSE(CopyFileWithProgress(W(P("a.txt")), W(P("blocker/a.txt")), false, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(P("a.txt")), "alpha");
    EXPECT_EQ(Read(P("blocker")), "a file where a folder should be");
}

TEST_F(FileOperationTest, FolderThatCannotBeWrittenFailsCleanly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    Write(P("a.txt"), "alpha");
    ASSERT_EQ(mkdir(P("locked").c_str(), 0555), 0);
    wxString error;
    EXPECT_FALSE(CopyFileWithProgress(W(P("a.txt")), W(P("locked/a.txt")), false, {}, &error));
    // Mode 0555 still lets the folder be searched, so a false result means that the target is
    // absent, not that it could not be looked up.
    EXPECT_FALSE(Exists(P("locked/a.txt")));
    EXPECT_EQ(Read(P("a.txt")), "alpha");
}

TEST_F(FileOperationTest, StoppedCopyLeavesNoPartialNewTargetAndKeepsAnExistingOne)
{
    MakeLarge(P("big.bin"), 64 << 20);
    int calls = 0;
    // Returning false asks the copy to stop. The total has to be the full 64 << 20 = 67108864
    // bytes from the first report on.
    const CopyProgress stopAtOnce = [&](int64_t copied, int64_t total) {
        ++calls;
        EXPECT_LE(copied, total);
        EXPECT_EQ(total, int64_t(64) << 20);
        return false;
    };
    wxString error;
    EXPECT_FALSE(CopyFileWithProgress(W(P("big.bin")), W(P("new.bin")), false, stopAtOnce, &error));
    // At least one report shows that the copy got as far as asking, and did not fail earlier for
    // another reason.
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(Exists(P("new.bin")));

    Write(P("old.bin"), "existing target");
    // Permission to overwrite is not enough to lose the old target: its content must survive until
    // the new copy is complete.
    EXPECT_FALSE(CopyFileWithProgress(W(P("big.bin")), W(P("old.bin")), true, stopAtOnce, &error));
    EXPECT_EQ(Read(P("old.bin")), "existing target");
    struct stat st;
    ASSERT_EQ(stat(P("big.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 64 << 20);
}

TEST_F(FileOperationTest, ProgressRisesToTheWholeSize)
{
    MakeLarge(P("big.bin"), 8 << 20);
    // Starts below zero so that a first report of 0 passes. If no report came at all, the values
    // left here would fail the two final checks.
    int64_t last = -1;
    int64_t seenTotal = 0;
    const CopyProgress watch = [&](int64_t copied, int64_t total) {
        // Equal values may repeat; only a step backwards is an error.
        EXPECT_GE(copied, last);
        last = copied;
        seenTotal = total;
        return true;
    };
    wxString error;
    ASSERT_TRUE(CopyFileWithProgress(W(P("big.bin")), W(P("copy.bin")), false, watch, &error)) << error;
    EXPECT_EQ(seenTotal, 8 << 20);
    EXPECT_EQ(last, 8 << 20);
}

TEST_F(FileOperationTest, DeleteRemovesFilesAndLinksOnly)
{
    Write(P("a.txt"), "alpha");
    // Removing a name needs write permission on its folder, not on the file, so a read-only file
    // must still go.
    chmod(P("a.txt").c_str(), 0444);
    Write(P("kept.txt"), "kept");
    ASSERT_EQ(symlink(P("kept.txt").c_str(), P("link.txt").c_str()), 0);
    wxString error;
    EXPECT_TRUE(DeleteFileNow(W(P("a.txt")), &error)) << error;
    EXPECT_TRUE(DeleteFileNow(W(P("link.txt")), &error)) << error;
    EXPECT_FALSE(Exists(P("a.txt")));
    EXPECT_FALSE(Exists(P("link.txt")));
    EXPECT_EQ(Read(P("kept.txt")), "kept");
    // The file is already gone, and that is a failure with a reason, not a silent success.
    EXPECT_FALSE(DeleteFileNow(W(P("a.txt")), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FileOperationTest, TreeDeleteNeverFollowsLinksOutOfTheTree)
{
    ASSERT_EQ(system(("mkdir -p '" + P("tree/a/b/c") + "' '" + P("outside/deep") + "'").c_str()), 0);
    Write(P("tree/top.txt"), "1");
    Write(P("tree/.hidden"), "2");
    Write(P("tree/a/b/c/leaf.txt"), "3");
    Write(P("outside/precious.txt"), "keep me");
    Write(P("outside/deep/more.txt"), "keep me too");
    // Three links inside the tree: to a folder, to a file and to nothing. Descending through the
    // first would delete the files in outside, and the last cannot be examined through its target,
    // only as a link.
    ASSERT_EQ(symlink(P("outside").c_str(), P("tree/a/to-outside").c_str()), 0);
    ASSERT_EQ(symlink(P("outside/precious.txt").c_str(), P("tree/file-link").c_str()), 0);
    ASSERT_EQ(symlink(P("nowhere").c_str(), P("tree/dangling").c_str()), 0);

    wxString error;
    EXPECT_TRUE(DeleteDirectoryTree(W(P("tree")), &error)) << error;
    struct stat st;
    // The named folder itself stays; only what is in it is removed.
    ASSERT_EQ(stat(P("tree").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // ls -A also lists names that begin with a dot, so no output means that .hidden went too.
    EXPECT_EQ(system(("test -z \"$(ls -A '" + P("tree") + "')\"").c_str()), 0);
    EXPECT_EQ(Read(P("outside/precious.txt")), "keep me");
    EXPECT_EQ(Read(P("outside/deep/more.txt")), "keep me too");

    // A link to a folder is not a folder to empty.
    ASSERT_EQ(symlink(P("outside").c_str(), P("dirlink").c_str()), 0);
    EXPECT_FALSE(DeleteDirectoryTree(W(P("dirlink")), &error));
    EXPECT_FALSE(DeleteDirectoryTree(W(P("missing")), &error));
    EXPECT_EQ(Read(P("outside/precious.txt")), "keep me");
}

TEST_F(FileOperationTest, RemovableFlagComesFromTheDeviceOrItsParent)
{
    Write(P("f.txt"), "x");
    struct stat st;
    ASSERT_EQ(stat(P("f.txt").c_str(), &st), 0);
    // The device number in the form that sysfs uses for its entries in dev/block: major 8 and
    // minor 1 give "8:1". The tree built below takes the place of the real one.
    const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const std::string sys = P("sys");
    ASSERT_EQ(system(("mkdir -p '" + sys + "/dev/block' '" + sys + "/devices/disk/part'").c_str()), 0);

    EXPECT_FALSE(IsOnRemovableDrive(W(P("f.txt")), W(sys))); // no entry for the device
    // A partition: its own folder has no flag, the disk above it has.
    ASSERT_EQ(symlink((sys + "/devices/disk/part").c_str(), (sys + "/dev/block/" + dev).c_str()), 0);
    Write(sys + "/devices/disk/removable", "1\n");
    EXPECT_TRUE(IsOnRemovableDrive(W(P("f.txt")), W(sys)));
    // The disk above still says 1, so the false result shows that a flag in the device's own
    // folder takes precedence over its parent's.
    Write(sys + "/devices/disk/part/removable", "0\n");
    EXPECT_FALSE(IsOnRemovableDrive(W(P("f.txt")), W(sys)));
    // Without a file there is no device to look up, and the answer is no.
    EXPECT_FALSE(IsOnRemovableDrive(W(P("missing.txt")), W(sys)));
    EXPECT_FALSE(IsOnRemovableDrive(wxString(), W(sys)));
}

} // namespace
