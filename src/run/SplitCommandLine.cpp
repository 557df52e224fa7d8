#include "run/SplitCommandLine.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace {

// A text with a "/" is a path; a bare name is a program looked up on PATH, as the shell would (never
// in the working folder), and is replaced by the file found.
bool NamesExistingFile(wxString& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != wxString::npos)
        return wxFileName::FileExists(program);
    wxString searchPath;
    if (!wxGetEnv("PATH", &searchPath))
        return false;
    wxStringTokenizer folders(searchPath, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString candidate = folders.GetNextToken() + "/" + program;
        if (wxFileName::FileExists(candidate) && wxFileName::IsFileExecutable(candidate)) {
            program = candidate;
            return true;
        }
    }
    return false;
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

} // namespace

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
