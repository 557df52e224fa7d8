#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include <wx/string.h>

// In-band markers of a result row's text. The results list, the output file and the reporter
// find files and hits by them, so they are never shown as they are.
extern const wchar_t kFileRowMarker[];  // "\x01\x01": between a file row's caption and its path
extern const wchar_t kHitStartMarker[]; // "\x01\x02": before a hit
extern const wchar_t kHitEndMarker[];   // "\x01\x03": after a hit

// A marker in the bytes of a text form: one byte per character in the 8-bit forms, one 16-bit
// unit per character (in the form's byte order) in UTF-16.
std::string MarkerBytes(const wchar_t* marker, int32_t form);

// Where one hit lies, handed from the block scan to the reporter.
class CHitLocation {
public:
    // Characters of the row's shown text before the hit.
    int64_t column = 0;
    // Binary form only: file offset of the hit's first byte.
    int64_t byteOffset = 0;
    // Text forms of a file without a content path: line of the hit, from 1; else 0.
    int64_t line = 0;
    // A file with a content path (PDF text): page of the hit, from 1; else 0.
    int64_t page = 0;
    // Characters of the hit's line before the row's shown text.
    int64_t lineOffset = 0;
    // The matched bytes in the text form.
    std::string bytes;
    int32_t textForm = 0;

    // The match length in characters (code points).
    int GetCharLength() const;
};

// A hit row's text as pieces in order. Each piece points into storage its maker keeps until the
// row has been handed on, so a row cut out of a line widened once for all its hits is copied
// only where it is finally kept.
class CRowText {
public:
    static constexpr int kMaxPieces = 5;

    void Clear()
    {
        m_count = 0;
        m_length = 0;
    }
    void Add(const wchar_t* text, size_t length)
    {
        if (length == 0) return;
        m_text[m_count] = text;
        m_lengths[m_count] = length;
        ++m_count;
        m_length += length;
    }
    size_t Length() const { return m_length; }
    void AppendTo(wxString& out) const
    {
        for (int i = 0; i < m_count; ++i) out.append(m_text[i], m_lengths[i]);
    }
    // Copies the pieces to out, which has room for Length() characters.
    void CopyTo(wchar_t* out) const
    {
        for (int i = 0; i < m_count; ++i) {
            const size_t n = m_lengths[i];
            // Markers and most hits are a few characters: a call costs more than their copy.
            if (n <= 8) {
                for (size_t k = 0; k < n; ++k) out[k] = m_text[i][k];
            } else {
                std::memcpy(out, m_text[i], n * sizeof(wchar_t));
            }
            out += n;
        }
    }
    wxString ToString() const
    {
        wxString out;
        out.reserve(m_length);
        AppendTo(out);
        return out;
    }

private:
    const wchar_t* m_text[kMaxPieces] = {};
    size_t m_lengths[kMaxPieces] = {};
    int m_count = 0;
    size_t m_length = 0;
};
