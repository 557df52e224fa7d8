// The ordinary dialog base: geometry restored and stored under the class name, the colour scheme
// and "Application font" taken on, and Help (button and F1) reaching the help book.
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"
#include "widgets/DialogEx.h"

#include "support/HelpRecorder.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace qmtest;

namespace {

// A small dialog with one text field, a Help and an OK button. The style given to the constructor
// decides whether its geometry is remembered. The control pointers are public for the tests, but
// the controls belong to the dialog and go with it.
class GeometryProbeDlg : public wxDialogEx {
public:
    // Needed by the dynamic class macro, which must be able to create the dialog without
    // arguments. The control pointers then stay null.
    GeometryProbeDlg() = default;
    GeometryProbeDlg(wxWindow* parent, long style)
        : wxDialogEx(parent, wxID_ANY, "Probe", wxDefaultPosition, wxSize(320, 200), style)
    {
        // The base dialog is complete before the controls are made, so they take over the font it
        // has at that moment.
        text = new wxTextCtrl(this, wxID_ANY, "text");
        help = new wxButton(this, wxID_HELP);
        ok = new wxButton(this, wxID_OK);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(text, 0, wxEXPAND | wxALL, 5);
        sizer->Add(help, 0, wxALL, 5);
        sizer->Add(ok, 0, wxALL, 5);
        SetSizer(sizer);
    }
    wxTextCtrl* text = nullptr;
    wxButton* help = nullptr;
    wxButton* ok = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(GeometryProbeDlg);
};

// The class name given here is also the text the tests use as the configuration key, so renaming
// the class means changing those strings as well.
wxIMPLEMENT_DYNAMIC_CLASS(GeometryProbeDlg, wxDialogEx);

// With a resizable border the dialog stores its geometry. The plain default style stands for a
// dialog of fixed size, which stores none.
constexpr long kResizable = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;

// Tests change the one colour scheme; each puts it back.
class ScopedScheme {
public:
    // Keeps a full copy of the scheme and assigns it back in the destructor, so it is restored
    // even when a failed ASSERT leaves the test early.
    ScopedScheme() : m_saved(ColorScheme()) {}
    ~ScopedScheme() { ColorScheme() = m_saved; }

private:
    CColorScheme m_saved;
};

// Reads from the configuration in force at the moment, so a ScopedTestConfig must be alive. A
// missing entry gives an empty string.
wxString Stored(const char* key = "GeometryProbeDlg")
{
    return wxConfigBase::Get()->Read(key, wxString());
}

// Sends the button's event directly and returns once it has been handled, with no need for a
// pointer or the focus. As a command event it travels up from the button to the dialog.
void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Char hook events travel from the window up through its parents, so the dialog sees the key even
// when it is sent to a control.
void PressF1(wxWindow* at)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(at);
    at->GetEventHandler()->ProcessEvent(key);
}

} // namespace

TEST(DialogEx, TwoStoredNumbersCentreTheDialogAndHidingStoresTheNewRectangle)
{
    ScopedTestConfig config;
    // Only the position is given. The missing width and height count as zero, which makes the
    // rectangle unusable.
    config.Config().Write("GeometryProbeDlg", "10,20");
    auto* dlg = new GeometryProbeDlg(nullptr, kResizable);
    dlg->Show();
    EXPECT_EQ(dlg->GetGeometryKey(), "GeometryProbeDlg");
    EXPECT_NE(dlg->GetPosition(), wxPoint(10, 20)) << "an unusable rectangle is never applied";
    // Size and move events of the shown dialog record its real rectangle.
    ASSERT_TRUE(Pump([&] { return !dlg->GetGeometry().IsRectOffScreen(); }));
    // Hiding is what writes the entry, so the stored text is read only after it.
    dlg->Hide();
    WindowGeometry stored;
    stored.Parse(Stored());
    EXPECT_FALSE(stored.IsRectOffScreen());
    EXPECT_EQ(wxRect(stored.x, stored.y, stored.width, stored.height), dlg->GetRect());
    // This is what would be stored if the loaded values were written back unchanged.
    EXPECT_NE(Stored(), "10,20,0,0,0,0");
    dlg->Destroy();
}

