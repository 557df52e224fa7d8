#pragma once
#include <wx/string.h>

// Makes sure the folder part of path (everything before its last "/") exists, creating each
// missing level outermost first with the default folder mode (the umask applies). The last
// component of path is never created. True when the folder exists afterwards; false for an
// empty path, a path without any "/" (it names no folder), or when a level cannot be created
// (a file in the way, no permission). A relative path's levels are created below the working
// folder.
bool CreateParentDirectories(const wxString& path);
