#include "run/SearchReplaceRun.h"

#include <algorithm>
#include <new>

#include <wx/archive.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/TextForm.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/StringPair.h"
#include "search/EngineState.h"
#include "search/Searcher.h"

namespace {

// Small enough for tests to force many blocks, large enough for two UTF-16 pairs.
constexpr int64_t kMinBlockSize = 16;

// A record the walk read this long before the run began is taken for the file as it is.
constexpr int64_t kFreshRecordMs = 10000;

// Rows held back behind waiting commits take at most about this much memory: past it, the
// batch is committed between two blocks of the file being read.
constexpr size_t kHeldRowLimit = size_t(32) << 20;

wxString SearchedSummary(int64_t searched, int64_t found, int64_t files)
{
    wxString text = _("Searched <NUMSEARCHED> file(s), found <NUMFOUND> occurrences in <NUMFILES> file(s)");
    text.Replace("<NUMSEARCHED>", wxString::Format("%ld", long(searched)));
    text.Replace("<NUMFOUND>", wxString::Format("%ld", long(found)));
    text.Replace("<NUMFILES>", wxString::Format("%ld", long(files)));
    return text;
}

}  // namespace

CSearchReplaceRun::CSearchReplaceRun(CFileArray* files) : m_files(files) {}

CSearchReplaceRun::~CSearchReplaceRun() = default;

void CSearchReplaceRun::SetPairTexts(CStringPair* pair)
{
    SetMatchCase(pair->caseSensitive);
    m_currentSearchText = pair->searchText;
    m_currentReplaceText = pair->replaceText;
    pair->PreparePatterns(m_currentSearchText, m_currentReplaceText);
}

void CSearchReplaceRun::Run(bool replace)
{
    m_totalHits = m_totalReplacements = m_filesReplaced = m_filesWithHits = m_filesSearched = 0;
    m_currentFile = nullptr;
    m_replaceRestOfFile = m_replaceAllRemaining = false;
    ClearParseError();
    m_replaceMode = replace;
    m_stop = false;
    m_freshSinceMs = SteadyMilliseconds() - kFreshRecordMs;
    // Before any file is read: a file left half rewritten is whole again first.
    if (replace) RecoverInterruptedReplaces();
    // A pair may have been changed since the last run.
    m_prepared = PreparedLiteral();

    // Blocks are whole UTF-16 pairs, so a block never splits a unit, whatever the setting says.
    m_blockSize = std::clamp<int64_t>(options.bufferSize, kMinBlockSize, kMaxBufferSize);
    m_blockSize -= m_blockSize % 4;
    bool ready = true;
    try {
        m_buffer.assign(size_t(m_blockSize) + 2, 0);
    } catch (const std::bad_alloc&) {
        ready = false;
    }

    if (ready) {
        for (CStringPair* pair : m_pairs) {
            m_currentPair = pair;
            SetPairTexts(pair);
            pair->hitsInFile = pair->replacementsInFile = 0;
            pair->hitsInRun = pair->replacementsInRun = pair->filesWithHits = 0;
            if (!GetParseError().empty()) ready = false;
        }
    }

    m_noReadOnlyQuestion = m_noBinaryQuestion = options.promptMode == 2;
    m_archiveFilesCounted = m_archiveReplacementsCounted = 0;
    if (m_reporter) m_reporter->SetHoldLimit(kHeldRowLimit, [this] { FlushCommits(); });
    if (ready && !m_stop) {
        m_restInDirectory.clear();
        m_skipRestInDirectory = m_replaceAllRemaining = false;
        if (m_files) m_processed.Begin(*m_files);
        int threads = ParallelThreads();
        if (threads > 1 && !PatternsCompileInEveryForm()) threads = 1;
        m_threadsUsed = 1;
        if (threads > 1) {
            RunInParallel(threads);
        } else {
            const size_t count = m_files ? m_files->size() : 0;
            for (size_t i = 0; i < count; ++i) {
                if ((*m_files)[i] && !ProcessListedFile(i)) break;
            }
        }

        // Also after a stop: the files in the batch were done with before it.
        FlushCommits();
        FinishPendingArchive();
        m_currentFile = nullptr;
        m_identifyAtOpen = false;
        ReportMessage(SearchedSummary(m_filesSearched, m_totalHits, m_filesWithHits));
    }

    if (m_replaceMode) {
        wxString text = _("Replaced <NUMREPLACED> occurrences in <NUMFILES> file(s)");
        text.Replace("<NUMREPLACED>", wxString::Format("%ld", long(m_totalReplacements)));
        text.Replace("<NUMFILES>", wxString::Format("%ld", long(m_filesReplaced)));
        ReportMessage(text);
        // Named where the user looks after a replace; the status bar keeps the count.
        const wxString undo = m_reporter ? m_reporter->GetUndoScriptOfRun() : wxString();
        if (!undo.empty())
            m_reporter->AddMessage(wxString::Format(_("Undo script: %s"), undo), 0, nullptr);
    }
    if (m_pairs.size() > 1 && options.showStatistics) {
        for (CStringPair* pair : m_pairs) {
            ReportMessage(pair->searchText + " - " +
                          SearchedSummary(m_filesSearched, pair->hitsInRun, pair->filesWithHits));
        }
    }
    if (m_stop) ReportMessage(_("Execution interrupted by the user!"));
    if (m_reporter) m_reporter->SetHoldLimit(0, nullptr);
    CleanUp();
}