TEST(DialogEx, StoredRectangleIsAppliedAndTheMaximisedFlagKept)
{
    ScopedTestConfig config;
    // The first four numbers are x, y, width and height, here 400 by 300 at 100,100; the fifth is
    // the maximised flag.
    config.Config().Write("GeometryProbeDlg", "100,100,400,300,1,0");
    auto* dlg = new GeometryProbeDlg(nullptr, kResizable);
    dlg->Show();
    EXPECT_TRUE(dlg->GetGeometry().maximized);
    // Lets the size and move events of the shown dialog arrive, since recording those must not
    // clear the flag.
    PumpFor(100);
    dlg->Hide();
    EXPECT_TRUE(Stored().EndsWith(",1,0")) << Stored();
    WindowGeometry stored;
    stored.Parse(Stored());
    EXPECT_TRUE(stored.maximized);
    EXPECT_FALSE(stored.IsRectOffScreen());
    dlg->Destroy();
}

TEST(DialogEx, ModalDialogRestoresAndStoresAtTheEndOfItsLoop)
{
    ScopedTestConfig config;
    config.Config().Write("GeometryProbeDlg", "200,150,420,310,0,0");
    auto* dlg = new GeometryProbeDlg(nullptr, kResizable);
    wxRect seen;
    // Queued now and run once ShowModal has started its event loop. The calling code is blocked
    // there, so the dialog has to be inspected, moved and ended from inside.
    dlg->CallAfter([&] {
        // Taken before the resize, to see the restored rectangle and not the new one.
        seen = dlg->GetRect();
        dlg->SetSize(210, 160, 430, 320);
        // The new rectangle is recorded from size and move events, which must be handled before
        // the loop ends and the geometry is stored.
        PumpFor(50);
        dlg->EndModal(wxID_OK);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    EXPECT_EQ(seen, wxRect(200, 150, 420, 310));
    EXPECT_EQ(Stored(), "210,160,430,320,0,0");
    dlg->Destroy();
}

TEST(DialogEx, DestroyWhileShownStoresAndFixedSizeDialogsStoreNothing)
{
    ScopedTestConfig config;
    auto* resizable = new GeometryProbeDlg(nullptr, kResizable);
    resizable->Show();
    resizable->SetSize(300, 200, 350, 250);
    // Waits until the move has been recorded; destroying the dialog earlier could store an older
    // rectangle.
    ASSERT_TRUE(Pump([&] { return resizable->GetGeometry().x == 300; }));
    // The entry is checked right after this with no events pumped in between, so it must be
    // written by Destroy itself and not by the later deletion.
    resizable->Destroy();
    EXPECT_EQ(Stored(), "300,200,350,250,0,0");

    // Removes the entry of the first dialog, so that one found at the end could only come from the
    // fixed one.
    config.Config().DeleteEntry("GeometryProbeDlg");
    auto* fixed = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    fixed->Show();
    fixed->SetSize(300, 200, 350, 250);
    PumpFor(50);
    EXPECT_TRUE(fixed->GetGeometryKey().empty());
    fixed->Hide();
    fixed->Destroy();
    // Lets the queued deletion run as well, since that too must not write an entry.
    PumpFor(20);
    EXPECT_FALSE(config.Config().HasEntry("GeometryProbeDlg"));
    EXPECT_EQ(config.FileText().find("GeometryProbeDlg"), std::string::npos);
}

TEST(DialogEx, NoConfigurationMeansNothingIsLoadedOrStored)
{
    // The test program never creates a configuration on demand, as when none can be made.
    wxConfigBase* previous = wxConfigBase::Set(nullptr);
    auto* dlg = new GeometryProbeDlg(nullptr, kResizable);
    EXPECT_TRUE(dlg->Show());
    PumpFor(20);
    EXPECT_TRUE(dlg->Hide());
    dlg->Destroy();
    // Set gave the earlier configuration back to this test, which has to install it again for the
    // code that runs afterwards.
    wxConfigBase::Set(previous);
}

TEST(DialogEx, ColourSchemeIsAppliedOnlyWhenTheSystemColoursAreNotUsed)
{
    ScopedTestConfig config;
    ScopedScheme scheme;
    // With system colours in use, neither the dialog nor its text field may have a background
    // colour of its own.
    ColorScheme().SetUseSystemColours(true);
    auto* plain = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    plain->Show();
    EXPECT_FALSE(plain->UseBgCol()) << "the theme's own colours stay";
    EXPECT_FALSE(plain->text->UseBgCol());
    plain->Destroy();

    ColorScheme().SetUseSystemColours(false);
    // Three different colours, so a mix-up shows: the button colour becomes the dialog's
    // background, the window colour the text field's background, and the text colour its
    // foreground.
    ColorScheme().SetButtonColour(wxColour(10, 20, 30));
    ColorScheme().SetWindowColour(wxColour(40, 50, 60));
    ColorScheme().SetTextColour(wxColour(200, 210, 220));
    auto* themed = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    themed->Show();
    EXPECT_EQ(themed->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_EQ(themed->text->GetBackgroundColour(), wxColour(40, 50, 60));
    EXPECT_EQ(themed->text->GetForegroundColour(), wxColour(200, 210, 220));
    themed->Destroy();
}

TEST(DialogEx, ApplicationFontIsTakenAtCreationAndInheritedByControls)
{
    ScopedTestConfig config;
    // Written before the dialog is made, because the font is taken at creation. "Serif Bold 15"
    // must arrive as bold at 15 points, in the dialog and in its text field.
    config.Config().Write("Application font", "Serif Bold 15");
    auto* dlg = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(dlg->GetFont().GetPointSize(), 15);
    EXPECT_EQ(dlg->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(dlg->text->GetFont().GetPointSize(), 15);
    dlg->Destroy();

    // A description without a size would shrink every control to nothing: it is ignored.
    const wxFont standard = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (const char* unusable : {"", "zzz"}) {
        config.Config().Write("Application font", unusable);
        auto* other = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
        EXPECT_EQ(other->GetFont().GetPointSize(), standard.GetPointSize()) << unusable;
        other->Destroy();
    }
}

TEST(DialogEx, HelpButtonOpensTheDialogsContextNumberOrNamedSection)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* dlg = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    dlg->SetHelpText("131229");
    dlg->Show();
    // The Help button has no help text of its own, so the dialog's is used. It is looked up at
    // each click, which is why the text changed below takes effect.
    Click(dlg->help);
    dlg->SetHelpText("Replace formats");
    Click(dlg->help);
    // The recorder writes a section opened by number without quotes and one opened by name in
    // quotes, which shows the way taken.
    EXPECT_EQ(help.controller.calls,
              (std::vector<std::string>{"section 131229", "section \"Replace formats\""}));
    EXPECT_TRUE(dlg->IsShown());

    // Any other button is handled as usual: OK of a modeless dialog hides it.
    Click(dlg->ok);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(help.controller.calls.size(), 2u);
    dlg->Destroy();
}

TEST(DialogEx, F1AsksTheFocusedControlFirstThenItsParents)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* dlg = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    dlg->SetHelpText("131229");
    dlg->Show();
    dlg->Raise();
    dlg->text->SetFocus();
    // The focus must really be on the text field, because F1 looks for the focused control and not
    // just for the window that received the key.
    ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == dlg->text; }));

    PressF1(dlg->text); // the text control has no help text of its own
    dlg->text->SetHelpText("131250");
    PressF1(dlg->text);
    dlg->text->SetHelpText("Search field");
    // Sent to the dialog itself, yet the text field's help is expected, since that field has the
    // focus.
    PressF1(dlg);
    EXPECT_EQ(help.controller.calls,
              (std::vector<std::string>{"section 131229", "section 131250", "section \"Search field\""}));

    // Other keys and F1 with a modifier are left to the dialog.
    wxKeyEvent shifted(wxEVT_CHAR_HOOK);
    shifted.m_keyCode = WXK_F1;
    shifted.m_shiftDown = true;
    dlg->GetEventHandler()->ProcessEvent(shifted);
    // Still the three calls from before, so F1 with Shift opened nothing.
    EXPECT_EQ(help.controller.calls.size(), 3u);
    dlg->Destroy();
}

