/*
 * Finds and checks the journal folder, hands out locked files and keeps one log per process of the
 * temporary names in use. NoteSiblingTemp opens that log when first needed, through
 * GetReplaceJournalDir and CreateLockedFile, and appends each name; ForgetSiblingTemp only counts
 * down, and empties a large log once the count is zero. The flock on a log tells a live process
 * from a dead one, so RemoveOrphanedSiblingTemps reads just the logs it can lock and removes the
 * files they name. The log's descriptor, count and pid share one mutex.
 */
#include "platform/ReplaceJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "platform/SafeReplace.h"

namespace {

constexpr char kSiblingPrefix[] = ".qm-";
constexpr char kSiblingSuffix[] = ".tmp";
constexpr size_t kSiblingRandom = 8;
// A log is emptied once it holds this much and no name of it is outstanding.
constexpr off_t kLogTrimSize = 64 * 1024;

// HOME counts only when absolute; otherwise the passwd entry of the effective user is asked, under
// the same condition. Empty when neither gives an absolute path.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry still gives 0 here, with found left null, so both are checked.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string StateHome()
{
    // A relative value is ignored, as XDG asks.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return state;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/state";
}

// Makes each missing folder of path, the new ones closed to others.
bool MakeFolders(const std::string& path)
{
    // Runs up to and including path.size(), so that the last folder is made too: "/a/b" makes "/a"
    // at 2 and "/a/b" at 4. Starting at 1 skips the root.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// lstat does not follow links, so a symbolic link to a folder is refused as well. A folder of ours
// that is open to others is narrowed, say from 0755 to 0700, rather than refused.
bool IsOurFolder(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        errno = EACCES;
        return false;
    }
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

// Unlike WriteFully this does not ask CheckFileStep, so an injected write failure never hits the
// log.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// This process's log of named temporaries. Never destroyed: it is used until the very end.
struct SiblingLog {
    std::mutex lock;
    // The process the log belongs to. After a fork it differs from getpid(), which keeps the child
    // from counting in, emptying or unlinking its parent's log.
    pid_t pid = 0;
    int fd = -1;
    std::string path;
    // Names noted and not yet forgotten. The log may be emptied or removed only at zero, since
    // until then it may name a file that still exists.
    int outstanding = 0;
    bool exitHandler = false;
};

SiblingLog& Log()
{
    static SiblingLog* log = new SiblingLog;
    return *log;
}

// A process that ends normally takes its log with it; one that dies leaves it for the next.
void RemoveOwnLogAtExit()
{
    SiblingLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.pid != getpid() || log.fd < 0 || log.outstanding != 0)
        return;
    // Unlinked before the close gives up the lock, so no other process can take the log for an
    // abandoned one in between.
    unlink(log.path.c_str());
    close(log.fd);
    log.fd = -1;
}

// Removes one orphaned temporary: the name is ours by its form and nobody holds it.
void RemoveOrphan(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos ||
        !IsSiblingTempName(path.c_str() + slash + 1))
        return;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // O_NOFOLLOW and O_NONBLOCK cover a name that changes after the lstat: a link is refused, and
    // a FIFO can't make the open wait.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Its mode may close it even to us; the log's process is gone all the same.
        if (errno == EACCES)
            unlink(path.c_str());
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlink(path.c_str());
    close(fd);
}

} // namespace

// Without create nothing is made, and a missing folder comes back as empty with the errno of
// lstat.
std::string GetReplaceJournalDir(bool create)
{
    const std::string base = StateHome();
    if (base.empty()) {
        errno = ENOENT;
        return std::string();
    }
    const std::string dir = base + "/Quillmark/replace";
    if (create && !MakeFolders(dir))
        return std::string();
    return IsOurFolder(dir) ? dir : std::string();
}

std::string RandomNamePart(size_t n)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Reseeded in a forked child, which would otherwise pick its parent's names.
    thread_local pid_t seededFor = 0;
    thread_local std::mt19937_64 gen;
    // Generator and pid are per thread, so no lock is needed. The pid goes into the upper 32 bits
    // of the seed, above the random value.
    if (seededFor != getpid()) {
        seededFor = getpid();
        gen.seed(std::random_device{}() ^ (uint64_t(uint32_t(seededFor)) << 32));
    }
    std::string s(n, 'x');
    for (char& c : s)
        c = alphabet[gen() % (sizeof alphabet - 1)];
    return s;
}

