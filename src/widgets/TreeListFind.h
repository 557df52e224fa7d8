// How the tree list's Find judges one row: the text anywhere in the row, with or without case, and as
// a whole word only when the characters on both sides of that occurrence, in the full row text, are
// neither letters nor "_" (digits and everything else separate words).
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

class TreeListMatcher {
public:
    TreeListMatcher(const wxString& text, bool matchCase, bool wholeWord);

    // False for every row when the text is empty.
    bool Matches(const wxString& row) const;

    // Letters of every script and "_".
    static bool IsWordChar(char32_t c);

private:
    bool MatchesChars(const wxStringCharType* chars, size_t length) const;
    char32_t Fold(char32_t c) const;

    std::u32string m_needle;
    bool m_matchCase;
    bool m_wholeWord;
};
