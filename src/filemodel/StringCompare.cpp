/*
 * Compares, searches and edits text with optional case folding, over code-page bytes, UTF-8 bytes,
 * UTF-16 units and wxString. The UTF-8 paths rest on GetUtf8CharLength, which answers 1 for
 * whatever does not begin a complete sequence, so a loop stepping by it moves on. CompareFolded on
 * UTF-8 and FindCharInSet without exact upper-case single bytes of the text alone, so ASCII
 * letters in their pattern or set must arrive in upper case. FindPrevCharInSet finds where the
 * preceding character starts and leaves the test to FindCharInSet.
 */
#include "filemodel/StringHelpers.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/Utf.h"

// ---- comparison and replacement ----

bool CharsEqualFolded(const char* a, const char* b, int n, bool exact)
{
    if (n <= 0) return true;
    if (std::memcmp(a, b, size_t(n)) == 0) return true;
    // Only two-byte sequences are folded; characters of three or four bytes match by equal bytes
    // alone.
    if (exact || n != 2) return false;
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    auto isCont = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    if (x[0] < 0x80 || y[0] < 0x80 || !isCont(x[1]) || !isCont(y[1])) return false;
    // The lead byte gives five bits and the continuation byte six: C3 A9 becomes 3 << 6 | 0x29 =
    // 0xE9, and C3 89 becomes 0xC9, its upper case.
    const char32_t ca = char32_t(x[0] & 0x1F) << 6 | (x[1] & 0x3F);
    const char32_t cb = char32_t(y[0] & 0x1F) << 6 | (y[1] & 0x3F);
    return ToUpperChar(ca) == ToUpperChar(cb);
}

bool CompareFolded(const std::string& pattern, const char* text, int64_t length, bool utf8)
{
    if (length < 0 || size_t(length) != pattern.size()) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    if (!utf8) {
        const AnsiCodePage& page = AnsiCodePage::Current();
        return text_units::CompareFoldedUnits(
            pattern.data(), pattern.size(), [t](size_t i) { return t[i]; },
            [&page](unsigned char c) { return page.Upper(c); });
    }
    for (int64_t i = 0; i < length;) {
        const int n = GetUtf8CharLength(text + i, length - i);
        // The sizes are equal, so the pattern has n bytes left too. When the characters differ,
        // the byte comparison below returns false at the first byte that differs.
        if (n > 1 && CharsEqualFolded(pattern.data() + i, text + i, n, false)) {
            i += n;
            continue;
        }
        // In UTF-8 a byte of 0x80 and above is part of a character, not a code-page letter:
        // folding it by the ANSI table would let, say, the second byte of "Ú" match that of "Ê".
        const unsigned char c = t[i];
        const unsigned char folded = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
        if (char(folded) != pattern[size_t(i)]) return false;
        ++i;
    }
    return true;
}

int CompareNoCaseAnsi(const std::string& a, const char* b)
{
    const char* x = a.c_str();
    for (;; ++x, ++b) {
        // Bytes are compared unsigned, with ASCII letters alone folded, to lower case: "B" against
        // "a" gives 98 - 97 = 1. A NUL inside a ends it as its terminator would.
        unsigned char c = uint8_t(*x), d = uint8_t(*b);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (d >= 'A' && d <= 'Z') d += 'a' - 'A';
        if (c != d) return int(c) - int(d);
        if (!c) return 0;
    }
}

namespace {

wxString UpperCopy(const wxString& s)
{
    std::wstring w(s.wx_str(), s.length());
    for (wchar_t& c : w) c = wchar_t(ToUpperChar(char32_t(c)));
    return wxString(w);
}

}  // namespace

int ReplaceAllCount(wxString& text, const wxString& oldText, const wxString& newText, bool exact)
{
    // An empty search text would be found at every position without from moving on, and the loop
    // would not end.
    if (oldText.empty()) return 0;
    // The simple case fold maps one code point to one, so indexes in the upper-cased copies
    // are indexes in the originals.
    const wxString hay = exact ? text : UpperCopy(text);
    const wxString needle = exact ? oldText : UpperCopy(oldText);
    wxString out;
    int count = 0;
    size_t from = 0;
    for (;;) {
        const size_t at = hay.find(needle, from);
        if (at == wxString::npos) break;
        // Pieces come from text, not from hay, so what is kept retains its case. Matches do not
        // overlap and inserted text is not searched again: "aa" to "b" in "aaa" gives "ba" and a
        // count of 1.
        out += text.Mid(from, at - from);
        out += newText;
        from = at + needle.length();
        ++count;
    }
    if (count == 0) return 0;
    out += text.Mid(from);
    text = out;
    return count;
}

