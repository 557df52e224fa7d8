/*
 * Converts text between UTF-8, UTF-16 and wide characters, taking each wchar_t as one whole code
 * point. Decoders read one character and report how many bytes or units it took, at least 1 even
 * for bad input, and the whole-text loops advance by that amount, so they end on any input.
 * Encoders append one code point to a string. The two converter classes run the same decoders and
 * encoders into a temporary string, and one of two small helpers then measures it or copies it to
 * the caller's buffer.
 */
#include "platform/Utf.h"

#include <cstring>
#include <cwchar>
#include <memory>

namespace {

inline bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// wxMBConv's contract for the wide side: the converted characters (with the terminating NUL
// when the input was NUL-terminated), the needed length when dst is null, failure when the
// buffer is too small.
size_t DeliverWide(const std::wstring& chars, wchar_t* dst, size_t dstLen)
{
    // A null dst is a measuring call: the result sizes the buffer for a second call, which
    // converts the text again from the start.
    if (!dst) return chars.size();
    // Checked against the whole result before copying, so a buffer that is too small is left
    // untouched rather than partly filled.
    if (dstLen < chars.size()) return wxCONV_FAILED;
    std::memcpy(dst, chars.data(), chars.size() * sizeof(wchar_t));
    return chars.size();
}

size_t DeliverBytes(const std::string& bytes, char* dst, size_t dstLen)
{
    if (!dst) return bytes.size();
    if (dstLen < bytes.size()) return wxCONV_FAILED;
    std::memcpy(dst, bytes.data(), bytes.size());
    return bytes.size();
}

size_t WideLength(const wchar_t* src, size_t srcLen, bool* terminated)
{
    *terminated = srcLen == wxNO_LEN;
    // wcslen leaves the NUL out, so the FromWChar methods append it themselves when terminated is
    // set. With an explicit length a NUL is an ordinary character.
    return *terminated ? std::wcslen(src) : srcLen;
}

}  // namespace

// ---- UTF-8 ----

size_t ValidUtf8SequenceLength(const char* p, size_t avail)
{
    if (avail == 0) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char b = s[0];
    if (b < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    // They end in the final else, as do stray continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        // E0 9F BF would give U+07FF, which fits in two bytes; a second byte of at least A0 makes
        // U+0800 the smallest value here.
        if (b == 0xE0) lo = 0xA0;  // surrogates (ED A0..BF) are accepted: they carry lone units
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        // The same limits for four bytes: F0 8F BF BF would be U+FFFF, a three-byte value, and F4
        // 8F BF BF is U+10FFFF, the last code point.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid as a whole, so the bytes E2 82 alone
    // at the end decode to two replacement characters.
    if (avail < need) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < need; ++i)
        if (!IsCont(s[i])) return 0;
    return need;
}

char32_t DecodeUtf8Char(const char* p, size_t avail, size_t* length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    // All checking happens in this call; the cases below only strip the marker bits and join the
    // rest. E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
    const size_t n = ValidUtf8SequenceLength(p, avail);
    switch (n) {
    case 1:
        *length = 1;
        return s[0];
    case 2:
        *length = 2;
        return char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    case 3:
        *length = 3;
        return char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    case 4:
        *length = 4;
        return char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
               (s[3] & 0x3F);
    // Length 0 lands here. Taking just one byte lets decoding pick up again at the very next byte,
    // which may start a valid character.
    default:
        *length = 1;
        return kReplacementChar;
    }
}

size_t Utf8Length(char32_t c)
{
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    if (c <= 0x10FFFF) return 4;
    // Must agree with AppendUtf8, which writes U+FFFD, a three-byte character, for such values.
    return 3;
}

