#include "platform/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "platform/FileInfo.h"

namespace {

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

wxString CreateTempFile(const wxString& prefix, const wxString& suffix, int* fd, const wxString& folder)
{
    if (fd)
        *fd = -1;
    const wxString dir = folder.empty() ? GetPrivateTempDir() : folder;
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
