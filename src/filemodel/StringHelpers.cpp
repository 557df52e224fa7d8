/*
 * Converts between wxString and bytes in UTF-16, UTF-8 or the current code page, and folds case in
 * byte and UTF-16 strings. StringToWide decodes through BytesToWide, which hands UTF-16 and longer
 * UTF-8 input to helpers that work in pieces on the stack without splitting a character. Counts
 * and results are in units, bytes or characters depending on the method and form. MakeUpperUtf8
 * and MakeLowerUtf8 may change the length of the text, while FoldUtf8Char and the functions built
 * on it keep it, which lets two texts be compared at equal offsets.
 */
#include "filemodel/StringHelpers.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf.h"

namespace {

bool IsUtf16(int32_t form) { return form == TextFormUtf16LE || form == TextFormUtf16BE; }

char16_t LoadUnit(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
}

}  // namespace

// ---- conversions ----

int64_t WideToBytes(const wxString& text, int64_t count, std::string& out, int32_t form)
{
    out.clear();
    // A count of zero or less is handed back unchanged with out empty; otherwise the result is the
    // number of bytes written, which may differ from count.
    if (count <= 0) return count;
    const size_t n = std::min<size_t>(size_t(count), text.length());
    const wchar_t* w = text.wx_str();
    if (IsUtf16(form)) {
        std::u16string units;
        units.reserve(n);
        for (size_t i = 0; i < n; ++i) AppendUtf16(units, char32_t(w[i]));
        AppendUtf16Bytes(out, units.data(), units.size(), form == TextFormUtf16BE);
    } else if (form == TextFormUtf8) {
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) AppendUtf8(out, char32_t(w[i]));
    } else {
        const AnsiCodePage& page = AnsiCodePage::Current();
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = char(page.EncodeOrDefault(char32_t(w[i])));
    }
    return int64_t(out.size());
}

namespace {

// Decodes in pieces through a buffer on the stack, so that out is allocated once, at its final
// size or a little above.
constexpr size_t kPiece = 256;

void AppendUtf16Bytes(const unsigned char* s, size_t units, bool bigEndian, wxString& out)
{
    // The extra slot holds the low surrogate that completes a pair cut at the piece's end: with a
    // high surrogate in unit 255, n grows to 257 and the next piece starts after the pair.
    wchar_t piece[kPiece + 1];
    size_t i = 0;
    while (i < units) {
        size_t n = std::min(kPiece, units - i);
        for (size_t k = 0; k < n; ++k) piece[k] = wchar_t(LoadUnit(s + 2 * (i + k), bigEndian));
        // A pair cut by the piece's end is completed from the next unit.
        if (i + n < units && IsHighSurrogate(char32_t(piece[n - 1]))) {
            const char16_t next = LoadUnit(s + 2 * (i + n), bigEndian);
            if (IsLowSurrogate(next)) piece[n++] = wchar_t(next);
        }
        out.append(piece, JoinUtf16Pairs(piece, n));
        i += n;
    }
}

void AppendUtf8Bytes(const char* p, size_t n, wxString& out)
{
    wchar_t piece[kPiece];
    size_t i = 0;
    while (i < n) {
        size_t take = std::min(kPiece, n - i);
        // Never cut a sequence: its bytes decode together.
        if (i + take < n) {
            // Counts back from the first byte after the cut to the sequence's lead byte. For E2 82
            // AC at offsets 255 to 257 of the piece, the byte at 256 is a continuation, back
            // becomes 1 and take drops to 255. Three steps suffice, as a sequence has at most four
            // bytes.
            size_t back = 0;
            while (back < 3 && back < take && (uint8_t(p[i + take - back]) & 0xC0) == 0x80) ++back;
            if (back < take && uint8_t(p[i + take - back]) >= 0xC0) take -= back;
            // take stays above 0: a piece of 256 bytes holds more than one sequence's bytes.
        }
        out.append(piece, DecodeUtf8(p + i, take, piece));
        i += take;
    }
}

}  // namespace

