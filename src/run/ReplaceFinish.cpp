#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileData.h"
#include "filemodel/TextForm.h"
#include "platform/FileInfo.h"
#include "platform/RewriteRecovery.h"
#include "platform/SafeReplace.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"
#include "search/Searcher.h"

namespace {

bool SameFileState(const FileInfo& a, const FileInfo& b)
{
    return a.size == b.size && a.ino == b.ino && a.dev == b.dev && a.writeTime.tv_sec == b.writeTime.tv_sec &&
           a.writeTime.tv_nsec == b.writeTime.tv_nsec;
}

}  // namespace

int CSearchReplaceRun::Ask(int kind, const wxString& text)
{
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    if (!prompts || m_reporter->IsThreaded()) return wxCANCEL;
    return prompts->AskYesNoCancel(IRunPrompts::QuestionKind(kind), text);
}

void CSearchReplaceRun::ResetPairSearcher()
{
    if (m_formDetected && m_currentPair && m_currentPair->usePatternEngine)
        m_currentPair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
}

void CSearchReplaceRun::CountReplacedFile(bool member)
{
    ++m_filesReplaced;
    m_totalReplacements += m_fileReplacements;
    if (member) {
        ++m_archiveFilesCounted;
        m_archiveReplacementsCounted += m_fileReplacements;
    }
}

bool CSearchReplaceRun::ChangedSinceRead(const CFileData* file) const
{
    FileInfo now;
    return !m_readInfoValid || !GetFileInfo(file->GetFullPath(), now) || !SameFileState(now, m_readInfo);
}

CSearchReplaceRun::FinishOutcome CSearchReplaceRun::FinishReplacedFile(size_t index)
{
    CFileData* file = (*m_files)[index];
    const bool member = !file->GetArchivePath().empty();

    if (options.promptMode != 2 && !m_replaceAllRemaining && !m_replaceRestOfFile) {
        wxString text = _("Replace <NUMREPLACED> occurences in file <NAMEFILE>?");
        text.Replace("<NUMREPLACED>", wxString::Format("%ld", long(m_fileReplacements)));
        text.Replace("<NAMEFILE>", file->GetDisplayName());
        const int answer = Ask(IRunPrompts::PerFile, text);
        if (answer == wxNO) return FinishSkipped;
        if (answer == wxCANCEL) {
            m_stop = true;
            return FinishSkipped;
        }
    }

    if (!options.backupFolder.empty()) {
        if (!m_reporter || !m_reporter->BackupFile(file, m_outputTempPath)) {
            ReportError(_("Error creating/writing file to backup directory"));
            return FinishSkipped;
        }
        if (options.writeToBackupFolder) {
            CountReplacedFile(member);
            ResetPairSearcher();
            return FinishWrittenToBackup;
        }
    } else if (options.writeToBackupFolder) {
        ReportError(_("Error creating/writing file to backup directory"));
        m_stop = true;
        return FinishSkipped;
    }

    if (!file->IsNormalFile()) {
        if (!m_noReadOnlyQuestion) {
            const int answer = Ask(IRunPrompts::ReadOnly, _("File is Read-Only, System or Hidden.\nReplace anyway?"));
            if (answer == wxNO) return FinishSkipped;
            if (answer == wxCANCEL) {
                m_stop = true;
                return FinishSkipped;
            }
            m_noReadOnlyQuestion = true;
        }
        // The file's own mode is not touched: the new content gets it before it takes the
        // file's place, so a run that dies never leaves a read-only file writable. What the
        // commit needs is the folder (a rename) or the file (a rewrite in place).
        if (!member && !CanReplaceFileContent(file->GetFullPath())) {
            ReportError(_("Error writing (another app may own it) file"));
            return FinishSkipped;
        }
    }

    if (m_textForm == TextFormBinary && !m_noBinaryQuestion) {
        const int answer = Ask(IRunPrompts::Binary,
                               _("You are replacing in a binary file.  This can corrupt your file and the application "
                                 "that produced it may not be able to read it.  Do you wish to continue anyway?"));
        if (answer != wxYES) {
            if (answer == wxCANCEL) m_stop = true;
            return FinishSkipped;
        }
        m_noBinaryQuestion = true;
    }

    if (member) {
        CountReplacedFile(true);
        ResetPairSearcher();
        return FinishMemberReady;
    }

    // Committing over another program's edit would throw that edit away.
    if (ChangedSinceRead(file)) {
        ReportError(_("The file was changed by another program during the replace"));
        return FinishSkipped;
    }
    if (!CommitReplacedFile(file)) return FinishSkipped;
    file->size = uint64_t(int64_t(file->size) - m_bytesRemoved);
    CountReplacedFile(false);
    if (options.keepFileTime && file->lastWriteStamp && !SetFileWriteTime(file->GetFullPath(), *file->lastWriteStamp))
        ReportError(_("Could not restore the file's time stamp"));
    ResetPairSearcher();
    return FinishCommitted;
}

bool CSearchReplaceRun::CommitReplacedFile(CFileData* file)
{
    wxString kept;
    if (ReplaceFileContentFrom(file->GetFullPath(), m_outputTempPath, &kept)) return true;
    const int error = errno;
    wxString text = _("Error writing (another app may own it) file");
    if (error != 0) text += " (" + wxString(std::strerror(error)) + ")";
    // A failed rename leaves the file as it was. A rewrite in place (a hard-linked file) that
    // failed part way has kept the complete new content for the user.
    if (!kept.empty()) text += "\r\n" + wxString::Format(_("The new content is kept in %s"), kept);
    ReportError(text);
    return false;
}

void CSearchReplaceRun::RecoverInterruptedReplaces()
{
    for (const RecoveredRewrite& item : RecoverUnfinishedRewrites()) ReportMessage(DescribeRecoveredRewrite(item));
}

bool CSearchReplaceRun::AskAddText(bool append)
{
    if (options.promptMode != 0 || m_replaceRestOfFile || m_replaceAllRemaining) return true;
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    const int answer = prompts && !m_reporter->IsThreaded()
                           ? prompts->AskAll(append ? IRunPrompts::Append : IRunPrompts::Prepend,
                                             append ? _("Append the replace string to file?")
                                                    : _("Prepend the replace string to file?"))
                           : wxID_CANCEL;
    switch (answer) {
    case wxID_YES:
        return true;
    case wxID_YESTOALL:
        m_replaceAllRemaining = true;
        return true;
    case wxID_NO:
        // A prepend that is not made also ends the file's pairs.
        if (!append) m_skipRestOfFile = true;
        return false;
    case wxID_NOTOALL:
        m_skipRestOfFile = true;
        return false;
    default:
        m_stop = true;
        return false;
    }
}

bool CSearchReplaceRun::AddReplaceText(bool append)
{
    if (!AskAddText(append)) return false;
    const std::string& search = m_currentPair->searchBytes;
    GetReplaceText(search.data(), int64_t(search.size()));
    if (!EnsurePassFile() || !WriteOutput(m_hitReplaceBytes.data(), int64_t(m_hitReplaceBytes.size())) ||
        !FlushOutput()) {
        ReportError(_("Error writing replace string to temp file"));
        m_stop = true;
        return false;
    }
    m_bytesRemoved -= int64_t(m_hitReplaceBytes.size());
    if (!append) ReportInfo(_("Replace string prepended to beginning of the file"));
    ++m_fileHits;
    ++m_totalHits;
    ++m_fileReplacements;
    m_currentPair->hitsInFile = m_currentPair->replacementsInFile = 1;
    if (append) ReportInfo(_("Replace string appended to end of the file"));
    return true;
}
