/*
 * Defines, parses and interprets the command line from one table of letters. ParseCommandLine has
 * DefineCommandLine register the entries, runs the parser and copies its findings into a
 * CCommandLine, which PlanCommandLine turns into settings and a run for the window. AsksForQuiet
 * reads the raw words instead, so it answers even when parsing fails, and ChooseUsageOutlet uses
 * such an answer to pick where the usage goes. The table's order is shared state in effect: a
 * letter's index there also finds its two slots in the result.
 */
#include "app/CommandLine.h"

#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/msgout.h>

#include "run/ExpandLocalDrives.h"

namespace {

struct LetterEntry {
    char letter; // lower case
    bool takesValue;
    const char* usage;
};

constexpr LetterEntry kLetters[] = {
    {'i', false, wxTRANSLATE("Case insensitive")},
    {'d', false, wxTRANSLATE("Search Subdirectories")},
    {'w', false, wxTRANSLATE("Whole Word Match")},
    {'x', false, wxTRANSLATE("Regular Expression")},
    {'h', false, wxTRANSLATE("Ignore Whitespace")},
    {'q', false, wxTRANSLATE("Quit after executing")},
    {'n', false, wxTRANSLATE("No Prompt")},
    {'u', false, wxTRANSLATE("Quiet")},
    {'s', true, wxTRANSLATE("Search")},
    {'r', true, wxTRANSLATE("Replace")},
    {'o', true, wxTRANSLATE("Output File")},
    {'p', true, wxTRANSLATE("Path")},
    {'b', true, wxTRANSLATE("Backup Directory")},
};
constexpr size_t kLetterCount = sizeof(kLetters) / sizeof(kLetters[0]);
// The result array in CCommandLine is also 26 long and is indexed from this table, so a new letter
// needs both numbers changed.
static_assert(2 * kLetterCount == 26, "every letter has a lower- and an upper-case entry");

wxString Form(const LetterEntry& entry, bool upper)
{
    return wxString(wxUniChar(upper ? entry.letter - 'a' + 'A' : entry.letter));
}

// The letter's place in the table, whichever case it is asked in; kLetterCount when it is none of ours.
size_t LetterIndex(wxUniChar letter)
{
    // Only A to Z are folded, by arithmetic and not by locale, so 'U' finds the entry 'u' in every
    // language.
    wxUniChar lower = letter;
    if (letter >= 'A' && letter <= 'Z')
        lower = wxUniChar(letter.GetValue() - 'A' + 'a');
    for (size_t i = 0; i < kLetterCount; ++i) {
        if (lower == wxUniChar(kLetters[i].letter))
            return i;
    }
    return kLetterCount;
}

// Swallows what the parser writes while it lives: the parser reports an error through the message
// output even when asked for no usage text.
class SilentMessageOutput : public wxMessageOutput {
public:
    // Setting the message output returns the one it replaces, which the destructor puts back. Two
    // of these must therefore end in the reverse order of their creation.
    SilentMessageOutput() : m_previous(wxMessageOutput::Set(this)) {}
    ~SilentMessageOutput() override { wxMessageOutput::Set(m_previous); }
    SilentMessageOutput(const SilentMessageOutput&) = delete;
    SilentMessageOutput& operator=(const SilentMessageOutput&) = delete;

    void Output(const wxString&) override {}

private:
    wxMessageOutput* m_previous;
};

} // namespace

void DefineCommandLine(wxCmdLineParser& parser)
{
    // The table only marks its texts for translation. They are looked up here, so the language
    // must be set before this call.
    for (const LetterEntry& entry : kLetters) {
        for (const bool upper : {false, true}) {
            if (entry.takesValue)
                parser.AddOption(Form(entry, upper), wxEmptyString, _(entry.usage), wxCMD_LINE_VAL_STRING);
            else
                parser.AddSwitch(Form(entry, upper), wxEmptyString, _(entry.usage));
        }
    }
    // What a user tries first when unsure; "-h" is a switch of ours.
    parser.AddSwitch("?", "help", _("Show this help"), wxCMD_LINE_OPTION_HELP);
}

bool AsksForQuiet(const wxArrayString& argv)
{
    for (size_t i = 1; i < argv.size(); ++i) {
        const wxString& word = argv[i];
        // Skips plain words, a lone "-" and long options such as "--help".
        if (word.length() < 2 || word[0] != '-' || word[1] == '-')
            continue;
        // Only a group of switches: in "-su" the "u" is the search text.
        bool switches = true;
        bool quiet = false;
        for (size_t k = 1; k < word.length() && switches; ++k) {
            const size_t index = LetterIndex(word[k]);
            // One letter that takes a value, or is unknown, rules out the whole word: "-qU" is
            // quiet, while "-su" ends at the "s".
            switches = index < kLetterCount && !kLetters[index].takesValue;
            quiet = quiet || (switches && kLetters[index].letter == 'u');
        }
        if (switches && quiet)
            return true;
        // The value of an option given as a word of its own is no switch.
        if (word.length() == 2) {
            // For "-s -u" the second word is the search text, so it is stepped over. A longer word
            // such as "-sabc" carries its value itself, and the next word is still looked at.
            const size_t index = LetterIndex(word[1]);
            if (index < kLetterCount && kLetters[index].takesValue)
                ++i;
        }
    }
    return false;
}

