#pragma once

#include <vector>

#include <wx/string.h>

// The rules of a history field, kept apart from the window so they can be checked case by case.
// Positions and lengths count characters as the field does.

// Whether two texts are equal, ignoring case unless caseSensitive (the program's own simple fold,
// the same under every locale).
bool HistoryTextsEqual(const wxString& a, const wxString& b, bool caseSensitive);

// Whether entry begins with the whole of text under the same rule; an entry shorter than text never does.
bool HistoryEntryStartsWith(const wxString& entry, const wxString& text, bool caseSensitive);

// What typing into a history field completes to.
struct HistoryCompletion {
    bool apply = false; // put `text` into the field and select [selFrom, selTo)
    wxString text;
    long selFrom = 0;
    long selTo = 0;
};

// Completion after a change of the field: `text` is what the field holds now, [from, to) its selection
// (the caret when equal), `lastSeen` what it held at the previous change. Only forward typing at the end
// completes, from the first entry (in list order) that begins with the text; the part after the typed
// text is then selected, so the next key press replaces it.
HistoryCompletion DecideHistoryCompletion(const std::vector<wxString>& entries, const wxString& text,
                                          const wxString& lastSeen, long from, long to, bool caseSensitive);
