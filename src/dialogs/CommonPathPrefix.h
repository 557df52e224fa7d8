// The folder that every path of a list lies in, for showing a list of paths shortened to what differs.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The shortest folder (with its trailing "/") of the paths when every other path's folder begins with
// it, compared with case as Linux names are; otherwise, and for an empty list or a path without a
// folder, the empty text. Folders are taken as written, never normalised, so the result is a literal
// beginning of every path and its length is the number of characters to cut from each.
wxString CommonPathPrefix(const wxArrayString& paths);
