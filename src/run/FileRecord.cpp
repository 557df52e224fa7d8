#include "run/FileRecord.h"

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

void CFileRecord::SetFullHandler(size_t limit, FullHandler handler)
{
    m_limit = limit;
    m_full = std::move(handler);
}
