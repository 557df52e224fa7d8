#pragma once
#include <wx/string.h>

// Turns a path value from outside the dialogs (the command line's path option) into the two fields of a
// job. On entry path is the value; on return it is an absolute folder ending in "/" (or the "Local Hard
// Drives" token unchanged, or a relative folder that could not be resolved, as written), and mask holds
// the file names or wildcard masks, ";"-separated:
//   "/src/*.cpp"        -> "/src/", "*.cpp"
//   "/src/a.txt"        -> "/src/", "a.txt"        (an existing file)
//   "/src;a.txt;b.txt"  -> "/src/", "a.txt;b.txt"
//   "/src"              -> "/src/", "*"            (a folder, or nothing that exists)
// A path in double quotes is taken as it stands (no wildcards), and quoted names after it stay whole:
//   "\"/src\";\"a;b.txt\""  -> "/src/", "\"a;b.txt\""
//   "\"/src/*.txt\""       -> "/src/", "\"*.txt\""    (an existing file)
void ExpandLocalDrives(wxString& path, wxString& mask);