void AppendUtf8(std::string& out, char32_t c, bool forDisplay)
{
    // Replaced before the range tests, so that the substitute goes through the three-byte branch
    // like any other character.
    if (c > 0x10FFFF || (forDisplay && IsSurrogate(c))) c = kReplacementChar;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogates that were not replaced come here too: D800 is written as ED A0 80.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendUtf8(std::string& out, const wchar_t* text, size_t n)
{
    // Room for the longest form of every character, cut back after: no growth check per byte.
    const size_t start = out.size();
    // p points into the string's buffer, so the string must not be resized again until the loop is
    // done.
    out.resize(start + n * 4);
    char* p = &out[start];
    for (size_t i = 0; i < n; ++i) {
        char32_t c = char32_t(text[i]);
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (c > 0x10FFFF)
            c = kReplacementChar;
        // The branches write all but the last byte; every non-ASCII form ends in a continuation
        // byte with the low six bits, written once after them.
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(p - out.data()));
}

size_t AsciiPrefixLength(const char* p, size_t n)
{
    size_t i = 0;
    // Eight bytes are tested at a time. A block holding a non-ASCII byte, or a tail shorter than
    // eight, is left to the byte loop below, which finds the exact end.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        // The mask picks the top bit of each byte, so the test gives the same answer in either
        // byte order.
        if (word & 0x8080808080808080ull) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

size_t CountUtf8Chars(const char* p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n;) {
        const size_t ascii = AsciiPrefixLength(p + i, n - i);
        i += ascii;
        count += ascii;
        // Past the ASCII run: one character at a time until ASCII comes back.
        while (i < n && static_cast<unsigned char>(p[i]) >= 0x80) {
            const size_t len = ValidUtf8SequenceLength(p + i, n - i);
            // An invalid byte counts as one character, as in DecodeUtf8Char, so the total equals
            // what DecodeUtf8 writes for the same bytes.
            i += len ? len : 1;
            ++count;
        }
    }
    return count;
}

size_t DecodeUtf8(const char* p, size_t n, wchar_t* out)
{
    wchar_t* const first = out;
    for (size_t i = 0; i < n;) {
        const size_t ascii = AsciiPrefixLength(p + i, n - i);
        for (size_t k = 0; k < ascii; ++k) out[k] = wchar_t(static_cast<unsigned char>(p[i + k]));
        out += ascii;
        i += ascii;
        // Stays here through a run of non-ASCII characters, so the block scan is not restarted
        // after each one.
        while (i < n && static_cast<unsigned char>(p[i]) >= 0x80) {
            size_t len;
            *out++ = wchar_t(DecodeUtf8Char(p + i, n - i, &len));
            i += len;
        }
    }
    return size_t(out - first);
}

// ---- UTF-16 ----

char32_t DecodeUtf16Char(const char16_t* p, size_t avail, size_t* length)
{
    const char16_t u = p[0];
    // avail is tested before p[1] is read: a high surrogate in the last place is returned as a
    // lone unit.
    if (IsHighSurrogate(u) && avail >= 2 && IsLowSurrogate(p[1])) {
        *length = 2;
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = U+1F600.
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
    }
    *length = 1;
    return u;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c > 0x10FFFF) c = kReplacementChar;
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // What is left fits in 20 bits, ten for each half. U+1F600 leaves 0xF600, which splits
        // into D83D and DE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

size_t JoinUtf16Pairs(wchar_t* units, size_t n)
{
    // The write index never passes the read index, so joining in place cannot overwrite a unit
    // that is still to be read.
    size_t w = 0;
    for (size_t r = 0; r < n; ++w) {
        const char32_t u = char32_t(units[r]);
        if (IsHighSurrogate(u) && r + 1 < n && IsLowSurrogate(char32_t(units[r + 1]))) {
            units[w] = wchar_t(0x10000 + ((u - 0xD800) << 10) + (char32_t(units[r + 1]) - 0xDC00));
            r += 2;
        } else {
            units[w] = wchar_t(u);
            ++r;
        }
    }
    return w;
}

size_t CountUtf16Chars(const char16_t* p, size_t n)
{
    size_t count = n;
    for (size_t i = 1; i < n; ++i)
        if (IsLowSurrogate(p[i]) && IsHighSurrogate(p[i - 1])) {
            --count;
            ++i;  // a low surrogate completes at most one pair
        }
    return count;
}

// ---- whole texts ----

wxString Utf8ToWx(const char* p, size_t n)
{
    // A character takes at least one byte, so n wide characters are always enough. Texts of up to
    // 512 bytes need no heap buffer for decoding.
    wchar_t local[512];
    std::unique_ptr<wchar_t[]> heap;
    wchar_t* chars = local;
    if (n > sizeof local / sizeof local[0]) {
        heap.reset(new wchar_t[n]);
        chars = heap.get();
    }
    return wxString(chars, DecodeUtf8(p, n, chars));
}

std::string WxToUtf8(const wxString& text, bool forDisplay)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        AppendUtf8(out, char32_t((*it).GetValue()), forDisplay);
    return out;
}

