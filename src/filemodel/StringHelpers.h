#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <wx/string.h>

#include "filemodel/TextForm.h"
#include "platform/AnsiCodePage.h"
#include "platform/CaseMap.h"

// Text helpers per text form. Byte strings (std::string) are length-counted and may hold NUL
// bytes; wxString is one element per code point; std::u16string holds UTF-16 units. A form
// other than 1, 2 and 3 behaves like ANSI (0). Every conversion goes through our own codecs and
// the ANSI table, so text from a file comes back out byte for byte.

// ---- conversions ----

// Encodes the first count characters of text in the form (count above the length: all).
// count <= 0: out empty and count is returned. ANSI and binary write '?' for a character the
// code page lacks. Returns the number of bytes written.
int64_t WideToBytes(const wxString& text, int64_t count, std::string& out, int32_t form);
inline int64_t WideToBytes(const wxString& text, std::string& out, int32_t form)
{
    return WideToBytes(text, int64_t(text.length()), out, form);
}
// Forms 1 and 2: count is in 16-bit units (-1: up to the first NUL unit), NUL units are kept,
// returns the bytes consumed. Other forms: count is in bytes (negative: up to the first NUL),
// the text is cut at its first NUL, returns the characters all count bytes decode to (the cut
// does not lower it: "a", NUL, "b" gives "a" and 3).
int64_t BytesToWide(const char* bytes, int64_t count, wxString& out, int32_t form);
// BytesToWide over the whole string (size / 2 units for UTF-16, an odd last byte ignored).
int64_t StringToWide(const std::string& bytes, wxString& out, int32_t form);
inline wxString StringToWide(const std::string& bytes, int32_t form)
{
    wxString out;
    StringToWide(bytes, out, form);
    return out;
}
// Characters (code points) the bytes hold, counted as BytesToWide decodes them: UTF-16 units
// minus the low surrogates completing a pair; UTF-8 per our decoder; one per byte otherwise.
int64_t GetWideLength(const char* bytes, int64_t count, int32_t form);

// UTF-8 bytes replaced by the UTF-16LE bytes of the text, cut at a NUL; returns the units.
int64_t Utf8ToUtf16InPlace(std::string& bytes);
// UTF-16LE bytes replaced by UTF-8 (lone surrogates kept); fewer than 2 bytes become empty.
// Returns the new byte count.
int64_t Utf16ToUtf8InPlace(std::string& bytes);
// Swaps the bytes of each 16-bit unit; an odd last byte stays.
void SwapBytes16(std::string& bytes);
void SwapWideByteOrder(std::u16string& text);

// ---- case folding ----

// The ANSI byte rule: the current code page's 256-entry tables.
inline uint8_t UpperAnsiByte(uint8_t b) { return AnsiCodePage::Current().Upper(b); }
inline uint8_t LowerAnsiByte(uint8_t b) { return AnsiCodePage::Current().Lower(b); }

void MakeUpperAnsi(std::string& bytes);
void MakeLowerAnsi(std::string& bytes);
// As MakeUpperAnsi; NUL bytes are left as they are.
void MakeUpperBytes(std::string& bytes);
// UTF-16LE bytes, unit by unit (pairs not combined); an odd last byte stays.
void MakeUpperUtf16(std::string& bytes);
// UTF-16 units, unit by unit.
void MakeUpperWide(std::u16string& text);
// Folds sequence by sequence in place; NUL and invalid bytes stay untouched, the byte length
// may change (U+017F becomes 'S'). Returns the new byte count.
int64_t MakeUpperUtf8(std::string& bytes);
int64_t MakeLowerUtf8(std::string& bytes);

