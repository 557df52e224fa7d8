/*
 * Puts a downloaded file in a program's place and keeps the old program as a backup. CDownloadFile
 * holds a temporary file that its destructor deletes unless it was installed. ReplaceExecutable
 * expects the content to be complete, and leaves the program's name untouched until the final
 * rename, so a failure before that keeps the old program in place.
 */
#include "updater/ExecutableSwap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool CopyFileContent(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        const char* data = buffer.data();
        // write may take only part of the data, say 4096 of 65536 bytes; the rest is offered
        // again.
        while (got > 0) {
            const ssize_t put = write(to, data, size_t(got));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            data += put;
            got -= put;
        }
    }
}

bool CopyAsBackup(const std::string& exePath, const std::string& backupPath, mode_t mode)
{
    const int from = open(exePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    const int to = open(backupPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = to >= 0 && CopyFileContent(from, to) && fchmod(to, mode) == 0 && fsync(to) == 0;
    // close comes first in the expression so that it runs even after a failure, and its own error
    // counts.
    if (to >= 0)
        ok = close(to) == 0 && ok;
    close(from);
    // Removes only a file created here; if open failed, whatever bears that name stays.
    if (!ok && to >= 0)
        unlink(backupPath.c_str());
    return ok;
}

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Flushes the folder entry, without which a power loss could undo the rename. The result
        // is ignored, as the program is already replaced.
        fsync(fd);
        close(fd);
    }
}

} // namespace

CDownloadFile::~CDownloadFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_path.empty() && !m_installed)
        unlink(m_path.c_str());
}

bool CDownloadFile::Create(const std::string& folder, const std::string& fileName)
{
    // Created in the target's folder, since rename cannot cross file systems; folder must end in
    // "/".
    std::string pattern = folder + "." + fileName + ".XXXXXX";
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_path = pattern;
    return true;
}

bool ReplaceExecutable(const std::string& exePath, const std::string& backupPath, CDownloadFile& download,
                       mode_t mode)
{
    // Drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
    const mode_t permissions = mode & 0777;
    if (fchmod(download.Fd(), permissions) != 0 || fsync(download.Fd()) != 0)
        return false;
    // An old backup must go first, because both link and the exclusive create below fail on an
    // existing name.
    if (unlink(backupPath.c_str()) != 0 && errno != ENOENT)
        return false;
    // A hard link needs no copying and still leads to the old file after the rename; copying
    // serves where linking fails.
    if (link(exePath.c_str(), backupPath.c_str()) != 0 && !CopyAsBackup(exePath, backupPath, permissions))
        return false;
    // rename is atomic: the program's name always holds a complete program, and a running
    // program keeps its old file open.
    if (rename(download.Path().c_str(), exePath.c_str()) != 0)
        return false;
    download.MarkInstalled();
    SyncFolderOf(exePath);
    return true;
}