// EAGAIN tells the caller that the name was lost to another process and that a new name is worth a
// try, as NoteSiblingTemp does.
int CreateLockedFile(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat mine, named;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 || lstat(path.c_str(), &named) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
        // Whoever holds it now removes it; without a lock it would pass for abandoned.
        close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

int OpenUnlockedFile(int dirfd, const std::string& name, int flags)
{
    const int fd = openat(dirfd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, and callers tell a held file (EWOULDBLOCK) from one that can't
        // be opened.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool WriteFully(int fd, const void* data, size_t size, off_t offset)
{
    if (const int injected = CheckFileStep(FileStep::Write)) {
        errno = injected;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // pwrite leaves the descriptor's position alone, so offset is moved on by hand after a
        // partial write.
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of nothing sets no errno and would repeat forever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

int SyncFile(int fd)
{
    if (const int injected = CheckFileStep(FileStep::Sync)) {
        errno = injected;
        return -1;
    }
    return fsync(fd);
}

bool SyncFolder(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "name" gives ".", "/name" gives "/" and "/a/name" gives "/a".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsSiblingTempName(const char* name)
{
    constexpr size_t prefix = sizeof kSiblingPrefix - 1;
    constexpr size_t suffix = sizeof kSiblingSuffix - 1;
    // The length is checked first: 4 + 8 + 4 = 16 characters, as in ".qm-ab12cd34.tmp". Only then
    // are the fixed offsets below sure to lie within the name.
    if (std::strlen(name) != prefix + kSiblingRandom + suffix ||
        std::strncmp(name, kSiblingPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kSiblingRandom, kSiblingSuffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + kSiblingRandom; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string NewSiblingTempPath(const std::string& folder)
{
    // The root is turned into an empty string, or the path would begin with two slashes.
    return (folder == "/" ? std::string() : folder) + "/" + kSiblingPrefix + RandomNamePart(kSiblingRandom) +
           kSiblingSuffix;
}

// The entry is written with its closing null byte, the one byte a path can't hold, so a reader can
// tell a whole entry from a cut one.
void NoteSiblingTemp(const std::string& path)
{
    SiblingLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.pid != getpid()) {
        // A forked child: the log it inherited is its parent's. Closing this copy leaves the
        // parent's lock alone.
        if (log.fd >= 0)
            close(log.fd);
        log.fd = -1;
        log.outstanding = 0;
        log.pid = getpid();
    }
    if (log.fd < 0) {
        const std::string dir = GetReplaceJournalDir();
        // A name that is taken (EEXIST) or lost (EAGAIN) is replaced by a new one, ten tries at
        // most; other errors would only repeat, so they end the loop.
        for (int attempt = 0; !dir.empty() && attempt < 10 && log.fd < 0; ++attempt) {
            const std::string name = "s-" + RandomNamePart(12) + ".log";
            log.fd = CreateLockedFile(dir, name);
            if (log.fd >= 0) {
                // The path is kept for the exit handler. Append mode matters once
                // ForgetSiblingTemp has emptied the log: a write at the old position would leave a
                // hole of null bytes before it.
                log.path = dir + "/" + name;
                (void)fcntl(log.fd, F_SETFL, O_APPEND);
            } else if (errno != EEXIST && errno != EAGAIN) {
                break;
            }
        }
        // A forked child inherits both the registered handler and this flag, so it does not
        // register a second time.
        if (log.fd >= 0 && !log.exitHandler) {
            log.exitHandler = true;
            std::atexit(RemoveOwnLogAtExit);
        }
    }
    // Counted even when there is no log, so that the paired ForgetSiblingTemp finds its count.
    ++log.outstanding;
    // Without a log the replace goes on: only the clean-up after a crash is lost.
    if (log.fd >= 0)
        (void)WriteAll(log.fd, path.c_str(), path.size() + 1);
}

void ForgetSiblingTemp()
{
    SiblingLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    // A child that has noted nothing itself leaves its parent's log alone, and a call too many
    // can't take the count below zero.
    if (log.pid != getpid() || log.outstanding == 0)
        return;
    if (--log.outstanding == 0 && log.fd >= 0) {
        struct stat st;
        if (fstat(log.fd, &st) == 0 && st.st_size >= kLogTrimSize)
            (void)ftruncate(log.fd, 0);
    }
}

void RemoveOrphanedSiblingTemps()
{
    const std::string dir = GetReplaceJournalDir(false);
    if (dir.empty())
        return;
    const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return;
    std::vector<std::string> logs;
    // closedir closes the descriptor it was given, so it gets a duplicate; dirfd is needed again
    // for the logs.
    if (DIR* d = fdopendir(dup(dirfd))) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 6 && name.compare(0, 2, "s-") == 0 &&
                name.compare(name.size() - 4, 4, ".log") == 0)
                logs.push_back(name);
        }
        closedir(d);
    }
    for (const std::string& name : logs) {
        // flock also conflicts between two opens within one process, so this process's own log is
        // passed over like that of any other live one.
        const int fd = OpenUnlockedFile(dirfd, name, O_RDONLY);
        if (fd < 0)
            continue;
        std::string text;
        char buf[65536];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            text.append(buf, size_t(n));
        }
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\0', at);
            if (end == std::string::npos)
                break; // a last entry cut short by the crash names nothing made yet
            RemoveOrphan(text.substr(at, end - at));
            at = end + 1;
        }
        // The log goes last, after its names were tried, so a crash during the clean-up leaves it
        // for the next run. It is unlinked while still locked.
        unlinkat(dirfd, name.c_str(), 0);
        close(fd);
    }
    close(dirfd);
}
