// The program's configuration file, opened once at start and made the toolkit's global one.
#pragma once

#include <wx/string.h>

class wxFileConfig;

// "$XDG_CONFIG_HOME/Quillmark/Quillmark.cfg" (an XDG_CONFIG_HOME that is not absolute counts as
// unset, and ~/.config stands in for it).
wxString ConfigurationPath();

// Opens the file at ConfigurationPath() (its folder made, mode 0700, when missing). Values are written
// with the toolkit's escapes, so a value holding a line break, a backslash or blanks at its ends reads
// back exactly; environment variables in values are never expanded. The caller owns the result.
wxFileConfig* OpenConfiguration();

// The file of the configuration the program opened with OpenConfiguration, or ConfigurationPath()
// when it opened none.
wxString ConfigurationPathInUse();
