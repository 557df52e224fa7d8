#include "platform/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "platform/FileInfo.h"
#include "platform/ReplaceJournal.h"

namespace {

constexpr char kProcessFolderPrefix[] = "proc-";
// Deeper than anything the program makes; a limit all the same for a folder we only clear.
constexpr int kMaxClearDepth = 16;

// Ours: a real folder (not a link), owned by us, closed to everybody else.
bool IsOurPrivateDir(const std::string& dir)
{
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

bool IsUsableBase(const char* base)
{
    struct stat st;
    return base && base[0] == '/' && stat(base, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(base, W_OK | X_OK) == 0;
}

std::string RandomPart()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 gen{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
    std::string s(10, 'x');
    for (char& c : s)
        c = alphabet[gen() % (sizeof alphabet - 1)];
    return s;
}

std::vector<std::string> FolderNames(int dirfd)
{
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(dirfd))) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Removes everything inside the folder open at dirfd, never following a link out of it.
void RemoveContents(int dirfd, int depth)
{
    for (const std::string& name : FolderNames(dirfd)) {
        struct stat st;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxClearDepth)
                continue;
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue;
            RemoveContents(sub, depth + 1);
            close(sub);
            unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd, name.c_str(), 0);
        }
    }
}

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// This process's folder. Never destroyed: it is removed at exit, after static objects may be gone.
struct ProcessFolder {
    std::mutex lock;
    pid_t pid = 0;
    std::string parent; // the private folder it lies in
    std::string path;
    int fd = -1; // holds the lock
    bool exitHandler = false;
};

ProcessFolder& Own()
{
    static ProcessFolder* own = new ProcessFolder;
    return *own;
}

bool StillOurs(const ProcessFolder& own)
{
    struct stat named, held;
    return own.fd >= 0 && lstat(own.path.c_str(), &named) == 0 && S_ISDIR(named.st_mode) &&
           fstat(own.fd, &held) == 0 && SameEntry(named, held);
}

void Release(ProcessFolder& own, bool remove)
{
    if (own.fd >= 0) {
        if (remove) {
            RemoveContents(own.fd, 0);
            rmdir(own.path.c_str());
        }
        close(own.fd);
    }
    own.fd = -1;
    own.path.clear();
    own.parent.clear();
}

void RemoveOwnFolderAtExit()
{
    ProcessFolder& own = Own();
    std::lock_guard<std::mutex> guard(own.lock);
    if (own.pid == getpid())
        Release(own, StillOurs(own));
}

void RemoveStaleIn(const std::string& parent)
{
    const int pfd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pfd < 0)
        return;
    for (const std::string& name : FolderNames(pfd)) {
        if (name.compare(0, sizeof kProcessFolderPrefix - 1, kProcessFolderPrefix) != 0)
            continue;
        const int fd = openat(pfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A free lock means its process is gone; a live one holds it for as long as it runs.
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveContents(fd, 0);
            unlinkat(pfd, name.c_str(), AT_REMOVEDIR);
        }
        close(fd);
    }
    close(pfd);
}

} // namespace

wxString MakePrivateTempDir(const wxString& base)
{
    std::string root = PathToBytes(base);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!IsUsableBase(root.c_str()))
        return wxString();
    const std::string name = root + "/quillmark-" + std::to_string(geteuid());
    if (mkdir(name.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsOurPrivateDir(name))
            return PathFromBytes(name);
    }
    // Somebody else holds the name (or it is a link): take a fresh folder of our own instead of
    // giving up or trusting theirs.
    std::string pattern = name + "-XXXXXX";
    if (mkdtemp(pattern.data()) && IsOurPrivateDir(pattern))
        return PathFromBytes(pattern);
    return wxString();
}

wxString GetPrivateTempDir()
{
    static std::mutex lock;
    static wxString dir;
    static std::string madeFor;
    std::string bases;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(var);
        bases += std::string(value ? value : "") + '\0';
    }
    std::lock_guard<std::mutex> guard(lock);
    // Checked again on every use: a cleaner may have removed it since, or the environment
    // may name another place now.
    if (!dir.empty() && bases == madeFor && IsOurPrivateDir(PathToBytes(dir)))
        return dir;
    madeFor = bases;
    dir.clear();
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* base = std::getenv(var);
        if (base && *base) {
            dir = MakePrivateTempDir(wxString(base, *wxConvFileName));
            if (!dir.empty())
                return dir;
        }
    }
    dir = MakePrivateTempDir("/tmp");
    return dir;
}

wxString GetProcessTempDir()
{
    const wxString privateDir = GetPrivateTempDir();
    const std::string parent = PathToBytes(privateDir);
    if (parent.empty())
        return wxString();
    ProcessFolder& own = Own();
    std::lock_guard<std::mutex> guard(own.lock);
    if (own.pid != getpid()) {
        // A forked child: the folder it inherited is its parent's. Closing this copy of the
        // descriptor leaves the parent's lock alone.
        if (own.fd >= 0)
            close(own.fd);
        own.fd = -1;
        own.path.clear();
        own.parent.clear();
        own.pid = getpid();
    }
    if (own.parent == parent && StillOurs(own))
        return PathFromBytes(own.path);
    // Moved elsewhere (the environment changed): the old folder is ours to remove. One that a
    // cleaner took away is only let go.
    Release(own, own.parent != parent && StillOurs(own));
    RemoveStaleIn(parent);
    for (int attempt = 0; attempt < 20 && own.fd < 0; ++attempt) {
        std::string made = parent + "/" + kProcessFolderPrefix + "XXXXXX";
        if (!mkdtemp(made.data()))
            break;
        const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat named, held;
        // Another process cleaning up may have taken it between its making and this lock.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(made.c_str(), &named) == 0 &&
            SameEntry(named, held)) {
            own.fd = fd;
            own.path = made;
            own.parent = parent;
        } else {
            close(fd);
        }
    }
    if (own.fd < 0)
        return wxString();
    if (!own.exitHandler) {
        own.exitHandler = true;
        std::atexit(RemoveOwnFolderAtExit);
    }
    return PathFromBytes(own.path);
}

void RemoveStaleTempFolders()
{
    const std::string parent = PathToBytes(GetPrivateTempDir());
    if (!parent.empty())
        RemoveStaleIn(parent);
}

std::vector<std::string> GetOwnTempFolders()
{
    std::vector<std::string> out;
    for (const std::string& dir : {PathToBytes(GetPrivateTempDir()), GetReplaceJournalDir(false)}) {
        char real[PATH_MAX];
        if (!dir.empty() && realpath(dir.c_str(), real))
            out.push_back(real);
    }
    return out;
}

wxString CreateTempFile(const wxString& prefix, const wxString& suffix, int* fd, const wxString& folder)
{
    if (fd)
        *fd = -1;
    const wxString dir = folder.empty() ? GetProcessTempDir() : folder;
    if (dir.empty())
        return wxString();
    const std::string head = PathToBytes(dir + "/" + prefix);
    const std::string tail = suffix.empty() ? std::string() : PathToBytes(suffix);
    if (head.empty() || (!suffix.empty() && tail.empty())) {
        errno = EINVAL;
        return wxString();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = head + RandomPart() + tail;
        const int f = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f >= 0) {
            if (fd)
                *fd = f;
            else
                close(f);
            return PathFromBytes(name);
        }
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}
