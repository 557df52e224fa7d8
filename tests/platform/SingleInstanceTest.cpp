/*
 * Exercises how several running copies of a program divide numbers between them and how a later
 * copy asks the first to come forward. Both rest on files in one shared folder: advisory locks
 * tell who is alive, and a Unix socket carries the request to raise. Most tests play several
 * instances inside one process by locking files through separate descriptors, while the last ones
 * start a probe program and talk to it through pipes. The listener works on the GLib main context,
 * so a test in this process has to pump that context before a request can be accepted or a handler
 * counted.
 */
#include "platform/SingleInstance.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"
#include "platform/TempDir.h"

// Passed on to the spawned probes, so they see the same environment as the test.
extern char** environ;

namespace {

// Sole owner of a descriptor. Declaring the moves removes the copies, so one descriptor is not
// closed twice, and -1 stands for holding nothing. For a locked file the close is also what gives
// the lock up, so the lifetime of the object is the time the slot stays held.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        // Swapping hands the old descriptor to the other object, whose destructor then closes it.
        // With a temporary on the right, that happens at the end of the statement.
        std::swap(fd, other.fd);
        return *this;
    }
};

// Runs the default main context, where the listener's sources live, until cond holds.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // timeout. A condition may have side effects, such as reaping a child, because it is not
    // evaluated again once it has returned true.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The iteration must not block: conditions may depend on things the context knows nothing
        // of, such as a child's exit, and a blocking call could then outlast the deadline. The
        // short sleep keeps the idle loop from spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Lets the full time pass with a condition that cannot hold. Tests use it before checking that
// something did not happen, since an unwanted event needs its chance to arrive first.
void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Gives each test a fresh folder, so locks, sockets and numbers from one test cannot affect
// another or meet those of a program in real use.
class InstanceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real name afterwards.
        std::string pattern = PathToBytes(GetPrivateTempDir()) + "/instances-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        folder = PathFromBytes(dir);
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    // These names have to match what the tested code builds, because the tests place and look for
    // files under them directly.
    std::string SlotPath(int n) const { return dir + "/Quillmark-instance-" + std::to_string(n) + ".lock"; }
    std::string SocketPath() const { return dir + "/Quillmark-raise.sock"; }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }

    // A running instance's slot, held through a descriptor of its own.
    Fd HoldFile(const std::string& path) const
    {
        // flock belongs to the open file description, not to the process. A file opened here
        // therefore conflicts with the same file opened by the tested code, even in one process,
        // which lets a test stand in for other instances. LOCK_NB turns an unexpected holder into
        // a failed expectation instead of a hang.
        Fd f(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        EXPECT_GE(f.fd, 0) << path;
        EXPECT_EQ(flock(f.fd, LOCK_EX | LOCK_NB), 0) << path;
        return f;
    }
    // The locks last as long as the returned vector, so callers must keep it in a variable while
    // they look at the slots.
    std::vector<Fd> HoldSlots(const std::vector<int>& slots) const
    {
        std::vector<Fd> held;
        for (int n : slots)
            held.push_back(HoldFile(SlotPath(n)));
        return held;
    }

    std::string dir;
    wxString folder;
};

// ---- the run-time folder ----

