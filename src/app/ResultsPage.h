// The results page the browser shows: written where only the user can reach it, complete before it
// takes its name, so a browser never reads half a page and nobody can put a page of their own there.
#pragma once

#include <wx/string.h>

// Writes the page as UTF-16LE after a byte-order mark to "JxOut.html" in the private temporary
// folder (a new file under a temporary name, renamed over the old page). Returns the page's path,
// or an empty text when it could not be written.
wxString WriteResultsPage(const wxString& html);
