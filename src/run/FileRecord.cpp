/*
 * Keeps what one file's scan reported as a sequence of small ops whose texts lie in shared
 * buffers. Each addition stores the text, then the op that points at it, then checks the memory
 * limit; past it, the handler can take the piece and recording goes on in a spare one. Compact
 * folds an uneventful file into a single op and Expand unfolds it, both driven by one table. Reset
 * readies the record for the next file.
 */
#include "run/FileRecord.h"

#include <iterator>
#include <vector>

void CFileRecord::Piece::Clear()
{
    ops.clear();
    texts.clear();
    narrowTexts.clear();
    hitPath.clear();
}

void CFileRecord::Piece::GetText(const Op& op, wxString& out) const
{
    if (!op.narrow) {
        out.assign(Text(op), op.textLength);
        return;
    }
    // Widened a character at a time into a buffer of the thread's, then taken in one piece.
    thread_local std::vector<wchar_t> wide;
    // The buffer only grows, so it keeps the size of the longest narrow text this thread has
    // widened.
    if (wide.size() < op.textLength)
        wide.resize(op.textLength);
    // Read as unsigned because plain char may be signed: byte 0xE9 has to become 233, not a
    // negative value.
    const auto* in = reinterpret_cast<const unsigned char*>(narrowTexts.data() + op.textAt);
    for (size_t i = 0; i < op.textLength; ++i)
        wide[i] = wchar_t(in[i]);
    out.assign(wide.data(), op.textLength);
}

CContextHitInfo* CFileRecord::Piece::MakeHitRecord(const Op& op) const
{
    auto* record = new CContextHitInfo;
    FillHitRecord(op, *record);
    return record;
}

// Undoes the packing of AddHit, where page and match length went into dev and ino. The path comes
// from the piece, not the op, so op must belong to this piece.
void CFileRecord::Piece::FillHitRecord(const Op& op, CContextHitInfo& record) const
{
    record.offset = op.value;
    record.line = op.second;
    record.page = int64_t(op.dev);
    record.matchLength = int64_t(op.ino);
    record.textForm = op.number;
    record.path = hitPath;
}

// Runs last in each addition, when op and text are both in place. The handler may swap the piece
// out, so callers must not use positions in it afterwards.
void CFileRecord::Added()
{
    if (m_full && Bytes() > m_limit)
        m_full(*this);
}

void CFileRecord::Add(Op op, const wxString& text)
{
    // Positions are offsets, not pointers, so they stay valid when the buffer moves as it grows.
    // With 3 characters stored, adding "xy" gives textAt 3 and textLength 2.
    op.textAt = uint32_t(m_piece.texts.size());
    op.textLength = uint32_t(text.length());
    if (!text.empty())
        m_piece.texts.append(text.wx_str(), text.length());
    m_piece.ops.push_back(op);
    Added();
}

void CFileRecord::Add(Kind kind, const wxString& text, int32_t number, int64_t value)
{
    Op op;
    op.kind = kind;
    op.number = number;
    op.value = value;
    Add(op, text);
}

void CFileRecord::AddHit(const wxString& row, int64_t offset, int64_t line, int64_t page, int64_t matchLength,
                         int32_t textForm, const CSharedPath& name)
{
    AddHit(row.wx_str(), row.length(), offset, line, page, matchLength, textForm, name);
}

void CFileRecord::AddHit(const wchar_t* row, size_t length, int64_t offset, int64_t line, int64_t page,
                         int64_t matchLength, int32_t textForm, const CSharedPath& name)
{
    // One path serves all hits of a piece, so a piece must not mix hits of different files.
    if (!m_piece.hitPath.SharesTextWith(name))
        m_piece.hitPath = name;
    Op op;
    op.kind = Kind::HitLine;
    op.value = offset;
    op.second = line;
    op.dev = uint64_t(page);
    op.ino = uint64_t(matchLength);
    op.number = textForm;
    op.textLength = uint32_t(length);
    // Most rows hold no character above 255: they are kept a byte a character.
    std::string& narrow = m_piece.narrowTexts;
    const size_t at = narrow.size();
    // The row is narrowed on trial in the same loop that checks it, which saves a second pass over
    // the usual row.
    narrow.resize(at + length);
    char* out = &narrow[at];
    wchar_t any = 0;
    for (size_t i = 0; i < length; ++i) {
        any |= row[i];
        out[i] = char(row[i]);
    }
    // The combined bits stay below 256 only if every character does: 0x41 with 0x20AC gives
    // 0x20ED, so that row is kept wide.
    if (any < 256) {
        op.narrow = true;
        op.textAt = uint32_t(at);
    } else {
        // Takes back the trial bytes, which lost the high bits.
        narrow.resize(at);
        op.textAt = uint32_t(m_piece.texts.size());
        m_piece.texts.append(row, length);
    }
    m_piece.ops.push_back(op);
    Added();
}

