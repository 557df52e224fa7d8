#include <algorithm>
#include <new>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"
#include "filemodel/TextForm.h"
#include "platform/FileInfo.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"
#include "run/OrderedScan.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"
#include "search/EngineState.h"

namespace {

// More threads than this find the files faster than the disk and the reporter take them.
constexpr int kMaxLanes = 64;
// Files begun ahead of the oldest one not given: enough that the threads seldom wait for room
// while the run gives a tree of small files, whose records take little (the budget below bounds
// what they take together).
constexpr size_t kWindow = 4096;
// A file's reports are handed on in pieces of about this size.
constexpr size_t kRecordLimit = size_t(1) << 20;
// No file is begun, and no file but the oldest goes on, while the reports kept hold more than
// this: enough that the threads format the rows of a search with millions of hits ahead of the
// run while it gives them.
constexpr size_t kRecordBudget = size_t(64) << 20;
// What the budget grows to when the run waits for a file with many hits being scanned while the
// budget keeps the other threads waiting: a tree with files of a million hits is then scanned on
// every thread and not on one thread at a time.
constexpr size_t kLargestRecordBudget = size_t(512) << 20;

} // namespace

bool CSearchReplaceRun::NeedsListOrder(const CFileData* file)
{
    // An archive member is extracted from the stream its archive is read through, member after
    // member; a PDF's text is made by a converter that is not known to take two at once.
    return !file->GetArchivePath().empty() || IsPdfName(file->path);
}

int CSearchReplaceRun::ParallelThreads() const
{
    if (m_replaceMode || !m_files || !m_reporter || m_scanThreads == 1)
        return 1;
    // The failure seam answers steps in the order they are asked.
    if (HasFileStepHook())
        return 1;
    // An error box is asked of the user where the error happens; the lanes ask nothing.
    const IRunHost* host = m_reporter->GetHost();
    if (host && m_reporter->GetPrompts() && !m_reporter->IsThreaded() && options.promptMode != 2)
        return 1;
    if (m_reporter->IsHoldingRows())
        return 1;
    // Shown replacements of a pattern step counters that may run on from file to file.
    if (options.showReplaceText) {
        for (const CStringPair* pair : m_pairs) {
            if (pair->usePatternEngine)
                return 1;
        }
    }
    // Counted up to two: a list of thousands is walked once more when the run begins.
    size_t scanned = 0;
    for (const CFileData* file : *m_files) {
        if (file && !NeedsListOrder(file) && ++scanned == 2)
            break;
    }
    if (scanned < 2)
        return 1;
    const int wanted = m_scanThreads > 0 ? m_scanThreads : AvailableProcessors();
    return int(std::min<size_t>(size_t(std::max(wanted, 1)), size_t(kMaxLanes)));
}

bool CSearchReplaceRun::PatternsCompileInEveryForm()
{
    // A pattern's searcher is made once per text form, and the first file of a form reports a
    // pattern it cannot read. Made here for every form, the run's own are ready for the files it
    // processes itself, and a pattern that would be reported sends the run down its one thread.
    for (CStringPair* pair : m_pairs) {
        SetPairTexts(pair);
        if (!pair->usePatternEngine)
            continue;
        for (const int form : {TextFormAnsi, TextFormUtf8, TextFormUtf16LE, TextFormUtf16BE}) {
            WideToBytes(m_currentSearchText, pair->searchBytes, form);
            WideToBytes(m_currentReplaceText, pair->replaceBytes, form);
            ClearParseError();
            pair->BuildSearcher(form);
            if (!GetParseError().empty()) {
                ClearParseError();
                return false;
            }
        }
    }
    return true;
}

