#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/string.h>

#include "filemodel/FileFilter.h"
#include "filemodel/MaskList.h"
#include "filemodel/WalkProgress.h"

class CFileArray;
class CFileData;
struct FileInfo;

// The archive types read as streams; the file-list builder appends them to the "ZIP Masks".
extern const wxChar ArchiveStreamMasks[];

// A start folder the walk could not open, and why (an errno).
struct CUnwalkedFolder {
    wxString path;
    int error = 0;
};

// Walks start folders and fills a file list with a record for every file the masks select and the
// filter lets through; archives met on the way go, whatever the masks say, to a second list.
// Each folder's entries are handed on sorted by name. Symlinks to files are followed, symlinked
// folders are not entered, and entries that are neither files nor folders (FIFOs, sockets,
// devices), that vanished meanwhile or that are links leading nowhere are passed over. An entry
// whose information cannot be read for another reason (an I/O error) is listed as a file the masks
// select, with CFileData::infoError set, so that the run reports it.
//
// A walk of subfolders reads the folders ahead on several threads (their entries, and the
// information and records of the files the masks select); the walk itself takes each folder's
// listing in the order of a walk on one thread, counts, reports progress and fills the lists on
// the caller's thread, so the lists come out the same.
class CDirFileDataTraverser : public wxDirTraverser {
public:
    // results and cancelFlag belong to the caller; progressDialog may be null.
    CDirFileDataTraverser(CFileArray* results, const wxString& maskText, const CFileFilter& filter,
                          bool recurse, CWalkProgressDialog* progressDialog, std::atomic<bool>* cancelFlag);
    ~CDirFileDataTraverser() override;

    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

    // ";"-separated masks that mark a file as an archive; archiveList (not owned) takes them.
    void SetArchiveMasks(const wxString& maskText, CFileArray* archiveList);
    // Set by the builder right after construction; both may be null.
    void SetStatusBar(CWalkStatusBar* bar) { statusBar = bar; }
    void SetEventYield(CWalkEventYield* yield) { eventYield = yield; }

    // Walks one start folder; returns the number of files handed on. An empty path gives 0.
    uint64_t Traverse(const wxString& startPath);
    // Walks one folder (path ending in "/") and, when recursing, its subfolders.
    uint64_t GetFileNames(const wxString& folderPath);
    // How many threads read folders ahead: 0 (the default) as many as the machine gives, 1 none.
    void SetReadThreads(int threads) { readThreads = threads; }
    wxString GetProgressText() const;

    uint64_t GetFileCount() const { return fileCount; }
    uint64_t GetDirCount() const { return dirCount; }
    uint64_t GetTotalSize() const { return totalSize; }
    // The start folders of the Traverse calls so far that could not be opened.
    const std::vector<CUnwalkedFolder>& GetUnwalkedFolders() const { return unwalkedFolders; }

private:
    struct DirEntry;
    struct Listing;
    class Prefetch;

    // A folder's entries in walk order, with the records of the files the masks select; safe
    // on any thread while a walk goes on (it reads the walk's settings only).
    void ListFolder(const wxString& folderPath, Listing& listing) const;
    // The folders of a listing the walk will enter, each ending in "/".
    void FoldersToEnter(const wxString& folderPath, const Listing& listing, std::vector<wxString>& out) const;
    // OnFile for a file of the listing, whose records the listing made.
    wxDirTraverseResult TakeFile(Listing& listing, size_t item);

    bool IsCancelled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); }
    void SetCurrentDir(const wxString& dir);
    // Shows progress; false when the user cancelled meanwhile.
    bool ReportProgress();
    bool IsPruned(const wxString& dirPath) const;
    // The information of the entry being handed on; false when it is not a readable regular file,
    // with error set (an errno) when its information could not be read at all.
    bool GetCurrentInfo(const wxString& path, FileInfo& info, int& error) const;
    CFileData* MakeRecord(const wxString& path, const FileInfo& info, size_t nameLength) const;
    CFileData* MakeUnreadableRecord(const wxString& path, size_t nameLength, int error) const;
    // Whether a folder entry is one of the program's own folders of temporary files.
    bool IsOwnTempFolder(int dirfd, const char* name, ino_t ino) const;

    bool recurse;
    wxString currentDir;
    wxString startDir;
    uint64_t fileCount = 0;
    uint64_t dirCount = 0;
    uint64_t totalSize = 0;
    CFileArray* results;
    CFileArray* archives = nullptr;
    CFileFilter filter;
    bool filterActive;
    wxArrayString fileMasks;
    wxArrayString dirMasks;
    wxArrayString archiveMasks;
    MaskLevelArray levelFlags;
    CWalkProgressDialog* progressDialog;
    CWalkStatusBar* statusBar = nullptr;
    CWalkEventYield* eventYield = nullptr;
    // The caller's flag; ownCancel stands in when none is given, so a Cancel in the dialog still
    // ends every level of the walk.
    std::atomic<bool>* cancelFlag;
    bool hasCallerFlag;
    std::atomic<bool> ownCancel{false};
    const DirEntry* currentFind = nullptr;
    wxString relativeFolder; // currentDir below startDir, with "/" at both ends
    // The program's own folders of temporary files (device, inode): never walked.
    std::vector<std::pair<uint64_t, uint64_t>> ownTempFolders;
    std::vector<CUnwalkedFolder> unwalkedFolders;
    int readThreads = 0;
    Prefetch* prefetch = nullptr; // while a start folder is walked on several threads
};
