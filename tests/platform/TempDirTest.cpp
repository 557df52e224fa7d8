/*
 * Runs the temp-folder helpers against the real file system, checking which folder they pick, its
 * mode and owner, what they do when the expected name is already taken, and how temp files are
 * made. The fixture gives a test its own empty base folder and works out the name expected inside
 * it, so that something can be planted there before MakePrivateTempDir is called. Tests outside
 * the fixture use the process's real default folders and must clean up after themselves.
 */
#include "platform/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"

namespace {

// Uses lstat so that a symbolic link is reported as a link; with stat, a link to a folder would
// pass the S_ISDIR checks below. A failed call is recorded without stopping the test, and the
// zeroed struct is returned.
struct stat LStat(const wxString& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(PathToBytes(path).c_str(), &st), 0) << path;
    return st;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string, and it
        // holds the real path only after the call.
        std::string pattern = PathToBytes(GetPrivateTempDir()) + "/base-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        // The expected name ends in the effective user id, so user 1000 gets base/quillmark-1000.
        ownName = base + "/quillmark-" + std::to_string(geteuid());
    }
    void TearDown() override { wxFileName::Rmdir(PathFromBytes(base), wxPATH_RMDIR_RECURSIVE); }

    std::string base;
    std::string ownName;
};

TEST(PrivateTempDir, IsAPrivateFolderOfOursAndStable)
{
    const wxString dir = GetPrivateTempDir();
    ASSERT_FALSE(dir.empty());
    const struct stat st = LStat(dir);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(GetPrivateTempDir(), dir);
}

TEST_F(TempDirTest, FollowsTheEnvironment)
{
    const wxString before = GetPrivateTempDir();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv runs, because changing the environment may invalidate the pointer from
    // getenv.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const wxString moved = GetPrivateTempDir();
    // The variable is restored before anything is checked, and one that was unset is removed again
    // rather than left empty.
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(PathToBytes(moved), ownName);
    EXPECT_EQ(GetPrivateTempDir(), before);
}

TEST_F(TempDirTest, CreatesTheFolderWithMode0700)
{
    const wxString dir = MakePrivateTempDir(PathFromBytes(base));
    EXPECT_EQ(PathToBytes(dir), ownName);
    EXPECT_EQ(LStat(dir).st_mode & 07777, mode_t(0700));
    // A second call finds the same folder.
    EXPECT_EQ(MakePrivateTempDir(PathFromBytes(base + "/")), dir);
}

TEST_F(TempDirTest, TightensAnOpenFolderOfOurs)
{
    ASSERT_EQ(mkdir(ownName.c_str(), 0700), 0);
    // The umask limits the mode given to mkdir but not chmod: under umask 022, mkdir with 0777
    // would give only 0755.
    ASSERT_EQ(chmod(ownName.c_str(), 0777), 0);
    const wxString dir = MakePrivateTempDir(PathFromBytes(base));
    EXPECT_EQ(PathToBytes(dir), ownName);
    EXPECT_EQ(LStat(dir).st_mode & 07777, mode_t(0700));
}

TEST_F(TempDirTest, NeverUsesALinkPlantedUnderItsName)
{
    const std::string elsewhere = base + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // The target is itself a 0700 folder of the same user, so only the link gives it away, not
    // mode or owner.
    ASSERT_EQ(symlink(elsewhere.c_str(), ownName.c_str()), 0);
    const wxString dir = MakePrivateTempDir(PathFromBytes(base));
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(PathToBytes(dir), ownName);
    const struct stat st = LStat(dir);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
}

TEST_F(TempDirTest, APlainFileUnderItsNameIsNotUsed)
{
    const int fd = open(ownName.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    const wxString dir = MakePrivateTempDir(PathFromBytes(base));
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(PathToBytes(dir), ownName);
    EXPECT_TRUE(S_ISDIR(LStat(dir).st_mode));
}

TEST_F(TempDirTest, AMissingOrRelativeBaseGivesNothing)
{
    EXPECT_TRUE(MakePrivateTempDir(PathFromBytes(base + "/missing")).empty());
    EXPECT_TRUE(MakePrivateTempDir("relative").empty());
    EXPECT_TRUE(MakePrivateTempDir(wxString()).empty());
}

TEST_F(TempDirTest, TempFilesAreNewPrivateAndUniquelyNamed)
{
    std::set<wxString> names;
    for (int i = 0; i < 20; ++i) {
        const wxString path = CreateTempFile("pdf", ".txt", nullptr, PathFromBytes(base));
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(names.insert(path).second);
        const wxFileName name(path);
        EXPECT_EQ(PathToBytes(name.GetPath()), base);
        EXPECT_TRUE(name.GetFullName().StartsWith("pdf"));
        EXPECT_TRUE(name.GetFullName().EndsWith(".txt"));
        const struct stat st = LStat(path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        EXPECT_EQ(st.st_size, 0);
    }
}

TEST_F(TempDirTest, TempFileDescriptorIsOpenForWriting)
{
    int fd = -1;
    const wxString path = CreateTempFile("jx", wxString(), &fd, PathFromBytes(base));
    ASSERT_FALSE(path.empty());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "hello", 5), 5);
    close(fd);
    EXPECT_EQ(LStat(path).st_size, 5);
}

TEST(PrivateTempFile, DefaultsToTheProcessFolderInThePrivateFolder)
{
    const wxString path = CreateTempFile("qmtest");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(wxFileName(path).GetPath(), GetProcessTempDir());
    EXPECT_EQ(wxFileName(GetProcessTempDir()).GetPath(), GetPrivateTempDir());
    // No fixture removes this file, so the test does.
    EXPECT_EQ(unlink(PathToBytes(path).c_str()), 0);
}

TEST_F(TempDirTest, TempFileInAMissingFolderFails)
{
    // Starts at a value other than -1, so the last check shows that the failing call itself resets
    // the descriptor.
    int fd = 7;
    EXPECT_TRUE(CreateTempFile("x", ".y", &fd, PathFromBytes(base + "/missing")).empty());
    EXPECT_EQ(fd, -1);
}

} // namespace
