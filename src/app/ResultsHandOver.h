// Where the results leave the program: as a text file the user chose, and as a page the user's browser
// shows.
#pragma once

#include <functional>

#include <wx/string.h>

// Writes text as UTF-16LE after the bytes FF FE to path. The content goes to a temporary file in the
// same folder that takes the name only once it is complete, so a save that fails leaves neither a half
// file nor a damaged old one. False with *error set to the errno of the failure.
bool WriteResultsFile(const wxString& path, const wxString& text, int* error = nullptr);

// The file:// address of a local file, percent-encoded, so that blanks, "#", "%" and any other
// character of the path survive the trip through a browser.
wxString ResultsPageUrl(const wxString& path);

// Asks the program the desktop uses for the page's address (the user's browser) to show the page at
// path. False when no program could be started.
bool OpenResultsPage(const wxString& path);

// What hands the address over. Tests set their own to see the address without starting a browser; an
// empty function puts the desktop's back.
using ResultsPageOpener = std::function<bool(const wxString& url)>;
void SetResultsPageOpener(ResultsPageOpener opener);
