/*
 * Resolves the /proc/self/exe link and cuts off its last path component; a link that can't be read
 * gives an empty string.
 */
#include "platform/ProgramDir.h"

#include <climits>
#include <unistd.h>

wxString GetProgramDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return wxString();
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return wxString::FromUTF8(path.substr(0, slash == std::string::npos ? 0 : slash));
}