void CSearchReplaceRun::RunInParallel(int threads)
{
    const size_t count = m_files->size();
    std::vector<size_t> scanned;
    scanned.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each record and its path lie apart in memory: asked for ahead, they come in together.
        if (i + 8 < count)
            __builtin_prefetch((*m_files)[i + 8]);
        if (i + 4 < count && (*m_files)[i + 4])
            __builtin_prefetch((*m_files)[i + 4]->path.wx_str() + (*m_files)[i + 4]->path.length());
        const CFileData* file = (*m_files)[i];
        if (file && !NeedsListOrder(file))
            scanned.push_back(i);
    }

    // No more threads than files for them.
    threads = int(std::min<size_t>(size_t(threads), scanned.size()));
    // Lanes are made here, on the run's thread, from what it prepared: they never read the run
    // itself while it processes the files that need the order.
    std::vector<std::unique_ptr<CSearchReplaceRun>> lanes;
    for (int t = 0; t < threads; ++t) {
        auto lane = std::make_unique<CSearchReplaceRun>(m_files);
        try {
            lane->m_buffer.assign(m_buffer.size(), 0);
        } catch (const std::bad_alloc&) {
            break;
        }
        lane->options = options;
        lane->m_blockSize = m_blockSize;
        lane->m_freshSinceMs = m_freshSinceMs;
        for (const CStringPair* pair : m_pairs) {
            lane->m_lanePairs.push_back(std::make_unique<CStringPair>(*pair));
            lane->m_pairs.push_back(lane->m_lanePairs.back().get());
        }
        lane->m_laneReporter = std::make_unique<CRunReporter>();
        lane->m_laneReporter->Capture(*m_reporter);
        lane->m_reporter = lane->m_laneReporter.get();
        lanes.push_back(std::move(lane));
    }
    auto stopLanes = [&lanes] {
        for (auto& lane : lanes)
            lane->m_stop = true;
    };

    COrderedScan scan(scanned, std::min(kWindow, std::max<size_t>(scanned.size(), 1)), kRecordLimit,
                      kRecordBudget, kLargestRecordBudget);
    const size_t started = lanes.empty() ? 0
                                         : scan.Start(
                                               lanes.size(), [&lanes](size_t t) { lanes[t]->BeginLane(); },
                                               [&lanes](size_t t, size_t index, CFileRecord& record) {
                                                   lanes[t]->ScanIntoRecord(index, record);
                                               },
                                               [&lanes](size_t t) { lanes[t]->EndLane(); });
    m_threadsUsed = started > 0 ? int(started) : 1;

    size_t position = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!(*m_files)[i])
            continue;
        if (started == 0 || position >= scanned.size() || scanned[position] != i) {
            if (!ProcessListedFile(i))
                break;
            continue;
        }
        // The records of the files given next are far apart in memory: asked for ahead.
        if (i + 4 < count)
            __builtin_prefetch((*m_files)[i + 4]);
        if (i + 2 < count && (*m_files)[i + 2])
            __builtin_prefetch((*m_files)[i + 2]->path.wx_str());
        m_currentFile = (*m_files)[i];
        m_currentDisplayName = m_currentFile->GetDisplayName();
        m_replay = Replay::Whole;
        bool endsRun = false;
        scan.Take(
            position++,
            [&](const CFileRecord::Piece& piece) {
                ReplayOps(i, piece);
                if (m_stop)
                    stopLanes();
            },
            [&] {
                if (m_stop)
                    stopLanes();
            },
            [&](const CFileRecord& record) {
                if (m_replay == Replay::Whole) {
                    TakeRecordCounts(record);
                    endsRun = record.endsRun;
                } else if (m_replay == Replay::Stopped) {
                    // Searched, as the run itself counts a file it stops at before its passes.
                    ++m_filesSearched;
                }
            });
        m_replay = Replay::Whole;
        // A lane ends the run only when it was stopped, and then so is the run.
        if (endsRun)
            m_stop = true;
        if (m_stop)
            break;
    }
    stopLanes();
    scan.Stop();
}

void CSearchReplaceRun::BeginLane()
{
    // The engine's state is the thread's own: the pairs are prepared on it.
    ClearParseError();
    for (CStringPair* pair : m_pairs)
        SetPairTexts(pair);
    m_prepared = PreparedLiteral();
    m_noReadOnlyQuestion = m_noBinaryQuestion = options.promptMode == 2;
}

void CSearchReplaceRun::EndLane()
{
    for (CStringPair* pair : m_pairs)
        pair->FreeSearchers();
    m_source.reset();
    std::vector<char>().swap(m_buffer);
}

