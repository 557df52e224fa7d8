/*
 * Folds the search text once and then tries it at one position of the row after another, folding
 * the row's characters as it goes. With whole-word matching on, an occurrence with a letter or
 * underscore beside it is passed over and the search goes on, since a later one in the same row
 * may still stand alone.
 */
#include "widgets/TreeListFind.h"

#include <unicode/uchar.h>

#include "platform/CaseMap.h"

namespace {

// The program's own fold (locale-independent), so "K", "k" and the Kelvin sign all meet.
inline char32_t FoldChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return ToLowerChar(ToUpperChar(c));
}

} // namespace

TreeListMatcher::TreeListMatcher(const wxString& text, bool matchCase, bool wholeWord)
    : m_matchCase(matchCase), m_wholeWord(wholeWord)
{
    m_needle.reserve(text.length());
    // Fold reads m_matchCase, so the flag must already be set here; the initializer list sees to
    // that.
    for (wxUniChar c : text)
        m_needle.push_back(Fold(char32_t(c.GetValue())));
}

bool TreeListMatcher::IsWordChar(char32_t c)
{
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so one range test covers both cases.
    if (c < 0x80)
        return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return c <= 0x10FFFF && u_isalpha(UChar32(c));
}

char32_t TreeListMatcher::Fold(char32_t c) const
{
    return m_matchCase ? c : FoldChar(c);
}

bool TreeListMatcher::MatchesChars(const wxStringCharType* chars, size_t length) const
{
    const size_t needed = m_needle.size();
    if (needed == 0 || needed > length)
        return false;
    const char32_t first = m_needle[0];
    for (size_t at = 0; at + needed <= length; ++at) {
        if (Fold(char32_t(chars[at])) != first)
            continue;
        size_t i = 1;
        while (i < needed && Fold(char32_t(chars[at + i])) == m_needle[i])
            ++i;
        if (i < needed)
            continue;
        if (!m_wholeWord)
            return true;
        // Each occurrence is judged by its neighbours in the whole row, so "ab" is no word in "xabab".
        const bool freeBefore = at == 0 || !IsWordChar(char32_t(chars[at - 1]));
        // The end test comes first, so the character after the occurrence is read only when there
        // is one.
        const bool freeAfter = at + needed == length || !IsWordChar(char32_t(chars[at + needed]));
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool TreeListMatcher::Matches(const wxString& row) const
{
    return MatchesChars(row.wx_str(), row.length());
}
