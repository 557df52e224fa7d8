#pragma once

#include <functional>

#include <wx/string.h>

// How the check list finds a row, kept apart from the window so it can be checked case by case.

struct ListFindQuery {
    wxString text;
    bool down = true;
    bool matchCase = false;
    bool wholeWord =
        false; // an occurrence counts only between characters that are not letters, digits or "_"
};

// Whether the row's text holds the query's text under its case and whole-word rules.
bool ListRowMatches(const wxString& row, const ListFindQuery& query);

// The first matching row after `selected` in the query's direction (from the first row going down, the
// last going up, when selected is -1), without wrapping around; -1 when none matches or the text is empty.
int FindListRow(int count, int selected, const ListFindQuery& query,
                const std::function<wxString(int)>& rowText);
