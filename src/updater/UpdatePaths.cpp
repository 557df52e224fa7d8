/*
 * Splits a program path by text alone, without looking at the disk, while GetModulePath asks the
 * kernel for the running program's path.
 */
#include "updater/UpdatePaths.h"

#include <climits>
#include <unistd.h>

UpdatePaths DeriveUpdatePaths(const std::string& exePath)
{
    UpdatePaths paths;
    const size_t slash = exePath.rfind('/');
    paths.folder = slash == std::string::npos ? std::string() : exePath.substr(0, slash + 1);
    paths.fileName = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
    // Without a dot, find gives npos and the whole name is kept; "app.bin.1" gives "app".
    paths.baseName = paths.fileName.substr(0, paths.fileName.find('.'));
    paths.backup = paths.folder + "OldExecutable.bak";
    return paths;
}

std::string GetModulePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts silently and adds no NUL, so a full buffer counts as cut.
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, size_t(n));
}
