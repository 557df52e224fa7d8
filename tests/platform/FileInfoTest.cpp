/*
 * Exercises file metadata on real files: reading it by path, by folder descriptor plus name or by
 * open descriptor, and changing write times and modes. The fixture gives each of its tests a fresh
 * folder, and the tests set modes and times through plain system calls so that the expected values
 * do not depend on the functions being tested. The remaining tests need no files: they cover the
 * permission rule, the conversion of times to local dates and the conversion of paths to and from
 * UTF-8 bytes.
 */
#include "platform/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "platform/TempDir.h"

namespace {

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = PathToBytes(GetPrivateTempDir()) + "/fileinfo-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so dir may only be taken from
        // pattern after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { wxFileName::Rmdir(PathFromBytes(dir), wxPATH_RMDIR_RECURSIVE); }

    // Creates a file with exactly the given permission bits and returns its full path. It uses
    // EXPECT because the ASSERT macros return without a value, which a function returning a string
    // cannot do.
    std::string Make(const std::string& name, mode_t mode, const std::string& content = "abc")
    {
        const std::string path = dir + "/" + name;
        // Opened with owner write access first, as the final mode may forbid writing; the chmod
        // below then sets that mode untouched by the umask.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    // Asks stat directly and drops the file type, keeping the permission, set-id and sticky bits.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    std::string dir;
};

TEST_F(FileInfoTest, AttributeBitsAreSynthesisedFromModeNameAndType)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool directory;
        uint32_t expected;
    };
    // Expected bits add up from independent sources: .folder with 0555 is a directory, has a
    // leading dot and lacks the owner's write bit, so it gets all three flags.
    const Case cases[] = {
        {"plain.txt", 0644, false, 0},
        {"locked.txt", 0444, false, FileAttrReadOnly},
        // Only the owner's bit counts for the owner: others' write bits do not make it writable.
        {"group-writable.txt", 0464, false, FileAttrReadOnly},
        {".profile", 0600, false, FileAttrHidden},
        {".locked", 0400, false, FileAttrHidden | FileAttrReadOnly},
        {"none", 0000, false, FileAttrReadOnly},
        {"folder", 0755, true, FileAttrDirectory},
        {".folder", 0555, true, FileAttrDirectory | FileAttrHidden | FileAttrReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.directory) {
            path = dir + "/" + c.name;
            ASSERT_EQ(mkdir(path.c_str(), c.mode), 0);
            // mkdir applies the umask, so 0755 under a umask of 027 would become 0750; chmod sets
            // the mode in full.
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        } else {
            path = Make(c.name, c.mode);
        }
        FileInfo info;
        ASSERT_TRUE(GetFileInfo(PathFromBytes(path), info));
        EXPECT_EQ(info.attributes, c.expected);
        EXPECT_EQ(info.IsReadOnly(), (c.expected & FileAttrReadOnly) != 0);
        EXPECT_EQ(info.mode & 07777, c.mode);
        // The walk reads the same entry relative to its folder and must agree.
        const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        FileInfo at;
        ASSERT_TRUE(GetFileInfoAt(dirfd, c.name, at));
        close(dirfd);
        EXPECT_EQ(at.attributes, info.attributes);
        chmod(path.c_str(), 0755);
    }
}

TEST_F(FileInfoTest, DotEntriesAndTrailingSlashesAreNotHidden)
{
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(dir + "/."), info));
    EXPECT_EQ(info.attributes & FileAttrHidden, 0u);
    ASSERT_TRUE(GetFileInfo(PathFromBytes(dir + "/.."), info));
    EXPECT_EQ(info.attributes & FileAttrHidden, 0u);
    // A trailing slash must not turn the last name into an empty one: ".cache/" is still hidden,
    // whereas "." and ".." above are not, despite their leading dot.
    const std::string hidden = dir + "/.cache";
    ASSERT_EQ(mkdir(hidden.c_str(), 0700), 0);
    ASSERT_TRUE(GetFileInfo(PathFromBytes(hidden + "/"), info));
    EXPECT_EQ(info.attributes, uint32_t(FileAttrHidden | FileAttrDirectory));
}

