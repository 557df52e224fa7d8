// The no-files notice: its texts as written, its one OK button, the ways to close it, and that it
// keeps nothing in the configuration.
#include "dialogs/NoFilesDlg.h"

#include "DialogTestSupport.h"
#include "support/HelpRecorder.h"

#include <wx/stattext.h>

using namespace qmtest;

namespace {

// Passed explicitly in the first test only; the others give just the parent and so run on the
// dialog's own defaults.
constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

// Looks at direct children only and returns them in child order, which the tests rely on to match
// each text with its wording and its place. The dialog keeps ownership of the pointers.
std::vector<wxStaticText*> Texts(wxWindow* dialog)
{
    std::vector<wxStaticText*> texts;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text);
    return texts;
}

} // namespace

TEST(NoFilesDlg, TheReasonsReadAsWrittenAndWrapWithinTheirWidth)
{
    ScopedTestConfig config;
    ScopedHelp help;
    NoFilesDlg dlg(nullptr, 10070, "No Files Were Found", wxDefaultPosition, wxDefaultSize, kStyle);
    EXPECT_EQ(dlg.GetId(), 10070);
    EXPECT_EQ(dlg.GetTitle(), "No Files Were Found");
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.GetHelpText(), "131187");
    ASSERT_NE(dlg.GetToolTip(), nullptr);
    EXPECT_EQ(dlg.GetToolTip()->GetTip(), "No Files Were Found");
    EXPECT_TRUE(dlg.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);

    const char* expected[] = {
        "No files were found using the specified parameters.  This could be due to one of the following "
        "reasons:",
        "- The path you entered may be invalid.  Please use the Browse (...) button next to the Path field "
        "to "
        "ensure the path is correct.",
        "- The file mask(s) you entered may be invalid.  You could try entering *.* to verify that.  Please "
        "note that the separator for multiple masks is ; and spaces are considered valid mask characters.",
        "- The filters you used (in Options) excluded all files in the search path(s).",
        "- If you want to Search Subdirectories, check the box provided in the Main Window.",
    };
    const std::vector<wxStaticText*> texts = Texts(&dlg);
    // Guards the indexing below: expected has five entries, and texts[2] is read after the loop.
    ASSERT_EQ(texts.size(), 5u);
    for (size_t i = 0; i < texts.size(); ++i) {
        wxString shown = texts[i]->GetLabel();
        // Wrapping puts line breaks where blanks were.
        shown.Replace("\n", " ");
        EXPECT_EQ(shown, expected[i]) << i;
        EXPECT_EQ(texts[i]->GetId(), wxID_STATIC);
        EXPECT_EQ(texts[i]->GetName(), "staticText");
        // The best width follows the longest line of the label, so a long reason left on one line
        // would go well past this bound.
        EXPECT_LE(texts[i]->GetBestSize().x, 350 + 10) << i;
    }
    // This is the reason about file masks. The width check alone would not show that its line
    // breaks are really there.
    EXPECT_GT(texts[2]->GetLabel().Freq('\n'), 0) << "the long reason is wrapped";

    wxWindow* ok = dlg.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "&OK");
    EXPECT_EQ(ok->GetName(), "button");
    EXPECT_EQ(Texts(&dlg).size() + 1, dlg.GetChildren().size()) << "the OK button is its only other control";
}

TEST(NoFilesDlg, ShownAllReasonsAndTheButtonFitInsideCentredOnTheScreen)
{
    ScopedTestConfig config;
    NoFilesDlg dlg(nullptr);
    // Filled while the dialog is shown, since its layout and place on the screen are settled only
    // then, and checked after the loop has ended.
    wxRect client, okRect, screen;
    std::vector<wxRect> rects;
    wxPoint centre;
    RunModal(dlg, [&] {
        // Gives pending size and move events time to be handled before anything is measured.
        PumpFor(30);
        client = wxRect(dlg.GetClientSize());
        for (wxStaticText* text : Texts(&dlg))
            rects.push_back(text->GetRect());
        okRect = dlg.FindWindow(wxID_OK)->GetRect();
        centre = dlg.GetScreenRect().GetPosition() + dlg.GetSize() / 2;
        screen = wxRect(wxGetDisplaySize());
        Click(dlg.FindWindow(wxID_OK));
    });
    ASSERT_EQ(rects.size(), 5u);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(client.Contains(rects[i])) << i;
        // The first text has none above it. GetBottom is the last row inside a rectangle, so a
        // text at y 10 with height 20 ends at 29 and the next must start at 30 or below.
        if (i > 0) {
            EXPECT_GT(rects[i].y, rects[i - 1].GetBottom()) << i;
        }
    }
    EXPECT_TRUE(client.Contains(okRect));
    EXPECT_GT(okRect.y, rects.back().GetBottom());
    EXPECT_NEAR(centre.x, screen.width / 2, 40);
    EXPECT_NEAR(centre.y, screen.height / 2, 60);
}

TEST(NoFilesDlg, OkEscapeAndTheCloseBoxEndItAndNothingIsStored)
{
    ScopedTestConfig config;
    {
        NoFilesDlg dlg(nullptr);
        EXPECT_EQ(RunModal(dlg, [&] { Click(dlg.FindWindow(wxID_OK)); }), wxID_OK);
    }
    {
        NoFilesDlg dlg(nullptr);
        // Escape and the close box are held only to ending the dialog; which code they return is
        // left open, whereas OK must return wxID_OK.
        EXPECT_NE(RunModal(dlg, [&] { PressEscape(&dlg); }), kStillOpen);
    }
    {
        NoFilesDlg dlg(nullptr);
        EXPECT_NE(RunModal(dlg, [&] { dlg.Close(); }), kStillOpen);
    }
    EXPECT_FALSE(config.Config().HasEntry("NoFilesDlg"));
    // HasEntry finds only an entry of exactly this name, so the text is searched as well, which
    // also catches a group or a longer key containing it.
    EXPECT_EQ(config.FileText().find("NoFilesDlg"), std::string::npos);

    // A plain dialog: the "Application font" is not its.
    config.Config().Write("Application font", "Serif Bold 23");
    // Built after the setting is written, as a font taken from the configuration would be picked
    // up during construction.
    NoFilesDlg plain(nullptr);
    EXPECT_NE(plain.GetFont().GetPointSize(), 23);

    // Creation by name works only while the class is registered with wxWidgets' run-time class
    // information under exactly this name; otherwise the result is null. The caller owns the
    // object, hence the delete.
    wxObject* made = wxCreateDynamicObject("NoFilesDlg");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<NoFilesDlg*>(made), nullptr);
    delete made;
}
