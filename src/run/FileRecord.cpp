#include "run/FileRecord.h"

#include <iterator>

size_t CFileRecord::BytesOf(const Op& op)
{
    size_t bytes = sizeof(Op) + op.text.length() * sizeof(wxChar);
    if (op.record)
        bytes += sizeof(CContextHitInfo);
    return bytes;
}

void CFileRecord::Add(Op op)
{
    m_bytes += BytesOf(op);
    m_ops.push_back(std::move(op));
    if (m_full && m_bytes > m_limit)
        m_full(*this);
}

void CFileRecord::Add(Kind kind, const wxString& text, int32_t number, int64_t value)
{
    Op op;
    op.kind = kind;
    op.text = text;
    op.number = number;
    op.value = value;
    Add(std::move(op));
}

CFileRecord::Ops CFileRecord::TakeOps()
{
    Ops taken;
    taken.swap(m_ops);
    m_bytes = 0;
    return taken;
}

void CFileRecord::Reset()
{
    m_ops.clear();
    m_bytes = 0;
    filesSearched = totalHits = filesWithHits = 0;
    for (PairCounts& counts : pairs)
        counts = PairCounts();
    endsRun = false;
}

namespace {

struct QuietStep {
    CFileRecord::Kind kind;
    int32_t number; // the Busy op's, -1 for any
    int32_t bit;
};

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
    if (m_ops.empty() || m_ops.size() > std::size(kQuietSteps))
        return;
    Op quiet;
    quiet.kind = Kind::QuietFile;
    size_t step = 0;
    for (const Op& op : m_ops) {
        while (step < std::size(kQuietSteps) &&
               (kQuietSteps[step].kind != op.kind ||
                (kQuietSteps[step].number >= 0 && kQuietSteps[step].number != op.number)))
            ++step;
        if (step == std::size(kQuietSteps) || !op.text.empty() || op.record)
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
            quiet.second = op.value;
            break;
        case Kind::Progress:
            quiet.value = op.value;
            break;
        case Kind::FileDone:
            if (op.value != 0 || op.second != 0)
                return;
            break;
        default:
            break;
        }
        ++step;
    }
    m_ops.clear();
    m_bytes = 0;
    Add(std::move(quiet));
}

size_t CFileRecord::Expand(const Op& quiet, Op* out)
{
    size_t n = 0;
    for (const QuietStep& step : kQuietSteps) {
        if (!(quiet.number & step.bit))
            continue;
        Op& op = out[n++];
        op.kind = step.kind;
        op.number = step.number >= 0 ? step.number : 0;
        op.value = op.second = 0;
        op.dev = op.ino = 0;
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
    m_limit = limit;
    m_full = std::move(handler);
}
