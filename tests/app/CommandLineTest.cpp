// The command line: its definition, what a parse finds, and what it asks the main window to do at
// start. No window is opened.
#include "app/CommandLine.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/cmdline.h>
#include <wx/ffile.h>
#include <wx/msgout.h>

#include "support/GuiTestSupport.h"

namespace {

// The letters in lower case, eight switches followed by five options. The parsing test goes
// through all of them, so letters that must not be found are checked too.
const char kLetters[] = "idwxhqnusropb";

// The program's name, then the words; "{DIR}" in a word stands for the test's folder.
wxArrayString Argv(const std::vector<wxString>& words, const wxString& folder = wxString())
{
    wxArrayString argv;
    // The first element stands for the program, as in a real argument array. An empty word list
    // therefore gives an array of one element, not an empty one.
    argv.Add("/usr/bin/Quillmark64");
    // Taken by value because the replacement changes the word, while the list passed in is const.
    for (wxString word : words) {
        word.Replace("{DIR}", folder);
        argv.Add(word);
    }
    return argv;
}

// Collects what is written to the toolkit's message output while it lives.
class CapturedMessageOutput : public wxMessageOutput {
public:
    // Set installs this object and returns the one it displaces. The destructor must put that one
    // back, or the toolkit would keep pointing to a destroyed object. Instances therefore have to
    // end in the reverse order of their creation.
    CapturedMessageOutput() : m_previous(wxMessageOutput::Set(this)) {}
    ~CapturedMessageOutput() override { wxMessageOutput::Set(m_previous); }
    // Appends, so that several messages in a row are all kept for the checks.
    void Output(const wxString& text) override { m_text += text; }
    const wxString& Text() const { return m_text; }

private:
    wxMessageOutput* m_previous;
    wxString m_text;
};

// Converts to UTF-8 so that the test framework compares and prints readable text whatever the
// locale.
std::string Show(const wxString& text)
{
    return text.utf8_string();
}

// The quotes keep an empty text, shown as "", apart from one that was not given, shown as (none).
// Plans are compared in this form, so the difference counts there.
std::string Show(const std::optional<wxString>& text)
{
    return text ? "\"" + text->utf8_string() + "\"" : std::string("(none)");
}

// A folder holding a.txt, shared by the cases below.
wxString FixtureFolder()
{
    // The folder is made on the first call and reused by every later one in the same process. The
    // temporary file object closes at the end of its statement, so a.txt is complete before the
    // folder is returned.
    static const wxString folder = [] {
        wxString made = qmtest::MakeTempFolder("cmdline");
        wxFFile(made + "/a.txt", "w").Write("a");
        return made;
    }();
    return folder;
}

} // namespace