void CSearchReplaceRun::CleanUp()
{
    m_currentFile = nullptr;
    m_commits.Discard();
    m_committingIdentities.clear();
    m_source.reset();
    m_outputTemp.reset();
    RemoveTempFile(m_inputTempPath, m_inputTempExists);
    RemoveTempFile(m_outputTempPath, m_outputTempExists);
    m_inputTempPath.clear();
    m_outputTempPath.clear();
    for (CStringPair* pair : m_pairs) pair->FreeSearchers();
    std::vector<char>().swap(m_buffer);
    m_processed.Clear();
}

bool CSearchReplaceRun::ProcessListedFile(size_t i)
{
    CFileData* file = (*m_files)[i];
    m_currentFile = file;
    const bool member = !file->GetArchivePath().empty();
    // Archives are written back after their last member, over plain files committed
    // before them.
    if (member) {
        FlushCommits();
    } else {
        TakeCommitOutcomes(m_commits.TakeDone());
    }
    // While commits wait, this file's rows wait behind theirs.
    if (m_reporter && m_reporter->IsHoldingRows()) m_reporter->HoldRows(file);
    BeginFile(i);
    m_nameSkip = NameSkip::None;
    // A member reached again is known before it is extracted again.
    if (member && SkipAsSameFile(m_processed.ClaimMember(file))) {
        ReportSkippedName(i);
        return true;
    }
    // A member whose extraction failed is never searched or written back in part.
    const bool prepared = PrepareFile(file);
    m_hasContentPath = !file->contentPath.empty();
    // A PDF is known by the PDF itself, not by the text file it is searched through.
    if (prepared && !member && m_hasContentPath && SkipAsSameFile(m_processed.ClaimPath(file))) {
        ReportSkippedName(i);
        return true;
    }
    m_identifyAtOpen = !member && !m_hasContentPath;
    ++m_filesSearched;
    if (!prepared) {
        ReportError(_("Error opening "));
        ReportFileDone(i, 0, 0);
        return !m_stop;
    }
    if (m_replaceMode && m_hasContentPath) {
        ReportFileDone(i, 0, 0);
        return true;
    }
    if (!m_restInDirectory.empty()) {
        const wxString& path = file->GetFullPath();
        const wxString& folder = m_restInDirectory;
        const bool inside = folder.EndsWith(wxString(FilePathSeparator))
                                ? path.length() > folder.length() && path.StartsWith(folder)
                                : path.length() > folder.length() && path.StartsWith(folder) &&
                                      path[folder.length()] == FilePathSeparator;
        if (inside) {
            if (m_skipRestInDirectory) {
                ReportFileDone(i, 0, 0);
                return true;
            }
            m_replaceAllRemaining = true;
        } else {
            // Questions may come again: the files before are committed first.
            FlushCommits();
            m_restInDirectory.clear();
            m_replaceAllRemaining = m_skipRestInDirectory = false;
        }
    }
    m_fileHits = m_fileReplacements = 0;
    if (m_stop) {
        ReportFileDone(i, 0, 0);
        return false;
    }
    if (m_reporter) m_reporter->BeginBusy(m_replaceMode);
    m_fileFailed = !ApplyPairs(i);
    if (m_reporter) m_reporter->EndBusy();
    FinishFile(i);
    return !m_stop;
}

