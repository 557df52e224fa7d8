#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileCopy.h"
#include "platform/FileInfo.h"
#include "platform/InPlaceRewrite.h"
#include "platform/ReplaceJournal.h"

namespace {

FileStepHook g_fileStepHook = nullptr;
std::atomic<bool> g_namedSiblingsOnly{false};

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

// Whether a new file of ours may be given this owner and group.
bool CanGiveOwner(uid_t uid, gid_t gid)
{
    if (geteuid() == 0)
        return true;
    if (uid != geteuid())
        return false;
    if (gid == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == gid)
            return true;
    }
    return false;
}

// Gives fd the owner and group of st as far as allowed; true when both are st's now.
bool TakeOwner(int fd, const struct stat& st)
{
    struct stat mine;
    if (fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid)
        return true;
    if (fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)fchown(fd, uid_t(-1), st.st_gid);
    return fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
}

// What an unnamed temporary gives on a file system (or kernel) without them.
bool NoUnnamedTemps(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

} // namespace

bool HasFileStepHook()
{
    return g_fileStepHook != nullptr;
}

void SetFileStepHook(FileStepHook hook)
{
    g_fileStepHook = hook;
}

int CheckFileStep(FileStep step)
{
    return g_fileStepHook ? g_fileStepHook(step) : 0;
}

void SetNamedSiblingTempsOnly(bool named)
{
    g_namedSiblingsOnly = named;
}

SafeReplace::SafeReplace() = default;