TEST(CommandLine, DefinesEveryLetterInBothCasesWithItsUsageText)
{
    struct Entry {
        const char* name;
        bool option;
        const char* usage;
    };
    // The order matters: entry i is compared with the line i + 1 of the usage text, so the table
    // must follow the order of definition, lower case before upper case for each letter.
    const Entry expected[] = {
        {"i", false, "Case insensitive"},
        {"I", false, "Case insensitive"},
        {"d", false, "Search Subdirectories"},
        {"D", false, "Search Subdirectories"},
        {"w", false, "Whole Word Match"},
        {"W", false, "Whole Word Match"},
        {"x", false, "Regular Expression"},
        {"X", false, "Regular Expression"},
        {"h", false, "Ignore Whitespace"},
        {"H", false, "Ignore Whitespace"},
        {"q", false, "Quit after executing"},
        {"Q", false, "Quit after executing"},
        {"n", false, "No Prompt"},
        {"N", false, "No Prompt"},
        {"u", false, "Quiet"},
        {"U", false, "Quiet"},
        {"s", true, "Search"},
        {"S", true, "Search"},
        {"r", true, "Replace"},
        {"R", true, "Replace"},
        {"o", true, "Output File"},
        {"O", true, "Output File"},
        {"p", true, "Path"},
        {"P", true, "Path"},
        {"b", true, "Backup Directory"},
        {"B", true, "Backup Directory"},
    };

    // The usage text lists the entries as they were defined, one line each after the summary line,
    // and last the way to ask for it.
    wxCmdLineParser parser;
    DefineCommandLine(parser);
    wxArrayString lines = wxSplit(parser.GetUsageString(), '\n');
    // Splitting a text that ends with a line break leaves empty strings at the end, which would
    // spoil the count.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // One summary line, 26 entries and the help line make 28. The loop below indexes these lines
    // directly, so a different number must stop the test here.
    ASSERT_EQ(lines.size(), 28u) << parser.GetUsageString();
    EXPECT_EQ(Show(lines[27].BeforeFirst('\t').Strip(wxString::both)), "-?, --help");
    for (size_t i = 0; i < 26; ++i) {
        const Entry& entry = expected[i];
        // Skips the summary line at index 0.
        const wxString line = lines[i + 1];
        SCOPED_TRACE(line);
        const wxString head = line.BeforeFirst('\t');
        // The part before the tab holds the name, and for an option also a colon and the kind of
        // value. "-s:<str>" is cut down to "-s", while "-i" has no colon and stays whole.
        EXPECT_EQ(Show(head.Strip(wxString::both).BeforeFirst(':')), std::string("-") + entry.name);
        EXPECT_EQ(head.Contains("<str>"), entry.option);
        EXPECT_FALSE(head.Contains("--")) << "no long name";
        EXPECT_EQ(Show(line.AfterFirst('\t')), entry.usage);
    }

    // Each entry behaves as its kind: a switch stands alone, an option needs its value.
    for (const Entry& entry : expected) {
        SCOPED_TRACE(entry.name);
        const wxString dash = wxString("-") + entry.name;
        CCommandLine found;
        if (entry.option) {
            // An option as the last word has no value to take, so the parse must fail. The same
            // object is then used again for the parse that succeeds.
            EXPECT_EQ(ParseCommandLine(Argv({dash}), found, false), CommandLineParse::Error);
            ASSERT_EQ(ParseCommandLine(Argv({dash, "v"}), found, false), CommandLineParse::Ok);
            wxString value;
            // Asked with the letter as it was defined, so the upper-case entries are also looked
            // up in upper case.
            EXPECT_TRUE(found.Value(wxUniChar(entry.name[0]), value));
            EXPECT_EQ(Show(value), "v");
        } else {
            ASSERT_EQ(ParseCommandLine(Argv({dash}), found, false), CommandLineParse::Ok);
            EXPECT_TRUE(found.Has(wxUniChar(entry.name[0])));
            // A word after a switch is an argument the program does not take.
            EXPECT_EQ(ParseCommandLine(Argv({dash, "v"}), found, false), CommandLineParse::Error);
        }
    }
}

