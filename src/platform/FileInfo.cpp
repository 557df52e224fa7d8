/*
 * Reads file metadata, converts paths between wxString and the file system's bytes, and changes
 * modes and write times. The path, folder-relative and descriptor lookups all end in
 * FillFromStatx, which makes one statx call and derives the attribute bits from mode, owner and
 * base name. The read-only bit depends on the process's identity, which is shared by all lookups.
 * Functions that take a path convert it with PathToBytes and fail when that yields nothing.
 */
#include "platform/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The caller's identity, read once: the attribute bits are computed for every file the walk
// meets, with no further system call.
struct UserIdentity {
    uid_t euid;
    gid_t egid;
    std::vector<gid_t> groups;

    UserIdentity() : euid(geteuid()), egid(getegid())
    {
        // The call with size 0 only asks how many supplementary groups there are. If the second
        // call fails, the list ends up empty.
        const int n = getgroups(0, nullptr);
        if (n > 0) {
            groups.resize(size_t(n));
            const int got = getgroups(n, groups.data());
            groups.resize(got > 0 ? size_t(got) : 0);
        }
    }

    bool InGroup(gid_t gid) const
    {
        // The effective group is tested separately because getgroups may leave it out of its list.
        return gid == egid || std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
};

const UserIdentity& Identity()
{
    // Built on the first call and then kept, so a later change of the process's user or groups
    // goes unnoticed.
    static const UserIdentity identity;
    return identity;
}

timespec FromStatx(const statx_timestamp& t)
{
    timespec ts{};
    ts.tv_sec = time_t(t.tv_sec);
    ts.tv_nsec = long(t.tv_nsec);
    return ts;
}

bool FillFromStatx(int dirfd, const char* name, const char* baseName, FileInfo& info, bool followSymlinks,
                   int extraFlags = 0)
{
    // Reset before the call, so a failure leaves the attributes at FileAttrAbsent and IsValid()
    // false.
    info = FileInfo();
    struct statx stx;
    const int flags = AT_STATX_SYNC_AS_STAT | (followSymlinks ? 0 : AT_SYMLINK_NOFOLLOW) | extraFlags;
    if (statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    info.mode = stx.stx_mode;
    info.uid = stx.stx_uid;
    info.gid = stx.stx_gid;
    info.size = stx.stx_size;
    info.nlink = stx.stx_nlink;
    // Device 8:1 becomes 0x800000001. This packing differs from st_dev, so compare it only with
    // the dev of another FileInfo.
    info.dev = (uint64_t(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
    info.ino = stx.stx_ino;
    // The returned mask tells which fields were really filled in; a birth time that was asked for
    // may still be missing.
    info.hasBirthTime = (stx.stx_mask & STATX_BTIME) != 0;
    if (info.hasBirthTime)
        info.birthTime = FromStatx(stx.stx_btime);
    info.accessTime = FromStatx(stx.stx_atime);
    info.writeTime = FromStatx(stx.stx_mtime);
    info.attributes = SynthesiseAttributes(info.mode, info.uid, info.gid, baseName);
    return true;
}

} // namespace

namespace {

// File names are bytes on Linux. The toolkit's default conversion loses names that are not valid
// UTF-8 (or cannot open them again), so every path conversion, ours and the toolkit's own, goes
// through UTF-8 that carries an invalid byte as a private-use character and back.
// Never destroyed: the toolkit may still convert a file name while the program's statics go away.
wxMBConvUTF8& g_fileNameConv = *new wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);

bool InstallFileNameConverter()
{
    wxConvFileName = &g_fileNameConv;
    return true;
}

// Initialising this constant is what runs the installation. It must stay below g_fileNameConv,
// since initialisation within a file follows the order of definition.
const bool g_fileNameConvInstalled = InstallFileNameConverter();

} // namespace

std::string PathToBytes(const wxString& path)
{
    (void)g_fileNameConvInstalled;
    if (path.empty())
        return std::string();
    // Nearly every path is ASCII, which needs no converter.
    const wxStringCharType* wide = path.wx_str();
    const size_t length = path.length();
    std::string ascii(length, '\0');
    size_t i = 0;
    for (; i < length && wxUint32(wide[i]) < 0x80; ++i)
        ascii[i] = char(wide[i]);
    if (i == length)
        return ascii;
    const wxCharBuffer buf = path.mb_str(g_fileNameConv);
    // A failed conversion gives an empty string, which the functions below refuse before they make
    // a system call.
    if (!buf.data())
        return std::string();
    return std::string(buf.data(), buf.length());
}

wxString PathFromBytes(const std::string& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return wxString(std::wstring(bytes.begin(), bytes.end()));
    return wxString(bytes.c_str(), g_fileNameConv, bytes.size());
}

bool GetFileInfo(const wxString& path, FileInfo& info, bool followSymlinks)
{
    const std::string bytes = PathToBytes(path);
    if (bytes.empty()) {
        info = FileInfo();
        errno = ENOENT;
        return false;
    }
    // "dir/.cache/" is hidden like "dir/.cache": the base name is taken before trailing slashes.
    std::string trimmed = bytes;
    // "/home/u/.cache/" is trimmed to "/home/u/.cache", giving the base name ".cache"; the size
    // test keeps "/" from becoming empty. statx still gets the untrimmed bytes.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const char* baseName = trimmed.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return FillFromStatx(AT_FDCWD, bytes.c_str(), baseName, info, followSymlinks);
}

bool GetFileInfoAt(int dirfd, const char* name, FileInfo& info, bool followSymlinks)
{
    return FillFromStatx(dirfd, name, name, info, followSymlinks);
}

bool GetOpenFileInfo(int fd, FileInfo& info)
{
    if (fd < 0) {
        info = FileInfo();
        errno = EBADF;
        return false;
    }
    // With AT_EMPTY_PATH an empty name makes statx describe the descriptor itself.
    return FillFromStatx(fd, "", "", info, true, AT_EMPTY_PATH);
}

bool IsModeReadOnlyForUser(mode_t mode, uid_t uid, gid_t gid)
{
    const UserIdentity& me = Identity();
    // The first class that matches decides, as in the kernel's permission check. With mode 0464
    // the owner counts as read-only even as a member of the group, which may write.
    if (me.euid == uid)
        return (mode & S_IWUSR) == 0;
    if (me.InGroup(gid))
        return (mode & S_IWGRP) == 0;
    return (mode & S_IWOTH) == 0;
}

uint32_t SynthesiseAttributes(mode_t mode, uid_t uid, gid_t gid, const char* baseName)
{
    uint32_t bits = 0;
    if (IsModeReadOnlyForUser(mode, uid, gid))
        bits |= FileAttrReadOnly;
    if (baseName && baseName[0] == '.' && std::strcmp(baseName, ".") != 0 && std::strcmp(baseName, "..") != 0)
        bits |= FileAttrHidden;
    if (S_ISDIR(mode))
        bits |= FileAttrDirectory;
    return bits;
}

wxDateTime TimespecToDateTime(const timespec& ts)
{
    // The division drops what is below a millisecond: 1.999999999 s becomes 1999 ms.
    const wxLongLong ms = wxLongLong(int64_t(ts.tv_sec)) * 1000 + ts.tv_nsec / 1000000;
    return wxDateTime(ms);
}

bool SetFileModeNormal(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    struct stat st;
    if (bytes.empty() || stat(bytes.c_str(), &st) != 0)
        return false;
    // The mask strips the file type bits, which are no part of a mode to set: 0100444 becomes
    // 0644.
    return chmod(bytes.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool RestoreFileMode(const wxString& path, std::optional<mode_t> savedMode)
{
    if (!savedMode)
        return false;
    const std::string bytes = PathToBytes(path);
    if (bytes.empty()) {
        errno = ENOENT;
        return false;
    }
    return chmod(bytes.c_str(), *savedMode & 07777) == 0;
}

bool SetFileWriteTime(const wxString& path, const timespec& writeTime)
{
    const std::string bytes = PathToBytes(path);
    if (bytes.empty()) {
        errno = ENOENT;
        return false;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    // utimensat takes the access time first; UTIME_OMIT makes it skip that entry and ignore its
    // seconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = writeTime;
    return utimensat(AT_FDCWD, bytes.c_str(), times, 0) == 0;
}
