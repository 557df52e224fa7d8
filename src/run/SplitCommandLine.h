#pragma once
#include <vector>
#include <wx/string.h>

// Splits the command line of an external program (a viewer or binary-editor setting) into the program
// and the text of its arguments:
//   "\"/opt/my viewer/v\" -r %PATH%"  -> "/opt/my viewer/v", "-r %PATH%"
//   "/opt/my viewer/v -r"            -> "/opt/my viewer/v", "-r"   (when that file exists)
//   "gedit +%LINE%"                  -> "/usr/bin/gedit", "+%LINE%" (a bare name is looked up on PATH)
// Returns whether the program names an existing file. A single word that names no file gives an empty
// program, empty arguments and false.
bool SplitCommandLine(const wxString& commandLine, wxString& program, wxString& arguments);

struct CommandPlaceholder {
    wxString name; // such as "%PATH%"; matched without regard to ASCII case
    wxString value;
};

// The argument text of a command as separate arguments, split the way a POSIX shell splits words
// (blanks separate; single quotes, double quotes and backslashes group), with the placeholders filled in
// afterwards inside each argument (where two names match at one place, the earlier in the list wins). A
// value can therefore never add, split or quote an argument, whatever a file name holds, and is never
// expanded again; the caller starts the program with these arguments and no shell.
std::vector<wxString> SplitCommandArguments(const wxString& arguments,
                                            const std::vector<CommandPlaceholder>& placeholders);