int64_t BytesToWide(const char* bytes, int64_t count, wxString& out, int32_t form)
{
    out.clear();
    if (IsUtf16(form)) {
        const bool bigEndian = form == TextFormUtf16BE;
        const auto* s = reinterpret_cast<const unsigned char*>(bytes);
        size_t units;
        // For UTF-16, count is in units, and a negative one means text ended by a zero unit: 41 00
        // 00 00 gives one unit and a result of 2, the bytes read without the terminator. A given
        // count does not stop at a zero unit.
        if (count < 0) {
            units = 0;
            while (s[2 * units] || s[2 * units + 1]) ++units;
        } else {
            units = size_t(count);
        }
        out.reserve(units);
        AppendUtf16Bytes(s, units, bigEndian, out);
        return int64_t(2 * units);
    }
    if (count == 0) return 0;
    const size_t n = count < 0 ? std::strlen(bytes) : size_t(count);
    if (form == TextFormUtf8) {
        // Text is cut at its first NUL; a NUL byte is always a character of its own.
        const void* nulAt = std::memchr(bytes, 0, n);
        const size_t kept = nulAt ? size_t(static_cast<const char*>(nulAt) - bytes) : n;
        if (kept <= kPiece) {
            wchar_t piece[kPiece];
            out.assign(piece, DecodeUtf8(bytes, kept, piece));
        } else {
            out.reserve(kept);
            AppendUtf8Bytes(bytes, kept, out);
        }
        // The characters from the NUL on are counted though not stored: for "ab\0c" with count 4,
        // out is "ab" and the result 4.
        return int64_t(out.length() + (kept < n ? CountUtf8Chars(bytes + kept, n - kept) : 0));
    }
    const AnsiCodePage& page = AnsiCodePage::Current();
    out.reserve(n);
    wchar_t piece[kPiece];
    for (size_t i = 0; i < n;) {
        const size_t take = std::min(kPiece, n - i);
        size_t k = 0;
        for (; k < take; ++k) {
            piece[k] = wchar_t(page.Decode(uint8_t(bytes[i + k])));
            if (piece[k] == 0) break;
        }
        out.append(piece, k);
        // A short piece means a NUL was met, which ends the text; the result below is still the
        // full byte count n.
        if (k < take) break;
        i += take;
    }
    return int64_t(n);
}

int64_t StringToWide(const std::string& bytes, wxString& out, int32_t form)
{
    // Halving drops an odd last byte: 5 bytes of UTF-16 are read as 2 units.
    const int64_t count = IsUtf16(form) ? int64_t(bytes.size() / 2) : int64_t(bytes.size());
    if (count == 0) {
        out.clear();
        return 0;
    }
    return BytesToWide(bytes.data(), count, out, form);
}

int64_t GetWideLength(const char* bytes, int64_t count, int32_t form)
{
    if (count <= 0) return 0;
    if (IsUtf16(form)) {
        const auto* s = reinterpret_cast<const unsigned char*>(bytes);
        const bool bigEndian = form == TextFormUtf16BE;
        // Here count is in bytes for UTF-16 too, unlike in BytesToWide. D83D DE00 0041 is 6 bytes
        // and 3 units, and the pair makes it 2 characters.
        const size_t units = size_t(count) / 2;
        size_t chars = units;
        for (size_t i = 1; i < units; ++i) {
            if (IsLowSurrogate(LoadUnit(s + 2 * i, bigEndian)) &&
                IsHighSurrogate(LoadUnit(s + 2 * i - 2, bigEndian))) {
                --chars;
                ++i;  // a low surrogate completes at most one pair
            }
        }
        return int64_t(chars);
    }
    if (form == TextFormUtf8) return int64_t(CountUtf8Chars(bytes, size_t(count)));
    return count;
}

int64_t Utf8ToUtf16InPlace(std::string& bytes)
{
    // Text ends at the first NUL and the rest is dropped. The bytes written are little-endian, and
    // the result counts units, not bytes.
    const size_t nul = bytes.find('\0');
    const size_t n = nul == std::string::npos ? bytes.size() : nul;
    const std::u16string u = Utf8ToUtf16(bytes.data(), n);
    bytes.clear();
    AppendUtf16Bytes(bytes, u.data(), u.size(), false);
    return int64_t(u.size());
}

int64_t Utf16ToUtf8InPlace(std::string& bytes)
{
    if (bytes.size() < 2) {
        bytes.clear();
        return 0;
    }
    const std::u16string u = BytesToUtf16(bytes.data(), bytes.size(), false);
    bytes = Utf16ToUtf8(u.data(), u.size());
    return int64_t(bytes.size());
}

void SwapBytes16(std::string& bytes)
{
    // Testing i + 1 against the size leaves an odd last byte in place and avoids the wrap of
    // size() - 1 on an empty string.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void SwapWideByteOrder(std::u16string& text)
{
    // The operands are promoted to int, so the cast is what drops the high bits: 0x1234 gives
    // 0x123400 | 0x12, cut to 0x3412.
    for (char16_t& u : text) u = char16_t(u << 8 | u >> 8);
}

// ---- case folding ----

void MakeUpperAnsi(std::string& bytes)
{
    const AnsiCodePage& page = AnsiCodePage::Current();
    for (char& c : bytes) c = char(page.Upper(uint8_t(c)));
}

void MakeLowerAnsi(std::string& bytes)
{
    const AnsiCodePage& page = AnsiCodePage::Current();
    for (char& c : bytes) c = char(page.Lower(uint8_t(c)));
}

void MakeUpperBytes(std::string& bytes)
{
    const AnsiCodePage& page = AnsiCodePage::Current();
    for (char& c : bytes)
        if (c) c = char(page.Upper(uint8_t(c)));
}

void MakeUpperUtf16(std::string& bytes)
{
    auto* s = reinterpret_cast<unsigned char*>(bytes.data());
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = ToUpperUnit(LoadUnit(s + i, false));
        s[i] = uint8_t(u & 0xFF);
        s[i + 1] = uint8_t(u >> 8);
    }
}