void CSearchReplaceRun::BeginFile(size_t index)
{
    CFileData* file = (*m_files)[index];
    m_currentDisplayName = file->GetDisplayName();
    m_hitNameReady = false;
    const wxString& name = m_currentDisplayName;
    if (m_reporter) {
        if (!m_reporter->BeginFile(name)) m_stop = true;
        if (m_replaceMode) m_reporter->SetCurrentDirectory(file->GetRootDir());
        m_reporter->FileStatus(name);
    }
}

bool CSearchReplaceRun::ApplyPairs(size_t index)
{
    CFileData* file = (*m_files)[index];
    // An archive member is read from its extraction copy, which is its record's path.
    const wxString path = m_hasContentPath ? file->contentPath : file->path;
    int pass = 0;
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        CStringPair* pair = m_pairs[k];
        m_currentPair = pair;
        if (pair->ignored) continue;
        if (k > 0) BeginFile(index);
        bool fileCounted = false;
        for (int repeat = 1;; ++repeat) {
            pair->hitsInFile = pair->replacementsInFile = 0;
            SetPairTexts(pair);
            if (!OpenFile(pass, path)) return false;
            const PassOutcome outcome = RunPass(repeat);
            if (outcome == PassFailed) return false;
            pair->hitsInRun += pair->hitsInFile;
            pair->replacementsInRun += pair->replacementsInFile;
            if (pair->hitsInFile > 0 && !fileCounted) {
                ++pair->filesWithHits;
                fileCounted = true;
            }
            if (m_replaceMode && m_formDetected && pair->usePatternEngine && !options.showReplaceText)
                pair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
            if (m_skipRestOfFile || m_stop) return true;
            ++pass;
            if (outcome != PassRepeat) break;
        }
    }
    return true;
}

