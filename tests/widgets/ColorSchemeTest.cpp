// The colour scheme: defaults, the stored form and its round trip, what applying it colours and what
// it leaves alone, the colour lookups of the lists, and that it is made only after the toolkit.
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"
#include "widgets/ColourContrast.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/regex.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// POSIX leaves it to the program to declare this. The last test copies it, without the display
// variables, for the child process it starts.
extern char** environ;

using namespace qmtest;

namespace {

wxColour Sys(wxSystemColour which)
{
    return wxSystemSettings::GetColour(which);
}

// The configuration keys of the nine colours, in the order in which SetAllColours sets them and
// AllColours returns them. "String Color" holds the found text colour.
const char* const kColourKeys[] = {
    "String Color",        "File Color",   "Selected Found Color",  "Text Color",
    "Selected Text Color", "Window Color", "Selected Window Color", "Button Color",
    "Button Text Color"};

// Gives each of the nine colours a different value, with different steps per channel, so that
// swapped colours or channels show up. With base 10 the first is (11, 12, 13) and the ninth (19,
// 28, 37). The base must stay at or below 228, because the largest channel is base + 27 and has to
// fit in a byte.
void SetAllColours(CColorScheme& scheme, int base)
{
    auto c = [base](int i) { return wxColour(base + i, base + 2 * i, base + 3 * i); };
    scheme.SetFoundTextColour(c(1));
    scheme.SetFileColour(c(2));
    scheme.SetSelectedFoundColour(c(3));
    scheme.SetTextColour(c(4));
    scheme.SetSelectedTextColour(c(5));
    scheme.SetWindowColour(c(6));
    scheme.SetSelectedWindowColour(c(7));
    scheme.SetButtonColour(c(8));
    scheme.SetButtonTextColour(c(9));
}

// Reads the stored values through the Setting getters where there are two kinds: GetTextColour and
// GetWindowColour answer with system colours while the switch is on. Keep the order of
// SetAllColours, and add a new colour to both.
std::vector<wxColour> AllColours(const CColorScheme& s)
{
    return {s.GetFoundTextColour(),
            s.GetFileColour(),
            s.GetSelectedFoundColour(),
            s.GetTextColourSetting(),
            s.GetSelectedTextColourSetting(),
            s.GetWindowColourSetting(),
            s.GetSelectedWindowColourSetting(),
            s.GetButtonColour(),
            s.GetButtonTextColour()};
}

} // namespace