// The shared UTF-8 fold of the pattern engine and the literal matcher: the upper case of a
// character, except that a character whose upper case has another UTF-8 length stays as it
// is, so folded text keeps every byte position.
char32_t FoldUtf8Char(char32_t c);
// Applies FoldUtf8Char to every valid sequence; invalid bytes stay. The length never changes.
void FoldUtf8InPlace(std::string& bytes);
// Length of the character at text (a valid sequence, else 1) and its folded code point; an
// invalid byte b gives 0x110000 + b, which equals no character.
size_t FoldedUtf8CharAt(const char* text, size_t avail, char32_t* folded);
// Two UTF-8 characters of n bytes each equal under FoldUtf8Char (exact: byte for byte).
bool Utf8CharsEqualFolded(const char* a, const char* b, size_t n, bool exact);
// A literal against length text bytes under the shared fold: pattern already folded with
// FoldUtf8InPlace; characters are compared whole, so no match starts or ends inside one.
bool CompareUtf8Folded(const std::string& pattern, const char* text, size_t length);
// Whole-character set test for UTF-8 text: the set is a UTF-8 byte string (already folded
// with FoldUtf8InPlace when not exact); returns the byte length of the character at text when
// a set character of the same length equals it, else 0. A byte that is not a valid sequence
// only matches a set byte that is not part of a longer character.
int FindUtf8CharInSet(const std::string& set, const char* text, size_t avail, bool exact);

// ---- comparison and replacement ----

// pattern is already upper-cased; text holds length bytes. With utf8, a character of two to
// four bytes at the text position is compared with CharsEqualFolded, every other byte
// upper-cased by the ANSI byte rule.
bool CompareFolded(const std::string& pattern, const char* text, int64_t length, bool utf8);
// a (pattern side) and b (text side) of n bytes: equal bytes, or, when not exact, two-byte UTF-8
// characters equal after upper-casing. Longer characters compare exactly.
bool CharsEqualFolded(const char* a, const char* b, int n, bool exact);
// ASCII-only case-insensitive comparison up to the first NUL of either: <0, 0, >0.
int CompareNoCaseAnsi(const std::string& a, const char* b);
// Replaces every occurrence of oldText left to right without overlaps (without exact, found
// ignoring case); returns the count. An empty oldText replaces nothing and returns 0.
int ReplaceAllCount(wxString& text, const wxString& oldText, const wxString& newText, bool exact);
// out := the first count characters of text (count < 0 or beyond the end: all of it) without any
// character of set.
void RemoveCharacters(wxString& out, const wxString& text, int64_t count, const wxString& set);

// ---- character tests for the pattern matcher ----

// Returns the matched length (0: no match); see the table of the byte-level matcher.
int FindCharInSet(const std::string& set, const char* text, int64_t avail, bool exact, bool utf8);
// last points at the last byte of a character; count bytes up to and including it may be read.
int FindPrevCharInSet(const std::string& set, const char* last, int64_t count, bool exact, bool utf8);
// Letters, digits and '_'. Pass the decoded character, never a widened signed byte.
bool IsWordChar(char32_t c);

// ---- UTF-8 structure ----

// 1 for NUL, ASCII, a continuation byte, nothing available or an incomplete sequence; else the
// length the lead byte announces (F0..FF: 4) when all its continuation bytes follow.
int GetUtf8CharLength(const char* p, int64_t avail);
// Bytes to skip so that a window starts on a character.
int64_t SkipToUtf8Sequence(const char* p, int64_t avail);

// ---- escape-aware searches, one body for every string type ----
// Byte strings take a const char* set, std::u16string a const char16_t* set, wxString a
// const wchar_t* set. Indexes are unit indexes.

