#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileData.h"
#include "platform/CreateParentDirectories.h"
#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"

namespace {

bool WriteAllFd(int fd, const char* data, size_t size)
{
    if (const int injected = CheckFileStep(FileStep::Write)) {
        errno = injected;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies source to target as a new file (whatever stood there is removed first, so a link there
// is never written through) with the given mode and last-write time. The copy counts only when
// every byte arrived and reached the disk; otherwise no target is left.
bool CopyFileWhole(const wxString& source, const wxString& target, mode_t mode, const timespec* writeTime)
{
    const std::string src = PathToBytes(source), dst = PathToBytes(target);
    if (src.empty() || dst.empty()) return false;
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || (::unlink(dst.c_str()) != 0 && errno != ENOENT)) {
        ::close(in);
        return false;
    }
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    uint64_t copied = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAllFd(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
        copied += uint64_t(n);
    }
    ok = ok && copied == uint64_t(st.st_size) && ::fchmod(out, mode & 07777) == 0;
    if (ok && writeTime) {
        const timespec times[2] = {{0, UTIME_OMIT}, *writeTime};
        ok = ::futimens(out, times) == 0;
    }
    if (ok) {
        const int injected = CheckFileStep(FileStep::Sync);
        ok = injected == 0 && ::fsync(out) == 0;
    }
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(dst.c_str());
    return ok;
}

}  // namespace

void CRunReporter::ResetBackupRoot()
{
    m_currentSearchRoot.clear();
    m_pathNumber = 0;
}

void CRunReporter::SetCurrentDirectory(const wxString& root)
{
    if (root == m_currentSearchRoot && !m_backupFolder.empty()) return;
    if (root != m_currentSearchRoot && !m_currentSearchRoot.empty()) ++m_pathNumber;
    m_currentSearchRoot = root;
    const wxString& setting = m_options ? m_options->backupFolder : wxString();
    if (setting.empty()) {
        m_backupFolder.clear();
        return;
    }
    // Absolute, so that no path in the undo script can be taken for an option or depend on the
    // folder it runs in.
    wxFileName folder = wxFileName::DirName(setting);
    folder.MakeAbsolute();
    m_backupFolder = folder.GetPath();
    if (m_pathNumber != 0) m_backupFolder += wxString(wxFILE_SEP_PATH) + wxString::Format("Path%u", m_pathNumber);
}

wxString CRunReporter::BackupTargetOf(const wxString& relativePath) const
{
    if (m_backupFolder.empty()) return wxString();
    wxString relative = relativePath;
    if (!relative.StartsWith(wxString(wxFILE_SEP_PATH))) relative.Prepend(wxFILE_SEP_PATH);
    return m_backupFolder + relative;
}

wxString CRunReporter::UndoFolder() const
{
    // The script lives in the folder itself, whatever "Path%d" folder the backups go to.
    wxFileName folder = wxFileName::DirName(m_options->backupFolder);
    folder.MakeAbsolute();
    return folder.GetPath();
}

bool CRunReporter::TargetFree(const std::string& target) const
{
    // The undo script is the record of the backups: a path it names may be the only copy of a
    // file as it was, and a script that is not read names everything.
    if (m_undo.Names(target))
        return false;
    struct stat st;
    return m_undo.GetFound() != CUndoScript::Found::Foreign || ::lstat(target.c_str(), &st) != 0;
}

bool CRunReporter::BackupFile(const CFileData* file, const wxString& tempPath)
{
    if (!file || !m_options) return false;
    wxLogNull quiet;  // failures are reported by the run
    const wxString archive = file->GetArchivePath();
    if (archive.empty())
        return MakeBackup(file, tempPath);
    // A member's archive is backed up whole, once; with "Write to Backup Dir" the members go
    // into the rewritten archive after the last one. The later members share the first one's
    // outcome: none of them may change an archive that has no backup.
    if (archive == m_lastBackedUpArchive)
        return m_lastArchiveBackedUp;
    m_lastBackedUpArchive = archive;
    m_lastArchiveBackedUp = MakeBackup(file, tempPath);
    return m_lastArchiveBackedUp;
}

bool CRunReporter::MakeBackup(const CFileData* file, const wxString& tempPath)
{
    const bool member = !file->GetArchivePath().empty();
    const wxString target = BackupTargetOf(file->GetRelativePath());
    if (target.empty()) return false;
    // A second file of this run for the same target would overwrite the first one's backup,
    // and the undo script would then restore the wrong content.
    const std::string targetBytes = PathToBytes(target), fileBytes = PathToBytes(file->GetFullPath());
    if (targetBytes.empty() || fileBytes.empty() || m_backupTargets.count(targetBytes))
        return false;

    FileInfo original;
    if (!GetFileInfo(file->GetFullPath(), original)) return false;
    if (!m_undo.IsLoaded())
        m_undo.Load(UndoFolder());

    if (!m_options->writeToBackupFolder) {
        // An earlier run into this folder kept the file as it was before any of them: that copy
        // stays the one the script restores.
        if (m_undo.LiveBackupOf(fileBytes, original.dev, original.ino)) {
            m_undoUsed = true;
            return true;
        }
        const bool lineThere = m_undo.HasLine(targetBytes, fileBytes);
        if (!lineThere && !TargetFree(targetBytes))
            return false;
        if (!CreateParentDirectories(target))
            return false;
        ClearSpecialAttributes(target);
        // The line goes first: a backup the script does not name could be taken for a free
        // target by the next run.
        if (!lineThere && !AddUndoLine(target, file->GetFullPath()))
            return false;
        if (!CopyFileWhole(file->GetFullPath(), target, original.mode, &original.writeTime)) {
            if (!lineThere)
                m_undo.WithdrawLine();
            return false;
        }
        m_backupTargets.insert(targetBytes);
        m_undoUsed = true;
        return true;
    }

    // The changed copy goes where no backup stands; a member's rewritten archive is written
    // there after its last member.
    const bool lineThere = member && m_undo.HasLine(fileBytes, targetBytes);
    if (!lineThere && !TargetFree(targetBytes))
        return false;
    if (!CreateParentDirectories(target))
        return false;
    ClearSpecialAttributes(target);
    if (!member) {
        const timespec* keep = m_options->keepFileTime && file->lastWriteStamp ? &*file->lastWriteStamp : nullptr;
        if (!CopyFileWhole(tempPath, target, original.mode, keep)) return false;
    } else if (!lineThere && !AddUndoLine(file->GetFullPath(), target)) {
        return false;
    }
    m_backupTargets.insert(targetBytes);
    return true;
}

bool CRunReporter::AddUndoLine(const wxString& first, const wxString& second)
{
    if (!m_options || m_options->backupFolder.empty())
        return false;
    if (!m_undo.IsLoaded())
        m_undo.Load(UndoFolder());
    if (m_undo.AddLine(first, second))
        return true;
    if (!m_undoFailureReported) {
        m_undoFailureReported = true;
        AddProblem(_("Error writing undo file"), 0, nullptr);
    }
    return false;
}

wxString CRunReporter::GetUndoScriptOfRun() const
{
    return m_undoUsed && !m_undoFailureReported ? m_undo.GetPath() : wxString();
}
