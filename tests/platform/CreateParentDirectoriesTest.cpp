#include "platform/CreateParentDirectories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileInfo.h"

namespace {

class CreateParentDirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-parents-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    static bool IsFolder(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    static void Touch(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        std::fclose(f);
    }
    bool Create(const std::string& relative) const
    {
        return CreateParentDirectories(PathFromBytes(root + relative));
    }

    std::string root;
};

// What each path gives and which folders exist afterwards; the last component is never made.
TEST_F(CreateParentDirectoriesTest, MakesEveryMissingLevelOfTheFolderPart)
{
    struct Case {
        const char* path;  // below the test's folder
        bool result;
        std::vector<const char*> folders;  // exist afterwards
        std::vector<const char*> absent;   // do not exist afterwards
    };
    const std::vector<Case> cases = {
        {"/file.txt", true, {""}, {"/file.txt"}},
        {"/a/b/c/file.txt", true, {"/a", "/a/b", "/a/b/c"}, {"/a/b/c/file.txt"}},
        {"/a/b/other.txt", true, {"/a/b"}, {"/a/b/other.txt"}},
        {"/t/u/", true, {"/t", "/t/u"}, {}},
        {"/d//e///f.txt", true, {"/d", "/d/e"}, {"/d/e/f.txt"}},
        {"/p/../q/f.txt", true, {"/p", "/q"}, {"/q/f.txt"}},
        {"/s/./t/f.txt", true, {"/s", "/s/t"}, {}},
        {"/ünï cødé/ä b/f", true, {"/ünï cødé", "/ünï cødé/ä b"}, {"/ünï cødé/ä b/f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Create(c.path), c.result);
        for (const char* folder : c.folders) EXPECT_TRUE(IsFolder(root + folder)) << folder;
        for (const char* entry : c.absent) EXPECT_FALSE(Exists(root + entry)) << entry;
    }
}

TEST_F(CreateParentDirectoriesTest, PathsThatNameNoFolder)
{
    EXPECT_FALSE(CreateParentDirectories(wxString()));
    EXPECT_FALSE(CreateParentDirectories("plain-name.txt"));
    EXPECT_TRUE(CreateParentDirectories("/"));
    EXPECT_TRUE(CreateParentDirectories("/anything-at-the-root"));
    EXPECT_FALSE(Exists("/anything-at-the-root"));
}

// A file, or a link that leads nowhere, where a folder must go: false, and nothing is made
// below it or beside it.
TEST_F(CreateParentDirectoriesTest, AFileInTheWayGivesFalse)
{
    Touch(root + "/blocker");
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), (root + "/dangling").c_str()), 0);
    EXPECT_FALSE(Create("/blocker/sub/f.txt"));
    EXPECT_FALSE(Create("/blocker/f.txt"));
    EXPECT_FALSE(Create("/dangling/f.txt"));
    EXPECT_FALSE(Create("/x/blocker-copy/../../blocker/y/f.txt"));
    EXPECT_FALSE(Exists(root + "/nowhere"));
    struct stat st;
    ASSERT_EQ(lstat((root + "/blocker").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // A link to a folder is a folder.
    ASSERT_EQ(mkdir((root + "/real").c_str(), 0755), 0);
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/linked").c_str()), 0);
    EXPECT_TRUE(Create("/linked/inner/f.txt"));
    EXPECT_TRUE(IsFolder(root + "/real/inner"));
}

// A relative path is taken from the working folder.
TEST_F(CreateParentDirectoriesTest, RelativePathsGrowBelowTheWorkingFolder)
{
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    const bool nested = CreateParentDirectories("rel/inner/f.txt");
    const bool single = CreateParentDirectories("one/f.txt");
    const bool dotted = CreateParentDirectories("./dot/f.txt");
    const bool bare = CreateParentDirectories("f.txt");
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(single);
    EXPECT_TRUE(dotted);
    EXPECT_FALSE(bare);
    EXPECT_TRUE(IsFolder(root + "/rel/inner"));
    EXPECT_TRUE(IsFolder(root + "/one"));
    EXPECT_TRUE(IsFolder(root + "/dot"));
    EXPECT_FALSE(Exists(root + "/rel/inner/f.txt"));
}

// New levels get the default folder mode less the umask, as any program's folders do.
TEST_F(CreateParentDirectoriesTest, NewFoldersFollowTheUmask)
{
    const mode_t old = umask(027);
    const bool made = Create("/m/n/f");
    umask(old);
    ASSERT_TRUE(made);
    for (const char* level : {"/m", "/m/n"}) {
        struct stat st;
        ASSERT_EQ(stat((root + level).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0750)) << level;
    }
}

// A folder that refuses new entries stops the chain (not testable as root, who is never refused).
TEST_F(CreateParentDirectoriesTest, AFolderWithoutWritePermissionGivesFalse)
{
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    ASSERT_EQ(mkdir((root + "/locked").c_str(), 0555), 0);
    EXPECT_FALSE(Create("/locked/a/b/f"));
    EXPECT_FALSE(Exists(root + "/locked/a"));
    chmod((root + "/locked").c_str(), 0755);
}

}  // namespace
