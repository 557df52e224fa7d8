#pragma once
#include <cstdint>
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