TEST(CommandLine, ParsesTheArgumentsItIsGiven)
{
    const wxString dir = FixtureFolder();
    // The words, the expected result and everything that must be found afterwards. Letters are
    // listed in lower case even when the words use upper case.
    struct Case {
        std::vector<wxString> words;
        CommandLineParse result;
        const char* present;             // lower-case letters found, in either case
        std::map<char, wxString> values; // the option letters found and their values
    };
    // Some rules these rows fix: a value may be attached, so "-bb" is option b with the value "b".
    // Switches may share a word, as in "-idw". When both cases of an option are given, the
    // lower-case one wins in either order. Help wins over options before it, but "-?" directly
    // after "-s" is the search text. Long names are not accepted in shortened form.
    const Case cases[] = {
        {{"-s", "x", "-p", "{DIR}"}, CommandLineParse::Ok, "sp", {{'s', "x"}, {'p', dir}}},
        {{"-i", "-d", "-n", "-s", "a", "-r", "b", "-p", "{DIR}"},
         CommandLineParse::Ok,
         "idnsrp",
         {{'s', "a"}, {'r', "b"}, {'p', dir}}},
        {{"-b", "b", "-p", "{DIR}"}, CommandLineParse::Ok, "bp", {{'b', "b"}, {'p', dir}}},
        {{"-bb", "-p", "{DIR}"}, CommandLineParse::Ok, "bp", {{'b', "b"}, {'p', dir}}},
        {{"-b", "/tmp/bak", "-s", "a"}, CommandLineParse::Ok, "bs", {{'b', "/tmp/bak"}, {'s', "a"}}},
        {{"-idw"}, CommandLineParse::Ok, "idw", {}},
        {{"-s=abc"}, CommandLineParse::Ok, "s", {{'s', "abc"}}},
        // An option takes the next word as its value even when that starts with "-" or "/".
        {{"-s", "-x"}, CommandLineParse::Ok, "s", {{'s', "-x"}}},
        {{"-p", "/home/u/dir"}, CommandLineParse::Ok, "p", {{'p', "/home/u/dir"}}},
        {{"-S", "X"}, CommandLineParse::Ok, "s", {{'s', "X"}}},
        {{"-s", "a", "-S", "b"}, CommandLineParse::Ok, "s", {{'s', "a"}}},
        {{"-S", "b", "-s", "a"}, CommandLineParse::Ok, "s", {{'s', "a"}}},
        {{"-I", "-Q", "-o", "out.txt"}, CommandLineParse::Ok, "iqo", {{'o', "out.txt"}}},
        {{"-c", "x"}, CommandLineParse::Error, "", {}},
        // A bare absolute path is no run of switches ("h" and "o" with "me/u/dir"): it is refused.
        {{"/home/u/dir"}, CommandLineParse::Error, "", {}},
        {{"/i", "-S", "text"}, CommandLineParse::Error, "", {}},
        {{"-s"}, CommandLineParse::Error, "", {}},
        {{"--help"}, CommandLineParse::Help, "", {}},
        {{"-?"}, CommandLineParse::Help, "", {}},
        {{"-s", "a", "-?"}, CommandLineParse::Help, "", {}},
        {{"-s", "-?"}, CommandLineParse::Ok, "s", {{'s', "-?"}}},
        {{"--hel"}, CommandLineParse::Error, "", {}},
        {{"--s", "x"}, CommandLineParse::Error, "", {}},
        {{}, CommandLineParse::None, "", {}},
    };
    for (const Case& c : cases) {
        const wxArrayString argv = Argv(c.words, dir);
        SCOPED_TRACE(wxJoin(argv, ' ').ToStdString());
        CCommandLine found;
        EXPECT_EQ(ParseCommandLine(argv, found, false), c.result);
        for (const char* letter = kLetters; *letter; ++letter) {
            const wxUniChar lower(*letter);
            // Plain ASCII arithmetic: 's' - 'a' + 'A' gives 'S'.
            const wxUniChar upper(*letter - 'a' + 'A');
            // One expectation serves both cases, because a letter given in one case must be found
            // when asked for in the other. Rows that fail or ask for help list no letters, so
            // nothing may be found for them.
            const bool expected = wxString(c.present).find(*letter) != wxString::npos;
            EXPECT_EQ(found.Has(lower), expected) << *letter;
            EXPECT_EQ(found.Has(upper), expected) << "asked in upper case: " << *letter;

            // A marker text that shows whether Value touched its output. When it returns false,
            // the caller's string must remain as it was.
            wxString value = "untouched";
            const auto want = c.values.find(*letter);
            const bool hasValue = found.Value(lower, value);
            if (want == c.values.end()) {
                EXPECT_FALSE(hasValue) << *letter;
                EXPECT_EQ(Show(value), "untouched") << *letter;
            } else {
                EXPECT_TRUE(hasValue) << *letter;
                EXPECT_EQ(Show(value), Show(want->second)) << *letter;
            }
        }
    }

    // The program's name alone, or not even that, is no command line.
    CCommandLine found;
    // The array lacks even the program's name here, so the parse must not rely on a first element.
    EXPECT_EQ(ParseCommandLine(wxArrayString(), found, false), CommandLineParse::None);
    EXPECT_FALSE(found.Has('s'));
}

TEST(CommandLine, AnswersOnlyForItsOwnLetters)
{
    CCommandLine found;
    ASSERT_EQ(ParseCommandLine(Argv({"-i", "-s", "a"}), found, false), CommandLineParse::Ok);
    wxString value = "untouched";
    // The switch was given, so this shows that being present is not enough: only options have
    // values.
    EXPECT_FALSE(found.Value('i', value)) << "a switch has no value";
    EXPECT_EQ(Show(value), "untouched");
    // Letters outside the definition are answered with false, not treated as an error.
    EXPECT_FALSE(found.Has('z'));
    EXPECT_FALSE(found.Has('c'));
    EXPECT_FALSE(found.Value('z', value));
    EXPECT_FALSE(found.Has(wxUniChar(0x130))) << "no case mapping beyond ASCII";
}