CCommandLine CCommandLine::FromParser(const wxCmdLineParser& parser)
{
    CCommandLine result;
    for (size_t i = 0; i < kLetterCount; ++i) {
        for (const bool upper : {false, true}) {
            // The third letter, index 2, has its lower-case form in slot 4 and its upper-case form
            // in slot 5. Lookup relies on the same layout.
            Found& found = result.m_found[2 * i + (upper ? 1 : 0)];
            const wxString name = Form(kLetters[i], upper);
            if (kLetters[i].takesValue)
                found.present = parser.Found(name, &found.value);
            else
                found.present = parser.Found(name);
        }
    }
    return result;
}

const CCommandLine::Found* CCommandLine::Lookup(wxUniChar letter) const
{
    const size_t index = LetterIndex(letter);
    if (index == kLetterCount)
        return nullptr;
    if (m_found[2 * index].present)
        return &m_found[2 * index];
    if (m_found[2 * index + 1].present)
        return &m_found[2 * index + 1];
    return nullptr;
}

bool CCommandLine::Has(wxUniChar letter) const
{
    return Lookup(letter) != nullptr;
}

bool CCommandLine::Value(wxUniChar letter, wxString& value) const
{
    const size_t index = LetterIndex(letter);
    const Found* found = Lookup(letter);
    // The null test has to come first: for an unknown letter index is kLetterCount, one past the
    // end of the table.
    if (!found || !kLetters[index].takesValue)
        return false;
    value = found->value;
    return true;
}

CommandLineParse ParseCommandLine(const wxArrayString& argv, CCommandLine& out, bool showUsageOnError)
{
    // Reset before the first return, so findings of an earlier parse cannot survive a failed one.
    out = CCommandLine();
    if (argv.size() <= 1)
        return CommandLineParse::None;

    // The parser takes the arguments as a C array; the buffers live until parsing is done.
    std::vector<std::wstring> words;
    words.reserve(argv.size());
    for (const wxString& word : argv)
        words.push_back(word.ToStdWstring());
    std::vector<wxChar*> pointers;
    pointers.reserve(words.size() + 1);
    // Pointers are taken only once words is complete, because growing the vector could move the
    // strings' buffers. An empty word still gives a valid pointer, to its terminator.
    for (std::wstring& word : words)
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);

    wxCmdLineParser parser;
    parser.SetCmdLine(static_cast<int>(words.size()), pointers.data());
    DefineCommandLine(parser);
    int result = 0;
    if (showUsageOnError) {
        result = parser.Parse(true);
    } else {
        // The silencer lives only for this block, so later messages reach the usual output again.
        SilentMessageOutput silent;
        result = parser.Parse(false);
    }
    // The parser gives -1 for a request for the usage, which it has shown when asked to.
    if (result == -1)
        return CommandLineParse::Help;
    if (result != 0)
        return CommandLineParse::Error;
    out = CCommandLine::FromParser(parser);
    return CommandLineParse::Ok;
}

CStartCommand PlanCommandLine(const CCommandLine& args)
{
    CStartCommand plan;
    wxString backup;
    const bool hasBackup = args.Value('b', backup);
    // The length of the backup value alone decides: "/b" has 2 characters and gives a path-only
    // start, "/bak" has 4 and names a real backup folder. An empty value counts as path-only too.
    plan.pathOnly = hasBackup && backup.length() <= 3;

    wxString pathValue;
    if (args.Value('p', pathValue)) {
        wxString mask;
        ExpandLocalDrives(pathValue, mask);
        plan.path = pathValue;
        plan.mask = mask;
    }
    if (plan.pathOnly)
        return plan;

    // The switch asks to ignore case while the plan stores the opposite, so leaving it out means a
    // case-sensitive run.
    plan.caseSensitive = !args.Has('i');
    plan.subfolders = args.Has('d');
    plan.wholeWord = args.Has('w');
    plan.regularExpression = args.Has('x');
    plan.ignoreWhitespace = args.Has('h');
    plan.quiet = args.Has('u');
    plan.noPrompt = args.Has('n');

    wxString value;
    // An empty value still fills its optional. Given but empty thus stays distinct from not given,
    // and an empty replacement text still asks for a replace run.
    if (args.Value('s', value))
        plan.searchText = value;
    if (args.Value('r', value))
        plan.replaceText = value;
    if (args.Value('o', value))
        plan.outputFile = value;
    if (hasBackup)
        plan.backupFolder = backup;

    // Replace is tested first because a replace job normally carries a search text as well.
    if (plan.replaceText)
        plan.run = StartRun::Replace;
    else if (plan.searchText)
        plan.run = StartRun::Search;
    return plan;
}

CUsageOutlet ChooseUsageOutlet(CommandLineParse result, bool fromTerminal, bool quiet)
{
    CUsageOutlet outlet;
    if (result != CommandLineParse::Error && result != CommandLineParse::Help)
        return outlet;
    // A parse error at a terminal goes to both places and a help request there only to the error
    // output. From the desktop both use just the box, unless the job is quiet, which moves the
    // text to the error output.
    outlet.standardError = fromTerminal || quiet;
    outlet.box = !quiet && (result == CommandLineParse::Error || !fromTerminal);
    return outlet;
}
