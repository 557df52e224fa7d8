// The property-sheet base: help routed to the current page before the sheet, geometry and colours
// only for a resizable sheet, the "Application font" on the sheet and its book control.
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"
#include "widgets/PropertySheetDialogEx.h"

#include "support/HelpRecorder.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

using namespace qmtest;

namespace {

// A two-page sheet for the tests, with pages and fields public so a test can set help text or
// focus on one directly. The class name matters: the resizable test expects the geometry key
// "ProbeSheet", so renaming the class means changing the config strings too.
class ProbeSheet : public wxPropertySheetDialogEx {
public:
    // The dynamic class macro below creates objects through this constructor. It never calls
    // Create, so pages and fields stay null.
    ProbeSheet() = default;
    explicit ProbeSheet(long style)
    {
        // Must come first: GetBookCtrl() has no book to return until Create has built it.
        Create(nullptr, wxID_ANY, "Options", wxDefaultPosition, wxSize(420, 320), style);
        for (int i = 0; i < 2; ++i) {
            pages[i] = new wxPanel(GetBookCtrl());
            fields[i] = new wxTextCtrl(pages[i], wxID_ANY, "", wxPoint(5, 5), wxSize(150, -1));
            GetBookCtrl()->AddPage(pages[i], i == 0 ? "General" : "Colours");
        }
        CreateButtons(wxOK | wxCANCEL | wxHELP);
        LayoutDialog();
    }
    // Not owned here: the pages are children of the book and the fields of their pages, so they
    // die with the sheet.
    wxPanel* pages[2] = {};
    wxTextCtrl* fields[2] = {};

private:
    wxDECLARE_DYNAMIC_CLASS(ProbeSheet);
};

wxIMPLEMENT_DYNAMIC_CLASS(ProbeSheet, wxPropertySheetDialogEx);

constexpr long kResizable = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;

// Copies the whole shared scheme and puts it back on leaving the test, also when a failed ASSERT
// returns early, so changed colours don't reach later tests.
class ScopedScheme {
public:
    ScopedScheme() : m_saved(ColorScheme()) {}
    ~ScopedScheme() { ColorScheme() = m_saved; }

private:
    CColorScheme m_saved;
};

void ClickHelp(wxWindow* sheet)
{
    wxWindow* button = sheet->FindWindow(wxID_HELP);
    // A failed ASSERT leaves only this helper. The calling test runs on and then fails on its list
    // of help calls.
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
    click.SetEventObject(button);
    // ProcessEvent runs the handlers before it returns, so the help call is already recorded and
    // no pumping is needed.
    button->GetEventHandler()->ProcessEvent(click);
}

void PressF1(wxWindow* at)
{
    // A char hook event travels up through the parents, so sending it to a field lets the sheet
    // see it.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(at);
    at->GetEventHandler()->ProcessEvent(key);
}

} // namespace

TEST(PropertySheetDialogEx, HelpButtonShowsTheCurrentPagesHelpElseTheSheets)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* sheet = new ProbeSheet(wxDEFAULT_DIALOG_STYLE);
    sheet->SetHelpText("131201");
    sheet->pages[1]->SetHelpText("131202");
    sheet->Show();

    sheet->GetBookCtrl()->SetSelection(0); // a page without help text
    ClickHelp(sheet);
    sheet->GetBookCtrl()->SetSelection(1);
    ClickHelp(sheet);
    // Help text that isn't a number is expected in quotes in the recorded call, unlike 131202.
    sheet->pages[1]->SetHelpText("Colours page");
    ClickHelp(sheet);
    EXPECT_EQ(help.controller.calls,
              (std::vector<std::string>{"section 131201", "section 131202", "section \"Colours page\""}));
    EXPECT_TRUE(sheet->IsShown());
    sheet->Destroy();
}

