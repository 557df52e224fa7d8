#include "platform/SingleInstance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/FileInfo.h"
#include "platform/TempDir.h"

namespace {

constexpr char kSlotPrefix[] = "Quillmark-instance-";
constexpr char kSlotSuffix[] = ".lock";
// Held only while a process reads the slots and takes one, so two starting at once never pick
// the same number.
constexpr char kSlotGuard[] = "Quillmark-instance.lock";
constexpr char kSocketName[] = "Quillmark-raise.sock";
constexpr char kRaiseRequest[] = "raise\n";
constexpr size_t kRaiseLength = sizeof kRaiseRequest - 1;
// Far beyond any number of windows a user keeps open; keeps the arithmetic away from overflow.
constexpr int kMaxSlot = 999999;
// A peer that says nothing is let go after this long; no more than this many wait at once (the
// oldest goes first, so a real request always gets through).
constexpr guint kPeerTimeoutMs = 2000;
constexpr size_t kMaxPeers = 8;

std::string SlotName(int slot)
{
    return kSlotPrefix + std::to_string(slot) + kSlotSuffix;
}

// The slot number of a lock file's name: digits without a leading zero, 0 for any other name.
int SlotOfName(const char* name)
{
    const size_t prefix = sizeof kSlotPrefix - 1, suffix = sizeof kSlotSuffix - 1;
    const size_t len = std::strlen(name);
    if (len <= prefix + suffix || std::strncmp(name, kSlotPrefix, prefix) != 0 ||
        std::strcmp(name + len - suffix, kSlotSuffix) != 0)
        return 0;
    const std::string digits(name + prefix, len - prefix - suffix);
    if (digits.size() > 6 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int slot = std::stoi(digits);
    return slot <= kMaxSlot ? slot : 0;
}

bool IsOurRegularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Opens (creating when asked) a lock file inside the folder, never through a link.
int OpenLockAt(int dirfd, const std::string& name, bool create)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = openat(dirfd, name.c_str(), flags, 0600);
    if (fd >= 0 && !IsOurRegularFile(fd)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool IsSlotHeld(int dirfd, const char* name)
{
    const int fd = OpenLockAt(dirfd, name, false);
    if (fd < 0)
        return errno != ENOENT; // gone since the listing: free; anything else cannot be a lock
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return held;
}

std::vector<int> ScanHeldSlots(int dirfd)
{
    std::vector<int> held;
    if (DIR* d = fdopendir(dup(dirfd))) {
        while (const dirent* e = readdir(d)) {
            const int slot = SlotOfName(e->d_name);
            if (slot > 0 && IsSlotHeld(dirfd, e->d_name))
                held.push_back(slot);
        }
        closedir(d);
    }
    std::sort(held.begin(), held.end());
    return held;
}

int OpenFolder(const wxString& folder)
{
    const std::string path = PathToBytes(folder);
    if (path.empty())
        return -1;
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Waits a little for the guard; a process stuck while holding it must not keep others from
// starting, so after that the slots are read without it.
int TakeSlotGuard(int dirfd)
{
    const int fd = OpenLockAt(dirfd, kSlotGuard, true);
    if (fd < 0)
        return -1;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        usleep(10000);
    }
    close(fd);
    return -1;
}

class FolderGuard {
public:
    explicit FolderGuard(const wxString& folder) : m_dirfd(OpenFolder(folder))
    {
        if (m_dirfd >= 0)
            m_guard = TakeSlotGuard(m_dirfd);
    }
    ~FolderGuard()
    {
        if (m_guard >= 0)
            close(m_guard);
        if (m_dirfd >= 0)
            close(m_dirfd);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    int Folder() const { return m_dirfd; }

private:
    int m_dirfd = -1;
    int m_guard = -1;
};

bool IsPrivateFolderOfOurs(const char* path)
{
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

bool PeerIsUs(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == geteuid();
}

// A connection to the socket at path, made without waiting: a listener that has stopped taking
// connections must not hold up a starting program. -1 when nobody listens there.
int ConnectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string SocketPath(const std::string& folder)
{
    return folder + "/" + kSocketName;
}

// Shorter than the well-known name, so whatever folder can hold that can hold this one too.
std::string FreshSocketName()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937_64 gen{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
    std::string name = ".qm-raise-";
    for (int i = 0; i < 8; ++i)
        name += alphabet[gen() % (sizeof alphabet - 1)];
    return name;
}

} // namespace

wxString GetInstanceRuntimeDir()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolderOfOurs(runtime))
        return PathFromBytes(runtime);
    return GetPrivateTempDir();
}

int InstanceNumberFor(const std::vector<int>& heldSlots)
{
    if (heldSlots.empty())
        return 0;
    return std::min(*std::max_element(heldSlots.begin(), heldSlots.end()), kMaxSlot) + 1;
}

std::vector<int> GetHeldInstanceSlots(const wxString& folder)
{
    const FolderGuard guard(folder);
    return guard.Folder() >= 0 ? ScanHeldSlots(guard.Folder()) : std::vector<int>();
}

CInstanceSlot::CInstanceSlot(const wxString& folder, bool numbered)
{
    const FolderGuard guard(folder);
    if (guard.Folder() < 0)
        return;
    // Without the guard another process may take the slot between the listing and the lock:
    // list again and take the next.
    for (int attempt = 0; attempt < 5 && m_fd < 0; ++attempt) {
        const std::vector<int> held = ScanHeldSlots(guard.Folder());
        m_number = numbered ? InstanceNumberFor(held) : 0;
        const int slot = std::max(m_number, 1);
        if (slot > kMaxSlot || (!numbered && !held.empty() && held.front() == 1))
            break;
        const int fd = OpenLockAt(guard.Folder(), SlotName(slot), true);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            m_slot = slot;
        } else if (fd >= 0) {
            close(fd);
        }
    }
}

CInstanceSlot::~CInstanceSlot()
{
    // The lock file stays: removing it could let a process that opened it a moment earlier lock
    // a file nobody else sees any more.
    if (m_fd >= 0)
        close(m_fd);
}

bool SendRaiseRequest(const wxString& folder)
{
    const std::string dir = PathToBytes(folder);
    if (dir.empty())
        return false;
    const int fd = ConnectTo(SocketPath(dir));
    if (fd < 0)
        return false;
    const bool sent =
        PeerIsUs(fd) && send(fd, kRaiseRequest, kRaiseLength, MSG_NOSIGNAL) == ssize_t(kRaiseLength);
    close(fd);
    return sent;
}

// The listening socket and the peers that have connected but not yet said what they want. Its
// sources live on the default main context, which the GUI thread runs.
struct CSingleInstance::Listener {
    struct Peer {
        Listener* owner = nullptr;
        int fd = -1;
        guint watch = 0;
        guint timer = 0;
        std::string received;
    };

