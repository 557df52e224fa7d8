/*
 * Folds characters for comparison without case and searches UTF-8 bytes for a text. The searched
 * bytes are never converted as a whole: the needle becomes a list of characters, and the bytes are
 * decoded one character at a time where a match is tried. Positions stay byte offsets throughout,
 * so a match can be used directly on the caller's bytes. Nothing is kept between calls.
 */
#include "widgets/TextFold.h"

#include <vector>

#include "platform/CaseMap.h"
#include "platform/Utf.h"

char32_t FoldCase(char32_t c)
{
    // Both steps are needed, in this order. Lowering alone leaves the long s as it is, and raising
    // alone leaves the Kelvin sign; raised and then lowered they become "s" and "k".
    return ToLowerChar(ToUpperChar(c));
}

// One character in gives one character out, folded or not, so the result can be compared in step
// with characters decoded from UTF-8.
std::u32string ToCharacters(const wxString& text, bool fold)
{
    std::u32string out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const char32_t code = char32_t(c.GetValue());
        out.push_back(fold ? FoldCase(code) : code);
    }
    return out;
}

namespace {

class Utf8Text {
public:
    // Only refers to the bytes, which must outlive it.
    Utf8Text(const char* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    // The character at pos, and where the next one starts.
    char32_t At(size_t pos, size_t* next) const
    {
        size_t len = 1;
        const char32_t c = DecodeUtf8Char(m_bytes + pos, m_length - pos, &len);
        *next = pos + len;
        return c;
    }

    // Whether pos starts a character (a continuation byte does not, unless it stands alone).
    bool StartsChar(size_t pos) const
    {
        if (pos == 0 || pos >= m_length)
            return true;
        if ((static_cast<unsigned char>(m_bytes[pos]) & 0xC0) != 0x80)
            return true;
        // A continuation byte starts a character of its own when no sequence before it covers it.
        for (size_t back = 1; back <= 3 && back <= pos; ++back) {
            const size_t lead = pos - back;
            // For the bytes C3 A9 A9, position 1 is covered by the two-byte sequence at 0 and
            // starts nothing. Position 2 lies two bytes behind that lead, past its sequence, so it
            // is a character of its own.
            if ((static_cast<unsigned char>(m_bytes[lead]) & 0xC0) != 0x80)
                return ValidUtf8SequenceLength(m_bytes + lead, m_length - lead) <= back;
        }
        // No lead within three bytes: a UTF-8 sequence has at most four, so none can reach this
        // one.
        return true;
    }

    // The character that ends just before pos, or none at the start.
    bool Before(size_t pos, char32_t* c) const
    {
        if (pos == 0)
            return false;
        size_t start = pos - 1;
        while (start > 0 && !StartsChar(start))
            --start;
        size_t next = 0;
        *c = At(start, &next);
        return true;
    }

    size_t Length() const { return m_length; }

private:
    const char* m_bytes;
    size_t m_length;
};

// The end of a match of `needle` at pos, or npos.
size_t MatchAt(const Utf8Text& text, size_t pos, const std::u32string& needle, bool fold)
{
    // Walks the needle and the bytes together. The end comes from the bytes consumed, so "k"
    // matched against a Kelvin sign ends three bytes on, not one.
    for (char32_t want : needle) {
        if (pos >= text.Length())
            return Utf8Match::npos;
        size_t next = 0;
        char32_t c = text.At(pos, &next);
        if (fold)
            c = FoldCase(c);
        if (c != want)
            return Utf8Match::npos;
        pos = next;
    }
    return pos;
}

bool IsWholeWord(const Utf8Text& text, size_t start, size_t end)
{
    // The start and the end of the text count as word borders.
    char32_t c = 0;
    if (text.Before(start, &c) && IsWordChar(c))
        return false;
    size_t next = 0;
    return end >= text.Length() || !IsWordChar(text.At(end, &next));
}

} // namespace

Utf8Match FindInUtf8(const char* bytes, size_t length, size_t from, bool forward, const wxString& text,
                     bool matchCase, bool wholeWord)
{
    Utf8Match match;
    const std::u32string needle = ToCharacters(text, !matchCase);
    if (needle.empty() || from > length)
        return match;
    const Utf8Text doc(bytes, length);
    auto tryAt = [&](size_t pos) {
        const size_t end = MatchAt(doc, pos, needle, !matchCase);
        // Going backward, a match must also end by `from`. Looking for "ab" in "abab" from 3, the
        // one at 2 ends at 4 and is refused, so the one at 0 is found.
        if (end == Utf8Match::npos || (!forward && end > from) || (wholeWord && !IsWholeWord(doc, pos, end)))
            return false;
        match.start = pos;
        match.end = end;
        return true;
    };
    if (forward) {
        for (size_t pos = from; pos < length; ++pos)
            if (doc.StartsChar(pos) && tryAt(pos))
                return match;
    } else {
        // The test comes before the decrement: from 3 tries 2, 1, 0, and from 0 tries nothing.
        for (size_t pos = from; pos-- > 0;)
            if (doc.StartsChar(pos) && tryAt(pos))
                return match;
    }
    return match;
}