class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const char* value)
    {
        // The value is copied because the pointer from getenv may become invalid once setenv
        // changes the variable. A null saved means the variable was not set, which the destructor
        // restores as unset and not as empty.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            saved = std::make_unique<std::string>(old);
        if (value)
            setenv("XDG_RUNTIME_DIR", value, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    ~ScopedRuntimeDir()
    {
        if (saved)
            setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::unique_ptr<std::string> saved;
};

TEST_F(InstanceFolder, SingleInstanceRuntimeDirIsXdgOnlyWhenPrivate)
{
    const std::string good = dir + "/good", shared = dir + "/shared", file = dir + "/file";
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The mode given to mkdir is cut down by the umask, so chmod is needed to get exactly 0755.
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0700)), 0);
    const struct {
        const char* name;
        std::string value;
        bool unset;
        bool usesIt;
    } cases[] = {
        {"private folder", good, false, true},
        {"trailing slash", good + "/", false, true},
        {"open to others", shared, false, false},
        {"a file", file, false, false},
        {"missing", dir + "/missing", false, false},
        {"relative", "good", false, false},
        {"empty", "", false, false},
        {"unset", "", true, false},
    };
    // Makes the relative case meaningful: from here "good" names a folder that exists and is
    // private, so it can be refused only for being relative and not for being missing.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const auto& c : cases) {
        // Set before both calls below, because the expected fallback is computed under the same
        // environment as the result.
        const ScopedRuntimeDir env(c.unset ? nullptr : c.value.c_str());
        const wxString got = GetInstanceRuntimeDir();
        if (c.usesIt) {
            EXPECT_EQ(PathToBytes(got), c.value) << c.name;
        } else {
            // Falls back to the private temporary folder the same environment gives.
            EXPECT_EQ(got, GetPrivateTempDir()) << c.name;
            EXPECT_FALSE(got.empty()) << c.name;
            struct stat st;
            ASSERT_EQ(stat(PathToBytes(got).c_str(), &st), 0) << c.name;
            // No bit for group or others may be set, so 0700 passes and 0750 does not.
            EXPECT_EQ(st.st_mode & 077, 0u) << c.name;
        }
    }
    // Steps out before TearDown deletes the folder, so that later tests do not run in a working
    // directory that is gone.
    ASSERT_EQ(chdir("/"), 0);
    // The check never changes the user's folder.
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// ---- instance numbers and slots ----

