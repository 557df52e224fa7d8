#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"
#include "platform/TempDir.h"

// Each process keeps its temporary files in a folder of its own inside the private folder, held
// under a lock; what a process that died left there is removed by the next.
namespace {

std::vector<std::string> ProcessFolders()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(PathToBytes(GetPrivateTempDir()).c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind("proc-", 0) == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string BaseName(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    return bytes.substr(bytes.rfind('/') + 1);
}

// A child that makes its folder and files in it, says so on ready, then waits for a byte on
// release (or, without one, ends at once without any clean-up of its own, as a killed process
// would).
pid_t Child(int ready, int release = -1, const std::string& outside = std::string())
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string own = PathToBytes(GetProcessTempDir());
        if (own.empty() || CreateTempFile("jx").empty() || CreateTempFile("pdf", ".txt").empty())
            _exit(1);
        mkdir((own + "/nested").c_str(), 0700);
        std::ofstream(own + "/nested/member.txt") << "extracted";
        if (!outside.empty() && symlink(outside.c_str(), (own + "/link").c_str()) != 0)
            _exit(2);
        char c = 'r';
        if (write(ready, &c, 1) != 1 || (release >= 0 && read(release, &c, 1) != 1))
            _exit(3);
        _exit(0);
    }
    return pid;
}

TEST(ProcessTempFolder, IsOursLockedAndInsideThePrivateFolder)
{
    const wxString own = GetProcessTempDir();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(wxFileName(own).GetPath(), GetPrivateTempDir());
    EXPECT_EQ(BaseName(own).rfind("proc-", 0), 0u);
    EXPECT_EQ(GetProcessTempDir(), own);
    struct stat st;
    ASSERT_EQ(lstat(PathToBytes(own).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    const int fd = open(PathToBytes(own).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    // Taken away by a cleaner: a new one replaces it.
    wxFileName::Rmdir(own, wxPATH_RMDIR_RECURSIVE);
    const wxString again = GetProcessTempDir();
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(wxFileName::DirExists(again));
    EXPECT_FALSE(CreateTempFile("jx").empty());
}

TEST(ProcessTempFolder, WhatADeadProcessLeftIsRemovedAndNothingElse)
{
    const std::string ownBefore = BaseName(GetProcessTempDir());
    const wxString mine = CreateTempFile("jx");
    // A file outside that a link in the dead process's folder points to stays.
    const std::string outside = PathToBytes(GetPrivateTempDir()) + "/outside.txt";
    std::ofstream(outside) << "not theirs";

    int fds[2], ready[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t live = Child(ready[1], fds[0]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const pid_t dead = Child(ready[1], -1, outside);
    int status = 0;
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ProcessFolders().size(), 3u);

    RemoveStaleTempFolders();
    const std::vector<std::string> left = ProcessFolders();
    EXPECT_EQ(left.size(), 2u);
    EXPECT_NE(std::find(left.begin(), left.end(), ownBefore), left.end());
    EXPECT_TRUE(wxFileName::FileExists(mine));
    std::ifstream in(outside);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not theirs");

    ASSERT_EQ(write(fds[1], "g", 1), 1);
    ASSERT_EQ(waitpid(live, &status, 0), live);
    for (int fd : {fds[0], fds[1], ready[0], ready[1]})
        close(fd);
    // Gone now too, as the next process to start would find it.
    RemoveStaleTempFolders();
    EXPECT_EQ(ProcessFolders(), std::vector<std::string>{ownBefore});
    unlink(outside.c_str());
}

} // namespace
