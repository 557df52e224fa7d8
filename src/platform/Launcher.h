#pragma once
#include <chrono>
#include <functional>
#include <vector>
#include <wx/string.h>

// Starting other programs (viewers, editors) from the command templates the user configures. A
// template is split into its words before anything is put into it, and the program is started from
// that argument vector without a shell, so a file name can never add, split or quote an argument.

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

// The full path of an executable file called name in one of the PATH folders (never the working
// folder), or "" when there is none.
wxString FindProgramOnPath(const wxString& name);

// The argument vector a command template stands for: the program as SplitCommandLine finds it, then the
// template's arguments from SplitCommandArguments. A template that names only a program gets
// fileWhenNoArguments as its one argument (when that is not empty), so "a viewer alone" opens the file.
// Empty when the template names no program at all.
std::vector<wxString> BuildCommandArgv(const wxString& commandTemplate,
                                       const std::vector<CommandPlaceholder>& placeholders,
                                       const wxString& fileWhenNoArguments = wxString());

// How a started program ended.
struct ProgramEnd {
    int exitStatus = 0;                            // what it passed to exit(); 0 when a signal ended it
    int signal = 0;                                // the signal that ended it, 0 when it exited
    std::chrono::steady_clock::duration running{}; // from its start to its end

    bool Failed() const { return signal != 0 || exitStatus != 0; }
};

// Called once when a watched program has ended, on the thread that runs GLib's default main context
// (the GUI thread of the program).
using ProgramEndHandler = std::function<void(const ProgramEnd&)>;

// Watches the started child pid: it is reaped when it ends, and onEnd (when set) hears how it ended.
// started is when it was started, for ProgramEnd::running.
void WatchProgramEnd(int pid, std::chrono::steady_clock::time_point started, ProgramEndHandler onEnd);

// Starts argv[0] with the arguments argv[1..] and returns at once; the program is not waited for and
// leaves no zombie behind. A program named without "/" is looked up on PATH (never in the working
// folder). False when it could not be started (no program, not found, not executable, an argument
// holding a NUL character); reason then receives the system's explanation. With onEnd, the program's
// end is reported to it (see ProgramEndHandler); a program that could not be started reports nothing.
bool StartProgram(const std::vector<wxString>& argv, wxString* reason = nullptr,
                  ProgramEndHandler onEnd = ProgramEndHandler());

// BuildCommandArgv, then StartProgram.
bool StartCommand(const wxString& commandTemplate, const std::vector<CommandPlaceholder>& placeholders,
                  const wxString& fileWhenNoArguments = wxString(), wxString* reason = nullptr);
