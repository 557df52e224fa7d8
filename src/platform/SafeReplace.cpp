#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/FileCopy.h"
#include "platform/FileInfo.h"

namespace {

FileStepHook g_fileStepHook = nullptr;

bool WriteAllFd(int fd, const char* data, size_t size, off_t offset = -1)
{
    if (const int injected = CheckFileStep(FileStep::Write)) {
        errno = injected;
        return false;
    }
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

std::string Resolve(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The real path to replace: a link's target, or for a file not yet there its real folder and
// its name. Empty (errno set) when the target cannot be named safely.
std::string RealTarget(const std::string& target)
{
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        const std::string real = Resolve(target);
        if (!real.empty()) {
            struct stat realSt;
            if (stat(real.c_str(), &realSt) == 0 && S_ISDIR(realSt.st_mode)) {
                errno = EISDIR;
                return std::string();
            }
        }
        return real; // a dangling link gives empty: writing there would create a stray file
    }
    if (errno != ENOENT)
        return std::string();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return std::string();
    }
    const std::string realFolder = Resolve(folder);
    if (realFolder.empty())
        return std::string();
    return (realFolder == "/" ? std::string() : realFolder) + "/" + name;
}

std::string RandomPart()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 gen{std::random_device{}()};
    std::string s(8, 'x');
    for (char& c : s)
        c = alphabet[gen() % (sizeof alphabet - 1)];
    return s;
}

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

int SyncFd(int fd)
{
    if (const int injected = CheckFileStep(FileStep::Sync)) {
        errno = injected;
        return -1;
    }
    return fsync(fd);
}

} // namespace

void SetFileStepHook(FileStepHook hook)
{
    g_fileStepHook = hook;
}

int CheckFileStep(FileStep step)
{
    return g_fileStepHook ? g_fileStepHook(step) : 0;
}

SafeReplace::~SafeReplace()
{
    Discard();
}

bool SafeReplace::Fail(int error)
{
    if (m_error == 0)
        m_error = error ? error : EIO;
    return false;
}

bool SafeReplace::Open(const wxString& target)
{
    Discard();
    m_error = 0;
    m_writeFailed = false;
    m_realPath.clear();
    const std::string bytes = PathToBytes(target);
    if (bytes.empty())
        return Fail(ENOENT);
    const std::string real = RealTarget(bytes);
    if (real.empty())
        return Fail(errno);

    struct stat st;
    const bool exists = stat(real.c_str(), &st) == 0;
    // An existing file's mode is applied at Commit; until then nobody else may read the new
    // content. A new file gets the default mode (the umask applies) right away.
    const mode_t mode = exists ? 0600 : 0666;
    const size_t slash = real.rfind('/');
    const std::string head = real.substr(0, slash + 1) + ".qm-";
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const std::string name = head + RandomPart() + ".tmp";
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = PathFromBytes(name);
        } else if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    if (m_fd < 0)
        return Fail(EEXIST);
    m_realPath = PathFromBytes(real);
    m_file.Attach(m_fd);
    m_stream = std::make_unique<wxFileOutputStream>(m_file);
    return true;
}

bool SafeReplace::Write(const void* data, size_t size)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (!WriteAllFd(m_fd, static_cast<const char*>(data), size)) {
        m_writeFailed = true;
        return Fail(errno);
    }
    return true;
}

bool SafeReplace::WriteFrom(int fd)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (const int injected = CheckFileStep(FileStep::Write)) {
        m_writeFailed = true;
        return Fail(injected);
    }
    if (CopyFileBytes(fd, nullptr, m_fd, -1) < 0) {
        m_writeFailed = true;
        return Fail(errno);
    }
    return true;
}

wxOutputStream& SafeReplace::GetStream()
{
    if (!m_stream) {
        // Not opened: a stream that refuses every write, so callers need no extra test.
        m_stream = std::make_unique<wxFileOutputStream>(m_file);
    }
    return *m_stream;
}

void SafeReplace::CloseTemp()
{
    m_stream.reset();
    if (m_fd >= 0) {
        m_file.Detach();
        close(m_fd);
        m_fd = -1;
    }
}

