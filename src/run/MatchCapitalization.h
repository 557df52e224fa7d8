#pragma once
#include <cstddef>
#include <wx/string.h>

// Letter case of replacements ("Replace Processing" 1 and 2). A word starts at a letter and ends at a
// separator (control characters, blanks and most punctuation); characters such as the apostrophe, the
// hyphen and the digits belong to the word they stand in and are never changed. Letters and case follow
// Unicode whatever the process locale is.

// Changes count characters in place: the first letter of each word to upper case when upperFirst, else
// lower case; the word's other letters to upper case when upperRest, else lower case. Returns the
// number of words begun.
int CapitalizeWords(wchar_t* text, size_t count, bool upperFirst, bool upperRest);
int CapitalizeWords(wxString& text, bool upperFirst, bool upperRest);

// Gives the replacement the capitalisation pattern of the found text: that of its first word to the
// replacement's first word, that of its second word to every later one. Returns the number of words of
// the replacement, or 0 when the found text's pattern is too irregular to follow (the replacement is
// then left alone).
int MatchCapitalization(const wxString& found, wxString& replacement);