SafeReplace::SafeReplace(const wxString& target)
{
    Open(target);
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

bool SafeReplace::FailAndDiscard(int error)
{
    Fail(error);
    Discard();
    return false;
}

bool SafeReplace::Open(const wxString& target)
{
    Discard();
    m_error = 0;
    m_writeFailed = false;
    m_timeKept = true;
    m_keepTime.reset();
    m_real.clear();
    m_realPath.clear();
    m_incomplete = false;
    const std::string bytes = PathToBytes(target);
    if (bytes.empty())
        return Fail(ENOENT);
    const std::string real = RealTarget(bytes);
    if (real.empty())
        return Fail(errno);
    struct stat st;
    const bool exists = stat(real.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return Fail(EINVAL);
    m_real = real;
    // A rename would cut the other links off, or hand the file to us: the content goes in place.
    const bool inPlace = exists && (st.st_nlink > 1 || !CanGiveOwner(st.st_uid, st.st_gid));
    // An existing file's mode is given at Prepare; until then nobody else may read the new
    // content. A new file gets the default mode (the umask applies) right away.
    if (inPlace ? !StartInPlace() : !OpenSibling(FolderOfPath(real), exists ? 0600 : 0666)) {
        m_real.clear();
        return false;
    }
    m_realPath = PathFromBytes(real);
    m_file.Attach(m_fd);
    m_stream = std::make_unique<wxFileOutputStream>(m_file);
    return true;
}

bool SafeReplace::OpenSibling(const std::string& folder, mode_t mode)
{
    if (!g_namedSiblingsOnly) {
        const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            return true;
        }
        if (!NoUnnamedTemps(errno))
            return Fail(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewSiblingTempPath(folder);
        NoteSiblingTemp(name);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held while it has this name: a later process removes it only once it is free.
            (void)flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_tempName = name;
            return true;
        }
        const int error = errno;
        ForgetSiblingTemp();
        if (error != EEXIST)
            return Fail(error);
    }
    return Fail(EEXIST);
}

bool SafeReplace::StartInPlace()
{
    auto rewrite = std::make_unique<InPlaceRewrite>();
    if (!rewrite->Create())
        return Fail(rewrite->Error());
    m_fd = rewrite->Fd();
    m_inPlace = std::move(rewrite);
    return true;
}

bool SafeReplace::Write(const void* data, size_t size)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (!WriteFully(m_fd, data, size)) {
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

void SafeReplace::CloseSibling()
{
    if (m_fd < 0 || m_inPlace)
        return;
    if (!m_tempName.empty()) {
        // Removed while still held, so no other process can take it for abandoned meanwhile.
        unlink(m_tempName.c_str());
        ForgetSiblingTemp();
        m_tempName.clear();
    }
    close(m_fd);
    m_fd = -1;
}

void SafeReplace::Discard()
{
    m_stream.reset();
    if (m_fd >= 0)
        m_file.Detach();
    if (m_inPlace) {
        m_inPlace.reset(); // takes its content file and any record with it
        m_fd = -1;
    } else {
        CloseSibling();
    }
    m_prepared = false;
    m_synced = false;
}

bool SafeReplace::MoveContentInPlace()
{
    auto rewrite = std::make_unique<InPlaceRewrite>();
    if (!rewrite->Create()) {
        errno = rewrite->Error();
        return false;
    }
    int64_t from = 0;
    if (CopyFileBytes(m_fd, &from, rewrite->Fd(), -1) < 0)
        return false;
    m_stream.reset();
    m_file.Detach();
    CloseSibling();
    m_fd = rewrite->Fd();
    m_inPlace = std::move(rewrite);
    m_file.Attach(m_fd);
    return true;
}

void SafeReplace::KeepWriteTime(const timespec& time)
{
    m_keepTime = time;
}

std::string SafeReplace::GetRealFolder() const
{
    return m_real.empty() ? std::string() : FolderOfPath(m_real);
}

bool SafeReplace::Prepare(bool syncContent)
{
    if (m_prepared) {
        if (!syncContent || m_synced)
            return true;
        if (SyncFile(m_fd) != 0)
            return FailAndDiscard(errno);
        m_synced = true;
        return true;
    }
    if (m_fd < 0)
        return Fail(EBADF);
    const bool streamFailed = m_stream && m_stream->GetLastError() != wxSTREAM_NO_ERROR;
    if (m_writeFailed || streamFailed || m_file.Error())
        return FailAndDiscard(EIO);
    struct stat st {};
    const bool exists = lstat(m_real.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return FailAndDiscard(errno);
    if (exists && !S_ISREG(st.st_mode)) {
        // It was a regular file (or nothing) when opened; something else stands there now.
        return FailAndDiscard(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // A link made since Open, or an owner the new file could not be given after all.
    if (!m_inPlace && exists && (st.st_nlink > 1 || !TakeOwner(m_fd, st)) && !MoveContentInPlace())
        return FailAndDiscard(errno);
    if (m_inPlace) {
        if (!exists)
            return FailAndDiscard(ENOENT);
        // It is the only complete copy of the new content while the file is overwritten.
        if (!m_inPlace->Sync())
            return FailAndDiscard(m_inPlace->Error());
        m_synced = true;
    } else {
        // The mode before the rename, so that the file never has another one. After fchown:
        // changing the owner clears the set-id bits.
        if (exists && fchmod(m_fd, st.st_mode & 07777) != 0)
            return FailAndDiscard(errno);
        if (m_keepTime) {
            const timespec times[2] = {{0, UTIME_OMIT}, *m_keepTime};
            m_timeKept = futimens(m_fd, times) == 0;
        }
        // The one sync of the new content; it covers the mode, owner and time too.
        if (syncContent) {
            if (SyncFile(m_fd) != 0)
                return FailAndDiscard(errno);
            m_synced = true;
        }
    }
    m_targetExisted = exists;
    m_preparedStat = st;
    m_prepared = true;
    return true;
}

bool SafeReplace::LinkSibling()
{
    // Held from the moment it has a name, as a named temporary is.
    (void)flock(m_fd, LOCK_EX | LOCK_NB);
    const std::string folder = FolderOfPath(m_real);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewSiblingTempPath(folder);
        NoteSiblingTemp(name);
        int rc = linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc: the kernel's own way, which needs a privilege.
        if (rc != 0 && errno == ENOENT)
            rc = linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            m_tempName = name;
            return true;
        }
        const int error = errno;
        ForgetSiblingTemp();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool SafeReplace::SyncContent()
{
    if (!m_prepared || m_fd < 0)
        return Fail(EBADF);
    if (m_synced)
        return true;
    if (fsync(m_fd) != 0)
        return Fail(errno);
    m_synced = true;
    return true;
}

bool SafeReplace::FinishCommit(bool whole)
{
    // Content that may not be durable never takes the file's place.
    if (!m_prepared || !m_synced)
        return Fail(EINVAL);
    if (m_inPlace) {
        const bool ok = m_inPlace->Apply(m_real, m_preparedStat);
        if (!ok) {
            Fail(m_inPlace->Error());
            m_incomplete = m_inPlace->LeftIncomplete();
        } else if (m_keepTime) {
            const timespec times[2] = {{0, UTIME_OMIT}, *m_keepTime};
            m_timeKept = utimensat(AT_FDCWD, m_real.c_str(), times, 0) == 0;
        }
        Discard();
        return ok;
    }
    struct stat st;
    const bool exists = lstat(m_real.c_str(), &st) == 0;
    const struct stat& was = m_preparedStat;
    // The mode and owner were taken from the file as Prepare found it.
    if (exists != m_targetExisted ||
        (exists && (st.st_dev != was.st_dev || st.st_ino != was.st_ino || st.st_nlink != was.st_nlink ||
                    st.st_uid != was.st_uid || st.st_gid != was.st_gid)))
        return FailAndDiscard(EAGAIN);
    if (const int injected = whole ? CheckFileStep(FileStep::Rename) : 0)
        return FailAndDiscard(injected);
    if (m_tempName.empty() && !LinkSibling())
        return FailAndDiscard(errno);
    if (rename(m_tempName.c_str(), m_real.c_str()) != 0)
        return FailAndDiscard(errno);
    // The name is the target's now: nothing to remove.
    m_tempName.clear();
    ForgetSiblingTemp();
    Discard();
    if (whole)
        SyncFolder(FolderOfPath(m_real));
    return true;
}

bool CanReplaceFileContent(const wxString& target)
{
    const std::string bytes = PathToBytes(target);
    const std::string real = bytes.empty() ? std::string() : RealTarget(bytes);
    if (real.empty())
        return false;
    const std::string folder = FolderOfPath(real);
    struct stat st;
    if (stat(real.c_str(), &st) != 0)
        return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (st.st_nlink > 1 || !CanGiveOwner(st.st_uid, st.st_gid))
        return faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) == 0 || st.st_uid == geteuid();
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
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