TEST(CommandLine, AFailedParseLeavesNothingFound)
{
    CCommandLine found;
    // Fills the object first, so that the checks after the failed parse can tell clearing from
    // never having been filled.
    ASSERT_EQ(ParseCommandLine(Argv({"-s", "a", "-d"}), found, false), CommandLineParse::Ok);
    ASSERT_TRUE(found.Has('s'));
    // "-s a" is valid and comes before the unknown switch, yet it must not survive either: a parse
    // keeps everything or nothing.
    EXPECT_EQ(ParseCommandLine(Argv({"-s", "a", "-c"}), found, false), CommandLineParse::Error);
    EXPECT_FALSE(found.Has('s'));
    EXPECT_FALSE(found.Has('d'));
    ASSERT_EQ(ParseCommandLine(Argv({"-s", "a"}), found, false), CommandLineParse::Ok);
    // A command line without words also has to clear what the previous parse found.
    EXPECT_EQ(ParseCommandLine(Argv({}), found, false), CommandLineParse::None);
    EXPECT_FALSE(found.Has('s'));
}

TEST(CommandLine, ShowsTheUsageAndTheErrorOnlyWhenAsked)
{
    {
        // Each block has its own capture, so text from one parse cannot satisfy or spoil the
        // checks of the next.
        CapturedMessageOutput output;
        CCommandLine found;
        EXPECT_EQ(ParseCommandLine(Argv({"/home/u/dir"}), found, true), CommandLineParse::Error);
        // "Backup Directory" is the description of one option, so finding it means the usage text
        // was shown. The refused word must appear along with it.
        EXPECT_TRUE(output.Text().Contains("Backup Directory")) << output.Text();
        EXPECT_TRUE(output.Text().Contains("/home/u/dir")) << output.Text();
    }
    {
        CapturedMessageOutput output;
        CCommandLine found;
        EXPECT_EQ(ParseCommandLine(Argv({"-c", "x"}), found, false), CommandLineParse::Error);
        EXPECT_EQ(Show(output.Text()), "");
        // The parser's own output is back in place afterwards.
        EXPECT_EQ(wxMessageOutput::Get(), &output);
    }
    {
        CapturedMessageOutput output;
        CCommandLine found;
        // Asking for messages must not make a successful parse print anything.
        EXPECT_EQ(ParseCommandLine(Argv({"-s", "a"}), found, true), CommandLineParse::Ok);
        EXPECT_EQ(Show(output.Text()), "");
    }
}

namespace {

struct PlanCase {
    std::vector<wxString> words;
    CStartCommand plan; // the fields compared are those the case sets below
};

// Compares field by field so that a failure names the field. Texts go through Show, which keeps
// "not given" apart from "empty".
void ExpectSamePlan(const CStartCommand& got, const CStartCommand& want)
{
    EXPECT_EQ(got.pathOnly, want.pathOnly) << "pathOnly";
    // The switches are compared only when the plan is more than a path. The texts and the run
    // below are compared in both cases, so a path-only plan must leave the unused ones at their
    // defaults.
    if (!want.pathOnly) {
        EXPECT_EQ(got.caseSensitive, want.caseSensitive) << "caseSensitive";
        EXPECT_EQ(got.subfolders, want.subfolders) << "subfolders";
        EXPECT_EQ(got.wholeWord, want.wholeWord) << "wholeWord";
        EXPECT_EQ(got.regularExpression, want.regularExpression) << "regularExpression";
        EXPECT_EQ(got.ignoreWhitespace, want.ignoreWhitespace) << "ignoreWhitespace";
        EXPECT_EQ(got.quiet, want.quiet) << "quiet";
        EXPECT_EQ(got.noPrompt, want.noPrompt) << "noPrompt";
    }
    EXPECT_EQ(Show(got.searchText), Show(want.searchText)) << "searchText";
    EXPECT_EQ(Show(got.replaceText), Show(want.replaceText)) << "replaceText";
    EXPECT_EQ(Show(got.outputFile), Show(want.outputFile)) << "outputFile";
    EXPECT_EQ(Show(got.path), Show(want.path)) << "path";
    EXPECT_EQ(Show(got.mask), Show(want.mask)) << "mask";
    EXPECT_EQ(Show(got.backupFolder), Show(want.backupFolder)) << "backupFolder";
    // Compared as int, so that a failure prints the number.
    EXPECT_EQ(static_cast<int>(got.run), static_cast<int>(want.run));
}

} // namespace