TEST(DialogEx, F1FromTheKeyboardReachesTheHelpBook)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* dlg = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    dlg->SetHelpText("131229");
    dlg->Move(900, 760); // away from the centre, where other test programs' windows open
    dlg->Show();
    dlg->Raise();
    dlg->text->SetFocus();
    ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == dlg->text; }));
    // Without a window manager X gives the keyboard to the window under the pointer.
    wxUIActionSimulator simulator;
    // Five pixels inside the corner, so that the pointer is on the text field and not on its edge.
    simulator.MouseMove(dlg->text->GetScreenRect().GetPosition() + wxPoint(5, 5));
    PumpFor(50);
    // A key press from the simulator takes the real way through the window system, unlike PressF1,
    // which hands the event straight to a window.
    simulator.Char(WXK_F1);
    EXPECT_TRUE(Pump([&] { return !help.controller.calls.empty(); }));
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131229"});
    dlg->Destroy();
}

TEST(DialogContextHelpProvider, ContextNumbersSectionNamesAndFallbacks)
{
    ScopedHelp help;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "help");
    wxWindow* child = new wxWindow(frame, wxID_ANY);

    EXPECT_FALSE(help.provider->ShowHelp(child)) << "no help text, nothing to show";
    EXPECT_TRUE(help.controller.calls.empty());

    // A help text and the one call it must lead to. Only plain digits that fit a signed 32-bit
    // number open a section by number: 2147483647 is the largest, and 2147483648 is already taken
    // as a name. A sign or a trailing space makes it a name too.
    struct Case {
        const char* text;
        const char* call;
    } cases[] = {
        {"131229", "section 131229"},
        {"0", "section 0"},
        {"2147483647", "section 2147483647"},
        // Not wholly a decimal number: the text names a section.
        {"131229 ", "section \"131229 \""},
        {"-5", "section \"-5\""},
        {"+5", "section \"+5\""},
        {"12a", "section \"12a\""},
        {"2147483648", "section \"2147483648\""},
        {"Replace formats", "section \"Replace formats\""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below also fails if a text leads to more than
        // one call.
        help.controller.calls.clear();
        child->SetHelpText(c.text);
        EXPECT_TRUE(help.provider->ShowHelp(child)) << c.text;
        EXPECT_EQ(help.controller.calls, std::vector<std::string>{c.call}) << c.text;
    }
    frame->Destroy();
    PumpFor(20);
}

TEST(DialogContextHelpProvider, UnknownSectionOrNoHelpBookShowsTheTextItself)
{
    ScopedHelp help;
    // The help book is still asked, and its answer that there is no such section leads to showing
    // the text.
    help.controller.sectionByNameFound = false;
    auto* dlg = new GeometryProbeDlg(nullptr, wxDEFAULT_DIALOG_STYLE);
    dlg->Show();
    dlg->text->SetHelpText("Type the text to find");
    // The simple provider shows the text in a tip window and reports success.
    EXPECT_TRUE(help.provider->ShowHelp(dlg->text));
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section \"Type the text to find\""});

    // Without a help book even a number is just text to show. The recorder is emptied next, so any
    // call found afterwards would be new.
    help.provider->SetHelpController(nullptr);
    help.controller.calls.clear();
    dlg->text->SetHelpText("131229");
    EXPECT_TRUE(help.provider->ShowHelp(dlg->text));
    EXPECT_TRUE(help.controller.calls.empty());
    dlg->Destroy();
    PumpFor(50);
}
