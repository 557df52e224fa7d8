#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/string.h>

#include "filemodel/TextForm.h"
#include "platform/FileInfo.h"
#include "run/CommitBatch.h"
#include "run/FileRecord.h"
#include "run/HitLocation.h"
#include "run/SharedPath.h"
#include "run/ProcessedFiles.h"
#include "run/SearchOptions.h"

class CFileArray;
class CFileData;
class CHitLocation;
class CRunReporter;
class CStringPair;
class SafeReplace;

// One search or replace of a list of pairs over a file list. Its caller builds it on its stack,
// wires it (reporter, pairs, options, stop flag), starts the reporter, calls Run once, ends the
// reporter and reads the counters. Only one run exists at a time per thread: the search engine
// keeps per-thread state.
class CSearchReplaceRun {
public:
    explicit CSearchReplaceRun(CFileArray* files);
    ~CSearchReplaceRun();
    CSearchReplaceRun(const CSearchReplaceRun&) = delete;
    CSearchReplaceRun& operator=(const CSearchReplaceRun&) = delete;

    void SetReporter(CRunReporter* reporter) { m_reporter = reporter; }
    // The pair is not owned; callers append the pairs that are not ignored, in list order.
    void AddPair(CStringPair* pair) { m_pairs.push_back(pair); }
    // Set by the window (from the GUI thread) to stop the run after the current block.
    std::atomic<bool>& GetStopFlag() { return m_stop; }

    void Run(bool replace);

    // How many threads a search may scan files on: 0 (the default) as many as the machine gives
    // the process, 1 one (the run's own). A replace always runs on one.
    void SetScanThreads(int threads) { m_scanThreads = threads; }
    // How many threads the last run scanned files on.
    int GetThreadsUsed() const { return m_threadsUsed; }

    int64_t GetFilesSearched() const { return m_filesSearched; }
    int64_t GetTotalHits() const { return m_totalHits; }
    int64_t GetFilesWithHits() const { return m_filesWithHits; }
    int64_t GetTotalReplacements() const { return m_totalReplacements; }
    int64_t GetFilesReplaced() const { return m_filesReplaced; }

    // The run's own copy of the window's options.
    CSearchOptions options;

private:
    enum PassOutcome { PassFailed, PassEnded, PassRepeat };
    // How the finishing of a replaced file ended. FinishDeferred: its commit waits in the batch.
    enum FinishOutcome { FinishSkipped, FinishCommitted, FinishMemberReady, FinishWrittenToBackup, FinishDeferred };

    // The per-file loop. ProcessListedFile: everything of one listed file from its begin on;
    // false when the run is to end after it.
    bool ProcessListedFile(size_t index);
    void BeginFile(size_t index);
    // Returns false when the file failed (could not be opened or read).
    bool ApplyPairs(size_t index);
    void FinishFile(size_t index);
    // The questions, the backup and the commit of a file with replacements.
    FinishOutcome FinishReplacedFile(size_t index);
    // Opens the commit of the file's new content and copies it there from the pass file; false
    // (reported) when that failed.
    bool WriteNewContent(CFileData* file, SafeReplace& out);
    void ReportCommitError(int error, bool incomplete);
    // The file's new content is in place and durable: its size, counts and time stamp row.
    void CompleteCommit(CFileData* file, const SafeReplace& out, int64_t bytesRemoved, int64_t replacements);
    // Whether a commit may wait in the batch: no question can be asked before the batch is
    // flushed, so whoever is asked sees every earlier file as it is.
    bool MayDeferCommit() const;
    void DeferCommit(size_t index, std::unique_ptr<SafeReplace> out);
    // Commits every waiting file, then gives each its outcome and rows, in list order.
    void FlushCommits();
    // The outcomes (rows, counts, identities) of committed files, in list order.
    void TakeCommitOutcomes(std::vector<CCommitBatch::Entry> entries);
    // Finishes the rewrites in place that a process which died left unfinished, a row for each.
    void RecoverInterruptedReplaces();
    bool ChangedSinceRead(const CFileData* file) const;
    void CountReplacedFile(bool member, int64_t replacements);
    void ResetPairSearcher();
    // The extraction of an archive member (a plain file needs none); false when it failed.
    bool PrepareFile(CFileData* file);
    void ReportFileDone(size_t index, int64_t sizeChange, int64_t replacements,
                        const wxString& resultPath = wxString());
    // Whether the file just opened, with this identity, is passed over: processed before under
    // another name, or an archive whose members are in the run (m_nameSkip says which).
    bool SkipsOpenedFile(const FileInfo& opened);
    // Notes the earlier record of the same file; true when there is one.
    bool SkipAsSameFile(const CFileData* earlier);
    // The row that says why the current file is passed over; then the file is done with.
    void ReportSkippedName(size_t index);
    void FinishPendingArchive();
    // Prepend and append (ReplaceOperation 1 and 2); false when the text is not to be added.
    bool AskAddText(bool append);
    bool AddReplaceText(bool append);
    // A Yes/No/Cancel question; wxCANCEL when nobody can be asked.
    int Ask(int kind, const wxString& text);
    void ReportInfo(const wxString& text);
    void ReportMessage(const wxString& text);
    // A run-level row that tells of a failure (the reporter's problem sink hears of it).
    void ReportProblem(const wxString& text);
    void ReportError(const wxString& text);
    void SetPairTexts(CStringPair* pair);
    void CleanUp();

