#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include <wx/datetime.h>
#include <wx/string.h>

// The attribute bits the file model speaks of. On Linux they are synthesised from the mode and
// the name: system and archive are never set.
enum FileAttributeBits : uint32_t {
    FileAttrReadOnly = 1,
    FileAttrHidden = 2,
    FileAttrSystem = 4,
    FileAttrDirectory = 16,
    FileAttrArchive = 32,
};
// "Attributes absent": every bit set.
constexpr uint32_t FileAttrAbsent = 0xFFFFFFFFu;

// What the file model needs to know of one file system entry, read with one statx call.
struct FileInfo {
    uint32_t attributes = FileAttrAbsent;
    mode_t mode = 0; // st_mode, type bits included
    uid_t uid = 0;
    gid_t gid = 0;
    uint64_t size = 0;
    uint64_t nlink = 0;
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool hasBirthTime = false; // not every file system reports a creation time
    timespec birthTime{};
    timespec accessTime{};
    timespec writeTime{}; // kept raw: restoring it through wxDateTime would lose precision

    bool IsValid() const { return attributes != FileAttrAbsent; }
    bool IsDirectory() const { return S_ISDIR(mode); }
    bool IsRegular() const { return S_ISREG(mode); }
    bool IsSymlink() const { return S_ISLNK(mode); }
    bool IsReadOnly() const { return IsValid() && (attributes & FileAttrReadOnly) != 0; }
};

// The bytes the file system sees for a path (the file-name conversion); empty when the path
// cannot be converted.
std::string PathToBytes(const wxString& path);
wxString PathFromBytes(const std::string& bytes);

// Fills info for path; false (info reset, errno set) when the entry cannot be read.
// followSymlinks false describes a symlink itself.
bool GetFileInfo(const wxString& path, FileInfo& info, bool followSymlinks = true);
// The same for a name inside an open folder (the walk): name is the raw base name.
bool GetFileInfoAt(int dirfd, const char* name, FileInfo& info, bool followSymlinks = true);
// The same for an open file; it has no name here, so it is never marked hidden.
bool GetOpenFileInfo(int fd, FileInfo& info);

// Whether the write bit of the calling user's class (owner, group, other) is clear. Root is not
// special-cased: a file without write bits counts as read-only for everybody.
bool IsModeReadOnlyForUser(mode_t mode, uid_t uid, gid_t gid);
// The synthesised attribute bits for an entry with this mode and owner and this base name.
uint32_t SynthesiseAttributes(mode_t mode, uid_t uid, gid_t gid, const char* baseName);

// A time stamp as local wxDateTime: milliseconds since the epoch, so the offset in force at that
// date applies.
wxDateTime TimespecToDateTime(const timespec& ts);

// Adds the owner's write bit ("normal attributes"). False with errno set on failure.
bool SetFileModeNormal(const wxString& path);
// Puts a saved mode back exactly (permission, set-id and sticky bits). Without a saved mode
// nothing is changed and the result is false.
bool RestoreFileMode(const wxString& path, std::optional<mode_t> savedMode);
// Sets the last-write time to the raw saved value; the access time is left alone.
bool SetFileWriteTime(const wxString& path, const timespec& writeTime);
