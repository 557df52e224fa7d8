/*
 * Runs a literal replace over a copy of an installed header tree and demands the same bytes that
 * perl produces on a second copy. Both copies get the same added files: a hard link pair, a
 * symbolic link and a file of mode 0640. Inode, write time and mode are recorded before and after
 * the run, so the test can also tell rewritten files from untouched ones. Without the header tree
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"

namespace {

const char* kTree = "/usr/include/wx-3.2/wx/generic";

int System(const std::string& command)
{
    return std::system(command.c_str());
}

// A file written anew in place keeps its inode but gets a new write time, while one swapped by a
// rename gets a new inode. Comparing both therefore shows either kind of write.
struct Identity {
    ino_t ino;
    timespec mtime;
    mode_t mode;
};

std::map<std::string, Identity> Identities(const std::string& folder)
{
    std::map<std::string, Identity> out;
    for (const std::string& name : TreeEntries(folder)) {
        struct stat st;
        // lstat describes a symbolic link itself, not its target. Entries ending in '/' are
        // folders and are left out.
        if (name.back() == '/' || lstat((folder + "/" + name).c_str(), &st) != 0) continue;
        out[name] = {st.st_ino, st.st_mtim, st.st_mode};
    }
    return out;
}

// A literal replace over a copy of a real text tree against perl's over another copy.
TEST(ReplaceReference, LiteralReplaceMatchesPerlAndKeepsLinksAndModes)
{
    if (access(kTree, R_OK) != 0) GTEST_SKIP() << "no reference tree";
    TempFolder dir;
    const std::string a = dir.Path().ToStdString() + "/a", b = dir.Path().ToStdString() + "/b";
    ASSERT_EQ(System("cp -r " + std::string(kTree) + " " + a + " && cp -r " + kTree + " " + b), 0);
    for (const std::string& tree : {a, b}) {
        WriteRaw(tree + "/linked.txt", "Get linked\n");
        ASSERT_EQ(link((tree + "/linked.txt").c_str(), (tree + "/hardlink.txt").c_str()), 0);
        // The target is relative, so each copy's link leads to the linked.txt of its own tree.
        ASSERT_EQ(symlink("linked.txt", (tree + "/symlink.txt").c_str()), 0);
        WriteRaw(tree + "/private.txt", "Get it\n");
        chmod((tree + "/private.txt").c_str(), 0640);
    }
    CFileArray files;
    std::vector<wxString> names;
    // linked.txt is listed under three names, hard and symbolic link included. "Fetch" does not
    // contain "Get", so reaching the same content again changes nothing more.
    for (const std::string& name : TreeEntries(a))
        if (name.back() != '/') names.push_back(PathFromBytes(name));
    AddFiles(files, PathFromBytes(a), names);
    const std::map<std::string, Identity> before = Identities(a);

    CSearchOptions options;
    options.promptMode = 2;
    auto pair = MakeReplacePair("Get", "Fetch");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_GT(result.filesReplaced, 10);

    // perl -i gives each name a new file, which separates the hard links in b. That does not
    // matter, because only contents are compared with b; links and modes are checked in a.
    ASSERT_EQ(System("find " + b + " -type f -exec perl -pi -e 's/\\QGet\\E/Fetch/g' {} +"), 0);
    EXPECT_EQ(System("diff -r " + a + " " + b + " >/dev/null"), 0);

    const std::map<std::string, Identity> after = Identities(a);
    // Equal counts show that no temporary file stayed behind and none was lost.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, old] : before) {
        const Identity& now = after.at(name);
        EXPECT_EQ(now.mode, old.mode) << name;
        const std::string content = ReadRaw(a + "/" + name);
        // What should have changed is taken from perl's copy against the source tree, not from the
        // run under test. The four added files have no counterpart in the source tree, so they are
        // named here.
        const bool changed = ReadRaw(b + "/" + name) != ReadRaw(std::string(kTree) + "/" + name) ||
                             name == "linked.txt" || name == "hardlink.txt" || name == "private.txt" ||
                             name == "symlink.txt";
        if (!changed) {
            // A file without hits must not be written at all: same inode, and the same write time
            // down to the nanosecond.
            EXPECT_EQ(now.ino, old.ino) << name;
            EXPECT_EQ(now.mtime.tv_sec, old.mtime.tv_sec) << name;
            EXPECT_EQ(now.mtime.tv_nsec, old.mtime.tv_nsec) << name;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat((a + "/symlink.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadRaw(a + "/linked.txt"), "Fetch linked\n");
    EXPECT_EQ(ReadRaw(a + "/hardlink.txt"), "Fetch linked\n");
    EXPECT_EQ(after.at("linked.txt").ino, after.at("hardlink.txt").ino);
    EXPECT_EQ(after.at("private.txt").mode & 0777, 0640u);
}

}  // namespace
