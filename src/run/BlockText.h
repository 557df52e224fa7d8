#pragma once
#include <vector>

#include <wx/string.h>

#include "run/StringPair.h"

// Block texts: search or replace texts a one-line field cannot show. The field shows a marker in
// their place, the window keeps the text in its own pair, and the settings keep the last one.

// Longer than 100 characters (code points), or holding one that is not printable (line breaks,
// tabs and other controls). The test is the same under every locale. False for an empty text.
bool IsBlockText(const wxString& text);

// The value the settings keep for a search or replace text ("Binary Search", "Binary Replace"):
// empty unless the text is a block text; otherwise the text with "&" written as "&#38;", then CR
// as "&#13;" and LF as "&#10;", so that the value is one line and a text that itself holds one of
// these entities comes back unchanged.
wxString EncodeBlockTextSetting(const wxString& text);
// The text of such a value: "&#13;" to CR, then "&#10;" to LF, then "&#38;" to "&".
wxString DecodeBlockTextSetting(const wxString& value);

// The pairs a run works on, chosen by what the search and replace fields show. Both fields showing
// the batch marker: the pairs of the list that are not ignored, in list order. Otherwise the own
// pair alone, after it takes the text of each field that does not show the block marker (a field
// showing it leaves the block text the pair holds). An empty marker stands for nothing, so an
// emptied field always reaches the pair. The run works on the pairs themselves.
std::vector<CStringPair*> ChooseRunPairs(CStringPair& ownPair, const CStringPairArray& pairList,
                                         const wxString& searchField, const wxString& replaceField,
                                         const wxString& blockMarker, const wxString& batchMarker);
