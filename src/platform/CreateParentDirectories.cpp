#include "platform/CreateParentDirectories.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/FileInfo.h"

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The part before the last "/": "/" for an entry of the root, empty when there is no "/" (the
// working folder). Doubled separators name the same folder, so "a//b" gives "a".
std::string FolderPart(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    while (slash > 0 && path[slash - 1] == '/') --slash;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool CreateParentDirectories(const wxString& path)
{
    if (path.empty()) return false;
    const std::string bytes = PathToBytes(path);
    std::string folder = FolderPart(bytes);
    if (folder.empty()) return false;

    // Collected innermost first, created outermost first. A walk over the levels rather than a
    // recursion, so a path of thousands of levels costs no stack.
    std::vector<std::string> missing;
    while (!folder.empty() && !IsFolder(folder)) {
        missing.push_back(folder);
        folder = FolderPart(folder);
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        // Somebody else may make the same level meanwhile, and "x/.." exists once x does.
        if (::mkdir(level->c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(*level))) return false;
    }
    return true;
}