TEST(CommandLine, PlansWhatTheWindowDoesAtStart)
{
    const wxString dir = FixtureFolder();
    // A planned path is expected to end with a separator, even though the words give the folder
    // without one.
    const wxString folder = dir + "/";

    std::vector<PlanCase> cases;
    // Starts from a default CStartCommand and lets the given function change it. Each case thus
    // states only what differs, and any field it does not mention must come out at its default.
    auto add = [&cases](std::vector<wxString> words, auto set) {
        PlanCase c{std::move(words), CStartCommand()};
        set(c.plan);
        cases.push_back(std::move(c));
    };
    // A search: case-sensitive, every other switch cleared, the folder with every file.
    add({"-s", "x", "-p", "{DIR}"}, [&](CStartCommand& p) {
        p.searchText = wxString("x");
        p.path = folder;
        p.mask = wxString("*");
        p.run = StartRun::Search;
    });
    add({"-i", "-d", "-n", "-s", "a", "-r", "b", "-p", "{DIR}"}, [&](CStartCommand& p) {
        // -i asks for case to be ignored, so it turns this field off, while the other switches
        // turn theirs on.
        p.caseSensitive = false;
        p.subfolders = true;
        p.noPrompt = true;
        p.searchText = wxString("a");
        p.replaceText = wxString("b");
        p.path = folder;
        p.mask = wxString("*");
        // With both a search and a replacement text given, the run is a replacement.
        p.run = StartRun::Replace;
    });
    // Started from the file manager: the path and mask alone, whatever else is given.
    for (const char* backup : {"b", "bb", "bbb", ""}) {
        add({"-b", backup, "-p", "{DIR}"}, [&](CStartCommand& p) {
            p.pathOnly = true;
            p.path = folder;
            p.mask = wxString("*");
        });
    }
    // The path names a file here, so it is split into its folder and a mask holding the file name.
    // The texts and the output file given beside it must not reach the plan.
    add({"-bb", "-d", "-i", "-s", "a", "-r", "b", "-o", "out", "-p", "{DIR}/a.txt"}, [&](CStartCommand& p) {
        p.pathOnly = true;
        p.path = folder;
        p.mask = wxString("a.txt");
    });
    // The length of the value decides, not its letters: "abc" counts as well. Without -p, path and
    // mask stay unset.
    add({"-B", "abc"}, [&](CStartCommand& p) { p.pathOnly = true; });
    // A longer backup value is the backup folder.
    add({"-b", "/tmp/bak", "-s", "a"}, [&](CStartCommand& p) {
        p.backupFolder = wxString("/tmp/bak");
        p.searchText = wxString("a");
        p.run = StartRun::Search;
    });
    // Four characters are enough to make the value a backup folder. No search or replacement text
    // is given, so nothing is started.
    add({"-b", "abcd", "-p", "{DIR}"}, [&](CStartCommand& p) {
        p.backupFolder = wxString("abcd");
        p.path = folder;
        p.mask = wxString("*");
    });
    add({"-w", "-x", "-h", "-u", "-q", "-o", "out.txt", "-s", "a"}, [&](CStartCommand& p) {
        p.wholeWord = true;
        p.regularExpression = true;
        p.ignoreWhitespace = true;
        p.quiet = true;
        p.outputFile = wxString("out.txt");
        p.searchText = wxString("a");
        p.run = StartRun::Search;
    });
    // The upper-case forms must set the same fields. A replacement text without a search text is
    // enough to start a replacement.
    add({"-W", "-X", "-H", "-U", "-D", "-I", "-N", "-R", "b"}, [&](CStartCommand& p) {
        p.wholeWord = true;
        p.regularExpression = true;
        p.ignoreWhitespace = true;
        p.quiet = true;
        p.subfolders = true;
        p.caseSensitive = false;
        p.noPrompt = true;
        p.replaceText = wxString("b");
        p.run = StartRun::Replace;
    });
    // Switches without a text set the flags and start nothing.
    add({"-d", "-p", "{DIR}"}, [&](CStartCommand& p) {
        p.subfolders = true;
        p.path = folder;
        p.mask = wxString("*");
    });
    // The part before the first semicolon is the folder, and the rest, with its own semicolons,
    // becomes the mask.
    add({"-p", "{DIR};a.txt;b.txt"}, [&](CStartCommand& p) {
        p.path = folder;
        p.mask = wxString("a.txt;b.txt");
    });
    // Whatever follows the last separator becomes the mask when it is a pattern. The empty search
    // text still counts as given, so a search is started.
    add({"-P", "{DIR}/*.cpp", "-s", ""}, [&](CStartCommand& p) {
        p.path = folder;
        p.mask = wxString("*.cpp");
        p.searchText = wxString();
        p.run = StartRun::Search;
    });

    for (const PlanCase& c : cases) {
        const wxArrayString argv = Argv(c.words, dir);
        SCOPED_TRACE(wxJoin(argv, ' ').ToStdString());
        CCommandLine found;
        // A failed parse leaves nothing found, so a plan made from it would only give misleading
        // differences.
        ASSERT_EQ(ParseCommandLine(argv, found, false), CommandLineParse::Ok);
        ExpectSamePlan(PlanCommandLine(found), c.plan);
    }

    // Pins the numeric values of the enumeration, so reordering or renumbering it fails here.
    EXPECT_EQ(static_cast<int>(StartRun::Search), 10006);
    EXPECT_EQ(static_cast<int>(StartRun::Replace), 10097);
}