void MakeUpperWide(std::u16string& text)
{
    for (char16_t& u : text) u = ToUpperUnit(u);
}

namespace {

// Folds every valid sequence with map, rewriting only characters that change; NUL and
// invalid bytes are copied as they are.
template <class Map>
int64_t MapUtf8(std::string& bytes, Map map)
{
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const size_t len = ValidUtf8SequenceLength(p + i, n - i);
        if (len == 0) {
            out += p[i++];
            continue;
        }
        size_t dummy;
        const char32_t c = DecodeUtf8Char(p + i, n - i, &dummy);
        const char32_t m = map(c);
        if (m == c)
            out.append(p + i, len);
        else
            AppendUtf8(out, m);
        i += len;
    }
    bytes.swap(out);
    return int64_t(bytes.size());
}

}  // namespace

int64_t MakeUpperUtf8(std::string& bytes) { return MapUtf8(bytes, ToUpperChar); }

int64_t MakeLowerUtf8(std::string& bytes) { return MapUtf8(bytes, ToLowerChar); }

char32_t FoldUtf8Char(char32_t c)
{
    const char32_t u = ToUpperChar(c);
    return Utf8Length(u) == Utf8Length(c) ? u : c;
}

void FoldUtf8InPlace(std::string& bytes)
{
    char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const auto b = uint8_t(p[i]);
        if (b < 0x80) {
            if (b >= 'a' && b <= 'z') p[i] = char(b - ('a' - 'A'));
            ++i;
            continue;
        }
        const size_t len = ValidUtf8SequenceLength(p + i, n - i);
        if (len == 0) {
            ++i;
            continue;
        }
        size_t dummy;
        const char32_t c = DecodeUtf8Char(p + i, n - i, &dummy);
        const char32_t f = FoldUtf8Char(c);
        if (f != c) {
            std::string enc;
            AppendUtf8(enc, f);
            std::memcpy(p + i, enc.data(), len);  // same length by construction
        }
        i += len;
    }
}

size_t FoldedUtf8CharAt(const char* text, size_t avail, char32_t* folded)
{
    // avail must be at least 1, since an invalid start reads text[0]. Such a byte gets a value
    // above 0x10FFFF, the last code point, so it equals only the same byte: E9 alone gives
    // 0x1100E9 and never matches the character é.
    const size_t len = ValidUtf8SequenceLength(text, avail);
    if (len == 0) {
        *folded = 0x110000 + uint8_t(text[0]);
        return 1;
    }
    size_t dummy;
    *folded = FoldUtf8Char(DecodeUtf8Char(text, avail, &dummy));
    return len;
}

bool Utf8CharsEqualFolded(const char* a, const char* b, size_t n, bool exact)
{
    if (std::memcmp(a, b, n) == 0) return true;
    if (exact) return false;
    char32_t fa, fb;
    // Each side must be one whole character, or one invalid byte, of exactly n bytes; longer runs
    // match only when their bytes are equal.
    if (FoldedUtf8CharAt(a, n, &fa) != n || FoldedUtf8CharAt(b, n, &fb) != n) return false;
    return fa == fb;
}

bool CompareUtf8Folded(const std::string& pattern, const char* text, size_t length)
{
    if (length != pattern.size()) return false;
    for (size_t i = 0; i < length;) {
        const auto t = uint8_t(text[i]);
        if (t < 0x80) {
            // Only the text is folded here, so ASCII letters in the pattern must already be upper
            // case.
            const uint8_t folded = (t >= 'a' && t <= 'z') ? uint8_t(t - ('a' - 'A')) : t;
            if (folded != uint8_t(pattern[i])) return false;
            ++i;
            continue;
        }
        char32_t tc, pc;
        const size_t tlen = FoldedUtf8CharAt(text + i, length - i, &tc);
        const size_t plen = FoldedUtf8CharAt(pattern.data() + i, length - i, &pc);
        if (tlen != plen || tc != pc) return false;
        i += tlen;
    }
    return true;
}

int FindUtf8CharInSet(const std::string& set, const char* text, size_t avail, bool exact)
{
    if (avail == 0) return 0;
    char32_t tc;
    const size_t tlen = FoldedUtf8CharAt(text, avail, &tc);
    if (exact) {
        // Without folding, equal bytes over the character's whole length decide.
        for (size_t i = 0; i < set.size();) {
            // An invalid byte has length 0 and counts as one, so the loop moves on. Walking whole
            // characters also keeps a stray byte from matching a continuation byte inside a
            // member.
            const size_t sl = std::max<size_t>(1, ValidUtf8SequenceLength(set.data() + i, set.size() - i));
            if (sl == tlen && std::memcmp(set.data() + i, text, tlen) == 0) return int(tlen);
            i += sl;
        }
        return 0;
    }
    // Set and text are both folded here, so the set may be in either case.
    for (size_t i = 0; i < set.size();) {
        char32_t sc;
        const size_t sl = FoldedUtf8CharAt(set.data() + i, set.size() - i, &sc);
        if (sl == tlen && sc == tc) return int(tlen);
        i += sl;
    }
    return 0;
}