void CSearchReplaceRun::FinishFile(size_t index)
{
    m_source.reset();
    m_passWrites = false;
    TakeNewestPassOutput();
    // Errors that only show when the file is closed count like failed writes.
    bool tempComplete = true;
    if (m_outputTemp) {
        wxLogNull quiet;
        const bool flushed = FlushOutput();
        tempComplete = m_outputTemp->Close() && flushed;
        m_outputTemp.reset();
    }
    m_outputBuffer.clear();
    if (m_fileFailed || m_stop) {
        if (m_nameSkip != NameSkip::None) {
            // It was counted as searched before its first pass found out what it is.
            --m_filesSearched;
            ReportSkippedName(index);
        } else {
            // The file's content (PDF text, an archive member's copy) is released even so.
            ReportFileDone(index, 0, 0);
        }
        RemoveTempFile(m_outputTempPath, m_outputTempExists);
        return;
    }
    CFileData* file = (*m_files)[index];
    if (m_replaceMode && m_fileReplacements > 0) {
        const int64_t expected = int64_t(file->size) - m_bytesRemoved;
        FileInfo temp;
        const int64_t actual = GetFileInfo(m_outputTempPath, temp) ? int64_t(temp.size) : -1;
        if (!tempComplete || expected != actual) {
            wxString text = _("Mismatch between expected and actual size after replace:\n<BYTESEXP> bytes expected, "
                              "<BYTESACT> bytes actual in file ");
            text.Replace("<BYTESEXP>", wxString::Format("%lld", (long long)expected));
            text.Replace("<BYTESACT>", wxString::Format("%lld", (long long)actual));
            ReportError(text);
            ReportFileDone(index, 0, 0);
            RemoveTempFile(m_outputTempPath, m_outputTempExists);
            return;
        }
    }
    if (m_fileHits > 0) {
        if (options.showStatistics) ReportInfo(wxString::Format(_("Found %ld occurrences."), long(m_fileHits)));
        ++m_filesWithHits;
        if (!m_replaceMode && m_formDetected && m_currentPair && m_currentPair->usePatternEngine &&
            options.showReplaceText)
            m_currentPair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
    } else if (options.showFilesWithoutHits) {
        ReportInfo(_("No occurrences found!"));
    }
    if (!m_replaceMode || m_fileReplacements == 0) {
        ReportFileDone(index, 0, 0);
        RemoveTempFile(m_outputTempPath, m_outputTempExists);
        return;
    }
    switch (FinishReplacedFile(index)) {
    case FinishDeferred:
        // Its outcome and counts come once its commit is durable (FlushCommits); the commit
        // holds a copy of the new content.
        break;
    case FinishCommitted:
        // Put in place as a new file, it may be reached through a later name (a symlink).
        m_processed.NoteReplacedFile(file);
        ReportFileDone(index, -m_bytesRemoved, m_fileReplacements);
        break;
    case FinishMemberReady:
        // The member's new content is taken from the pass file, and goes into its archive.
        ReportFileDone(index, -m_bytesRemoved, m_fileReplacements, m_outputTempPath);
        break;
    case FinishWrittenToBackup:
        ReportFileDone(index, 0, m_fileReplacements, m_outputTempPath);
        break;
    case FinishSkipped:
        ReportFileDone(index, 0, 0);
        break;
    }
    RemoveTempFile(m_outputTempPath, m_outputTempExists);
}

bool CSearchReplaceRun::PrepareFile(CFileData* file)
{
    wxArchiveInputStream* stream = m_reporter ? m_reporter->OpenArchiveMember(file) : nullptr;
    if (file->GetArchivePath().empty()) return file->PrepareContent(nullptr);
    if (stream && file->PrepareContent(stream)) return true;
    // The archive stream was read past this member (a list in another order): read it afresh.
    stream = m_reporter ? m_reporter->OpenArchiveMember(file, true) : nullptr;
    return stream && file->PrepareContent(stream);
}

void CSearchReplaceRun::ReportFileDone(size_t index, int64_t sizeChange, int64_t replacements, const wxString& resultPath)
{
    if (m_record) {
        // Done with when the record is given, in list order.
        CFileRecord::Op op;
        op.kind = CFileRecord::Kind::FileDone;
        op.value = sizeChange;
        op.second = replacements;
        m_record->Add(op, resultPath);
        return;
    }
    CFileData* file = (*m_files)[index];
    bool lastMember = false;
    const wxString archive = file->GetArchivePath();
    if (!archive.empty()) {
        lastMember = true;
        for (size_t next = index + 1; next < m_files->size(); ++next) {
            if (const CFileData* other = (*m_files)[next]) {
                lastMember = other->GetArchivePath() != archive;
                break;
            }
        }
    }
    if (!m_reporter) {
        file->ReleaseContent(false, wxString());
        return;
    }
    if (replacements > 0 && sizeChange != 0 && m_reporter->GetHost()) m_reporter->GetHost()->AddToTotalSize(sizeChange);
    const int failure = m_reporter->FileDone(file, lastMember, sizeChange, replacements, resultPath);
    if (failure & CRunReporter::FileDoneMemberLost) {
        ReportError(_("Error writing (another app may own it) file"));
        --m_filesReplaced;
        m_totalReplacements -= replacements;
        --m_archiveFilesCounted;
        m_archiveReplacementsCounted -= replacements;
    }
    if (failure & CRunReporter::FileDoneArchiveFailed) {
        m_filesReplaced -= m_archiveFilesCounted;
        m_totalReplacements -= m_archiveReplacementsCounted;
    }
    if (lastMember) {
        m_archiveFilesCounted = m_archiveReplacementsCounted = 0;
        m_processed.NoteRewrittenArchive(archive);
    }
}

