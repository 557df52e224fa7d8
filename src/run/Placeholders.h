#pragma once
#include <cstdint>

#include <wx/string.h>

// Placeholders of replace texts (and of a literal pair's search text), matched without regard
// to case: the file's folder, name, date, time and size, today's date and time, and the found
// text, whole or with some characters removed.

// Replaces "%%JXPATH%%", "%%JXFILE%%", "%%JXFILEDATE%%", "%%JXFILETIME%%", "%%JXFILESIZE%%",
// "%%JXDATE%%" and "%%JXTIME%%" for the file at path. The file's date, time and size are read
// from the disk when asked for; a file that cannot be read gives empty texts. Values put in are
// never scanned again, so a file named "%%JXDATE%%.txt" stays as it is. True when at least one
// placeholder occurred.
bool ExpandPlaceholders(wxString& text, const wxString& path);

// Replaces "%%JXFOUND%%" by the found text and "%%JXFOUND<set>%%" by the found text without the
// characters of set (case matters; without a closing "%%" the rest of the text is the set). The
// found text is count bytes (UTF-16: units) of the form. Returns the number replaced.
int ExpandFoundPlaceholder(wxString& text, const char* found, int64_t count, int32_t form);

// For a replace text that goes through the replacement-format parser: escapes the percent signs
// of every placeholder above (and backslashes and percent signs inside a found-text removal
// set), so that the parser hands them on unchanged. Returns the number of placeholders escaped.
int ProtectPlaceholders(wxString& text);
