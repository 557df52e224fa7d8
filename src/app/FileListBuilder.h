#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "filemodel/DirFileDataTraverser.h"
#include "run/FileListInfo.h"

class CFileArray;
class CRunReporter;
class CWalkEventYield;
class CWalkProgressDialog;
class CWalkStatusBar;

// What a walk borrows from the window. It is asked only when a walk really starts, so a list
// that is reused shows no dialog and no progress text.
class IFileListWalkWindow {
public:
    virtual ~IFileListWalkWindow() = default;
    // The progress dialog of this walk, or null for none. The builder destroys it as soon as the
    // walk is over, before the archives are read for their members.
    virtual std::unique_ptr<CWalkProgressDialog> OpenWalkProgress() = 0;
    // Where the walk's progress texts go; null for nowhere.
    virtual CWalkStatusBar* GetWalkStatusBar() = 0;
    // Lets window events run while a walk without a dialog goes on; null for never.
    virtual CWalkEventYield* GetWalkEventYield() = 0;
};

// Turns the path and mask texts of a job into the file list of a run: walks each folder of the
// path text, looks into archives when asked, sorts the files, appends the members of the
// archives found and totals the sizes. It remembers what shaped the list it built, so a repeated
// request over the same file set can reuse the list without walking again.
//
// It works on the window's own file list, size total and reporter (whose archive list the walk
// fills), which must outlive it. GUI thread only, and only while no run is active: the list is
// the one a run reads.
class CFileListBuilder {
public:
    CFileListBuilder(CFileArray& files, uint64_t& totalSize, CRunReporter& reporter);
    CFileListBuilder(const CFileListBuilder&) = delete;
    CFileListBuilder& operator=(const CFileListBuilder&) = delete;

    // Makes the list for request (path: folders separated by ";"; mask; subfolders; archives;
    // filter; sort). With useCache on, a list built by a complete walk of an equal request is
    // kept as it is. Otherwise the list is emptied and the folders are walked in the order the
    // path text gives them; empty pieces are skipped. cancel (may be null) is the flag that the
    // window's Stop sets; it is cleared when a walk starts, and the dialog's Cancel sets it too.
    // False when the walk was cancelled: the files found so far stay in the list, and the next
    // request walks again.
    bool Build(const CFileListInfo& request, bool useCache, std::atomic<bool>* cancel,
               IFileListWalkWindow* window = nullptr);

    // Whether the next request must walk whatever it asks: the last walk was cancelled, or the
    // window put another list in place (the files of selected results).
    bool IsFileListStale() const { return m_stale; }
    void SetFileListStale(bool stale) { m_stale = stale; }

    // The request of the last walk, completed or not.
    const CFileListInfo& GetWalkKey() const { return m_walkKey; }
    // The folders of the last walk's path that could not be opened at all.
    const std::vector<CUnwalkedFolder>& GetUnwalkedFolders() const { return m_unwalked; }

private:
    bool CanReuse(const CFileListInfo& request, const wxString& archiveMasks) const;

    CFileArray& m_files;
    uint64_t& m_totalSize;
    CRunReporter& m_reporter;
    CFileListInfo m_walkKey;
    // The archive masks the last walk used: changing them in the options changes the list.
    wxString m_walkArchiveMasks;
    // Nothing has been walked yet, so the empty list was not made by a walk.
    bool m_stale = true;
    std::vector<CUnwalkedFolder> m_unwalked;
};

// Whether two requests make the same file list: path and mask compared exactly (case counts),
// the switches, the sort and the seven filter fields; an unset date equals only an unset date.
bool IsSameFileSet(const CFileListInfo& a, const CFileListInfo& b);