bool CSearchReplaceRun::SkipsOpenedFile(const FileInfo& opened)
{
    const CProcessedFiles::Identity id{opened.dev, opened.ino};
    // The new content of a file whose commit is under way, renamed into place already.
    const auto committing = m_committingIdentities.find(id);
    if (committing != m_committingIdentities.end()) return SkipAsSameFile(committing->second);
    // Its members stand for the archive: its raw bytes would be searched twice over, and a
    // replace in them would corrupt the archive its members are written back into.
    if (m_processed.IsMemberArchive(id)) {
        m_nameSkip = NameSkip::ArchiveByMembers;
        return true;
    }
    return SkipAsSameFile(m_processed.Claim(m_currentFile, id));
}

bool CSearchReplaceRun::SkipAsSameFile(const CFileData* earlier)
{
    if (!earlier) return false;
    m_nameSkip = NameSkip::SameFile;
    m_sameFileAs = earlier;
    return true;
}

void CSearchReplaceRun::ReportSkippedName(size_t index)
{
    if (m_nameSkip == NameSkip::SameFile && m_sameFileAs) {
        ReportInfo(wxString::Format(_("Same file as %s, already processed"), m_sameFileAs->GetDisplayName()));
    } else if (m_nameSkip == NameSkip::ArchiveByMembers) {
        ReportInfo(_("Archive processed through its members, not as raw bytes"));
    }
    ReportFileDone(index, 0, 0);
    m_nameSkip = NameSkip::None;
    m_sameFileAs = nullptr;
}

void CSearchReplaceRun::FinishPendingArchive()
{
    // The run stopped before an archive's last member: the members done so far still go in.
    if (!m_reporter || !m_reporter->HasPendingArchive()) return;
    if (m_reporter->FinishArchive() & CRunReporter::FileDoneArchiveFailed) {
        m_filesReplaced -= m_archiveFilesCounted;
        m_totalReplacements -= m_archiveReplacementsCounted;
    }
    m_archiveFilesCounted = m_archiveReplacementsCounted = 0;
}

void CSearchReplaceRun::ReportInfo(const wxString& text)
{
    if (m_reporter) m_reporter->AddMessage(text, 1, m_currentFile);
}

void CSearchReplaceRun::ReportMessage(const wxString& text)
{
    if (!m_reporter) return;
    m_reporter->AddMessage(text, 0, nullptr);
    m_reporter->SetStatus(text, 0);
}

void CSearchReplaceRun::ReportProblem(const wxString& text)
{
    if (!m_reporter)
        return;
    m_reporter->AddProblem(text, 0, nullptr);
    m_reporter->SetStatus(text, 0);
}

void CSearchReplaceRun::ReportError(const wxString& text)
{
    if (!m_reporter) return;
    const wxString row = text + "\r\n" + (m_currentFile ? m_currentFile->GetDisplayName() : wxString());
    m_reporter->AddProblem(row, 1, m_currentFile);
    IRunHost* host = m_reporter->GetHost();
    IRunPrompts* prompts = m_reporter->GetPrompts();
    if (options.promptMode != 2 && !m_replaceAllRemaining && host && !host->IsQuiet() &&
        !m_reporter->IsThreaded() && prompts) {
        FlushCommits();
        if (prompts->ErrorBox(row)) host->SetQuiet();
    }
}