    // Parallel search (ParallelRun.cpp). A run whose job needs no order across files scans its
    // plain files on lanes: runs of their own, each on a thread, whose reports go into one
    // record per file; this run gives the records to its reporter in list order, and processes
    // the files that need the order (archive members, PDFs) itself at their place.
    int ParallelThreads() const;
    bool PatternsCompileInEveryForm();
    void RunInParallel(int threads);
    // A lane's start and end on its own thread (its pairs, options and reporter are made by the
    // run that uses it, on the run's thread).
    void BeginLane();
    // A lane's scan of one file into record; counts and end in record too.
    void ScanIntoRecord(size_t index, CFileRecord& record);
    void EndLane();
    // Gives the reporter ops of the file's record; once the file is passed over at its claim, or
    // the run stopped as it began, the rest of its record is not given (m_replay).
    void ReplayOps(size_t index, const CFileRecord::Piece& piece);
    void ReplayOp(size_t index, const CFileRecord::Op& op, const CFileRecord::Piece& piece);
    void TakeRecordCounts(const CFileRecord& record);
    // Whether the file is processed by the run itself, at its place in the list.
    static bool NeedsListOrder(const CFileData* file);

    // File passes.
    bool OpenFile(int pass, const wxString& path);
    PassOutcome RunPass(int repeatNumber);
    char* ReadBlock(char* buffer, int64_t* count);
    char* DetectTextForm(char* data, int64_t* length);
    void PreparePair(CStringPair* pair, int form);
    void RememberPrepared(const CStringPair* pair, int form);
    bool Progress(int64_t steps);
    bool CreateOutputTempFile();
    void RemoveTempFile(wxString& path, bool& exists);
    // Bytes the pass's output takes over unchanged from its source. The pass file is made only
    // once a byte differs (EnsurePassFile); until then they are only counted.
    bool WriteUnchanged(const char* data, int64_t count);
    // Creates the pass file and copies into it the unchanged bytes owed so far; false (errno
    // set) when either fails.
    bool EnsurePassFile();
    bool CopySourcePrefix(int64_t count);
    // After the file's last pass: the newest output is the file's new content, even when the
    // passes after it changed nothing and left none.
    void TakeNewestPassOutput();

