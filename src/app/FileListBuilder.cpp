/*
 * Builds a run's file list by walking folders, or keeps the present list when the request and
 * archive masks equal those of the last walk. A new walk clears the shared list and total,
 * collects files and archives, sorts the files and then appends archive members. The stale flag
 * ties the calls together: a cancelled walk sets it, and only a completed one or the window clears
 * it.
 */
#include "app/FileListBuilder.h"

#include <wx/log.h>
#include <wx/tokenzr.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/ArchiveMembers.h"
#include "run/RunReporter.h"

namespace {

bool IsSameDate(const wxDateTime& a, const wxDateTime& b)
{
    // Validity is compared first because the toolkit's date comparison requires valid dates. Two
    // unset dates count as equal without reaching it.
    if (a.IsValid() != b.IsValid())
        return false;
    return !a.IsValid() || a == b;
}

bool IsSameFilter(const CFileFilter& a, const CFileFilter& b)
{
    return IsSameDate(a.afterDate, b.afterDate) && IsSameDate(a.beforeDate, b.beforeDate) &&
           a.minSize == b.minSize && a.maxSize == b.maxSize && a.reverse == b.reverse &&
           a.skipBits == b.skipBits && a.ignoreBits == b.ignoreBits;
}

} // namespace

bool IsSameFileSet(const CFileListInfo& a, const CFileListInfo& b)
{
    return a.mask == b.mask && a.path == b.path && a.searchArchives == b.searchArchives &&
           a.searchSubfolders == b.searchSubfolders && a.sortKey == b.sortKey &&
           a.sortAscending == b.sortAscending && IsSameFilter(a.filter, b.filter);
}

CFileListBuilder::CFileListBuilder(CFileArray& files, uint64_t& totalSize, CRunReporter& reporter)
    : m_files(files), m_totalSize(totalSize), m_reporter(reporter)
{
}

bool CFileListBuilder::CanReuse(const CFileListInfo& request, const wxString& archiveMasks) const
{
    return !m_stale && IsSameFileSet(request, m_walkKey) && archiveMasks == m_walkArchiveMasks;
}

bool CFileListBuilder::Build(const CFileListInfo& request, bool useCache, std::atomic<bool>* cancel,
                             IFileListWalkWindow* window)
{
    // Unreadable folders are the walk's to pass over; the toolkit's log would only repeat them.
    wxLogNull quiet;

    // Empty when archives are not searched, so changing the archive masks then does not force a
    // new walk.
    const wxString archiveMasks = request.searchArchives ? GetZipMasks() + ArchiveStreamMasks : wxString();
    if (useCache && CanReuse(request, archiveMasks))
        return true;

    m_files.Clear();
    m_totalSize = 0;
    m_unwalked.clear();
    // Kept whether or not caching is on, so that turning caching on later never matches an older
    // key against the list of a newer walk.
    m_walkKey.Set(request.path, request.mask, request.searchSubfolders, request.searchArchives,
                  request.filter, request.sortKey, request.sortAscending);
    m_walkArchiveMasks = archiveMasks;

    std::atomic<bool> localCancel{false};
    // Without a caller's flag a local one stands in, so the walker and the loop below need no null
    // checks.
    std::atomic<bool>* const stop = cancel ? cancel : &localCancel;
    // A Stop that ended the previous walk or run must not end this one.
    stop->store(false);

    std::unique_ptr<CWalkProgressDialog> progress = window ? window->OpenWalkProgress() : nullptr;
    CDirFileDataTraverser walk(&m_files, request.mask, request.filter, request.searchSubfolders,
                               progress.get(), stop);
    if (window) {
        walk.SetStatusBar(window->GetWalkStatusBar());
        walk.SetEventYield(window->GetWalkEventYield());
    }
    CFileArray& archives = m_reporter.GetArchives();
    // Cleared even when archives are not searched, or the archives of an earlier walk would add
    // their members to this list.
    archives.Clear();
    if (request.searchArchives)
        walk.SetArchiveMasks(archiveMasks, &archives);

    wxStringTokenizer pieces(request.path, wxT(";"));
    // The flag is tested before each piece: with "/a;/b", a Stop during "/a" keeps "/b" from being
    // walked.
    while (pieces.HasMoreTokens() && !stop->load())
        walk.Traverse(pieces.GetNextToken());
    m_totalSize = walk.GetTotalSize();
    m_unwalked = walk.GetUnwalkedFolders();

    if (stop->load()) {
        progress.reset();
        // The key was already stored before the walk, so without this mark an equal request would
        // reuse the partial list.
        m_stale = true;
        return false;
    }

    // Sorting comes before the members are added, so they stay behind the sorted files instead of
    // being mixed in.
    SortFileArray(m_files, request.sortKey, request.sortAscending);
    progress.reset();
    // The walker's total lacks the members' sizes, so they are added here.
    if (!archives.IsEmpty())
        m_totalSize += AddArchiveMembers(m_reporter, request.mask, m_files, &request.filter);
    m_stale = false;
    return true;
}
