#pragma once
// A folder of file names that read as masks, switches or quotes when taken for anything but names,
// beside ordinary .txt files: what the file-manager entry and a drop must hand over as names. Every
// file holds the line "needle".
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace qmtest {

inline const std::vector<std::string>& MaskLikeNames()
{
    static const std::vector<std::string> names = {
        "-rf",
        "semi;*.txt",
        "a;b.txt",
        "*.txt",
        "?.txt",
        "[ab].txt",
        "~tilde.txt",
        "\"quoted\".txt",
        "back\\slash.txt",
        ".txt",
        "README",
        "Upper.TXT",
        "upper.txt",
        "a",
        "b.txt",
        "one.txt",
        "two.txt",
        "three.txt",
    };
    return names;
}

// The names of the folder that end in ".txt", letter case counted: what "*.txt" alone would select
// is these and the ".TXT" one.
inline std::vector<std::string> MaskLikeTxtNames()
{
    std::vector<std::string> txt;
    for (const std::string& name : MaskLikeNames())
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            txt.push_back(name);
    return txt;
}

// Makes folder (and a subfolder "sub" with one more "one.txt", so a name is not found below) and
// fills it.
inline void MakeMaskLikeNamesFolder(const std::string& folder)
{
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/sub").c_str(), 0755);
    for (const std::string& name : MaskLikeNames())
        std::ofstream(folder + "/" + name, std::ios::binary) << "needle\n";
    std::ofstream(folder + "/sub/one.txt", std::ios::binary) << "needle\n";
}

} // namespace qmtest