void CSearchReplaceRun::ScanIntoRecord(size_t index, CFileRecord& record)
{
    m_record = &record;
    m_laneReporter->SetCaptureRecord(&record);
    const int64_t searched = m_filesSearched, hits = m_totalHits, withHits = m_filesWithHits;
    std::vector<CFileRecord::PairCounts> before(m_pairs.size());
    for (size_t k = 0; k < m_pairs.size(); ++k)
        before[k] = {m_pairs[k]->hitsInRun, m_pairs[k]->replacementsInRun, m_pairs[k]->filesWithHits};

    const bool goOn = ProcessListedFile(index);
    // A merged row left at the file's end is the file's: the next file would flush it first.
    m_laneReporter->FlushHitLine();
    record.Compact();

    record.endsRun = !goOn;
    record.filesSearched = m_filesSearched - searched;
    record.totalHits = m_totalHits - hits;
    record.filesWithHits = m_filesWithHits - withHits;
    record.pairs.resize(m_pairs.size());
    record.pairsCounted = false;
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        CFileRecord::PairCounts& counts = record.pairs[k];
        counts.hits = m_pairs[k]->hitsInRun - before[k].hits;
        counts.replacements = m_pairs[k]->replacementsInRun - before[k].replacements;
        counts.files = m_pairs[k]->filesWithHits - before[k].files;
        if (counts.hits || counts.replacements || counts.files)
            record.pairsCounted = true;
    }
    m_laneReporter->SetCaptureRecord(nullptr);
    m_record = nullptr;
    m_currentFile = nullptr;
}

void CSearchReplaceRun::ReplayOps(size_t index, const CFileRecord::Piece& piece)
{
    const CFileRecord::Op* const ops = piece.ops.data();
    const size_t total = piece.ops.size();
    for (size_t i = 0; i < total; ++i) {
        if (m_replay != Replay::Whole)
            return;
        const CFileRecord::Op& op = ops[i];
        if (op.kind == CFileRecord::Kind::HitLine && m_reporter) {
            // Hit rows in a row go to the window in one call: giving a row changes nothing the
            // run decides between them.
            size_t end = i + 1;
            while (end < total && ops[end].kind == CFileRecord::Kind::HitLine)
                ++end;
            m_reporter->ReplayHits(ops + i, end - i, piece);
            i = end - 1;
            continue;
        }
        if (op.kind != CFileRecord::Kind::QuietFile) {
            ReplayOp(index, op, piece);
            continue;
        }
        CFileRecord::Op steps[8];
        const size_t count = CFileRecord::Expand(op, steps);
        for (size_t k = 0; k < count && m_replay == Replay::Whole; ++k)
            ReplayOp(index, steps[k], piece);
    }
}

void CSearchReplaceRun::ReplayOp(size_t index, const CFileRecord::Op& op, const CFileRecord::Piece& piece)
{
    CFileData* file = (*m_files)[index];
    switch (op.kind) {
    case CFileRecord::Kind::Busy:
        if (op.number && m_stop) {
            // Stopped as the file began: the run itself would not have begun its passes.
            m_replay = Replay::Stopped;
            ReportFileDone(index, 0, 0);
            return;
        }
        m_reporter->Replay(op, piece, file, m_currentDisplayName);
        break;
    case CFileRecord::Kind::Claim:
        if (op.number) {
            FileInfo opened;
            opened.dev = op.dev;
            opened.ino = op.ino;
            m_nameSkip = NameSkip::None;
            if (SkipsOpenedFile(opened)) {
                // As the run itself passes it over: its pass failed at the open.
                m_replay = Replay::Skipped;
                if (m_reporter)
                    m_reporter->EndBusy();
                ReportSkippedName(index);
                return;
            }
        }
        file->size = uint64_t(op.value);
        break;
    case CFileRecord::Kind::FileDone:
        ReportFileDone(index, op.value, op.second, wxString(piece.Text(op), op.textLength));
        break;
    default:
        if (m_reporter && !m_reporter->Replay(op, piece, file, m_currentDisplayName))
            m_stop = true;
        break;
    }
}

void CSearchReplaceRun::TakeRecordCounts(const CFileRecord& record)
{
    m_filesSearched += record.filesSearched;
    m_totalHits += record.totalHits;
    m_filesWithHits += record.filesWithHits;
    // Most files of a tree count nothing for any pair.
    if (!record.pairsCounted)
        return;
    for (size_t k = 0; k < m_pairs.size() && k < record.pairs.size(); ++k) {
        m_pairs[k]->hitsInRun += record.pairs[k].hits;
        m_pairs[k]->replacementsInRun += record.pairs[k].replacements;
        m_pairs[k]->filesWithHits += record.pairs[k].files;
    }
}