// The first class that matches decides alone, even if a later one would grant more. With 0577 the
// owner has r-x and is refused, although group and others may write; with 0757 the same holds for
// a group member.
TEST(FileInfoReadOnly, UsesTheWriteBitOfTheCallersClass)
{
    const uid_t me = geteuid();
    const gid_t myGroup = getegid();
    // An owner and a group that are surely not ours.
    const uid_t other = me + 12345;
    const gid_t otherGroup = gid_t(myGroup + 12345);
    struct Case {
        mode_t mode;
        uid_t uid;
        gid_t gid;
        bool readOnly;
    };
    const Case cases[] = {
        {0200, me, otherGroup, false}, {0577, me, otherGroup, true},     {0020, other, myGroup, false},
        {0757, other, myGroup, true},  {0002, other, otherGroup, false}, {0770, other, otherGroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << " uid " << std::dec << c.uid);
        EXPECT_EQ(IsModeReadOnlyForUser(c.mode, c.uid, c.gid), c.readOnly);
    }
}

TEST_F(FileInfoTest, MissingEntryGivesAbsentAttributes)
{
    FileInfo info;
    // A stale value, to show that a failed call resets the structure instead of leaving old data
    // in it.
    info.size = 99;
    EXPECT_FALSE(GetFileInfo(PathFromBytes(dir + "/missing"), info));
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.attributes, FileAttrAbsent);
    EXPECT_EQ(info.size, 0u);
    EXPECT_FALSE(GetFileInfo(wxString(), info));
}

TEST_F(FileInfoTest, SymlinksAreFollowedUnlessAskedNotTo)
{
    const std::string target = Make("target.txt", 0644, "12345");
    const std::string link = dir + "/link";
    // The relative target is resolved from the link's own folder, so the working folder does not
    // matter.
    ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(link), info));
    EXPECT_TRUE(info.IsRegular());
    // Five bytes is the size of the target's content, which shows that the link was followed.
    EXPECT_EQ(info.size, 5u);
    ASSERT_TRUE(GetFileInfo(PathFromBytes(link), info, false));
    EXPECT_TRUE(info.IsSymlink());
}

TEST_F(FileInfoTest, KeepsSizeAndRawWriteTime)
{
    const std::string path = Make("big", 0644, std::string(70000, 'x'));
    const timespec stamp{1500000000, 123456789};
    ASSERT_TRUE(SetFileWriteTime(PathFromBytes(path), stamp));
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(path), info));
    EXPECT_EQ(info.size, 70000u);
    EXPECT_EQ(info.writeTime.tv_sec, stamp.tv_sec);
    EXPECT_EQ(info.writeTime.tv_nsec, stamp.tv_nsec);
    // Not every file system records a birth time, so it is checked only where one was reported.
    if (info.hasBirthTime) {
        EXPECT_GT(info.birthTime.tv_sec, 0);
    }
}

TEST_F(FileInfoTest, AnOpenFileTellsWhatItsPathTells)
{
    const std::string path = Make(".hidden", 0640, std::string(5000, 'y'));
    ASSERT_TRUE(SetFileWriteTime(PathFromBytes(path), timespec{1600000000, 42}));
    FileInfo byPath, byFd;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(path), byPath));
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(GetOpenFileInfo(fd, byFd));
    close(fd);
    EXPECT_EQ(byFd.size, byPath.size);
    // Inode and device together identify a file, so these two lines prove that both calls
    // described the same one.
    EXPECT_EQ(byFd.ino, byPath.ino);
    EXPECT_EQ(byFd.dev, byPath.dev);
    EXPECT_EQ(byFd.mode, byPath.mode);
    EXPECT_EQ(byFd.writeTime.tv_sec, byPath.writeTime.tv_sec);
    EXPECT_EQ(byFd.writeTime.tv_nsec, byPath.writeTime.tv_nsec);
    // Without a name nothing marks it hidden; every other bit agrees.
    EXPECT_EQ(byFd.attributes | FileAttrHidden, byPath.attributes);

    FileInfo none;
    EXPECT_FALSE(GetOpenFileInfo(-1, none));
    EXPECT_EQ(none.attributes, uint32_t(FileAttrAbsent));
}

TEST_F(FileInfoTest, RestoringTheWriteTimeLeavesTheAccessTimeAlone)
{
    const std::string path = Make("stamp", 0644);
    // utimensat takes the access time first and the write time second. Both differ from the new
    // stamp, so a change to either one shows.
    timespec times[2] = {{1000000000, 5}, {1100000000, 6}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(SetFileWriteTime(PathFromBytes(path), timespec{1200000000, 999999999}));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 5);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 999999999);
    EXPECT_FALSE(SetFileWriteTime(PathFromBytes(dir + "/missing"), times[1]));
}

