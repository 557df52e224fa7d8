/*
 * Puts a file into states that a rewrite in place can or cannot leave behind, and checks that
 * IsRewriteState tells the two apart. Begin writes the old content and fills in the record, with
 * the sums and the new content stored beside it; a case then changes the file, and Ours hands
 * everything to the check. Path and record are shared through the fixture, so Begin has to run
 * before the change and Ours after it.
 */
#include "platform/RewriteState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"
#include "platform/TickWait.h"

// Which files a record of a rewrite in place may be finished on: those in a state its copy could
// have left them in (killed at any moment, or with pages written out of order by a crash), and
// no other, above all not one the user has restored or edited since.
namespace {

// Old and new content differ in every byte, so each page tells which one it holds.
std::string Pattern(char first, size_t size, size_t period)
{
    std::string s(size, ' ');
    // Neither 26 nor 23, the periods used here, divides 4096, so neighbouring pages differ as
    // well: page 1 starts 14 letters further on for 26 (4096 % 26) and 2 for 23. Right content at
    // the wrong page would not match.
    for (size_t i = 0; i < size; ++i)
        s[i] = char(first + i % period);
    return s;
}

// Lower case, while the new content uses A to W. 10000 bytes make two full pages and a tail of
// 1808, so the last segment is a short one.
const std::string kOld = Pattern('a', 10000, 26);

void WriteAt(const std::string& path, off_t at, const std::string& data)
{
    // No O_TRUNC: bytes outside the written range keep what they had, which is how a half-copied
    // file is made.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), at), ssize_t(data.size()));
    close(fd);
}

void WriteWhole(const std::string& path, const std::string& data)
{
    // O_TRUNC empties the file but keeps its inode, so device and inode still match the record and
    // cannot give a restored file away.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    close(fd);
}

void SetSize(const std::string& path, uint64_t size)
{
    ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
}

class RewriteStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { wxFileName::Rmdir(PathFromBytes(dir), wxPATH_RMDIR_RECURSIVE); }

    // The file with its old content, and the record of a rewrite to fresh, taken from it as the
    // rewrite takes it right before it begins.
    void Begin(const std::string& fresh, mode_t mode)
    {
        path = dir + "/file.txt";
        // The open below has no O_TRUNC: a file of 13000 bytes from the case before would keep its
        // last 3000 behind the 10000 written here.
        unlink(path.c_str());
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, kOld.data(), kOld.size()), ssize_t(kOld.size()));
        ASSERT_EQ(fchmod(fd, mode), 0);
        // A fixed write time far in the past: a later write shows against it, and a case can put
        // exactly the same time back.
        const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(futimens(fd, past), 0);
        // Read after fchmod and futimens, since both move the change time that goes into the
        // record.
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        std::string sums;
        ASSERT_TRUE(SumOldSegments(fd, kOld.size(), fresh.size(), sums));
        close(fd);
        intent = RewriteIntent();
        intent.target = path;
        intent.dev = st.st_dev;
        intent.ino = st.st_ino;
        intent.length = fresh.size();
        intent.mode = mode;
        intent.oldSize = uint64_t(st.st_size);
        intent.oldWriteTime = st.st_mtim;
        intent.oldChangeTime = st.st_ctim;
        // Eight bytes a sum: with a new length of 7000, sums holds 32 bytes and the count is 4.
        intent.sumCount = sums.size() / 8;
        Store("sums", sums);
        Store("content", fresh);
    }

    void Store(const std::string& name, const std::string& data)
    {
        const std::string p = dir + "/" + name;
        unlink(p.c_str());
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
        close(fd);
    }

    bool Ours()
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int content = open((dir + "/content").c_str(), O_RDONLY | O_CLOEXEC);
        const int sums = open((dir + "/sums").c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        EXPECT_EQ(fstat(fd, &st), 0);
        bool ours = false;
        // The call is expected to return true for refused states too; the verdict itself comes
        // back through the last argument.
        EXPECT_TRUE(IsRewriteState(fd, st, intent, content, sums, 0, &ours));
        close(fd);
        close(content);
        close(sums);
        return ours;
    }

    std::string dir, path;
    RewriteIntent intent;
};