    // Block scan, hits and replacement.
    int64_t ProcessBlock(int64_t length, char* data, int64_t* replacements);
    int64_t ScanLiteral(int64_t length, char* data, int64_t* replacements);
    int64_t ScanPattern(int64_t length, char* data, int64_t* replacements);
    bool LiteralMatchAt(const char* text) const;
    // 1: a word character stands next to the match, 0: none does, -1: it lies beyond a full block.
    int WordCharBefore(const char* data, int64_t at) const;
    int WordCharAfter(const char* data, int64_t at, int64_t length) const;
    void CountBreaks(const char* data, int64_t from, int64_t to, int64_t length);
    // False when data[from, to) surely holds nothing CountBreaks counts: most hits are short
    // and hold no break, and a glance costs less than the count.
    bool MayHoldBreak(const char* data, int64_t from, int64_t to) const
    {
        if (to - from > 16 || IsUtf16Form(m_textForm)) return true;
        bool any = false;
        for (int64_t p = from; p < to; ++p) any |= data[p] == '\n' || data[p] == '\f';
        return any;
    }
    // The first position in [from, last], on the unit grid of from, where a match may start;
    // -1 when there is none.
    int64_t NextCandidate(const char* data, int64_t from, int64_t last) const;
    // Built for each pass once the pair's bytes are in the file's form.
    void BuildLiteralProbe(const CStringPair* pair, int form);
    // Handles one hit at data[at, at + matchLength); false when the block's scan must end.
    bool HandleHit(char* data, int64_t length, int64_t at, int64_t matchLength, int64_t* replacements,
                   int64_t* hits);
    // The row and location of a hit at data[at, at + matchLength). The row's pieces stay valid
    // until the next hit or block.
    void DescribeHit(const char* data, int64_t length, int64_t at, int64_t matchLength, CRowText& row,
                     CHitLocation& location);
    // *column: the characters of the row before the hit.
    const char* RecordHit(const char* blockStart, const char* hitStart, int64_t blockLength,
                          int64_t matchLength, int64_t* number, int64_t* column, CRowText& row);
    // The characters of the row being built, kept from hit to hit: a row allocates only itself.
    std::vector<wchar_t> m_rowChars;
    // The last CR or LF in blockStart[from, to], or -1; asked for every hit of one-byte text.
    // The answer for the previous hit of the block is kept, so hits on one line read the line
    // back to its start once.
    int64_t LastBreakBefore(const char* blockStart, int64_t from, int64_t to);
    struct BreakMemo {
        bool valid = false;
        const char* block = nullptr;
        int64_t from = 0, to = 0;  // the range last asked about
        int64_t found = -1;        // the last break in it, or -1
    } m_breakMemo;
    // The first CR or LF in blockStart[from, to), or to; the answer is kept as well, so the hits
    // on one line look for its end once.
    int64_t FirstBreakFrom(const char* blockStart, int64_t from, int64_t to);
    BreakMemo m_nextBreakMemo;
    // blockStart[from, to) shown as one character per byte (controls as blanks), or null where a
    // byte makes other than one character (UTF-8 beyond ASCII). The widened stretch is kept, so
    // each further hit on the same line is cut out of it.
    const wchar_t* WidenedStretch(const char* blockStart, int64_t from, int64_t to);
    std::vector<wchar_t> m_stretchChars;
    bool m_stretchValid = false;
    const char* m_stretchBlock = nullptr;
    int64_t m_stretchFrom = 0, m_stretchTo = 0;
    // Both memos belong to the block being scanned.
    void ForgetBlockMemos()
    {
        m_breakMemo.valid = false;
        m_nextBreakMemo.valid = false;
        m_stretchValid = false;
    }
    int64_t LineOffsetOf(const char* blockStart, int64_t shownStart, int64_t blockLength) const;
    void GetReplaceText(const char* found, int64_t foundLength);
    void ReportHit(const CRowText& row, const CHitLocation& location);
    // Gathers small writes to the pass file; FlushOutput writes them out.
    bool WriteOutput(const char* data, int64_t count);
    bool FlushOutput();

    // Asks about one hit of a replace; true to replace it.
    bool ConfirmReplace(const wxString& row, const CHitLocation& location);
    bool ApplyConfirmChoice(int id);
    void BuildReplaceDisplayLine(wxString& out, const wxString& row) const;

    int64_t UnitSize() const { return IsUtf16Form(m_textForm) ? 2 : 1; }
    // Bytes before the first candidate a block must hold so the character before it can be read.
    int64_t LookBehind() const;
    uint32_t UnitAt(const char* data, int64_t at, int64_t length) const;

    // Pass files of a replace, in the private temporary folder.
    wxString m_inputTempPath;
    wxString m_outputTempPath;
    // Null until the pass writes its first changed byte.
    std::unique_ptr<wxFile> m_outputTemp;
    // The current pass is a replace's, whose output replaces its input.
    bool m_passWrites = false;
    // The unchanged bytes from the start of the pass's source not yet in the pass file.
    int64_t m_pendingCopy = 0;
    // Bytes written to the pass file but not yet handed to the system.
    std::string m_outputBuffer;
    std::unique_ptr<wxFile> m_source;
    // Where the next block is read from the source (blocks are read at an offset of their own).
    int64_t m_readOffset = 0;
    // Records read from the file system since then are taken as they are (the walk's, just
    // before the run), instead of looking at each file again as it is opened.
    int64_t m_freshSinceMs = 0;
    bool m_replaceRestOfFile = false;
    bool m_replaceAllRemaining = false;
    bool m_skipRestOfFile = false;
    std::atomic<bool> m_stop{false};
    int64_t m_lineCount = 0;
    int64_t m_pageCount = 0;
    int64_t m_lastLinePos = -1;
    int64_t m_lastPagePos = -1;
    // File offset (past any byte-order mark) of the current block's first byte.
    int64_t m_bytesDone = 0;
    int64_t m_bytesRemoved = 0;
    bool m_skipRestInDirectory = false;
    bool m_replaceMode = false;
    bool m_hasContentPath = false;
    bool m_outputTempExists = false;
    bool m_inputTempExists = false;
    wxString m_currentSearchText;
    wxString m_currentReplaceText;
    int32_t m_textForm = 0;
    int64_t m_totalHits = 0;
    int64_t m_totalReplacements = 0;
    int64_t m_filesReplaced = 0;
    int64_t m_filesWithHits = 0;
    int64_t m_filesSearched = 0;
    CRunReporter* m_reporter = nullptr;
    wxString m_restInDirectory;
    CFileData* m_currentFile = nullptr;
    // The current file's name as rows show it, taken once per file rather than per hit.
    wxString m_currentDisplayName;
    int64_t m_lineCountAtHit = 0;
    int64_t m_pageCountAtHit = 0;
    int64_t m_lastLinePosAtHit = -1;
    std::vector<CStringPair*> m_pairs;
    CStringPair* m_currentPair = nullptr;
    CFileArray* m_files = nullptr;

