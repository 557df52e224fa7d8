#pragma once
#include <cstddef>
#include <string>

#include <wx/file.h>
#include <wx/strconv.h>
#include <wx/string.h>

// How a text file's bytes are encoded, as decided from its first bytes.
typedef int TextFileEncoding;
enum : int {
    TextEncodingAnsi = 0,
    TextEncodingUtf16LE = 1,
    TextEncodingUtf16BE = 2,
    TextEncodingUtf8 = 3,
    TextEncodingUtf32LE = 4,
    TextEncodingUtf32BE = 5,
    TextEncodingUtf8Declared = 6, // no mark, but an XML declaration says UTF-8
};

// Callers read this many bytes from the start of a file and hand them to DetectTextEncoding.
constexpr size_t kEncodingProbeSize = 100;

// Bytes of the byte-order mark every reader skips: 2, 2, 3, 4, 4 for 1 to 5, else 0.
size_t GetBOMLength(TextFileEncoding encoding);
// Never fails; short or unrecognised input is 0.
TextFileEncoding DetectTextEncoding(const void* bytes, size_t length);
// UTF-32 is recognised but never decoded nor written: text writers refuse it.
inline bool IsUtf32Encoding(TextFileEncoding encoding)
{
    return encoding == TextEncodingUtf32LE || encoding == TextEncodingUtf32BE;
}
inline bool IsUtf16Encoding(TextFileEncoding encoding)
{
    return encoding == TextEncodingUtf16LE || encoding == TextEncodingUtf16BE;
}

// The shared converter for an encoding; callers never own it. UTF-16 passes lone surrogates
// through both ways; UTF-8 is strict (invalid bytes fail the conversion); every other value is
// the ANSI code page in force, strict.
const wxMBConv& GetTextConverter(TextFileEncoding encoding);

// The mark written for 1, 2 and 3; empty for every other value.
std::string GetBOMBytes(TextFileEncoding encoding);
// Appends text converted with GetTextConverter(encoding), every character kept (an embedded NUL
// too). False, with nothing appended, when a character cannot be represented or the encoding is
// UTF-32.
bool EncodeText(const wxString& text, TextFileEncoding encoding, std::string& out);
// Appends text converted by conv to out; false (out unchanged) when the conversion fails.
bool EncodeWithConverter(const wxMBConv& conv, const wxString& text, std::string& out);

// Writes the mark of 1, 2 or 3 at the file's position; nothing for other values.
bool WriteBOM(wxFile& file, TextFileEncoding encoding);
// False when the text cannot be converted (unless it is empty), the encoding is UTF-32, or the
// write is short.
bool WriteEncodedText(wxFile& file, const wxString& text, TextFileEncoding encoding);
