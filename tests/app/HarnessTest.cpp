// The GUI harness itself: settings isolation, scripted modal answers and drawing into memory.
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

using namespace qmtest;

TEST(GuiHarness, ConfigurationIsATemporaryFileAndComesBack)
{
    // Get(false) hands back the current configuration object without creating one, so this may be
    // null, and the comparison at the end holds for that case too.
    wxConfigBase* before = wxConfigBase::Get(false);
    {
        ScopedTestConfig config;
        EXPECT_EQ(wxConfigBase::Get(false), &config.Config());
        wxConfigBase::Get()->Write("Probe", "value");
        EXPECT_NE(config.FileText().find("Probe=value"), std::string::npos);
        EXPECT_TRUE(config.Path().StartsWith(wxString::FromUTF8(std::getenv("TMPDIR"))));
    }
    EXPECT_EQ(wxConfigBase::Get(false), before);
}

TEST(GuiHarness, ModalDialogsAreAnsweredWithoutShowing)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness");
    wxString seen;
    {
        // The lambda's return value becomes the result of ShowModal, and the dialog is still alive
        // inside it, so its message can be read. The static_cast holds because the message box is
        // the one dialog this scope opens.
        ModalAnswerer answer([&](wxDialog* dialog) {
            seen = static_cast<wxMessageDialog*>(dialog)->GetMessage();
            return wxID_NO;
        });
        wxMessageDialog box(frame, "Replace in read-only file?", "Quillmark", wxYES_NO | wxCANCEL);
        EXPECT_EQ(box.ShowModal(), wxID_NO);
        EXPECT_EQ(answer.Count(), 1);
    }
    EXPECT_EQ(seen, "Replace in read-only file?");
    // Top-level windows go through Destroy rather than delete, because the toolkit may still hold
    // events for them.
    frame->Destroy();
}

TEST(GuiHarness, CommandsReachHandlersAndDrawingIsSampled)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness");
    int clicks = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++clicks; }, 10006);
    // The handler answers "disabled", which the two checks below tell apart from no handler having
    // answered.
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, 10006);
    EXPECT_TRUE(SendCommand(frame, 10006));
    EXPECT_EQ(clicks, 1);
    UpdateUiState state = QueryUpdateUi(frame, 10006);
    EXPECT_TRUE(state.setEnabled);
    EXPECT_FALSE(state.enabled);
    frame->Destroy();

    wxImage image = RenderToImage(wxSize(20, 10), [](wxDC& dc) {
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxRED_PEN);
        dc.DrawRectangle(10, 0, 10, 10);
    });
    // The rectangle fills columns 10 to 19. The second check covers columns 0 to 8.
    EXPECT_TRUE(HasColour(image, *wxRED, wxRect(10, 0, 10, 10)));
    EXPECT_FALSE(HasColour(image, *wxRED, wxRect(0, 0, 9, 10)));
}
