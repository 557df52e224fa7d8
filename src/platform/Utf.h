#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/strconv.h>
#include <wx/string.h>

// Our own UTF-8 and UTF-16 codecs. They never fail: text read from a file must come back out
// byte for byte, so a lone surrogate keeps its unit value in both directions (UTF-8 carries it
// as a three-byte ED A0..BF xx sequence). Only an invalid UTF-8 byte cannot round-trip; it
// decodes to one U+FFFD per byte, which is for display only.

constexpr char32_t kReplacementChar = 0xFFFD;

inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ---- UTF-8 ----

// Decodes the character at p (avail > 0 bytes). Sets *length to the bytes it takes: a valid
// sequence (surrogate code points included, overlong forms and values above U+10FFFF not)
// gives its code point; anything else gives U+FFFD with length 1.
char32_t DecodeUtf8Char(const char* p, size_t avail, size_t* length);
// Length of a valid sequence at p, 0 when the byte there does not start one.
size_t ValidUtf8SequenceLength(const char* p, size_t avail);
// Bytes UTF-8 needs for c (1 to 4); 3 for U+FFFD substituted for values above U+10FFFF.
size_t Utf8Length(char32_t c);
// Appends c. A surrogate is written as its own three-byte sequence, unless forDisplay asks for
// U+FFFD; a value above U+10FFFF always becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t c, bool forDisplay = false);
// Appends n wide characters as the call above does each (surrogates as their own sequences), with
// the string sized once: the way for texts written by the million, such as rows on their way to the
// window.
void AppendUtf8(std::string& out, const wchar_t* text, size_t n);
// Number of characters DecodeUtf8Char produces over the bytes (each invalid byte counts one).
size_t CountUtf8Chars(const char* p, size_t n);
// Decodes n bytes as DecodeUtf8Char does into out, which has room for n characters; returns
// the characters written.
size_t DecodeUtf8(const char* p, size_t n, wchar_t* out);
// Bytes below 0x80 at the start of p.
size_t AsciiPrefixLength(const char* p, size_t n);

// ---- UTF-16 ----

// Decodes the unit(s) at p (avail > 0 units): a complete pair gives its code point (length 2),
// any other unit its own value (length 1), lone surrogates included.
char32_t DecodeUtf16Char(const char16_t* p, size_t avail, size_t* length);
// Appends c as one unit or a pair; a surrogate value is written as that unit; a value above
// U+10FFFF becomes U+FFFD.
void AppendUtf16(std::u16string& out, char32_t c);
// Code points in the units: units minus the low surrogates that complete a pair.
size_t CountUtf16Chars(const char16_t* p, size_t n);
// Joins each complete surrogate pair among the n units in place (as DecodeUtf16Char does);
// returns the characters left.
size_t JoinUtf16Pairs(wchar_t* units, size_t n);

// ---- whole texts ----

wxString Utf8ToWx(const char* p, size_t n);
std::string WxToUtf8(const wxString& text, bool forDisplay = false);
std::u16string Utf8ToUtf16(const char* p, size_t n);
std::string Utf16ToUtf8(const char16_t* p, size_t n, bool forDisplay = false);
wxString Utf16ToWx(const char16_t* p, size_t n);
std::u16string WxToUtf16(const wxString& text);
inline wxString Utf16ToWx(const std::u16string& s) { return Utf16ToWx(s.data(), s.size()); }

// UTF-16 units from bytes in either byte order (an odd last byte is ignored), and back.
std::u16string BytesToUtf16(const char* p, size_t byteCount, bool bigEndian);
void AppendUtf16Bytes(std::string& out, const char16_t* p, size_t n, bool bigEndian);

// ---- converters for text files ----

// wxMBConv over our UTF-8 codec: never fails; invalid bytes become U+FFFD when reading.
class Utf8Conv : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    size_t GetMaxCharLen() const override { return 4; }
    wxMBConv* Clone() const override { return new Utf8Conv; }
};

// wxMBConv over our UTF-16 codec in one byte order: lone surrogates pass through both ways.
class Utf16Conv : public wxMBConv {
public:
    explicit Utf16Conv(bool bigEndian) : m_bigEndian(bigEndian) {}
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    size_t GetMaxCharLen() const override { return 4; }
    size_t GetMBNulLen() const override { return 2; }
    wxMBConv* Clone() const override { return new Utf16Conv(m_bigEndian); }
    bool IsBigEndian() const { return m_bigEndian; }

private:
    bool m_bigEndian;
};
