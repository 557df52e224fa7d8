#pragma once
#include <wx/string.h>

// The folder the running program (or test) lives in; libraries the program loads are looked up
// here by absolute path, never through the library search path.
wxString GetProgramDir();