    int fd = -1;
    guint watch = 0;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    RaiseHandler onRaise;
    std::vector<std::unique_ptr<Peer>> peers;

    ~Listener()
    {
        while (!peers.empty())
            Drop(peers.front().get());
        if (watch)
            g_source_remove(watch);
        if (fd >= 0)
            close(fd);
        // Only our own socket is removed, never one that has since replaced it.
        struct stat st;
        if (!path.empty() && lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
            unlink(path.c_str());
    }

    void Drop(Peer* peer)
    {
        if (peer->watch)
            g_source_remove(peer->watch);
        if (peer->timer)
            g_source_remove(peer->timer);
        close(peer->fd);
        peers.erase(
            std::find_if(peers.begin(), peers.end(), [peer](const auto& p) { return p.get() == peer; }));
    }

    static gboolean OnConnection(gint, GIOCondition, gpointer data)
    {
        Listener* self = static_cast<Listener*>(data);
        for (int accepted = 0; accepted < 32; ++accepted) {
            const int peerFd = accept4(self->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (peerFd < 0)
                break;
            if (!PeerIsUs(peerFd)) {
                close(peerFd);
                continue;
            }
            if (self->peers.size() >= kMaxPeers)
                self->Drop(self->peers.front().get());
            auto peer = std::make_unique<Peer>();
            peer->owner = self;
            peer->fd = peerFd;
            peer->watch =
                g_unix_fd_add(peerFd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnPeerData, peer.get());
            peer->timer = g_timeout_add(kPeerTimeoutMs, OnPeerTimeout, peer.get());
            self->peers.push_back(std::move(peer));
        }
        return G_SOURCE_CONTINUE;
    }

    static gboolean OnPeerData(gint, GIOCondition condition, gpointer data)
    {
        Peer* peer = static_cast<Peer*>(data);
        Listener* self = peer->owner;
        char buffer[16];
        const ssize_t got = recv(peer->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // A broken connection would report itself again at once: only a plain "not yet" waits.
        if (got < 0 && (errno == EAGAIN || errno == EINTR) && !(condition & (G_IO_ERR | G_IO_HUP)))
            return G_SOURCE_CONTINUE;
        if (got > 0)
            peer->received.append(buffer, size_t(got));
        const std::string& text = peer->received;
        const bool complete = text == kRaiseRequest;
        const bool partial = got > 0 && text.size() < kRaiseLength &&
                             std::string(kRaiseRequest).compare(0, text.size(), text) == 0;
        if (partial)
            return G_SOURCE_CONTINUE;
        // The peer is finished with either way; the handler runs last, with nothing of ours
        // left to touch, so it may run a nested event loop.
        self->Drop(peer);
        if (complete) {
            const RaiseHandler handler = self->onRaise;
            if (handler)
                handler();
        }
        return G_SOURCE_REMOVE;
    }

    static gboolean OnPeerTimeout(gpointer data)
    {
        Peer* peer = static_cast<Peer*>(data);
        peer->timer = 0;
        peer->owner->Drop(peer);
        return G_SOURCE_REMOVE;
    }
};

namespace {

// The socket is made under a name of its own, closed to others, and only then moved to the
// well-known name, so nobody ever finds it open to others and no process-wide umask is touched.
// An entry already at the name is replaced only when it is a socket nobody answers on.
std::unique_ptr<CSingleInstance::Listener> StartListening(const std::string& folder)
{
    auto listener = std::make_unique<CSingleInstance::Listener>();
    const std::string path = SocketPath(folder);
    const std::string fresh = folder + "/" + FreshSocketName();
    sockaddr_un published, addr;
    if (!FillAddress(path, published) || !FillAddress(fresh, addr))
        return nullptr;
    listener->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener->fd < 0)
        return nullptr;
    if (bind(listener->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return nullptr;
    bool moved = false;
    if (chmod(fresh.c_str(), 0600) == 0 && listen(listener->fd, 16) == 0) {
        struct stat old;
        bool vacant = lstat(path.c_str(), &old) != 0 && errno == ENOENT;
        if (!vacant && S_ISSOCK(old.st_mode) && old.st_uid == geteuid()) {
            const int live = ConnectTo(path);
            if (live >= 0)
                close(live);
            else
                vacant = true;
        }
        moved = vacant && rename(fresh.c_str(), path.c_str()) == 0;
    }
    struct stat st;
    if (!moved || lstat(path.c_str(), &st) != 0) {
        unlink(fresh.c_str());
        return nullptr;
    }
    listener->path = path;
    listener->dev = st.st_dev;
    listener->ino = st.st_ino;
    listener->watch =
        g_unix_fd_add(listener->fd, G_IO_IN, CSingleInstance::Listener::OnConnection, listener.get());
    return listener;
}

} // namespace

CSingleInstance::CSingleInstance(const wxString& folder) : m_folder(PathToBytes(folder)) {}

CSingleInstance::~CSingleInstance()
{
    // The socket goes while the lock is still held, so the next first instance finds it gone.
    m_listener.reset();
    if (m_lockFd >= 0)
        close(m_lockFd);
}

bool CSingleInstance::Claim(RaiseHandler onRaise)
{
    if (m_folder.empty() || m_lockFd >= 0)
        return true;
    const int dirfd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return true;
    const int fd = OpenLockAt(dirfd, "Quillmark-" + std::to_string(geteuid()) + ".lock", true);
    close(dirfd);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool another = errno == EWOULDBLOCK;
        close(fd);
        if (!another)
            return true;
        // A first instance that is not listening yet (or cannot) is not raised; this one ends
        // all the same.
        SendRaiseRequest(PathFromBytes(m_folder));
        return false;
    }
    m_lockFd = fd;
    m_listener = StartListening(m_folder);
    if (m_listener)
        m_listener->onRaise = std::move(onRaise);
    return true;
}

bool CSingleInstance::IsListening() const
{
    return m_listener != nullptr;
}