TEST(SingleInstanceNumbers, OneAboveTheHighestHeldSlot)
{
    // With nothing held the number is 0, otherwise it is the highest plus one. {1, 3} gives 4, not
    // the free 2, and {5, 1, 2} gives 6 just as {1, 2, 5} does, so the order of the input does not
    // matter.
    const struct {
        std::vector<int> held;
        int number;
    } cases[] = {
        {{}, 0}, {{1}, 2}, {{2}, 3}, {{1, 2, 5}, 6}, {{5, 1, 2}, 6}, {{1, 3}, 4}, {{7}, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstanceNumberFor(c.held), c.number) << ::testing::PrintToString(c.held);
}

TEST_F(InstanceFolder, SingleInstanceSlotFollowsTheHeldSlots)
{
    const struct {
        std::vector<int> held;
        int number;
        int slot;
    } cases[] = {
        {{}, 0, 1},        // the first window has no number
        {{1}, 2, 2},       // a window without a number counts as 1
        {{1, 2, 5}, 6, 6}, // one above the highest, gaps are not filled
        {{2}, 3, 3},       // the first one has gone; its number is not taken back
        {{1, 2}, 3, 3},
    };
    for (const auto& c : cases) {
        const std::vector<Fd> held = HoldSlots(c.held);
        // The set sorts the numbers, matching the ascending order in which the held slots are
        // reported.
        std::set<int> now(c.held.begin(), c.held.end());
        EXPECT_EQ(GetHeldInstanceSlots(folder), std::vector<int>(now.begin(), now.end()));
        {
            // Lives in a block of its own so its lock is released before the next case. The held
            // files are released at the end of the iteration too, so each case starts with free
            // slots although the files remain on disk.
            const CInstanceSlot slot(folder);
            EXPECT_EQ(slot.GetInstanceNumber(), c.number) << ::testing::PrintToString(c.held);
            EXPECT_EQ(slot.GetSlot(), c.slot) << ::testing::PrintToString(c.held);
            now.insert(c.slot);
            EXPECT_EQ(GetHeldInstanceSlots(folder), std::vector<int>(now.begin(), now.end()));
        }
    }
    // Lock files outlive their holders, and a free one is not counted.
    EXPECT_EQ(access(SlotPath(6).c_str(), F_OK), 0);
    // Slot 6 was taken in the third case, so its file is known to exist. With its lock gone it
    // must not push the next number up to 7.
    EXPECT_TRUE(GetHeldInstanceSlots(folder).empty());
}

TEST_F(InstanceFolder, SingleInstanceNumbersOfClosedInstancesAreReused)
{
    auto first = std::make_unique<CInstanceSlot>(folder);
    auto second = std::make_unique<CInstanceSlot>(folder);
    auto third = std::make_unique<CInstanceSlot>(folder);
    EXPECT_EQ(first->GetInstanceNumber(), 0);
    EXPECT_EQ(second->GetInstanceNumber(), 2);
    EXPECT_EQ(third->GetInstanceNumber(), 3);
    EXPECT_EQ(GetHeldInstanceSlots(folder), (std::vector<int>{1, 2, 3}));

    // Slots 1 and 2 remain held, so the highest plus one is 3 again.
    third.reset();
    CInstanceSlot again(folder);
    EXPECT_EQ(again.GetInstanceNumber(), 3);

    // Now 1 and 3 are held. Slot 2 is free but lies below the highest, so the next number is 4.
    second.reset();
    CInstanceSlot fourth(folder);
    EXPECT_EQ(fourth.GetInstanceNumber(), 4);

    // Even with slot 1 free, 3 and 4 are still held and the next number is 5. Numbering starts
    // over only when no slot is held.
    first.reset();
    EXPECT_EQ(GetHeldInstanceSlots(folder), (std::vector<int>{3, 4}));
    CInstanceSlot fifth(folder);
    EXPECT_EQ(fifth.GetInstanceNumber(), 5);
}

TEST_F(InstanceFolder, SingleInstanceSlotNamesOtherThanSlotsAreIgnored)
{
    // The files are really locked, so they can be left out only because of their names. Among them
    // are zero, a leading zero, a sign, a number too large for an integer, a different case and
    // extra text after the ending. If 9 were read from the last one, the new instance would become
    // 10 instead of having no number.
    std::vector<Fd> held;
    for (const char* name :
         {"Quillmark-instance-0.lock", "Quillmark-instance-07.lock", "Quillmark-instance-x.lock",
          "Quillmark-instance-3.lockx", "Quillmark-instance--4.lock", "Quillmark-instance-.lock",
          "Quillmark-instance-99999999999999999999.lock", "Quillmark-instance.lock",
          "quillmark-instance-5.lock", "Quillmark-instance-9.lock.tmp"})
        held.push_back(HoldFile(dir + "/" + name));
    EXPECT_TRUE(GetHeldInstanceSlots(folder).empty());
    const CInstanceSlot slot(folder);
    EXPECT_EQ(slot.GetInstanceNumber(), 0);
    EXPECT_EQ(slot.GetSlot(), 1);
}

TEST_F(InstanceFolder, SingleInstanceSlotNameThatIsNoLockCountsAsHeld)
{
    // A number whose slot cannot be locked would be handed out again and again: skip past it.
    ASSERT_EQ(mkdir(SlotPath(4).c_str(), 0700), 0);
    // The link points at slot 1, which does not exist. Opening it with creation and following it
    // would make and lock slot 1's file under the name of slot 2. The link and the folder count as
    // held instead, so {2, 4} leads to 5.
    ASSERT_EQ(symlink(SlotPath(1).c_str(), SlotPath(2).c_str()), 0);
    EXPECT_EQ(GetHeldInstanceSlots(folder), (std::vector<int>{2, 4}));
    const CInstanceSlot slot(folder);
    EXPECT_EQ(slot.GetInstanceNumber(), 5);
    EXPECT_EQ(slot.GetSlot(), 5);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to the missing target.
    ASSERT_EQ(lstat(SlotPath(2).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(lstat(SlotPath(1).c_str(), &st), 0) << "never created through the link";
}

TEST_F(InstanceFolder, SingleInstanceUnnumberedSlot)
{
    {
        // Passing false asks for no number. Slot 1 is still taken when free, so that numbered
        // instances started later know a window is there.
        const CInstanceSlot alone(folder, false);
        EXPECT_EQ(alone.GetInstanceNumber(), 0);
        EXPECT_EQ(alone.GetSlot(), 1);
        // A numbered instance started beside it counts its window.
        const CInstanceSlot next(folder);
        EXPECT_EQ(next.GetInstanceNumber(), 2);
    }
    {
        // Slot 1 is taken, and an unnumbered instance does not look for another one. Slot 0 means
        // that it holds none.
        const std::vector<Fd> held = HoldSlots({1, 3});
        const CInstanceSlot beside(folder, false);
        EXPECT_EQ(beside.GetInstanceNumber(), 0);
        EXPECT_EQ(beside.GetSlot(), 0);
    }
    {
        // Only slot 1 matters to an unnumbered instance. A numbered one would get 4 here, because
        // 3 is held.
        const std::vector<Fd> held = HoldSlots({3});
        const CInstanceSlot beside(folder, false);
        EXPECT_EQ(beside.GetInstanceNumber(), 0);
        EXPECT_EQ(beside.GetSlot(), 1);
    }
}

TEST_F(InstanceFolder, SingleInstanceSlotInAFolderThatCannotBeUsed)
{
    for (const wxString& where :
         {wxString(), PathFromBytes(dir + "/missing"), PathFromBytes(dir + "/afile")}) {
        // The third path is turned into a plain file just before use, to cover a path that exists
        // but is not a folder. The second stays missing.
        if (where.EndsWith("afile")) {
            ASSERT_EQ(close(open(PathToBytes(where).c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        }
        // Without a usable folder there is neither number nor slot, and construction still
        // succeeds, so the program can start.
        const CInstanceSlot slot(where);
        EXPECT_EQ(slot.GetInstanceNumber(), 0) << where;
        EXPECT_EQ(slot.GetSlot(), 0) << where;
        EXPECT_TRUE(GetHeldInstanceSlots(where).empty()) << where;
    }
}

TEST_F(InstanceFolder, SingleInstanceSlotLocksAreNotInheritedByStartedPrograms)
{
    const CInstanceSlot slot(folder);
    ASSERT_EQ(slot.GetSlot(), 1);
    // Opened just to learn the device and inode of the lock file. It has to be closed before the
    // scan below, as it would match too and was opened without the close-on-exec flag.
    const int fd = open(SlotPath(1).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat mine;
    ASSERT_EQ(fstat(fd, &mine), 0);
    close(fd);
    bool found = false;
    // The slot does not reveal its descriptor, so the low descriptor numbers are searched for one
    // that refers to the same file. fstat fails on unused numbers, which are passed over.
    for (int i = 0; i < 1024; ++i) {
        struct stat st;
        if (fstat(i, &st) == 0 && st.st_dev == mine.st_dev && st.st_ino == mine.st_ino) {
            found = true;
            EXPECT_NE(fcntl(i, F_GETFD) & FD_CLOEXEC, 0);
        }
    }
    // Without this the test would pass even if no descriptor had matched and no flag had been
    // looked at.
    EXPECT_TRUE(found);
}

// ---- single-instance lock and the raise socket ----

// A connection to the listener in this process, which accepts only while the context runs.
int ConnectRaw(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, and the structure was zeroed, so the path
    // stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // Non-blocking because listener and client share a thread. If the queue of waiting connections
    // is full, a blocking connect would wait for an accept that this very thread has to perform.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int result = -1;
    PumpUntil(
        [&] {
            result = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            // On Linux a full queue on a Unix socket gives EAGAIN, and then the context is pumped
            // so the listener can accept some before the next try. Other errors end the loop at
            // once and the caller gets -1.
            return result == 0 || errno != EAGAIN;
        },
        5000);
    if (result != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking, so callers choose per call with MSG_DONTWAIT.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A socket at path that nobody answers on any more, as a killed instance leaves it.
void MakeStaleSocket(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    // Closing does not remove the name that bind created. What remains is a socket file on which a
    // connect is refused.
    close(fd);
}

// Adds a count of raise requests to the folder fixture. The handler captures the fixture and runs
// while the test pumps the context, so a plain int is enough and the count cannot change between
// pumps.
class RaiseTest : public InstanceFolder {
protected:
    CSingleInstance::RaiseHandler Counter()
    {
        return [this] { ++raised; };
    }
    int raised = 0;
};

TEST_F(RaiseTest, SingleInstanceSecondClaimRaisesTheFirst)
{
    CSingleInstance first(folder);
    ASSERT_TRUE(first.Claim(Counter()));
    EXPECT_TRUE(first.IsListening());
    struct stat st;
    ASSERT_EQ(lstat(SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Just the owner may read or write, so other ordinary users cannot connect.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    int secondRaised = 0;
    {
        // The failed claim itself sends the request, which is why the count reaches 1 before any
        // explicit SendRaiseRequest.
        CSingleInstance second(folder);
        EXPECT_FALSE(second.Claim([&] { ++secondRaised; }));
        EXPECT_FALSE(second.IsListening());
    }
    // The request was sent while nothing was pumping. It waits in the socket until now, even
    // though its sender is already gone.
    EXPECT_TRUE(PumpUntil([&] { return raised == 1; }));
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(PumpUntil([&] { return raised == 3; }));
    // Waiting for 3 alone would miss a request that was counted twice, so a little more time is
    // given for a fourth to show up.
    PumpFor(50);
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(secondRaised, 0);
    // The second one's end left the first one's socket alone.
    EXPECT_EQ(lstat(SocketPath().c_str(), &st), 0);
}

TEST_F(RaiseTest, SingleInstanceEndingTheFirstFreesTheName)
{
    {
        CSingleInstance first(folder);
        ASSERT_TRUE(first.Claim(Counter()));
    }
    struct stat st;
    EXPECT_NE(lstat(SocketPath().c_str(), &st), 0) << "socket removed";
    // With no socket there is nobody to tell, and the sender learns this from the result.
    EXPECT_FALSE(SendRaiseRequest(folder));
    CSingleInstance next(folder);
    EXPECT_TRUE(next.Claim(Counter()));
    EXPECT_TRUE(next.IsListening());
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(PumpUntil([&] { return raised == 1; }));
}

TEST_F(RaiseTest, SingleInstanceNobodyListeningStillEndsTheSecond)
{
    // A first instance that has not started listening yet: the second ends all the same.
    const Fd lock = HoldFile(dir + "/Quillmark-" + std::to_string(geteuid()) + ".lock");
    // The lock alone decides who is first. That no socket exists makes the request fail but does
    // not change the answer of the claim.
    CSingleInstance second(folder);
    EXPECT_FALSE(second.Claim(Counter()));
    EXPECT_FALSE(SendRaiseRequest(folder));
}

TEST_F(RaiseTest, SingleInstanceStaleSocketIsReplaced)
{
    // No lock is held here, so the claim succeeds and the leftover name has to be cleared before
    // the new listener can bind to it.
    MakeStaleSocket(SocketPath());
    EXPECT_FALSE(SendRaiseRequest(folder));
    CSingleInstance first(folder);
    ASSERT_TRUE(first.Claim(Counter()));
    EXPECT_TRUE(first.IsListening());
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(PumpUntil([&] { return raised == 1; }));
}

TEST_F(RaiseTest, SingleInstanceOthersAtTheSocketNameAreLeftAlone)
{
    // A live listener that is not ours, a file and a folder: none is removed or replaced, and
    // the instance runs without taking requests.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // Declared outside the branches so that the foreign listener stays open until the end of
        // the iteration. Closed earlier, it would turn into a stale socket, which may be replaced.
        Fd live;
        if (kind == 0) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, SocketPath().c_str(), sizeof addr.sun_path - 1);
            live = Fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_EQ(bind(live.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ASSERT_EQ(listen(live.fd, 4), 0);
        } else if (kind == 1) {
            ASSERT_EQ(close(open(SocketPath().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        } else {
            ASSERT_EQ(mkdir(SocketPath().c_str(), 0700), 0);
        }
        struct stat before, after;
        ASSERT_EQ(lstat(SocketPath().c_str(), &before), 0);
        {
            CSingleInstance first(folder);
            EXPECT_TRUE(first.Claim(Counter()));
            EXPECT_FALSE(first.IsListening());
        }
        ASSERT_EQ(lstat(SocketPath().c_str(), &after), 0);
        // The same inode shows that the entry was neither deleted and made anew nor replaced by a
        // rename.
        EXPECT_EQ(before.st_ino, after.st_ino);
        // Cleared for the next kind, which needs the name free. A folder needs rmdir, as unlink
        // refuses it.
        if (kind == 2)
            rmdir(SocketPath().c_str());
        else
            unlink(SocketPath().c_str());
        // No socket under a name of its own left behind.
        EXPECT_EQ(Names(), std::set<std::string>{"Quillmark-" + std::to_string(geteuid()) + ".lock"});
    }
}

TEST_F(RaiseTest, SingleInstanceAnythingButTheRequestIsIgnored)
{
    CSingleInstance first(folder);
    ASSERT_TRUE(first.Claim(Counter()));
    // The one accepted message is the six bytes of "raise" and a newline, followed by the end of
    // the stream. The entries miss it by too little, too much, case, or a zero byte; the explicit
    // lengths keep those zero bytes, which would otherwise end the string. The last entry is far
    // longer than a request could be.
    const std::vector<std::string> garbage = {
        "",
        "r",
        "raise",
        "RAISE\n",
        "raise\r\n",
        "raisex\n",
        "raise\nraise\n",
        std::string("raise\n\0", 7),
        std::string("ra\0se\n", 6),
        " raise\n",
        "show\n",
        std::string(100000, 'x'),
    };
    std::vector<Fd> peers;
    for (const std::string& text : garbage) {
        Fd fd(ConnectRaw(SocketPath()));
        ASSERT_GE(fd.fd, 0);
        if (!text.empty()) {
            // The long text may not fit into the socket buffer, and its reader runs on this
            // thread, so a blocking send could hang. A partial send is enough for the test, and
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
            EXPECT_GT(send(fd.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT), 0);
        }
        // Ends the writing side, so the listener can judge what it got as complete. The reading
        // side stays open to notice later that the listener has hung up.
        shutdown(fd.fd, SHUT_WR);
        peers.push_back(std::move(fd));
    }
    PumpFor(200);
    EXPECT_EQ(raised, 0);
    // A request split over several writes is still one request.
    {
        Fd fd(ConnectRaw(SocketPath()));
        ASSERT_GE(fd.fd, 0);
        for (const char* part : {"ra", "is", "e\n"}) {
            // The three parts are two bytes each and add up to the six of a request. Pumping in
            // between makes the listener meet the unfinished message.
            ASSERT_EQ(send(fd.fd, part, 2, MSG_NOSIGNAL), 2);
            PumpFor(20);
        }
        EXPECT_TRUE(PumpUntil([&] { return raised == 1; }));
    }
    // The listener dropped every peer: each sees the end of its connection.
    for (const Fd& fd : peers) {
        // A hang-up makes poll report the descriptor ready even where there is nothing to read, so
        // a count of 1 shows that the connection was closed.
        pollfd p{fd.fd, POLLIN, 0};
        EXPECT_TRUE(PumpUntil([&] { return poll(&p, 1, 0) == 1; }, 2000));
    }
}

TEST_F(RaiseTest, SingleInstanceSilentPeersNeitherBlockNorLinger)
{
    CSingleInstance first(folder);
    ASSERT_TRUE(first.Claim(Counter()));
    std::vector<Fd> silent;
    for (int i = 0; i < 20; ++i) {
        // Connects and then neither writes nor closes, so the listener gets no sign on which it
        // could end the connection by itself.
        silent.emplace_back(ConnectRaw(SocketPath()));
        ASSERT_GE(silent.back().fd, 0);
    }
    PumpFor(50);
    // However many wait, a real request gets through at once.
    EXPECT_TRUE(SendRaiseRequest(folder));
    // The limit is one second, shorter than the five allowed below for letting the silent peers
    // go, so waiting for those to time out first is less likely to pass unnoticed.
    EXPECT_TRUE(PumpUntil([&] { return raised == 1; }, 1000));
    // And the silent ones are let go after a while.
    const pollfd last{silent.back().fd, POLLIN, 0};
    EXPECT_TRUE(PumpUntil(
        [&] {
            pollfd p = last;
            return poll(&p, 1, 0) == 1;
        },
        5000));
    char c;
    // Zero bytes is the end of the stream, which tells a closed connection apart from data sent
    // back.
    EXPECT_EQ(recv(silent.back().fd, &c, 1, MSG_DONTWAIT), 0);
}

TEST_F(RaiseTest, SingleInstancePeersOfAnotherUserAreIgnored)
{
    // Only a privileged process can change to another user id.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to act as another user";
    CSingleInstance first(folder);
    ASSERT_TRUE(first.Claim(Counter()));
    // Open the way for the other user, as a mistaken setup might.
    ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
    // Both the folder and the socket are opened, so the connection gets through and the refusal
    // must come from the listener looking at who is calling.
    ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group is changed before the user, because afterwards the right to do so is gone. The
    // child leaves through _exit in every case, so destructors do not run and the copy of first
    // cannot remove the parent's socket. Codes 10 to 13 tell which step failed.
    if (child == 0) {
        // From inside the folder: the folders above it stay closed to the other user.
        if (chdir(dir.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        // The socket is named relative to the working directory, since the full path leads through
        // folders this user may not enter.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, "Quillmark-raise.sock");
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(11);
        if (send(fd, "raise\n", 6, MSG_NOSIGNAL) != 6)
            _exit(12);
        char c;
        // Wait for the listener to drop the connection.
        _exit(recv(fd, &c, 1, 0) <= 0 ? 0 : 13);
    }
    int status = 0;
    // WNOHANG keeps the context running while the child lives. A blocking wait would deadlock: the
    // child waits for the listener to drop it, and the listener runs only when this process pumps.
    ASSERT_TRUE(PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PumpFor(50);
    EXPECT_EQ(raised, 0);
    // The listener still serves its own user after turning the other one away.
    EXPECT_TRUE(SendRaiseRequest(folder));
    EXPECT_TRUE(PumpUntil([&] { return raised == 1; }));
}

TEST_F(RaiseTest, SingleInstanceHandlerMayRunANestedLoop)
{
    CSingleInstance first(folder);
    int nested = 0;
    ASSERT_TRUE(first.Claim([&] {
        if (++raised == 1) {
            // As a dialog's loop would: the second request arrives inside the first handler.
            EXPECT_TRUE(SendRaiseRequest(folder));
            // Pumps the context from inside a handler that the context is running. It gets to 2
            // only if the listener can be entered again before its first handler has returned; the
            // inner call skips this branch, so it nests just once.
            PumpUntil([&] { return raised == 2; }, 2000);
            nested = raised;
        }
    }));
    EXPECT_TRUE(SendRaiseRequest(folder));
    // nested is 2 only if the second request was handled inside the first. Had it waited until the
    // first handler returned, nested would be 1.
    EXPECT_TRUE(PumpUntil([&] { return raised == 2 && nested == 2; }));
}

TEST_F(RaiseTest, SingleInstanceInAFolderThatCannotBeUsed)
{
    // Start as the first rather than end silently.
    for (const wxString& where :
         {wxString(), PathFromBytes(dir + "/missing"), PathFromBytes(dir + "/" + std::string(120, 'n'))}) {
        // This folder exists, but with 120 characters in its name alone the socket path is longer
        // than the 108 bytes Linux allows in sun_path. It covers the case where the folder is fine
        // and just the socket cannot be had.
        if (where.Contains("nnnn")) {
            ASSERT_EQ(mkdir(PathToBytes(where).c_str(), 0700), 0);
        }
        CSingleInstance one(where);
        EXPECT_TRUE(one.Claim(Counter())) << where;
        EXPECT_FALSE(one.IsListening()) << where;
        EXPECT_FALSE(SendRaiseRequest(where)) << where;
    }
}

// ---- across real processes ----

class Probe {
public:
    // Starts the probe with its standard input and output on two pipes, the input serving to ask
    // for its end and the output to report what it did.
    explicit Probe(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        // Close-on-exec keeps these ends out of probes started later. If one inherited the writing
        // end of another's input, closing it here would no longer end that input. The copies made
        // by dup2 do not carry the flag, so the child keeps 0 and 1.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The argument strings must stay alive until the spawn, as argv only points into them. By
        // convention the program's own path comes first.
        std::vector<std::string> all{QM_INSTANCE_PROBE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QM_INSTANCE_PROBE, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends are closed here so that reading its output reports the end when the
        // probe exits, instead of waiting on a writer in this process.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    // A probe still alive is killed and reaped, so a failed assertion leaves neither a running
    // process nor a zombie behind.
    ~Probe()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
    }

    // The next line the probe prints, "" when none comes in time.
    std::string ReadLine(int timeoutMs = 10000)
    {
        // The deadline covers the whole line, however many reads it takes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // One read may bring several lines. The rest stays in the buffer for the next call, so
            // the buffer is searched before waiting for more.
            const size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                return "";
            char chunk[256];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            // The output has ended or failed. Text without a final newline is not returned as a
            // line.
            if (got <= 0)
                return "";
            m_buffer.append(chunk, size_t(got));
        }
    }
    // Ends the probe the way the program ends: normally, when asked.
    int Finish()
    {
        // The end of its standard input is the signal for the probe to stop. Marking the
        // descriptor as -1 keeps the destructor from closing it again.
        close(m_in);
        m_in = -1;
        return Wait();
    }
    // SIGKILL cannot be caught, so the probe has no chance to clean up. The result is -1, because
    // it did not exit by itself.
    int Kill()
    {
        kill(m_pid, SIGKILL);
        return Wait();
    }
    int Wait()
    {
        int status = 0;
        // Forgets the id once the process is reaped, since the system may give it to another
        // process and the destructor would signal that one.
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

TEST_F(InstanceFolder, SingleInstanceAcrossProcesses)
{
    Probe first({"single", dir});
    // Waiting for the line makes sure that the first probe has the lock before the second is
    // started. Without it either could win.
    ASSERT_EQ(first.ReadLine(), "first");

    Probe second({"single", dir});
    EXPECT_EQ(second.ReadLine(), "ended");
    // Waits without closing the input, so the second probe must end on its own. Its status 3
    // differs from the 0 of a normal end.
    EXPECT_EQ(second.Wait(), 3);
    EXPECT_EQ(first.ReadLine(), "raised");

    // The first one dies without cleaning up: its lock goes with it, its socket stays.
    first.Kill();
    struct stat st;
    EXPECT_EQ(lstat(SocketPath().c_str(), &st), 0);
    // The kernel dropped the killed probe's lock, so this one becomes the first and has to replace
    // the socket left behind. The later "raised" shows that the new socket works.
    Probe next({"single", dir});
    ASSERT_EQ(next.ReadLine(), "first");
    Probe another({"single", dir});
    EXPECT_EQ(another.ReadLine(), "ended");
    EXPECT_EQ(next.ReadLine(), "raised");
    EXPECT_EQ(next.Finish(), 0);
    EXPECT_NE(lstat(SocketPath().c_str(), &st), 0) << "a normal end removes the socket";
}

TEST_F(InstanceFolder, SingleInstanceNumbersAcrossProcesses)
{
    auto a = std::make_unique<Probe>(std::vector<std::string>{"slot", dir});
    // Each line is read before the next probe starts, which makes the order, and with it the
    // numbers, certain.
    EXPECT_EQ(a->ReadLine(), "number 0 slot 1");
    auto b = std::make_unique<Probe>(std::vector<std::string>{"slot", dir});
    EXPECT_EQ(b->ReadLine(), "number 2 slot 2");
    auto c = std::make_unique<Probe>(std::vector<std::string>{"slot", dir});
    EXPECT_EQ(c->ReadLine(), "number 3 slot 3");
    EXPECT_EQ(GetHeldInstanceSlots(folder), (std::vector<int>{1, 2, 3}));

    // A killed instance frees its number as surely as one that ends.
    c->Kill();
    Probe d({"slot", dir});
    EXPECT_EQ(d.ReadLine(), "number 3 slot 3");
    EXPECT_EQ(b->Finish(), 0);
    // Slot 1 belongs to a and 3 to d, while 2 was freed by b. The next number is therefore 4.
    EXPECT_EQ(GetHeldInstanceSlots(folder), (std::vector<int>{1, 3}));
    Probe e({"slot", dir});
    EXPECT_EQ(e.ReadLine(), "number 4 slot 4");
    Probe f({"slot", dir, "unnumbered"});
    // Slot 1 is still held by a, so this unnumbered probe holds no slot.
    EXPECT_EQ(f.ReadLine(), "number 0 slot 0");
    EXPECT_EQ(a->Finish(), 0);
    // With a gone slot 1 is free and is taken, although 3 and 4 are held. The number stays 0.
    Probe g({"slot", dir, "unnumbered"});
    EXPECT_EQ(g.ReadLine(), "number 0 slot 1");
}

TEST_F(InstanceFolder, SingleInstanceNumbersOfInstancesStartedTogether)
{
    std::vector<std::unique_ptr<Probe>> probes;
    // Nothing is read between the starts, so the probes race for the slots. They stay alive, as
    // their input stays open until the vector goes.
    for (int i = 0; i < 8; ++i)
        probes.push_back(std::make_unique<Probe>(std::vector<std::string>{"slot", dir}));
    // Which probe gets which number is left to chance, so only the collection is compared. A
    // multiset keeps duplicates, so two probes with the same slot would show up as one line too
    // many and another missing.
    std::multiset<std::string> lines;
    for (auto& p : probes)
        lines.insert(p->ReadLine());
    const std::multiset<std::string> expected{"number 0 slot 1", "number 2 slot 2", "number 3 slot 3",
                                              "number 4 slot 4", "number 5 slot 5", "number 6 slot 6",
                                              "number 7 slot 7", "number 8 slot 8"};
    EXPECT_EQ(lines, expected);
}

} // namespace
