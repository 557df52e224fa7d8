#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "run/ContextHitInfo.h"

// What one file's pass gave its reporter, kept in order while the file is scanned on a thread of
// a parallel run: rows, statuses, progress steps, the busy cursor, the file's identity as it was
// opened and its end. The run's own reporter is given them again, file after file in list order,
// so that a parallel run reports exactly what a run of one thread reports. Whatever depends on
// the files before (the percent done, whether a file row is due, the file's identity being
// claimed under an earlier name) is decided when the file is given again, not when it is scanned.
class CFileRecord {
public:
    enum class Kind : uint8_t {
        BeginFile,  // CRunReporter::BeginFile with the file's display name
        FileStatus, // CRunReporter::FileStatus with the file's display name
        Status,     // text, number: field
        Progress,   // value: steps
        Header,     // the file's header rows, when still due
        Line,       // text, number: level
        HitLine,    // text, record
        Output,     // text: a line of the output file
        Busy,       // number: 1 begin (value: replace), 0 end
        Claim,      // dev, ino, value: size; the file as opened, to be claimed in list order
        FileDone,   // value: size change, second: replacements; text: result path
        // A file that reported nothing but its begin, status, busy cursor, identity, one step of
        // progress and its end, each at most once and in that order, in one op (Compact).
        QuietFile,
    };
    // The ops a QuietFile op stands for (bits of its number).
    enum QuietSteps : int32_t {
        QuietBegin = 1,
        QuietStatus = 2,
        QuietBusy = 4,
        QuietBusyReplace = 8,
        QuietClaim = 16,
        QuietClaimIdentifies = 32,
        QuietProgress = 64,
        QuietBusyEnd = 128,
        QuietDone = 256,
    };
    struct Op {
        Kind kind = Kind::Line;
        int32_t number = 0;
        int64_t value = 0;
        int64_t second = 0;
        uint64_t dev = 0, ino = 0;
        wxString text;
        std::unique_ptr<CContextHitInfo> record;
    };
    using Ops = std::vector<Op>;
    // Called once the ops kept take more than the limit: they are to be taken (TakeOps).
    using FullHandler = std::function<void(CFileRecord& record)>;

    CFileRecord() = default;
    CFileRecord(const CFileRecord&) = delete;
    CFileRecord& operator=(const CFileRecord&) = delete;

    void Add(Op op);
    void Add(Kind kind, const wxString& text = wxString(), int32_t number = 0, int64_t value = 0);
    // The ops kept; TakeOps hands them on and keeps none.
    Ops& GetOps() { return m_ops; }
    Ops TakeOps();
    bool Empty() const { return m_ops.empty(); }
    // Empty again, for the next file: ops and counts gone, the room the ops took kept.
    void Reset();
    // Turns the ops into one QuietFile op when they are of that shape: a tree of small files
    // without hits is mostly such files, and one op is given faster than seven.
    void Compact();
    // The ops a QuietFile op stands for, in order, into out (room for seven); their count.
    static size_t Expand(const Op& quiet, Op* out);
    // About how much memory the ops kept take.
    size_t Bytes() const { return m_bytes; }
    void SetFullHandler(size_t limit, FullHandler handler);

    // The file's counts, to be added to the run's when the file is given again.
    struct PairCounts {
        int64_t hits = 0;
        int64_t replacements = 0;
        int64_t files = 0;
    };
    int64_t filesSearched = 0;
    int64_t totalHits = 0;
    int64_t filesWithHits = 0;
    std::vector<PairCounts> pairs;
    // The file's pass ended the run (the stop flag).
    bool endsRun = false;

    // About how much memory op takes.
    static size_t BytesOf(const Op& op);

private:
    Ops m_ops;
    size_t m_bytes = 0;
    size_t m_limit = 0;
    FullHandler m_full;
};
