#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>

#include <wx/datetime.h>
#include <wx/dynarray.h>
#include <wx/string.h>

#include "platform/FileInfo.h"

class wxArchiveInputStream;
class wxArchiveOutputStream;
class wxArchiveEntry;

// The one path separator inside the program.
constexpr wxChar FilePathSeparator = wxT('/');

// One file of a search set. The walk, the archive listing and the callers that refill records
// from a path fill the public fields directly.
class CFileData {
public:
    // An empty record: empty texts, invalid times, size 0, attributes absent.
    CFileData();
    // A record from a path and what statx said of it (the walk). Information that could not be
    // read gives an empty record, the path not kept.
    CFileData(const wxString& path, const FileInfo& info);
    CFileData(const CFileData&) = default;
    CFileData& operator=(const CFileData&) = default;

    // The twelve virtual operations, in slot order.
    virtual bool IsNormalFile() const;
    virtual ~CFileData();
    virtual const wxString& GetFullPath() const;
    virtual wxString GetRelativePath() const; // path from rootLength on; begins with '/'
    virtual wxString GetNamePart() const;     // path from namePosition on: '/' and the name
    virtual wxString GetRootDir() const;      // the first rootLength characters of path
    virtual wxString GetDisplayName() const;
    virtual wxString GetArchivePath() const; // empty for a plain file
    // A plain file ignores the stream; a PDF gets its text in a temporary file (contentPath).
    // True for a plain file, unless its information could not be read (infoError).
    virtual bool PrepareContent(wxArchiveInputStream* stream);
    // A plain file ignores both arguments and deletes the temporary text file, if any.
    virtual bool ReleaseContent(bool keep, const wxString& resultPath);
    virtual bool WriteToArchive(wxArchiveOutputStream& out, bool keepTime);
    virtual bool IsReplacementFor(const wxArchiveEntry* entry) const;

    // Refills the record from the file on disk. A missing file gives false: path and times
    // cleared, flags false, size and attributes kept.
    bool SetFromPath(const wxString& newPath);
    // Adds the owner's write bit to path (before a replacement writes it).
    bool SetNormalAttribute();
    // Puts a mode saved from `mode` back exactly; nothing is done (false) without one.
    bool SetAttributes(std::optional<mode_t> savedMode);
    // Reads the size again from the file that is read for the search: the content path when
    // set, else path. False (size kept) when it cannot be read.
    bool RefreshSize();

    bool writable = false;
    bool isDirectory = false;
    wxDateTime creationTime;
    wxDateTime lastAccessTime;
    wxDateTime lastWriteTime;
    uint64_t size = 0;
    int rootLength = 0;
    int namePosition = 0;
    uint32_t attributes = FileAttrAbsent;
    wxString contentPath;
    wxString path;
    // Linux additions: the st_mode to restore after a replacement (mode 0 is a real mode, so it
    // is optional) and the raw last-write time that "keep file time stamp" restores.
    std::optional<mode_t> mode;
    std::optional<timespec> lastWriteStamp;
    // The walk could not read this entry's information (an errno; 0 when it could): only the path
    // and the name's place are known, and the run reports it as a file it cannot open.
    int infoError = 0;
    // The file's identity when the record was filled from the file system (0 and 0 otherwise)
    // and when that was, in milliseconds of the steady clock: a run soon after needs no second
    // look at a file to know it (FileInfoIsFresh).
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t readAtMs = 0;

private:
    void Fill(const wxString& newPath, const FileInfo& info);
};

WX_DEFINE_ARRAY_PTR(CFileData*, CFileDataArray);

// Whether a plain file is searched through the text of a PDF (PrepareContent), by its name.
bool IsPdfName(const wxString& path);

// Milliseconds of the steady clock, as records note when they were read.
int64_t SteadyMilliseconds();
// Whether the record's identity and size were read from the file system at or after sinceMs; never
// for a record whose information could not be read.
inline bool FileInfoIsFresh(const CFileData& file, int64_t sinceMs)
{
    return file.infoError == 0 && file.ino != 0 && file.readAtMs >= sinceMs;
}

// When path exists, is not a folder and is read-only or hidden, makes it writable; returns
// whether it now is. Otherwise false, nothing changed. Hidden cannot be cleared on Linux (it is
// the name) and never stands in the way of writing.
bool ClearSpecialAttributes(const wxString& path);

// A file time as local time, per date.
wxDateTime ConvertFileTimeToWx(const timespec& ts);

// Replaces every occurrence of placeholder in text by the size as "%ld bytes" or "%.2lf KB|MB|GB".
void FormatFileSize(wxString& text, const wxString& placeholder, uint64_t size);
// The user's short date and time forms; empty for an invalid time.
wxString FormatFileDate(const wxDateTime& time);
wxString FormatFileTime(const wxDateTime& time);

// Three-way comparisons of records (negative, 0, positive).
using FileDataCompare = int (*)(const CFileData* a, const CFileData* b);
// Keys 0 name, 1 extension, 2 last write, 3 size, 4 path, 5/6 none, 7 last access, 8 creation;
// null for any other key (the walk's order stays).
FileDataCompare GetSortFunction(int key, bool ascending);
// The ascending path order: directories first, then folder parts with '/' before every other
// character, then the whole relative paths, case folded.
int ComparePath(const CFileData* a, const CFileData* b);