TEST_F(RewriteStateTest, OnlyAStateTheCopyCouldHaveLeftIsTheCopys)
{
    using Change =
        std::function<void(const std::string& path, const std::string& fresh, const RewriteIntent&)>;
    struct Case {
        const char* name;
        mode_t mode;
        Change change;
        bool ours;
    } const cases[] = {
        {"untouched", 0644, [](auto&, auto&, auto&) {}, true},
        {"only the owner's write bit, which the copy adds", 0444,
         [](const std::string& p, auto&, auto&) { ASSERT_EQ(chmod(p.c_str(), 0644), 0); }, true},
        {"lengthened, nothing written yet", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             // 13000 for the longer new content and 10001 for the shorter, so in both rounds the
             // file outgrows its old 10000 bytes, with zeros behind the old content.
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
         },
         true},
        {"one page new, the rest old", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
             WriteAt(p, 0, fresh.substr(0, 4096));
         },
         true},
        {"all the new content written, not yet cut", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
             // With 7000 new bytes, the old ones from 7000 to 10000 still stand behind them, then
             // the added zero.
             WriteAt(p, 0, fresh);
         },
         true},
        {"cut to the new length", 0644,
         [](const std::string& p, const std::string& fresh, auto&) { WriteWhole(p, fresh); }, true},
        {"pages written out of order by a crash", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
             // With 7000 new bytes, substr yields 2904, so the write ends exactly at the new
             // length, where the segments are split.
             WriteAt(p, 4096, fresh.substr(4096, 4096));
         },
         true},
        {"restored from a backup", 0644, [](const std::string& p, auto&, auto&) { WriteWhole(p, kOld); },
         false},
        {"restored with its old time of last write", 0644,
         [](const std::string& p, auto&, auto&) {
             WriteWhole(p, kOld);
             const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             // The write time is back at the recorded value, but the change time cannot be set by
             // a program and has moved on.
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), past, 0), 0);
         },
         false},
        {"restored and a byte added", 0644,
         [](const std::string& p, auto&, auto&) { WriteWhole(p, kOld + "x"); }, false},
        {"half written, then a byte of the old part edited", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
             WriteAt(p, 0, fresh.substr(0, 4096));
             // Byte 6000 lies in the second segment, [4096, 8192) or [4096, 7000) depending on the
             // new length. With the # in it, that segment is neither the old content nor the new.
             WriteAt(p, 6000, "#");
         },
         false},
        {"half written, then a byte of the new part edited", 0644,
         [](const std::string& p, const std::string& fresh, const RewriteIntent& i) {
             SetSize(p, ExtendedSize(i.oldSize, fresh.size()));
             WriteAt(p, 0, fresh.substr(0, 4096));
             WriteAt(p, 100, "#");
         },
         false},
        {"a size the copy never gives it", 0644,
         [](const std::string& p, auto&, const RewriteIntent& i) { SetSize(p, i.oldSize + 7); }, false},
    };
    // New content longer and shorter than the old.
    for (const size_t length : {13000u, 7000u}) {
        // The length decides how near a foreign state comes to a real one. For 7000, the old
        // content plus "x" has the extended size of 10001, and just its last byte, x instead of
        // zero, differs from a lengthened file. 10007 bytes fit neither round, whose extended
        // sizes are 13000 and 10001.
        const std::string fresh = Pattern('A', length, 23);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", new length " << length);
            Begin(fresh, c.mode);
            // File times advance in ticks of the kernel's clock. A change in the same tick as
            // Begin could carry the very change time that is in the record.
            WaitForTheNextTick(path);
            c.change(path, fresh, intent);
            EXPECT_EQ(Ours(), c.ours);
        }
    }
}

// The sums of the old content are taken per 4 KiB, and split at the new length, so a copy cut
// short anywhere a write ends leaves whole segments of each kind.
TEST_F(RewriteStateTest, SegmentsEndAtPagesAndAtTheNewLength)
{
    Begin(Pattern('A', 7000, 23), 0644);
    EXPECT_EQ(intent.sumCount, 4u); // [0, 4096) [4096, 7000) [7000, 8192) [8192, 10000)
    // 8192 is a page boundary already, so the split at the new length adds no segment: [0, 4096)
    // [4096, 8192) [8192, 10000).
    Begin(Pattern('A', 8192, 23), 0644);
    EXPECT_EQ(intent.sumCount, 3u);
    // At least one byte more than the old size, even when the new content is shorter or both are
    // empty.
    EXPECT_EQ(ExtendedSize(10000, 7000), 10001u);
    EXPECT_EQ(ExtendedSize(10000, 13000), 13000u);
    EXPECT_EQ(ExtendedSize(0, 0), 1u);
}

} // namespace
