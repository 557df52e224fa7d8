// One row as callers hand it to the tree list: they fill in the text and the level and leave the other
// fields as they are; the list keeps its own compact copy.
#pragma once

#include <cstdint>

#include <wx/string.h>

class TreeListItem {
public:
    TreeListItem() = default;
    TreeListItem(const wxString& rowText, int rowLevel) : level(rowLevel), text(rowText) {}
    virtual ~TreeListItem() = default;

    virtual wxString GetText() const { return text; }

    bool selected = false;
    int32_t level = 0;
    bool expanded = false;
    wxString text;
    // Where the row stands among the shown rows; -1 while it is hidden.
    int64_t displayPosition = -1;
    // Bit k: the connector line of level k passes through the row.
    uint32_t lineMask = 0;
};
