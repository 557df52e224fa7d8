/*
 * Makes a fresh folder under /tmp in the constructor and deletes it with its contents in the
 * destructor. In between, tests fill it by paths relative to root, and each creating call first
 * makes the folders above its target.
 */
#pragma once
// A temporary folder tree for the walk and filter tests, removed with everything in it.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class WalkTestTree {
public:
    WalkTestTree()
    {
        char pattern[] = "/tmp/qm-walk-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        // If mkdtemp fails, root stays empty and the destructor deletes nothing.
        root = made ? made : "";
    }
    ~WalkTestTree()
    {
        // FTW_DEPTH visits a folder's contents before the folder, as remove takes only empty ones;
        // FTW_PHYS removes a link itself instead of following it.
        if (!root.empty())
            nftw(root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    WalkTestTree(const WalkTestTree&) = delete;
    WalkTestTree& operator=(const WalkTestTree&) = delete;

    std::string Path(const std::string& relative) const { return root + "/" + relative; }

    // Creates the file and the folders above it.
    void File(const std::string& relative, const std::string& content = "x") const
    {
        MakeParents(relative);
        std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
        out << content;
    }
    // The x is never created: for a/b, MakeParents gets a/b/x and makes a, then a/b.
    void Folder(const std::string& relative) const { MakeParents(relative + "/x"); }
    void Symlink(const std::string& relative, const std::string& target) const
    {
        MakeParents(relative);
        EXPECT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
    }

    std::string root;

private:
    void MakeParents(const std::string& relative) const
    {
        // For a/b/c this makes a and a/b but not c. A folder that is already there just makes
        // mkdir fail, which is ignored.
        for (size_t pos = relative.find('/'); pos != std::string::npos; pos = relative.find('/', pos + 1))
            mkdir(Path(relative.substr(0, pos)).c_str(), 0755);
    }
    static int Remove(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }
};