TEST(PropertySheetDialogEx, F1AndHelpRequestsGoToThePageFirst)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* sheet = new ProbeSheet(wxDEFAULT_DIALOG_STYLE);
    sheet->SetHelpText("131201");
    sheet->pages[1]->SetHelpText("131202");
    sheet->Show();
    sheet->Raise();

    sheet->GetBookCtrl()->SetSelection(1);
    sheet->fields[1]->SetFocus();
    // Focus may arrive only after events are handled, so wait for it before pressing F1.
    ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == sheet->fields[1]; }));
    PressF1(sheet->fields[1]);
    sheet->GetBookCtrl()->SetSelection(0);
    sheet->fields[0]->SetFocus();
    ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == sheet->fields[0]; }));
    PressF1(sheet->fields[0]);

    // A help request that reaches the sheet (context help) is routed the same way and handled.
    sheet->GetBookCtrl()->SetSelection(1);
    wxHelpEvent request(wxEVT_HELP, sheet->GetId(), wxDefaultPosition, wxHelpEvent::Origin_HelpButton);
    request.SetEventObject(sheet);
    EXPECT_TRUE(sheet->GetEventHandler()->ProcessEvent(request));
    EXPECT_EQ(help.controller.calls,
              (std::vector<std::string>{"section 131202", "section 131201", "section 131202"}));
    sheet->Destroy();
}

TEST(PropertySheetDialogEx, FixedSizeSheetGetsNoColoursAndStoresNothing)
{
    ScopedTestConfig config;
    ScopedScheme scheme;
    // Own colours are switched on here, so a sheet that wrongly took the scheme would report
    // UseBgCol() as true.
    ColorScheme().SetUseSystemColours(false);
    ColorScheme().SetButtonColour(wxColour(10, 20, 30));
    auto* sheet = new ProbeSheet(wxDEFAULT_DIALOG_STYLE);
    sheet->Show();
    sheet->SetSize(50, 60, 500, 400);
    PumpFor(50);
    sheet->Hide();
    EXPECT_TRUE(sheet->GetGeometryKey().empty());
    EXPECT_FALSE(sheet->UseBgCol());
    EXPECT_FALSE(sheet->fields[0]->UseBgCol());
    sheet->Destroy();
    // Destroy() puts off the deletion. Pumping lets it happen before the file is read, so anything
    // stored on destruction would be caught too.
    PumpFor(20);
    EXPECT_EQ(config.FileText().find("ProbeSheet"), std::string::npos);
}

TEST(PropertySheetDialogEx, ResizableSheetRestoresStoresAndTakesTheScheme)
{
    ScopedTestConfig config;
    ScopedScheme scheme;
    ColorScheme().SetUseSystemColours(true);
    // Written before the sheet exists so that it can be restored: the first four numbers are x, y,
    // width and height, giving the rectangle 120, 90, 480, 360 checked below.
    config.Config().Write("ProbeSheet", "120,90,480,360,0,0");
    auto* sheet = new ProbeSheet(kResizable);
    sheet->Show();
    EXPECT_EQ(sheet->GetGeometryKey(), "ProbeSheet");
    EXPECT_EQ(sheet->GetRect(), wxRect(120, 90, 480, 360));
    // The sheet always sets the scheme's colours; with system colours on they are the system's.
    EXPECT_TRUE(sheet->UseBgCol());
    EXPECT_EQ(sheet->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(sheet->fields[0]->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    sheet->SetSize(130, 100, 500, 380);
    // The sheet learns its new size from events, so wait until its recorded width is 500. Hiding
    // earlier could store the old rectangle.
    ASSERT_TRUE(Pump([&] { return sheet->GetGeometry().width == 500; }));
    sheet->Hide();
    EXPECT_EQ(config.Config().Read("ProbeSheet", wxString()), "130,100,500,380,0,0");
    sheet->Destroy();
}

TEST(PropertySheetDialogEx, ApplicationFontOnTheSheetAndItsBook)
{
    ScopedTestConfig config;
    // Must be set before the sheet is built, as the fonts are checked without ever showing it.
    config.Config().Write("Application font", "Sans Italic 14");
    auto* sheet = new ProbeSheet(wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(sheet->GetFont().GetPointSize(), 14);
    EXPECT_EQ(sheet->GetBookCtrl()->GetFont().GetPointSize(), 14);
    EXPECT_EQ(sheet->GetBookCtrl()->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
    sheet->Destroy();
}
