#include "platform/Launcher.h"

#include "platform/FileInfo.h"

#include <glib.h>

#include <sys/wait.h>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <string>
#include <utility>

namespace {

// A text with a "/" is a path; a bare name is a program looked up on PATH, as the shell would (never
// in the working folder), and is replaced by the file found.
bool NamesExistingFile(wxString& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != wxString::npos)
        return wxFileName::FileExists(program);
    const wxString found = FindProgramOnPath(program);
    if (found.empty())
        return false;
    program = found;
    return true;
}

bool IsAsciiSameAt(const wxString& text, size_t pos, const wxString& name)
{
    for (size_t i = 0; i < name.length(); ++i) {
        wxUniChar a = text[pos + i];
        wxUniChar b = name[i];
        if (a >= 'a' && a <= 'z')
            a = wxUniChar(a.GetValue() - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = wxUniChar(b.GetValue() - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// One pass over the text: an inserted value is never scanned again, so a file name that holds a
// placeholder's name stays as it is.
wxString FillPlaceholders(const wxString& text, const std::vector<CommandPlaceholder>& placeholders)
{
    wxString out;
    size_t i = 0;
    while (i < text.length()) {
        const CommandPlaceholder* found = nullptr;
        for (const CommandPlaceholder& placeholder : placeholders) {
            const size_t length = placeholder.name.length();
            if (length > 0 && i + length <= text.length() && IsAsciiSameAt(text, i, placeholder.name)) {
                found = &placeholder;
                break;
            }
        }
        if (found) {
            out += found->value;
            i += found->name.length();
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool Fail(wxString* reason, const wxString& why)
{
    if (reason)
        *reason = why;
    return false;
}

struct EndWatch {
    std::chrono::steady_clock::time_point started;
    ProgramEndHandler onEnd;
};

void OnChildEnded(GPid pid, gint waitStatus, gpointer data)
{
    const EndWatch* watch = static_cast<const EndWatch*>(data);
    g_spawn_close_pid(pid);
    if (!watch->onEnd)
        return;
    ProgramEnd end;
    end.running = std::chrono::steady_clock::now() - watch->started;
    if (WIFSIGNALED(waitStatus))
        end.signal = WTERMSIG(waitStatus);
    else if (WIFEXITED(waitStatus))
        end.exitStatus = WEXITSTATUS(waitStatus);
    watch->onEnd(end);
}

void FreeEndWatch(gpointer data)
{
    delete static_cast<EndWatch*>(data);
}

} // namespace

void WatchProgramEnd(int pid, std::chrono::steady_clock::time_point started, ProgramEndHandler onEnd)
{
    if (pid <= 0)
        return;
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &OnChildEnded, new EndWatch{started, std::move(onEnd)},
                           &FreeEndWatch);
}

bool SplitCommandLine(const wxString& commandLine, wxString& program, wxString& arguments)
{
    program.clear();
    arguments.clear();
    wxString text = commandLine;
    text.Trim(true).Trim(false);

    if (text.StartsWith("\"")) {
        const size_t close = text.find('"', 1);
        if (close != wxString::npos) {
            program = text.substr(1, close - 1);
            arguments = text.substr(close + 1);
            arguments.Trim(false);
            return NamesExistingFile(program);
        }
    }

    wxString whole = text;
    if (NamesExistingFile(whole)) {
        program = whole;
        return true;
    }

    const size_t firstBlank = text.find(' ');
    if (firstBlank == wxString::npos)
        return false;
    size_t cut = firstBlank;
    const wxString head = text.substr(0, firstBlank);
    if (head.find('/') != wxString::npos && !wxFileName::FileExists(head)) {
        // An unquoted folder name with blanks: take the shortest prefix that names a file.
        for (size_t blank = text.find(' ', firstBlank + 1); blank != wxString::npos;
             blank = text.find(' ', blank + 1)) {
            if (wxFileName::FileExists(text.substr(0, blank))) {
                cut = blank;
                break;
            }
        }
    }
    program = text.substr(0, cut);
    arguments = text.substr(cut + 1);
    arguments.Trim(false);
    return NamesExistingFile(program);
}

std::vector<wxString> SplitCommandArguments(const wxString& arguments,
                                            const std::vector<CommandPlaceholder>& placeholders)
{
    std::vector<wxString> result;
    for (const wxString& word : wxCmdLineParser::ConvertStringToArgs(arguments, wxCMD_LINE_SPLIT_UNIX))
        result.push_back(FillPlaceholders(word, placeholders));
    return result;
}

wxString FindProgramOnPath(const wxString& name)
{
    if (name.empty() || name.find('/') != wxString::npos)
        return wxString();
    wxString searchPath;
    if (!wxGetEnv("PATH", &searchPath))
        return wxString();
    wxStringTokenizer folders(searchPath, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString folder = folders.GetNextToken();
        // An empty or relative entry would mean the working folder, which the user never chose.
        if (!folder.StartsWith("/"))
            continue;
        const wxString candidate = folder + "/" + name;
        if (wxFileName::FileExists(candidate) && wxFileName::IsFileExecutable(candidate))
            return candidate;
    }
    return wxString();
}

std::vector<wxString> BuildCommandArgv(const wxString& commandTemplate,
                                       const std::vector<CommandPlaceholder>& placeholders,
                                       const wxString& fileWhenNoArguments)
{
    wxString program, arguments;
    SplitCommandLine(commandTemplate, program, arguments);
    if (program.empty())
        return {};
    std::vector<wxString> argv = {program};
    if (arguments.empty()) {
        if (!fileWhenNoArguments.empty())
            argv.push_back(fileWhenNoArguments);
        return argv;
    }
    for (wxString& argument : SplitCommandArguments(arguments, placeholders))
        argv.push_back(std::move(argument));
    return argv;
}

bool StartProgram(const std::vector<wxString>& argv, wxString* reason, ProgramEndHandler onEnd)
{
    if (argv.empty() || argv[0].empty())
        return Fail(reason, _("No program is given."));
    wxString program = argv[0];
    if (program.find('/') == wxString::npos) {
        program = FindProgramOnPath(argv[0]);
        if (program.empty())
            return Fail(reason,
                        wxString::Format(_("The program \"%s\" is not found on the search path."), argv[0]));
    }

    std::vector<std::string> storage;
    storage.reserve(argv.size());
    for (size_t i = 0; i < argv.size(); ++i) {
        std::string bytes = PathToBytes(i == 0 ? program : argv[i]);
        // A NUL would silently cut the argument short, and an argument the file-name conversion cannot
        // carry would arrive as something else: either way the program would get what was not meant.
        if (bytes.find('\0') != std::string::npos || (bytes.empty() && !argv[i].empty()))
            return Fail(reason, _("An argument of the command cannot be passed to a program."));
        storage.push_back(std::move(bytes));
    }
    std::vector<char*> pointers;
    pointers.reserve(storage.size() + 1);
    for (std::string& argument : storage)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
    // waits for, so nothing is left to reap; a watched program is our own child, reaped by its watch.
    // Either way a program that cannot be executed is reported here.
    const auto started = std::chrono::steady_clock::now();
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, pointers.data(), nullptr, onEnd ? G_SPAWN_DO_NOT_REAP_CHILD : G_SPAWN_DEFAULT,
                       nullptr, nullptr, onEnd ? &pid : nullptr, &error)) {
        const wxString why = wxString::FromUTF8(error && error->message ? error->message : "");
        g_clear_error(&error);
        return Fail(reason, why);
    }
    if (onEnd)
        WatchProgramEnd(pid, started, std::move(onEnd));
    return true;
}

bool StartCommand(const wxString& commandTemplate, const std::vector<CommandPlaceholder>& placeholders,
                  const wxString& fileWhenNoArguments, wxString* reason)
{
    return StartProgram(BuildCommandArgv(commandTemplate, placeholders, fileWhenNoArguments), reason);
}
