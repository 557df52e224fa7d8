/*
 * Searches a list row by row: FindListRow walks from the selection and asks ListRowMatches about
 * each text until one matches.
 */
#include "widgets/ListFind.h"

#include "widgets/TextFold.h"

bool ListRowMatches(const wxString& row, const ListFindQuery& query)
{
    if (query.text.empty())
        return false;
    const bool fold = !query.matchCase;
    const std::u32string hay = ToCharacters(row, fold);
    const std::u32string needle = ToCharacters(query.text, fold);
    // Going on from at + 1 lets a later occurrence count: the whole word "cat" in "concat cat"
    // fails at 3, after a letter, and matches at 7.
    for (size_t at = hay.find(needle); at != std::u32string::npos; at = hay.find(needle, at + 1)) {
        if (!query.wholeWord)
            return true;
        const size_t end = at + needle.size();
        const bool startsWord = at == 0 || !IsWordChar(hay[at - 1]);
        const bool endsWord = end == hay.size() || !IsWordChar(hay[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

int FindListRow(int count, int selected, const ListFindQuery& query,
                const std::function<wxString(int)>& rowText)
{
    if (query.text.empty() || count <= 0)
        return -1;
    const int step = query.down ? 1 : -1;
    // The selected row itself is left out: with 5 rows and row 4 selected, going down starts at 5
    // and finds nothing.
    int row = selected < 0 ? (query.down ? 0 : count - 1) : selected + step;
    for (; row >= 0 && row < count; row += step)
        if (ListRowMatches(rowText(row), query))
            return row;
    return -1;
}