CFileRecord::Piece CFileRecord::TakePiece(Piece spare)
{
    spare.Clear();
    // The rest of the file's hits share the name too.
    spare.hitPath = m_piece.hitPath;
    // After the swap, spare holds the recorded ops with their own path, and the record goes on in
    // the emptied piece, with text positions starting at 0 again.
    std::swap(spare, m_piece);
    return spare;
}

// The limit, the handler and the length of pairs stay. Whoever counts in pairs must also set
// pairsCounted, or the counts survive into the next file.
void CFileRecord::Reset()
{
    m_piece.Clear();
    filesSearched = totalHits = filesWithHits = 0;
    // Counts that are all zero are left as they are: the next file's pass sets every one.
    if (pairsCounted) {
        for (PairCounts& counts : pairs)
            counts = PairCounts();
    }
    pairsCounted = false;
    endsRun = false;
}

namespace {

struct QuietStep {
    CFileRecord::Kind kind;
    int32_t number; // the Busy op's, -1 for any
    int32_t bit;
};

// The row order is the rule: Compact moves only forward through it and Expand writes in it. The
// two Busy rows are told apart by their number.
const QuietStep kQuietSteps[] = {
    {CFileRecord::Kind::BeginFile, -1, CFileRecord::QuietBegin},
    {CFileRecord::Kind::FileStatus, -1, CFileRecord::QuietStatus},
    {CFileRecord::Kind::Busy, 1, CFileRecord::QuietBusy},
    {CFileRecord::Kind::Claim, -1, CFileRecord::QuietClaim},
    {CFileRecord::Kind::Progress, -1, CFileRecord::QuietProgress},
    {CFileRecord::Kind::Busy, 0, CFileRecord::QuietBusyEnd},
    {CFileRecord::Kind::FileDone, -1, CFileRecord::QuietDone},
};

} // namespace

void CFileRecord::Compact()
{
    std::vector<Op>& ops = m_piece.ops;
    if (ops.empty() || ops.size() > std::size(kQuietSteps))
        return;
    Op quiet;
    quiet.kind = Kind::QuietFile;
    size_t step = 0;
    // Each op must match a row after the previous op's row. BeginFile, Progress, FileDone match
    // rows 0, 4 and 6 and give the bits 1 + 64 + 256 = 321; a repeated or misplaced op runs off
    // the end, and the ops stay as they were.
    for (const Op& op : ops) {
        while (step < std::size(kQuietSteps) &&
               (kQuietSteps[step].kind != op.kind ||
                (kQuietSteps[step].number >= 0 && kQuietSteps[step].number != op.number)))
            ++step;
        if (step == std::size(kQuietSteps) || op.textLength != 0)
            return;
        quiet.number |= kQuietSteps[step].bit;
        switch (op.kind) {
        case Kind::Busy:
            if (op.number && op.value)
                quiet.number |= QuietBusyReplace;
            break;
        case Kind::Claim:
            if (op.number)
                quiet.number |= QuietClaimIdentifies;
            quiet.dev = op.dev;
            quiet.ino = op.ino;
            // The size goes into second because value is needed for the progress steps.
            quiet.second = op.value;
            break;
        case Kind::Progress:
            quiet.value = op.value;
            break;
        case Kind::FileDone:
            // A size change or replacements have no field in the quiet op, so such a file keeps
            // its ops.
            if (op.value != 0 || op.second != 0)
                return;
            break;
        default:
            break;
        }
        ++step;
    }
    ops.clear();
    m_piece.texts.clear();
    ops.push_back(quiet);
}

size_t CFileRecord::Expand(const Op& quiet, Op* out)
{
    size_t n = 0;
    // For the bits 321 this writes BeginFile, Progress and FileDone and returns 3.
    for (const QuietStep& step : kQuietSteps) {
        if (!(quiet.number & step.bit))
            continue;
        Op& op = out[n++];
        op.kind = step.kind;
        op.number = step.number >= 0 ? step.number : 0;
        op.value = op.second = 0;
        op.dev = op.ino = 0;
        op.textAt = op.textLength = 0;
        switch (step.kind) {
        case Kind::Busy:
            op.value = step.number == 1 && (quiet.number & QuietBusyReplace) ? 1 : 0;
            break;
        case Kind::Claim:
            op.number = quiet.number & QuietClaimIdentifies ? 1 : 0;
            op.dev = quiet.dev;
            op.ino = quiet.ino;
            op.value = quiet.second;
            break;
        case Kind::Progress:
            op.value = quiet.value;
            break;
        default:
            break;
        }
    }
    return n;
}

void CFileRecord::SetFullHandler(size_t limit, FullHandler handler)
{
    // The limit is in bytes. While the piece stays above it, each further addition calls the
    // handler again; an empty handler turns the check off.
    m_limit = limit;
    m_full = std::move(handler);
}
