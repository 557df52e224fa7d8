#pragma once
#include <cstddef>
#include <cstdint>

#include "run/FileRecord.h"

class CContextHitInfo;

// Hit rows of one file given to the window at once, in order: each row's text and the fields of
// the record AddHitLine would be handed with it. The texts lie in the buffers they were made in;
// nothing is copied or allocated until a receiver asks for it, so a window that keeps rows its
// own way takes a million hits without a million strings and records made only to be copied.
class CHitRows {
public:
    CHitRows(const CFileRecord::Op* ops, size_t count, const CFileRecord::Piece& piece)
        : m_ops(ops), m_count(count), m_piece(piece)
    {
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The row's text, into out (whose room is reused); its length in characters.
    void GetText(size_t i, wxString& out) const { m_piece.GetText(m_ops[i], out); }
    size_t Length(size_t i) const { return m_ops[i].textLength; }
    // The row's text where it lies: Length(i) bytes, a byte a character, when Narrow(i); otherwise
    // Length(i) wide characters.
    bool Narrow(size_t i) const { return m_ops[i].narrow; }
    const char* NarrowText(size_t i) const { return m_piece.narrowTexts.data() + m_ops[i].textAt; }
    const wchar_t* WideText(size_t i) const { return m_piece.Text(m_ops[i]); }
    // The record's fields (see CContextHitInfo).
    int64_t Offset(size_t i) const { return m_ops[i].value; }
    int64_t Line(size_t i) const { return m_ops[i].second; }
    int64_t Page(size_t i) const { return int64_t(m_ops[i].dev); }
    int64_t MatchLength(size_t i) const { return int64_t(m_ops[i].ino); }
    int32_t TextForm(size_t i) const { return m_ops[i].number; }
    // The file's display name, which every record of these rows shares.
    const CSharedPath& Path() const { return m_piece.hitPath; }
    // A record as AddHitLine is given it; the caller owns it.
    CContextHitInfo* MakeRecord(size_t i) const { return m_piece.MakeHitRecord(m_ops[i]); }
    // The same record's fields, written into one the caller keeps.
    void FillRecord(size_t i, CContextHitInfo& record) const { m_piece.FillHitRecord(m_ops[i], record); }

private:
    const CFileRecord::Op* m_ops;
    size_t m_count;
    const CFileRecord::Piece& m_piece;
};