std::u16string Utf8ToUtf16(const char* p, size_t n)
{
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len;
        AppendUtf16(out, DecodeUtf8Char(p + i, n - i, &len));
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* p, size_t n, bool forDisplay)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len;
        AppendUtf8(out, DecodeUtf16Char(p + i, n - i, &len), forDisplay);
        i += len;
    }
    return out;
}

wxString Utf16ToWx(const char16_t* p, size_t n)
{
    std::wstring w;
    w.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len;
        w += wchar_t(DecodeUtf16Char(p + i, n - i, &len));
        i += len;
    }
    return wxString(w);
}

std::u16string WxToUtf16(const wxString& text)
{
    std::u16string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        AppendUtf16(out, char32_t((*it).GetValue()));
    return out;
}

std::u16string BytesToUtf16(const char* p, size_t byteCount, bool bigEndian)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    // The division drops an odd last byte; a caller that must not lose it has to look at byteCount
    // itself, as Utf16Conv::ToWChar does.
    std::u16string out(byteCount / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char a = s[2 * i], b = s[2 * i + 1];
        out[i] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return out;
}

void AppendUtf16Bytes(std::string& out, const char16_t* p, size_t n, bool bigEndian)
{
    out.reserve(out.size() + 2 * n);
    for (size_t i = 0; i < n; ++i) {
        const char lo = char(p[i] & 0xFF), hi = char(p[i] >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
}

// ---- converters ----

size_t Utf8Conv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    const bool terminated = srcLen == wxNO_LEN;
    // The terminator is included in n, so it is decoded like any other character and counted in
    // the result.
    const size_t n = terminated ? std::strlen(src) + 1 : srcLen;
    std::wstring w;
    w.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len;
        w += wchar_t(DecodeUtf8Char(src + i, n - i, &len));
        i += len;
    }
    return DeliverWide(w, dst, dstLen);
}

size_t Utf8Conv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    bool terminated;
    const size_t n = WideLength(src, srcLen, &terminated);
    std::string out;
    out.reserve(n + 1);
    // Not the display form: lone surrogates keep their values when a text is written.
    for (size_t i = 0; i < n; ++i) AppendUtf8(out, char32_t(src[i]));
    if (terminated) out += '\0';
    return DeliverBytes(out, dst, dstLen);
}

size_t Utf16Conv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    size_t n;
    if (srcLen == wxNO_LEN) {
        // The end is a whole zero unit, looked for in steps of two bytes. A single zero byte, as
        // in 41 00, is half of an ordinary character.
        n = 0;
        while (src[n] || src[n + 1]) n += 2;
        n += 2;  // the terminating NUL unit is converted too
    } else {
        n = srcLen;
    }
    const std::u16string units = BytesToUtf16(src, n, m_bigEndian);
    std::wstring w;
    w.reserve(units.size() + 1);
    for (size_t i = 0; i < units.size();) {
        size_t len;
        w += wchar_t(DecodeUtf16Char(units.data() + i, units.size() - i, &len));
        i += len;
    }
    // Five bytes give two units and then U+FFFD.
    if (n % 2) w += wchar_t(kReplacementChar);  // a dangling byte is shown, not dropped silently
    return DeliverWide(w, dst, dstLen);
}

size_t Utf16Conv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    bool terminated;
    const size_t n = WideLength(src, srcLen, &terminated);
    std::u16string units;
    units.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) AppendUtf16(units, char32_t(src[i]));
    if (terminated) units += u'\0';
    std::string out;
    AppendUtf16Bytes(out, units.data(), units.size(), m_bigEndian);
    return DeliverBytes(out, dst, dstLen);
}