TEST_F(FileInfoTest, NormalModeThenRestoreGivesBackTheExactMode)
{
    // Mode 0 is a real mode and must come back too; so must the set-id and sticky bits.
    for (const mode_t mode : {mode_t(0444), mode_t(0), mode_t(0640), mode_t(02555), mode_t(01400)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const std::string path = Make("mode", mode);
        FileInfo saved;
        ASSERT_TRUE(GetFileInfo(PathFromBytes(path), saved));
        ASSERT_TRUE(SetFileModeNormal(PathFromBytes(path)));
        // Only the owner's write bit is added: 0444 becomes 0644, 0 becomes 0200 and 02555 becomes
        // 02755.
        EXPECT_EQ(ModeOf(path), mode | S_IWUSR);
        FileInfo now;
        ASSERT_TRUE(GetFileInfo(PathFromBytes(path), now));
        EXPECT_FALSE(now.IsReadOnly());
        ASSERT_TRUE(RestoreFileMode(PathFromBytes(path), saved.mode));
        EXPECT_EQ(ModeOf(path), mode);
        // The next round reuses the name, and Make could not reopen a file left without owner
        // write permission, unless run by root.
        unlink(path.c_str());
    }
}

TEST_F(FileInfoTest, RestoreWithoutASavedModeChangesNothing)
{
    const std::string path = Make("nosaved", 0640);
    // An empty optional stands for "no mode saved". Zero could not play that part, since it is a
    // mode a file can really have.
    EXPECT_FALSE(RestoreFileMode(PathFromBytes(path), std::nullopt));
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    EXPECT_FALSE(SetFileModeNormal(PathFromBytes(dir + "/missing")));
}

// A fixed zone with daylight saving time, written out so no zone database is needed.
class ScopedTimeZone {
public:
    // Switches the whole process to the given zone until the object goes out of scope. The old
    // value is copied before setenv replaces it, and tzset makes the C library read the new one.
    explicit ScopedTimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had = old != nullptr;
        if (had)
            previous = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different things, so a variable that was not there is
        // removed again.
        if (had)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had = false;
    std::string previous;
};

TEST(FileTimeConversion, UsesTheOffsetInForceAtThatDate)
{
    // POSIX zone strings count hours west of Greenwich as positive, so CET-1 is one hour ahead of
    // UTC. Summer time runs from the last Sunday in March to the last Sunday in October.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2021-01-15 12:00:00 UTC (winter, +1) and 2021-07-15 12:00:00 UTC (summer, +2).
    const wxDateTime winter = TimespecToDateTime(timespec{1610712000, 250000000});
    const wxDateTime summer = TimespecToDateTime(timespec{1626350400, 0});
    ASSERT_TRUE(winter.IsValid());
    EXPECT_EQ(winter.GetHour(), 13);
    // 250000000 nanoseconds are 250 milliseconds, so the fraction of the second survives the
    // conversion.
    EXPECT_EQ(winter.GetMillisecond(), 250);
    EXPECT_EQ(summer.GetHour(), 14);
    // The zone changes only the displayed hour; the instant behind it stays the same.
    EXPECT_EQ(summer.GetTicks(), time_t(1626350400));
}

TEST(FilePathBytes, RoundTripsUtf8Names)
{
    // ASCII takes a shorter way than the rest; both must give the same bytes.
    EXPECT_EQ(PathToBytes(wxT("/usr/src/a b~.c")), "/usr/src/a b~.c");
    EXPECT_EQ(PathFromBytes("/usr/src/a b~.c"), wxT("/usr/src/a b~.c"));
    EXPECT_EQ(PathToBytes(wxString::FromUTF8("/ascii/then/\xC3\xA9")), "/ascii/then/\xC3\xA9");
    EXPECT_EQ(PathFromBytes("/ascii/then/\xC3\xA9"), wxString::FromUTF8("/ascii/then/\xC3\xA9"));

    // Mixes a two-byte and a four-byte UTF-8 sequence, the latter for a character beyond U+FFFF.
    const wxString name = wxString::FromUTF8("/tmp/caf\xC3\xA9 \xF0\x9F\x98\x80.txt");
    const std::string bytes = PathToBytes(name);
    EXPECT_EQ(bytes, "/tmp/caf\xC3\xA9 \xF0\x9F\x98\x80.txt");
    EXPECT_EQ(PathFromBytes(bytes), name);
    EXPECT_TRUE(PathToBytes(wxString()).empty());
}

} // namespace
