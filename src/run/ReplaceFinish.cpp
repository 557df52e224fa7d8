#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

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

int CSearchReplaceRun::Ask(int kind, const wxString& text)
{
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    if (!prompts || m_reporter->IsThreaded()) return wxCANCEL;
    // Whoever is asked sees every earlier file as it is.
    FlushCommits();
    return prompts->AskYesNoCancel(IRunPrompts::QuestionKind(kind), text);
}

void CSearchReplaceRun::ResetPairSearcher()
{
    if (m_formDetected && m_currentPair && m_currentPair->usePatternEngine)
        m_currentPair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
}

void CSearchReplaceRun::CountReplacedFile(bool member, int64_t replacements)
{
    ++m_filesReplaced;
    m_totalReplacements += replacements;
    if (member) {
        ++m_archiveFilesCounted;
        m_archiveReplacementsCounted += replacements;
    }
}

bool CSearchReplaceRun::ChangedSinceRead(const CFileData* file) const
{
    return !m_readInfoValid || FileChangedSinceRead(PathToBytes(file->GetFullPath()), m_readInfo);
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
            CountReplacedFile(member, m_fileReplacements);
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
        CountReplacedFile(true, m_fileReplacements);
        ResetPairSearcher();
        return FinishMemberReady;
    }

    // Committing over another program's edit would throw that edit away.
    if (ChangedSinceRead(file)) {
        ReportError(_("The file was changed by another program during the replace"));
        return FinishSkipped;
    }
    auto out = std::make_unique<SafeReplace>();
    if (!WriteNewContent(file, *out)) return FinishSkipped;
    const bool mayDefer = MayDeferCommit();
    if (!out->Prepare(!mayDefer)) {
        ReportCommitError(out->GetError() ? out->GetError() : EIO, out->IsIncomplete());
        return FinishSkipped;
    }
    if (mayDefer && !out->IsInPlace()) {
        // The searcher goes on with the next file now; the commit's outcome comes at the flush.
        ResetPairSearcher();
        DeferCommit(index, std::move(out));
        return FinishDeferred;
    }
    // Earlier files are in place before this one: a rewrite in place (hard links) and a commit
    // that the user may be asked about next wait for no other.
    FlushCommits();
    if (!out->Finish()) {
        ReportCommitError(out->GetError() ? out->GetError() : EIO, out->IsIncomplete());
        return FinishSkipped;
    }
    CompleteCommit(file, *out, m_bytesRemoved, m_fileReplacements);
    ResetPairSearcher();
    return FinishCommitted;
}

bool CSearchReplaceRun::WriteNewContent(CFileData* file, SafeReplace& out)
{
    const std::string source = PathToBytes(m_outputTempPath);
    const int in = source.empty() ? -1 : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ReportCommitError(errno, false);
        return false;
    }
    const bool ok = out.Open(file->GetFullPath()) && out.WriteFrom(in);
    ::close(in);
    if (!ok) {
        ReportCommitError(out.GetError() ? out.GetError() : EIO, false);
        return false;
    }
    if (options.keepFileTime && file->lastWriteStamp) out.KeepWriteTime(*file->lastWriteStamp);
    return true;
}

void CSearchReplaceRun::ReportCommitError(int error, bool incomplete)
{
    const wxString reason = error != 0 ? " (" + wxString(std::strerror(error)) + ")" : wxString();
    // A failed rename leaves the file as it was. A rewrite in place (a hard-linked file) that
    // failed part way leaves it holding part of the new content, and its record completes it.
    if (incomplete) {
        ReportError(
            _("Error writing file") + reason + ": " +
            _("the file is incomplete; it will be completed when the next replace or the program starts"));
        return;
    }
    ReportError(_("Error writing (another app may own it) file") + reason);
}

void CSearchReplaceRun::CompleteCommit(CFileData* file, const SafeReplace& out, int64_t bytesRemoved,
                                       int64_t replacements)
{
    file->size = uint64_t(int64_t(file->size) - bytesRemoved);
    CountReplacedFile(false, replacements);
    if (!out.WriteTimeKept()) ReportError(_("Could not restore the file's time stamp"));
}

bool CSearchReplaceRun::MayDeferCommit() const
{
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    return options.promptMode == 2 || m_replaceAllRemaining || !prompts || m_reporter->IsThreaded();
}

void CSearchReplaceRun::DeferCommit(size_t index, std::unique_ptr<SafeReplace> out)
{
    CFileData* file = (*m_files)[index];
    // Once renamed into place, the new content is the file; a later name may reach it before
    // the batch's outcome is taken.
    FileInfo content;
    if (GetOpenFileInfo(out->GetContentFd(), content))
        m_committingIdentities[{content.dev, content.ino}] = file;
    CCommitBatch::Entry entry;
    entry.index = index;
    entry.path = PathToBytes(file->GetFullPath());
    entry.out = std::move(out);
    entry.readInfo = m_readInfo;
    entry.bytesRemoved = m_bytesRemoved;
    entry.replacements = m_fileReplacements;
    // Rows of the files after this one wait until its commit is durable.
    if (m_reporter) m_reporter->HoldRows(file);
    m_commits.Add(std::move(entry), uint64_t(std::max<int64_t>(int64_t(file->size) - m_bytesRemoved, 0)));
    if (m_commits.Full()) TakeCommitOutcomes(m_commits.Start());
}

void CSearchReplaceRun::FlushCommits()
{
    // A row reported while outcomes are taken cannot start another flush.
    if (m_takingOutcomes) return;
    TakeCommitOutcomes(m_commits.Flush());
}

void CSearchReplaceRun::TakeCommitOutcomes(std::vector<CCommitBatch::Entry> entries)
{
    const bool outer = m_takingOutcomes;
    m_takingOutcomes = true;
    CFileData* const current = m_currentFile;
    for (CCommitBatch::Entry& entry : entries) {
        CFileData* file = (*m_files)[entry.index];
        m_currentFile = file;
        for (auto it = m_committingIdentities.begin(); it != m_committingIdentities.end();) {
            it = it->second == file ? m_committingIdentities.erase(it) : std::next(it);
        }
        switch (entry.result) {
        case CCommitBatch::Entry::Committed:
            CompleteCommit(file, *entry.out, entry.bytesRemoved, entry.replacements);
            m_processed.NoteReplacedFile(file);
            ReportFileDone(entry.index, -entry.bytesRemoved, entry.replacements);
            break;
        case CCommitBatch::Entry::ChangedSinceRead:
            ReportError(_("The file was changed by another program during the replace"));
            ReportFileDone(entry.index, 0, 0);
            break;
        case CCommitBatch::Entry::Failed:
            ReportCommitError(entry.error, false);
            ReportFileDone(entry.index, 0, 0);
            break;
        }
        if (m_reporter) m_reporter->ReleaseRows(file);
    }
    m_currentFile = current;
    // With no commit waiting, rows go out at once again.
    if (m_reporter && m_commits.Empty()) m_reporter->ReleaseRows();
    m_takingOutcomes = outer;
}

void CSearchReplaceRun::RecoverInterruptedReplaces()
{
    for (const RecoveredRewrite& item : RecoverUnfinishedRewrites()) ReportMessage(DescribeRecoveredRewrite(item));
    // The rows are written (the output file's too): what they tell need not be told again.
    ForgetReportedRecoveries();
}

bool CSearchReplaceRun::AskAddText(bool append)
{
    if (options.promptMode != 0 || m_replaceRestOfFile || m_replaceAllRemaining) return true;
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    if (prompts && !m_reporter->IsThreaded()) FlushCommits();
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