namespace text_units {
inline std::string_view Of(const std::string& s) { return s; }
inline std::u16string_view Of(const std::u16string& s) { return s; }
inline std::wstring_view Of(const wxString& s) { return std::wstring_view(s.wx_str(), s.length()); }

template <class Ch>
bool InSet(Ch c, const Ch* set)
{
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// An odd run of backslashes right before index i escapes the unit there.
template <class Ch>
bool IsEscaped(std::basic_string_view<Ch> t, size_t i)
{
    size_t run = 0;
    while (i > run && t[i - run - 1] == Ch('\\')) ++run;
    return run % 2 == 1;
}

template <class Ch>
int64_t FindFirstOfSet(std::basic_string_view<Ch> t, const Ch* set)
{
    if (!set || !*set) return -1;
    for (size_t i = 0; i < t.size(); ++i)
        if (InSet(t[i], set)) return int64_t(i);
    return -1;
}

template <class Ch>
int64_t FindFirstUnescapedOf(std::basic_string_view<Ch> t, const Ch* set)
{
    if (!set || !*set) return -1;
    size_t run = 0;  // backslashes directly before i
    for (size_t i = 0; i < t.size(); ++i) {
        if (run % 2 == 0 && InSet(t[i], set)) return int64_t(i);
        run = t[i] == Ch('\\') ? run + 1 : 0;
    }
    return -1;
}

template <class Ch>
void FindBracketPair(std::basic_string_view<Ch> t, Ch open, Ch close, int64_t* first, int64_t* end)
{
    *first = -1;
    *end = -1;
    int64_t depth = 0;
    size_t run = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const Ch c = t[i];
        const bool escaped = run % 2 == 1;
        run = c == Ch('\\') ? run + 1 : 0;
        if (escaped) continue;
        if (c == open) {
            if (*first < 0) *first = int64_t(i);
            ++depth;
        } else if (c == close && *first >= 0) {
            if (--depth == 0) {
                *end = int64_t(i) + 1;
                return;
            }
        }
    }
}

template <class Ch>
int64_t FindGroupEnd(std::basic_string_view<Ch> t)
{
    if (t.size() < 2) return -1;
    // The bracket at index 0 decides before the one at index 1, so the set "[(]" is a set and
    // not an unclosed group.
    const size_t at = (t[0] == Ch('(') || t[0] == Ch('[')) ? 0 : 1;
    if (t[at] != Ch('(') && t[at] != Ch('[')) return 0;
    const Ch open = t[at];
    const Ch close = open == Ch('(') ? Ch(')') : Ch(']');
    int64_t first, end;
    FindBracketPair(t, open, close, &first, &end);
    return end;
}

// pattern units (already folded) against n text units read by textAt(i), folded by fold.
template <class Ch, class TextAt, class Fold>
bool CompareFoldedUnits(const Ch* pattern, size_t n, TextAt textAt, Fold fold)
{
    for (size_t i = 0; i < n; ++i) {
        const auto c = textAt(i);
        if (Ch(c) != pattern[i] && Ch(fold(c)) != pattern[i]) return false;
    }
    return true;
}
}  // namespace text_units

template <class S, class Ch>
int64_t FindFirstOfSet(const S& text, const Ch* set)
{
    return text_units::FindFirstOfSet(text_units::Of(text), set);
}
// An occurrence after an odd number of consecutive backslashes is escaped and skipped.
template <class S, class Ch>
int64_t FindFirstUnescapedOf(const S& text, const Ch* set)
{
    return text_units::FindFirstUnescapedOf(text_units::Of(text), set);
}
// The wide name of the same search, as the UTF-16 parser calls it.
template <class S, class Ch>
int64_t FindFirstUnescaped(const S& text, const Ch* set)
{
    return text_units::FindFirstUnescapedOf(text_units::Of(text), set);
}
// first: the first unescaped opening unit; end: one past its matching closing unit. Both -1
// without an opening unit; end -1 (first set) when the pair never closes.
template <class S, class Ch>
void FindBracketPair(const S& text, Ch open, Ch close, int64_t* first, int64_t* end)
{
    text_units::FindBracketPair(text_units::Of(text), open, close, first, end);
}
// -1 for fewer than 2 units or an unclosed group; else the end of the "(" or "[" group that
// starts at index 0, or failing that at index 1 (after one operator); 0 when none starts there.
inline int64_t FindGroupEnd(const std::string& text) { return text_units::FindGroupEnd(text_units::Of(text)); }
inline int64_t FindGroupEndWide(const std::u16string& text) { return text_units::FindGroupEnd(text_units::Of(text)); }
inline int64_t FindGroupEndWide(const wxString& text) { return text_units::FindGroupEnd(text_units::Of(text)); }

// UTF-16 literal comparison: pattern units already upper-cased (MakeUpperWide), text units
// upper-cased one by one with ToUpperUnit. The byte form reads units in the given byte order
// from a buffer that need not be aligned.
bool CompareFoldedWide(const std::u16string& pattern, const char16_t* text, size_t units);
bool CompareFoldedWide(const std::u16string& pattern, const unsigned char* bytes, size_t units, bool bigEndian);