    // The block buffer and how blocks overlap. A block begins with m_context bytes already
    // scanned (kept only so the character before the first candidate can be read); the scan
    // ends by setting m_nextStart, the first byte the next block must scan again.
    std::vector<char> m_buffer;
    int64_t m_blockSize = 0;
    int64_t m_context = 0;
    int64_t m_nextStart = 0;
    bool m_blockFull = false;
    // Characters of the current line that lie before the block (the line began in an earlier one).
    int64_t m_lineCharsBeforeBlock = 0;
    // The write position of the block scan: bytes before it went to the pass file already.
    int64_t m_writePos = 0;
    // False when a literal search text has a character the file's code page lacks.
    bool m_searchEncodable = true;
    // Per file: hits and replacements of every pair and pass.
    int64_t m_fileHits = 0;
    int64_t m_fileReplacements = 0;
    bool m_fileFailed = false;
    // The current pass saw the file's first block, so the pair is prepared for its text form.
    bool m_formDetected = false;
    bool m_pairHadHitsInFile = false;
    // The literal pair, form and texts the search bytes, folds and probe were last prepared for.
    struct PreparedLiteral {
        const CStringPair* pair = nullptr;
        int form = -1;
        wxString search;
        wxString replace;
    } m_prepared;
    // The current pair's search bytes folded once per pass for case-insensitive matching.
    std::string m_foldedSearch;
    std::u16string m_foldedSearch16;
    // The literal prefilter: the bytes a match may hold at its first byte and at m_probeLast.
    // With one or two values for each, a vector compare finds candidates; otherwise the tables.
    bool m_probeFirst[256] = {};
    bool m_probeEnd[256] = {};
    uint8_t m_probeFirstValues[2] = {};
    uint8_t m_probeEndValues[2] = {};
    bool m_probeVector = false;
    int64_t m_probeLast = 0;
    // The current hit's row.
    CRowText m_hitRow;
    // The display name of the current file as the hit records share it; made at its first hit.
    CSharedPath m_hitName;
    bool m_hitNameReady = false;
    // The current hit's replacement, built afresh for each hit from the pass's replace bytes.
    std::string m_hitReplaceBytes;
    // The file as the first pass found it on disk: a commit is refused when it changed since.
    FileInfo m_readInfo;
    bool m_readInfoValid = false;
    // Set by a Yes (or "Prompt_flag" 2): the read-only and binary questions are not asked again.
    bool m_noReadOnlyQuestion = false;
    bool m_noBinaryQuestion = false;
    // Which files the run has processed, by identity.
    CProcessedFiles m_processed;
    // Replaced files whose commit waits for the next ones; rows of the files after the first of
    // them are held back by the reporter meanwhile.
    CCommitBatch m_commits;
    bool m_takingOutcomes = false;
    // The identity each waiting file's new content will give it, so that a later name that
    // reaches it once it is renamed into place is known before its outcome is taken.
    std::map<CProcessedFiles::Identity, const CFileData*> m_committingIdentities;
    // Why the current file is passed over although it is listed.
    enum class NameSkip { None, SameFile, ArchiveByMembers };
    NameSkip m_nameSkip = NameSkip::None;
    const CFileData* m_sameFileAs = nullptr;
    // The current file is identified by the descriptor its first pass opens: it is neither an
    // archive member (read from a copy of ours) nor a PDF (read through a text file of ours).
    bool m_identifyAtOpen = false;
    // Files and replacements counted for the current archive's members; taken back when the
    // archive cannot be written.
    int64_t m_archiveFilesCounted = 0;
    int64_t m_archiveReplacementsCounted = 0;

    int m_scanThreads = 0;
    int m_threadsUsed = 1;
    // Set while this run is a lane of a parallel run: what the current file reports goes here.
    CFileRecord* m_record = nullptr;
    std::unique_ptr<CRunReporter> m_laneReporter;
    std::vector<std::unique_ptr<CStringPair>> m_lanePairs;
    // While a record is given: whole, or the file was passed over at its claim, or the run
    // stopped as the file began.
    enum class Replay { Whole, Skipped, Stopped };
    Replay m_replay = Replay::Whole;
};