TEST(CommandLine, AsksForHelpThroughTheMessageOutputOnlyWhenAsked)
{
    for (const wxString word : {"--help", "-?"}) {
        SCOPED_TRACE(word.ToStdString());
        {
            CapturedMessageOutput output;
            CCommandLine found;
            EXPECT_EQ(ParseCommandLine(Argv({word}), found, true), CommandLineParse::Help);
            // A request for help shows the same usage text as an error does, but without a
            // complaint about an unknown word.
            EXPECT_TRUE(output.Text().Contains("Backup Directory")) << output.Text();
            EXPECT_FALSE(output.Text().Contains("Unknown")) << "a request, no error";
        }
        {
            CapturedMessageOutput output;
            CCommandLine found;
            EXPECT_EQ(ParseCommandLine(Argv({word}), found, false), CommandLineParse::Help);
            EXPECT_EQ(Show(output.Text()), "");
        }
    }
}

TEST(CommandLine, FindsTheQuietSwitchAlsoInWordsThatDoNotParse)
{
    // A failed parse leaves no switches to ask for, so the words themselves are searched. "-qu"
    // and "-iU" count because every letter in them is a switch; "-uc" does not, because of the
    // "c". A word used up as an option's value is passed over, and a bad word elsewhere does not
    // cancel the switch.
    const struct {
        std::vector<wxString> words;
        bool quiet;
    } cases[] = {
        {{"-u"}, true},
        {{"-U", "-c"}, true},
        {{"-qu", "/home/u/dir"}, true},
        {{"-s", "x", "-iU"}, true},
        {{"-su"}, false},      // the search text "u"
        {{"-s", "-u"}, false}, // the search text "-u"
        {{"-p", "-u", "-c"}, false},
        {{"-uc"}, false}, // not a word of switches only
        {{"--u"}, false},
        {{"u"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const wxArrayString argv = Argv(c.words);
        EXPECT_EQ(AsksForQuiet(argv), c.quiet) << wxJoin(argv, ' ').ToStdString();
    }
}

TEST(CommandLine, TheUsageGoesWhereSomebodyReadsIt)
{
    // The first three fields are the input, the last two the expected outlets. For help and
    // errors, quiet decides first: the text goes to standard error and no box opens, even away
    // from a terminal. Otherwise the terminal decides, and an error there uses both outlets.
    const struct {
        CommandLineParse result;
        bool terminal;
        bool quiet;
        bool standardError;
        bool box;
    } cases[] = {
        // At a terminal: there; an error also in a box, over the window that starts after it.
        {CommandLineParse::Help, true, false, true, false},
        {CommandLineParse::Error, true, false, true, true},
        // From the desktop nobody reads the error output.
        {CommandLineParse::Help, false, false, false, true},
        {CommandLineParse::Error, false, false, false, true},
        // A quiet job never waits on a box.
        {CommandLineParse::Help, false, true, true, false},
        {CommandLineParse::Error, false, true, true, false},
        {CommandLineParse::Error, true, true, true, false},
        // Nothing to tell.
        {CommandLineParse::Ok, true, false, false, false},
        {CommandLineParse::None, false, false, false, false},
    };
    for (const auto& c : cases) {
        const CUsageOutlet outlet = ChooseUsageOutlet(c.result, c.terminal, c.quiet);
        // The three inputs are added to the message as plain numbers in a row: result, terminal,
        // quiet. They identify the row, which has no label of its own.
        EXPECT_EQ(outlet.standardError, c.standardError) << int(c.result) << c.terminal << c.quiet;
        EXPECT_EQ(outlet.box, c.box) << int(c.result) << c.terminal << c.quiet;
    }
}
