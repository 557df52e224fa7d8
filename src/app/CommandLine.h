#pragma once
#include <array>
#include <optional>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxCmdLineParser;

// The program's command line: thirteen letters, each accepted in lower and upper case, as switches
// (i d w x h q n u) and options with a text value (s r o p b). Switches start with "-" only, so a bare
// absolute path such as "/home/u/dir" is an argument the program does not take, never a run of
// switches.

// Adds the 26 entries to the parser, each letter's lower-case form before its upper-case form, and
// last "-?" / "--help", which asks for the usage.
void DefineCommandLine(wxCmdLineParser& parser);

// Whether the words hold the quiet switch, also when they do not parse as a whole: a word of
// switches only ("-u", "-qU") that has it. A word that is an option's value is not looked at.
bool AsksForQuiet(const wxArrayString& argv);

// What a parse found, asked by letter in either case. A letter counts as given when its lower-case
// form was found, or else its upper-case form; a value comes from the same form.
class CCommandLine {
public:
    CCommandLine() = default;
    // The entries the parser found; the parser must have been defined by DefineCommandLine and parsed.
    static CCommandLine FromParser(const wxCmdLineParser& parser);

    bool Has(wxUniChar letter) const;
    // False (value untouched) for a letter that was not given or takes no value.
    bool Value(wxUniChar letter, wxString& value) const;

private:
    struct Found {
        bool present = false;
        wxString value;
    };
    const Found* Lookup(wxUniChar letter) const;

    // Indexed like the definition: letter by letter, lower case first.
    std::array<Found, 26> m_found;
};

enum class CommandLineParse {
    None,  // the program's name alone: the start defaults apply
    Ok,    // parsed; out holds what was found
    Error, // not understood: the start goes on as without a command line
    Help,  // "-?" or "--help": the usage was asked for, nothing else is done
};

// Parses argv (argv[0] is the program). With showUsageOnError a parse error shows the usage and the
// error text, and a request for help the usage, through the toolkit's message output. out is reset
// unless the result is Ok.
CommandLineParse ParseCommandLine(const wxArrayString& argv, CCommandLine& out, bool showUsageOnError);

// The run a command line asks for; the values are the main window's command ids.
enum class StartRun : int {
    None = 0,
    Search = 10006,
    Replace = 10097,
};

// What a parsed command line asks the main window to do at start.
struct CStartCommand {
    // Started from the file manager (a backup value of at most 3 characters): only path and mask are
    // set; the switches, texts and stored settings stay as they are and no run starts.
    bool pathOnly = false;

    // Unless pathOnly, each of these replaces the stored flag, whichever way it goes: a command line
    // states the whole job.
    bool caseSensitive = true;
    bool subfolders = false;
    bool wholeWord = false;
    bool regularExpression = false;
    bool ignoreWhitespace = false;
    bool quiet = false;
    // Prompt mode 2 (ask nothing); false keeps the stored prompt mode.
    bool noPrompt = false;

    std::optional<wxString> searchText;
    std::optional<wxString> replaceText;
    std::optional<wxString> outputFile;
    // Both set, or neither: the folder the path value names (ending in "/") and its mask list.
    std::optional<wxString> path;
    std::optional<wxString> mask;
    std::optional<wxString> backupFolder;

    StartRun run = StartRun::None;
};

CStartCommand PlanCommandLine(const CCommandLine& args);

// Where the usage text goes when a command line asks for it or is not understood. A user at a
// terminal reads it there; a start from the desktop has nobody reading its error output, so a box
// shows it; a quiet job (the quiet switch) never waits on a box. A parse error that is not a quiet
// job still starts the window, so the box shows the usage there too.
struct CUsageOutlet {
    bool standardError = false;
    bool box = false;
};
CUsageOutlet ChooseUsageOutlet(CommandLineParse result, bool fromTerminal, bool quiet);
