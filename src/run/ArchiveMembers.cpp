/*
 * Turns the members of the chosen archives into entries of a file list, then sees each archive
 * through its part of the run. The reporter hands out one reading stream per archive and collects
 * the members asked for. When the last member is done, or a member of another archive is asked
 * for, the collected members are passed on to write the archive back. Members of one archive
 * should therefore arrive together: mixing archives would finish and reopen them over and over.
 * The current archive path ties these steps together, and an empty path means that nothing is
 * begun.
 */
#include "run/ArchiveMembers.h"

#include <memory>

#include <wx/archive.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileFilter.h"
#include "filemodel/MaskList.h"
#include "platform/CreateParentDirectories.h"
#include "platform/FileInfo.h"
#include "platform/TempDir.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"

uint64_t AddArchiveMembers(CRunReporter& reporter, const wxString& masks, CFileArray& files, const CFileFilter* filter)
{
    wxArrayString fileMasks, dirMasks;
    MaskLevelArray levels;
    ParseMaskList(masks, fileMasks, dirMasks, levels);
    const bool filterActive = filter && filter->IsActive();
    wxString extractionFolder = reporter.GetOptions() ? reporter.GetOptions()->extractionFolder : wxString();
    // The default folder is every process's of the user: the copies go into this process's own
    // folder inside it, which a later process clears should this one die.
    if (extractionFolder.empty() || extractionFolder == GetPrivateTempDir()) {
        const wxString own = GetProcessTempDir();
        extractionFolder = own.empty() ? GetPrivateTempDir() : own;
    } else if (!wxFileName::DirExists(extractionFolder)) {
        // A chosen folder that is not there yet is made, as the backup folder is; one that cannot be
        // made fails each member with its own row.
        CreateParentDirectories(extractionFolder + "/");
    }

    wxLogNull quiet;  // an unreadable archive simply adds no members
    uint64_t total = 0;
    for (const CFileData* archive : reporter.GetArchives()) {
        if (!archive) continue;
        std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive->GetFullPath()));
        if (!in) continue;
        // A null entry ends the loop, so an archive that turns unreadable halfway still adds the
        // members read before that point.
        for (;;) {
            std::unique_ptr<wxArchiveEntry> entry(in->GetNextEntry());
            if (!entry) break;
            FixTarEntryType(entry.get());
            if (entry->IsDir()) continue;
            wxString name = entry->GetName(wxPATH_UNIX);
            while (name.StartsWith("/")) name.Remove(0, 1);
            const size_t slash = name.rfind('/');
            const wxString base = slash == wxString::npos ? name : name.substr(slash + 1);
            // The name is split as a walked file's path would be: "docs/a/x.txt" gives the base
            // "x.txt" and the folder "/docs/a/", while "x.txt" alone has the folder "/".
            wxString folder(MaskFolderSeparator);
            if (slash != wxString::npos) folder += name.substr(0, slash) + MaskFolderSeparator;
            if (!MatchMaskList(MaskMatchName(base), folder, fileMasks, dirMasks, levels)) continue;
            if (filterActive) {
                // The filter takes a CFileData, so a temporary one carries what the entry knows.
                // Attributes are zero, and a size the archive does not state counts as 0.
                CFileData scratch;
                scratch.attributes = 0;
                scratch.size = entry->GetSize() > 0 ? uint64_t(entry->GetSize()) : 0;
                scratch.lastWriteTime = entry->GetDateTime();
                if (filter->IsFilteredOut(scratch)) continue;
            }
            const uint64_t size = entry->GetSize() > 0 ? uint64_t(entry->GetSize()) : 0;
            total += size;
            // release() gives the entry away, so nothing after this call may use it; its size was
            // added to the total before.
            files.Add(new CArchiveData(archive->GetFullPath(), extractionFolder, entry.release(), archive->rootLength));
        }
    }
    return total;
}

void CRunReporter::CloseArchiveStream()
{
    m_archiveStream.reset();
    m_streamArchivePath.clear();
}

// The stream stays the reporter's, and the caller must not delete it. It is reused for the next
// member of the same archive unless fresh asks for a new one from the start. Null means no file, a
// file outside an archive, or an archive that did not open.
wxArchiveInputStream* CRunReporter::OpenArchiveMember(CFileData* file, bool fresh)
{
    const wxString archive = file ? file->GetArchivePath() : wxString();
    if (archive.empty()) return nullptr;
    if (archive != m_currentArchivePath) {
        // A new archive: what was begun of the previous one is finished first.
        if (!m_currentArchivePath.empty()) FinishArchive();
        m_currentArchivePath = archive;
        m_currentArchiveRelative = file->GetRelativePath();
    }
    // A member opened a second time is still listed once, and it is listed even if the opening
    // below fails.
    if (m_archiveMembers.Index(file) == wxNOT_FOUND) m_archiveMembers.Add(file);
    if (fresh || !m_archiveStream || m_streamArchivePath != archive) {
        wxLogNull quiet;
        CloseArchiveStream();
        m_archiveStream.reset(OpenArchiveInputStream(archive));
        // The path is set on success alone, so a failed opening is tried again at the next call.
        if (m_archiveStream) m_streamArchivePath = archive;
    }
    return m_archiveStream.get();
}

int CRunReporter::FileDone(CFileData* file, bool lastMemberOfArchive, int64_t, int64_t replacements,
                           const wxString& resultPath)
{
    if (!file) return 0;
    int failure = 0;
    const bool member = !file->GetArchivePath().empty();
    const bool kept = file->ReleaseContent(replacements > 0, resultPath.empty() ? file->GetFullPath() : resultPath);
    if (member && replacements > 0 && !kept) failure |= FileDoneMemberLost;
    // Set before FinishArchive runs, because a failed rewrite attaches its problem row to this
    // member.
    if (member) m_lastMemberDone = file;
    if (lastMemberOfArchive && !m_currentArchivePath.empty() && file->GetArchivePath() == m_currentArchivePath)
        failure |= FinishArchive();
    return failure;
}

// Does nothing when no archive is begun, so a second call is harmless. The reading stream is
// closed before its archive is rewritten.
int CRunReporter::FinishArchive()
{
    if (m_currentArchivePath.empty()) return 0;
    CloseArchiveStream();
    wxString output = m_currentArchivePath;
    bool toBackup = false;
    if (m_options && m_options->writeToBackupFolder && !m_backupFolder.empty()) {
        output = BackupTargetOf(m_currentArchiveRelative);
        toBackup = true;
    }
    bool changed = false;
    for (const CFileData* member : m_archiveMembers) {
        if (member && member->IsReplacementFor(nullptr)) changed = true;
    }
    // The time is read before the rewrite and later given to a changed archive in the backup
    // folder.
    FileInfo before;
    const bool haveBefore = GetFileInfo(m_currentArchivePath, before);
    int failure = 0;
    {
        wxLogNull quiet;
        if (!WriteBackArchive(m_currentArchivePath, output, m_archiveMembers)) failure = FileDoneArchiveFailed;
    }
    if (failure) {
        AddProblem(_("Error writing archive") + "\r\n" + m_currentArchivePath, 1, m_lastMemberDone);
    } else if (changed && toBackup && m_options->keepFileTime && haveBefore) {
        SetFileWriteTime(output, before.writeTime);
    }
    // Each member's new content has gone into the archive (or is lost with it) either way.
    for (CFileData* member : m_archiveMembers) {
        if (member) member->ReleaseContent(false, wxString());
    }
    m_archiveMembers.Clear();
    m_currentArchivePath.clear();
    m_currentArchiveRelative.clear();
    m_lastMemberDone = nullptr;
    return failure;
}