void RemoveCharacters(wxString& out, const wxString& text, int64_t count, const wxString& set)
{
    const size_t n = count < 0 ? text.length() : std::min<size_t>(size_t(count), text.length());
    // Built apart from out, which may therefore be the same string as text or set.
    std::wstring w;
    w.reserve(n);
    const wchar_t* s = text.wx_str();
    const wchar_t* members = set.wx_str();
    const size_t memberCount = set.length();
    for (size_t i = 0; i < n; ++i)
        if (!std::wmemchr(members, s[i], memberCount)) w += s[i];
    out = wxString(w);
}

// ---- character tests for the pattern matcher ----

int FindCharInSet(const std::string& set, const char* text, int64_t avail, bool exact, bool utf8)
{
    if (avail <= 0) return 0;
    const auto b = uint8_t(text[0]);
    if (utf8 && b >= 0x80) {
        const int n = GetUtf8CharLength(text, avail);
        if (n > 1) {
            for (size_t i = 0; i < set.size();) {
                const int sl = GetUtf8CharLength(set.data() + i, int64_t(set.size() - i));
                if (sl == n && CharsEqualFolded(set.data() + i, text, n, exact)) return n;
                i += size_t(sl);
            }
            return 0;
        }
    }
    // A stray byte in UTF-8 text is no code-page letter, so only ASCII folds there.
    const uint8_t wanted = (exact || (utf8 && b >= 0x80)) ? b : UpperAnsiByte(b);
    return std::memchr(set.data(), wanted, set.size()) ? 1 : 0;
}

int FindPrevCharInSet(const std::string& set, const char* last, int64_t count, bool exact, bool utf8)
{
    if (count <= 0) return 0;
    if (utf8 && uint8_t(*last) >= 0x80) {
        // Goes back at most three bytes, the most that can precede the last byte of a sequence,
        // and stays within count. With C3 A9 and last at A9, step 1 finds a sequence of 2 bytes
        // ending at last.
        for (int64_t step = 1; step <= 3 && step < count; ++step) {
            const char* start = last - step;
            // Only a character that ends at last is the previous character.
            if (GetUtf8CharLength(start, step + 1) == step + 1) return FindCharInSet(set, start, step + 1, exact, utf8);
        }
        return 0;
    }
    // The byte is ASCII here when utf8 is set, so passing false gives the same result.
    return FindCharInSet(set, last, 1, exact, false);
}

bool IsWordChar(char32_t c) { return c == '_' || IsAlnumChar(c); }

// ---- UTF-8 structure ----

int GetUtf8CharLength(const char* p, int64_t avail)
{
    if (avail <= 0) return 1;
    const auto b = uint8_t(p[0]);
    if (b < 0xC0) return 1;  // NUL, ASCII or a continuation byte
    const int follow = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // A sequence cut off by avail counts as a single byte: E2 82 without its AC gives 1.
    if (avail < follow + 1) return 1;
    for (int i = 1; i <= follow; ++i) {
        const auto c = uint8_t(p[i]);
        if (c < 0x80 || c > 0xBF) return 1;
    }
    return follow + 1;
}

int64_t SkipToUtf8Sequence(const char* p, int64_t avail)
{
    int64_t i = 0;
    while (i < avail && p[i] && uint8_t(p[i]) >= 0x80) {
        if (uint8_t(p[i]) >= 0xC0 && GetUtf8CharLength(p + i, avail - i) > 1) break;
        ++i;
    }
    return i;
}

// ---- UTF-16 literal comparison ----

bool CompareFoldedWide(const std::u16string& pattern, const char16_t* text, size_t units)
{
    if (units != pattern.size()) return false;
    return text_units::CompareFoldedUnits(
        pattern.data(), units, [text](size_t i) { return text[i]; }, ToUpperUnit);
}

bool CompareFoldedWide(const std::u16string& pattern, const unsigned char* bytes, size_t units, bool bigEndian)
{
    if (units != pattern.size()) return false;
    return text_units::CompareFoldedUnits(
        pattern.data(), units,
        [bytes, bigEndian](size_t i) {
            // Putting the unit together from its bytes needs no alignment and does not depend on
            // the machine's byte order.
            const unsigned char* p = bytes + 2 * i;
            return bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
        },
        ToUpperUnit);
}