void SafeReplace::Discard()
{
    CloseTemp();
    if (!m_tempPath.empty()) {
        const std::string bytes = PathToBytes(m_tempPath);
        if (!bytes.empty())
            unlink(bytes.c_str());
        m_tempPath.clear();
    }
}

wxString SafeReplace::DetachTemp()
{
    CloseTemp();
    wxString path;
    path.swap(m_tempPath);
    return path;
}

bool SafeReplace::Commit()
{
    if (m_fd < 0)
        return Fail(EBADF);
    const bool streamFailed = m_stream && m_stream->GetLastError() != wxSTREAM_NO_ERROR;
    if (m_writeFailed || streamFailed || m_file.Error()) {
        Fail(EIO);
        Discard();
        return false;
    }
    // The one sync of the new content. Before a rename it comes after the mode and owner are
    // set, so it covers them too; before a copy in place it keeps the only complete copy of the
    // new content while the target is being overwritten.
    auto syncTemp = [this] {
        if (SyncFd(m_fd) == 0)
            return true;
        Fail(errno);
        Discard();
        return false;
    };
    const std::string real = PathToBytes(m_realPath);
    struct stat st;
    if (lstat(real.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // It was a regular file (or nothing) when opened; something else stands there now.
            Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        struct stat mine;
        bool ownerKept = fstat(m_fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
        if (!ownerKept) {
            if (fchown(m_fd, st.st_uid, st.st_gid) != 0)
                (void)fchown(m_fd, uid_t(-1), st.st_gid);
            ownerKept = fstat(m_fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
        }
        // A rename would cut the other links off, or hand the file to us; copy in place instead.
        if (st.st_nlink > 1 || !ownerKept)
            return syncTemp() && CopyInPlace(st);
        // After fchown: changing the owner clears the set-id bits.
        if (fchmod(m_fd, st.st_mode & 07777) != 0) {
            Fail(errno);
            Discard();
            return false;
        }
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    if (!syncTemp())
        return false;
    const std::string temp = PathToBytes(m_tempPath);
    CloseTemp();
    const int injected = CheckFileStep(FileStep::Rename);
    if (injected != 0 || rename(temp.c_str(), real.c_str()) != 0)
        return Fail(injected ? injected : errno); // the new content stays in the temporary file
    m_tempPath.clear();
    SyncFolderOf(real);
    return true;
}

bool SafeReplace::CopyInPlace(const struct stat& target)
{
    const std::string real = PathToBytes(m_realPath);
    struct stat mine;
    if (fstat(m_fd, &mine) != 0)
        return Fail(errno);
    const int out = open(real.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0)
        return Fail(errno);
    struct stat outSt;
    if (fstat(out, &outSt) != 0 || outSt.st_ino != target.st_ino || outSt.st_dev != target.st_dev) {
        close(out);
        return Fail(EAGAIN);
    }
    // Reserve the room first, so that a full disk is found before the first byte is overwritten.
    if (mine.st_size > outSt.st_size && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, mine.st_size) != 0 &&
        errno == ENOSPC) {
        const int error = errno;
        close(out);
        return Fail(error);
    }
    char buf[65536];
    off_t offset = 0;
    bool ok = true;
    while (ok) {
        const ssize_t n = pread(m_fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAllFd(out, buf, size_t(n), offset);
        offset += n;
    }
    ok = ok && ftruncate(out, mine.st_size) == 0 && SyncFd(out) == 0;
    const int error = ok ? 0 : errno;
    if (close(out) != 0 && ok)
        return Fail(errno);
    if (!ok)
        return Fail(error); // the complete new content is still in the temporary file
    Discard();
    return true;
}

bool ReplaceFileContentFrom(const wxString& target, const wxString& source)
{
    const std::string src = PathToBytes(source);
    const int in = src.empty() ? -1 : open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    SafeReplace out(target);
    const bool ok = out.IsOpened() && out.WriteFrom(in);
    close(in);
    if (ok && out.Commit())
        return true;
    errno = out.GetError() ? out.GetError() : EIO;
    return false;
}