TEST(ColorScheme, DefaultsAndAConfigurationWithoutColours)
{
    ScopedTestConfig config;
    CColorScheme scheme;
    // True loads and false saves. Here the configuration has no entries, so the load has to leave
    // the defaults standing.
    scheme.Serialize(&config.Config(), true);
    EXPECT_EQ(scheme.GetFoundTextColour(), wxColour(255, 0, 0));
    EXPECT_EQ(scheme.GetSelectedFoundColour(), wxColour(192, 192, 192));
    EXPECT_EQ(scheme.GetFileColour(), wxColour(0, 0, 255));
    EXPECT_TRUE(scheme.UseSystemColours());
    EXPECT_EQ(scheme.GetTextColourSetting(), Sys(wxSYS_COLOUR_WINDOWTEXT));
    EXPECT_EQ(scheme.GetSelectedTextColourSetting(), Sys(wxSYS_COLOUR_HIGHLIGHTTEXT));
    EXPECT_EQ(scheme.GetWindowColourSetting(), Sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(scheme.GetSelectedWindowColourSetting(), Sys(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(scheme.GetButtonColour(), Sys(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(scheme.GetButtonTextColour(), Sys(wxSYS_COLOUR_BTNTEXT));
    EXPECT_FALSE(config.Config().HasEntry("String Color")) << "loading writes nothing";
}

TEST(ColorScheme, SaveAndLoadRoundTrip)
{
    ScopedTestConfig config;
    CColorScheme saved;
    SetAllColours(saved, 10);
    saved.SetUseSystemColours(false);
    saved.Serialize(&config.Config(), false);

    // The stored form is a hash sign and exactly six hex digits. Either case passes, which is why
    // the text compared below is lowered first.
    wxRegEx html("^#[0-9A-Fa-f]{6}$");
    for (const char* key : kColourKeys) {
        wxString text = config.Config().Read(key, wxString());
        EXPECT_TRUE(html.Matches(text)) << key << " = " << text;
    }
    // Base 10 makes the found text colour (11, 12, 13), which is 0b, 0c and 0d in hex.
    EXPECT_EQ(config.Config().Read("String Color", wxString()).Lower(), "#0b0c0d");
    // Starts as the opposite of the saved value, so a read that left it alone would fail the
    // second check.
    bool flag = true;
    EXPECT_TRUE(config.Config().Read("Use Windows Colors", &flag));
    EXPECT_FALSE(flag);

    // A new scheme starts with the system colours switched on, so the false expected below can
    // only have come from the configuration.
    CColorScheme loaded;
    loaded.Serialize(&config.Config(), true);
    EXPECT_EQ(AllColours(loaded), AllColours(saved));
    EXPECT_FALSE(loaded.UseSystemColours());

    // A null configuration is no configuration.
    loaded.Serialize(nullptr, true);
    // There is nothing to compare after these two calls; the test only asks that they return.
    loaded.Serialize(nullptr, false);
}

TEST(ColorScheme, UnparsableColourKeepsThePreviousOne)
{
    ScopedTestConfig config;
    CColorScheme scheme;
    // Neither starting colour is a default, so a scheme that fell back to its defaults on bad text
    // would not pass.
    scheme.SetWindowColour(wxColour(1, 2, 3));
    scheme.SetFileColour(wxColour(4, 5, 6));
    // An unknown name, one digit too few, no text and a lone hash sign. A good entry is stored
    // beside each of them, to show that one bad colour does not stop another from loading.
    for (const char* bad : {"zzz", "#12345", "", "#"}) {
        config.Config().Write("Window Color", bad);
        config.Config().Write("File Color", "#00ff80"); // lower case is read too
        scheme.Serialize(&config.Config(), true);
        EXPECT_EQ(scheme.GetWindowColourSetting(), wxColour(1, 2, 3)) << "\"" << bad << "\"";
        // 00, ff and 80 in hex are 0, 255 and 128.
        EXPECT_EQ(scheme.GetFileColour(), wxColour(0, 255, 128));
    }
}

// The argument says whether the row is selected. Stored colours are set before the switch is
// turned on, so the first half also shows that they are ignored while it is on; the second half
// shows that they were kept.
TEST(ColorScheme, ListColoursFollowTheSwitch)
{
    CColorScheme scheme;
    SetAllColours(scheme, 20);
    scheme.SetUseSystemColours(true);
    EXPECT_EQ(scheme.GetTextColour(false), Sys(wxSYS_COLOUR_WINDOWTEXT));
    EXPECT_EQ(scheme.GetTextColour(true), Sys(wxSYS_COLOUR_HIGHLIGHTTEXT));
    EXPECT_EQ(scheme.GetWindowColour(false), Sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(scheme.GetWindowColour(true), Sys(wxSYS_COLOUR_HIGHLIGHT));
    scheme.SetUseSystemColours(false);
    EXPECT_EQ(scheme.GetTextColour(false), scheme.GetTextColourSetting());
    EXPECT_EQ(scheme.GetTextColour(true), scheme.GetSelectedTextColourSetting());
    EXPECT_EQ(scheme.GetWindowColour(false), scheme.GetWindowColourSetting());
    EXPECT_EQ(scheme.GetWindowColour(true), scheme.GetSelectedWindowColourSetting());
}

// Each channel moves from the first colour towards the second by the fraction, and the result is
// cut, not rounded. With 0.55, 0 to 10 gives 5.5 and so 5, while 10 to 0 gives 4.5 and so 4.
// Cutting the step instead of the result would give 5 there. Fractions 0 and 1 must return the end
// colours exactly.
TEST(ColorScheme, BlendTable)
{
    struct Case {
        wxColour from, to;
        double fraction;
        wxColour expected;
    } cases[] = {
        {wxColour(0, 0, 0), wxColour(255, 255, 255), 0.2, wxColour(51, 51, 51)},
        {wxColour(200, 100, 0), wxColour(100, 200, 50), 0.4, wxColour(160, 140, 20)},
        // Truncated, in both directions.
        {wxColour(0, 10, 0), wxColour(10, 0, 3), 0.55, wxColour(5, 4, 1)},
        {wxColour(1, 2, 3), wxColour(200, 200, 200), 0.0, wxColour(1, 2, 3)},
        {wxColour(1, 2, 3), wxColour(200, 200, 200), 1.0, wxColour(200, 200, 200)},
        // The result is opaque whatever the inputs carry.
        {wxColour(0, 0, 0, 10), wxColour(100, 100, 100, 10), 0.5, wxColour(50, 50, 50, 255)},
    };
    for (const Case& c : cases) {
        wxColour got = BlendColours(c.from, c.to, c.fraction);
        EXPECT_EQ(got, c.expected) << c.from.GetAsString(wxC2S_CSS_SYNTAX) << " -> "
                                   << c.to.GetAsString(wxC2S_CSS_SYNTAX) << " by " << c.fraction << " gave "
                                   << got.GetAsString(wxC2S_CSS_SYNTAX);
        EXPECT_EQ(got.Alpha(), wxALPHA_OPAQUE);
    }
}

TEST(ColorScheme, ApplyToDialogSetsSystemColoursAndSkipsToolsAndBitmapButtons)
{
    wxDialog* dlg = new wxDialog(nullptr, wxID_ANY, "scheme");
    auto* text = new wxTextCtrl(dlg, wxID_ANY, "text");
    wxBitmap bitmap(16, 16);
    auto* bitmapButton = new wxBitmapButton(dlg, wxID_ANY, bitmap);
    auto* tools = new wxToolBar(dlg, wxID_ANY);
    // This field is a child of the tool bar, not of the dialog, so it shows whether colouring goes
    // down into tool bars. The plain field above is the one that must be coloured.
    auto* inTools = new wxTextCtrl(tools, wxID_ANY, "in tool bar");
    tools->AddControl(inTools);
    tools->AddTool(1, "tool", bitmap);
    // A tool bar has to be realized after its tools are added, or they do not appear.
    tools->Realize();

    CColorScheme scheme;
    SetAllColours(scheme, 30);
    scheme.SetUseSystemColours(true);
    scheme.ApplyToDialog(dlg);
    // Set explicitly, to the system's values.
    EXPECT_TRUE(dlg->UseBgCol());
    EXPECT_EQ(dlg->GetBackgroundColour(), Sys(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(dlg->GetForegroundColour(), Sys(wxSYS_COLOUR_BTNTEXT));
    EXPECT_TRUE(text->UseBgCol());
    EXPECT_EQ(text->GetBackgroundColour(), Sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(text->GetForegroundColour(), Sys(wxSYS_COLOUR_WINDOWTEXT));
    for (wxWindow* untouched : std::initializer_list<wxWindow*>{bitmapButton, tools, inTools}) {
        EXPECT_FALSE(untouched->UseBgCol()) << untouched->GetClassInfo()->GetClassName();
        EXPECT_FALSE(untouched->UseForegroundColour()) << untouched->GetClassInfo()->GetClassName();
    }

    // The same dialog is coloured a second time, so the scheme's own colours must replace the ones
    // set before. With base 30 the background becomes (38, 46, 54) and the text field's (36, 42,
    // 48).
    scheme.SetUseSystemColours(false);
    scheme.ApplyToDialog(dlg);
    EXPECT_EQ(dlg->GetBackgroundColour(), scheme.GetButtonColour());
    EXPECT_EQ(dlg->GetForegroundColour(), scheme.GetButtonTextColour());
    EXPECT_EQ(text->GetBackgroundColour(), scheme.GetWindowColourSetting());
    EXPECT_EQ(text->GetForegroundColour(), scheme.GetTextColourSetting());
    EXPECT_FALSE(bitmapButton->UseBgCol());
    EXPECT_FALSE(inTools->UseBgCol());

    // ApplyToWindow colours the window itself in the window colours.
    scheme.ApplyToWindow(text);
    EXPECT_EQ(text->GetBackgroundColour(), scheme.GetWindowColourSetting());
    dlg->Destroy();
}

// GetRowFoundColour and GetRowFileColour may shift a default colour until it reads well on the
// row's background, but must return a colour set by the user unchanged. The test takes both cases
// for a light and a dark theme, then checks that the shift is not stored.
TEST(ColorScheme, DefaultRowColoursKeepTheirContrastAndChosenOnesStayAsChosen)
{
    const wxColour dark(0x2d, 0x2d, 0x2d), light(0xee, 0xee, 0xec), white(255, 255, 255), black(0, 0, 0);
    const wxColour darkSelection(0x15, 0x53, 0x9e), lightSelection(0x35, 0x84, 0xe4);
    struct Case {
        const char* what;
        wxColour window, text, selection, selectedText;
    } cases[] = {
        {"a light theme", white, black, lightSelection, white},
        {"a dark theme", dark, light, darkSelection, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CColorScheme scheme;
        // With the system colours off, the four setters below can play a theme whatever the
        // desktop is using. The found and file colours are left at their defaults on purpose.
        scheme.SetUseSystemColours(false);
        scheme.SetWindowColour(c.window);
        scheme.SetTextColour(c.text);
        scheme.SetSelectedWindowColour(c.selection);
        scheme.SetSelectedTextColour(c.selectedText);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected" : "plain");
            // A selected row is painted in the selection colour, so contrast is measured against
            // that and not against the window.
            const wxColour background = selected ? c.selection : c.window;
            EXPECT_GE(ContrastRatio(scheme.GetRowFoundColour(selected), background), kReadableContrast);
            EXPECT_GE(ContrastRatio(scheme.GetRowFileColour(selected), background), kReadableContrast);
        }
        // Colours of the user's own are drawn as chosen, however they read.
        scheme.SetFoundTextColour(c.window);
        scheme.SetSelectedFoundColour(c.selection);
        scheme.SetFileColour(c.window);
        EXPECT_EQ(scheme.GetRowFoundColour(false), c.window);
        EXPECT_EQ(scheme.GetRowFoundColour(true), c.selection);
        EXPECT_EQ(scheme.GetRowFileColour(false), c.window);
        // There is a single file colour for both kinds of row, so the selected row gives the same
        // one.
        EXPECT_EQ(scheme.GetRowFileColour(true), c.window);
    }
    // The stored colours stay the defaults: nothing of the theme is written into the settings.
    CColorScheme scheme;
    scheme.SetUseSystemColours(false);
    scheme.SetWindowColour(dark);
    scheme.SetTextColour(light);
    // The result is dropped on purpose: the call is made so that the next line can show it left
    // the stored blue alone. The shifted colour is checked after that.
    scheme.GetRowFileColour(false);
    EXPECT_EQ(scheme.GetFileColour(), wxColour(0, 0, 255));
    EXPECT_NE(scheme.GetRowFileColour(false), wxColour(0, 0, 255));
}

// Comparing addresses shows that both calls return the same object and not equal copies. The test
// suite may share the function's name because gtest only uses it as part of a longer class name.
TEST(ColorScheme, TheProcessSchemeIsMadeOnFirstUse)
{
    CColorScheme& first = ColorScheme();
    EXPECT_EQ(&first, &ColorScheme());
    EXPECT_TRUE(first.GetButtonColour().IsOk());
}

// Static initialisation of this program (every object linked in) runs before main(); listing the
// tests needs no toolkit, so with no display at all a scheme built too early would abort it.
TEST(ColorScheme, NothingReadsSystemColoursBeforeTheToolkitStarts)
{
    char self[4096];
    // The link leads to the running test program itself. readlink adds no terminating zero, so one
    // byte of the buffer is held back for it, and it returns -1 on failure, which the check below
    // catches.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';

    // Only pointers are copied; the strings still belong to environ, so the environment must not
    // change before the child is started.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        // The lengths include the equals sign, so only these two variables are dropped and not
        // others whose names merely begin the same way.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.push_back(*e);
    }
    // posix_spawn finds the end of the list by this null pointer.
    env.push_back(nullptr);
    // An array and not a literal, since argv takes pointers to writable characters. With this
    // option the child lists its tests and runs none, so it cannot start yet another child from
    // here.
    char list[] = "--gtest_list_tests";
    char* argv[] = {self, list, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's list of tests to /dev/null, so it does not mix with this program's own
    // output. Its error output is still shown.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and not -1, so zero is the only success.
    ASSERT_EQ(posix_spawn(&pid, self, &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // An abort ends the child by a signal and not with an exit code, so this check is the one that
    // catches a scheme built too early. The signal number is worked out only when the check fails.
    EXPECT_TRUE(WIFEXITED(status)) << "the program died at start-up (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
