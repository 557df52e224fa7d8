#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "run/ContextHitInfo.h"
#include "run/SharedPath.h"

// What one file's pass gave its reporter, kept in order while the file is scanned on a thread of
// a parallel run: rows, statuses, progress steps, the busy cursor, the file's identity as it was
// opened and its end. The run's own reporter is given them again, file after file in list order,
// so that a parallel run reports exactly what a run of one thread reports. Whatever depends on
// the files before (the percent done, whether a file row is due, the file's identity being
// claimed under an earlier name) is decided when the file is given again, not when it is scanned.
//
// A file with a million hits makes a million ops: an op is a few numbers, its text lies in one
// buffer with the others, and a hit's record is made only when the row is given, on the run's
// own thread (no heap block goes from one thread to another to be freed there).
class CFileRecord {
public:
    enum class Kind : uint8_t {
        BeginFile,  // CRunReporter::BeginFile with the file's display name
        FileStatus, // CRunReporter::FileStatus with the file's display name
        Status,     // text, number: field
        Progress,   // value: steps
        Header,     // the file's header rows, when still due
        Line,       // text, number: level
        // text; the record: value offset, second line, dev page, ino match length, number text
        // form, and the piece's hit path
        HitLine,
        Output,   // text: a line of the output file
        Problem,  // text: a failure for the reporter's problem sink, after its row's own ops
        Busy,     // number: 1 begin (value: replace), 0 end
        Claim,    // dev, ino, value: size; number: 1 when it identifies the file; claimed in list order
        FileDone, // value: size change, second: replacements; text: result path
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
        // A hit row's text lies in the piece's narrow texts, one byte a character (every one of
        // them below 256): a third of the room of the wide texts, so the records a budget holds
        // keep three times the hits.
        bool narrow = false;
        int32_t number = 0;
        int64_t value = 0;
        int64_t second = 0;
        uint64_t dev = 0, ino = 0;
        uint32_t textAt = 0, textLength = 0;
    };
    // Ops in order with the texts they refer to: what a record hands on at a time.
    struct Piece {
        std::vector<Op> ops;
        std::wstring texts;
        std::string narrowTexts;
        CSharedPath hitPath; // the name every hit record of the file shares
        // The text of an op that is not narrow.
        const wchar_t* Text(const Op& op) const { return texts.data() + op.textAt; }
        // The text of any op, into out (whose room is reused).
        void GetText(const Op& op, wxString& out) const;
        // About how much memory the piece's ops and texts take.
        size_t Bytes() const
        {
            return ops.size() * sizeof(Op) + texts.size() * sizeof(wchar_t) + narrowTexts.size();
        }
        // The memory the piece holds, the room it has not filled yet too.
        size_t HeldBytes() const
        {
            return ops.capacity() * sizeof(Op) + texts.capacity() * sizeof(wchar_t) + narrowTexts.capacity();
        }
        // Empty, keeping the room it took.
        void Clear();
        // A record of a hit row as the run's reporter makes it.
        CContextHitInfo* MakeHitRecord(const Op& op) const;
        // The same record's fields, written into one the caller keeps.
        void FillHitRecord(const Op& op, CContextHitInfo& record) const;
    };
    // Called once the ops kept take more than the limit: they are to be taken (TakePiece).
    using FullHandler = std::function<void(CFileRecord& record)>;

    CFileRecord() = default;
    CFileRecord(const CFileRecord&) = delete;
    CFileRecord& operator=(const CFileRecord&) = delete;

    void Add(Kind kind, const wxString& text = wxString(), int32_t number = 0, int64_t value = 0);
    // op with the text, whose place it is given here.
    void Add(Op op, const wxString& text = wxString());
    // A hit row with its record's fields; name: the file's shared name, which every hit of a
    // file shares (it is taken once).
    void AddHit(const wxString& row, int64_t offset, int64_t line, int64_t page, int64_t matchLength,
                int32_t textForm, const CSharedPath& name);
    void AddHit(const wchar_t* row, size_t length, int64_t offset, int64_t line, int64_t page,
                int64_t matchLength, int32_t textForm, const CSharedPath& name);
    // The ops kept; TakePiece hands them on and goes on in spare (an empty piece, perhaps with
    // room in it already).
    Piece& GetPiece() { return m_piece; }
    Piece TakePiece(Piece spare = Piece());
    bool Empty() const { return m_piece.ops.empty(); }
    // About how much memory the ops kept take, and the memory the record holds.
    size_t Bytes() const { return m_piece.Bytes(); }
    size_t HeldBytes() const { return m_piece.HeldBytes(); }
    // Empty again, for the next file: ops and counts gone, the room the ops took kept.
    void Reset();
    void SetFullHandler(size_t limit, FullHandler handler);
    // Turns the ops into one QuietFile op when they are of that shape: a tree of small files
    // without hits is mostly such files, and one op is given faster than seven.
    void Compact();
    // The ops a QuietFile op stands for, in order, into out (room for seven); their count.
    static size_t Expand(const Op& quiet, Op* out);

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
    // Whether any of pairs counts anything.
    bool pairsCounted = false;
    // The file's pass ended the run (the stop flag).
    bool endsRun = false;

private:
    void Added();

    Piece m_piece;
    size_t m_limit = 0;
    FullHandler m_full;
};
