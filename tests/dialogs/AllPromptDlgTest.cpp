// The five-answer prompt: which button returns what, Escape and the close box, the caption as
// title, a message of several lines that always fits, and the controls it is built of.
#include "dialogs/AllPromptDlg.h"

#include "DialogTestSupport.h"
#include "support/HelpRecorder.h"

#include <wx/stattext.h>

using namespace qmtest;

namespace {

// The resize border matters to the last test: a resizable prompt is expected to store its
// rectangle.
constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

// As both callers make it.
struct Prompt {
    // The constructor sets caption and message after the dialog is built but before it is shown.
    // Tests may still replace either one until RunModal.
    explicit Prompt(const wxString& message = "Prepend the replace string to file?",
                    const wxSize& size = wxSize(228, 150))
        : dialog(nullptr, 10002, "Prompt", wxDefaultPosition, size, kStyle)
    {
        // Storing the caption does not change the title yet: GetTitle still gives "Prompt" until
        // the dialog opens.
        dialog.m_caption = "Quillmark";
        dialog.SetMessage(message);
    }
    AllPromptDlg dialog;
};

} // namespace

TEST(AllPromptDlg, EachButtonReturnsItsOwnIdentifier)
{
    ScopedTestConfig config;
    const struct {
        int button;
        const char* label;
    } answers[] = {
        {wxID_YES, "&Yes"},           {wxID_YESTOALL, "Yes to &All"}, {wxID_NO, "&No"},
        {wxID_NOTOALL, "N&o to All"}, {wxID_CANCEL, "Cancel"},
    };
    for (const auto& answer : answers) {
        // Each answer gets a new prompt, so no state from an ended modal loop carries over to the
        // next button.
        Prompt prompt;
        wxWindow* button = prompt.dialog.FindWindow(answer.button);
        ASSERT_NE(button, nullptr) << answer.label;
        EXPECT_EQ(button->GetLabel(), answer.label);
        // The same identifier finds the button and is the expected result. A button that fails to
        // end the loop gives kStillOpen, which matches none of them.
        EXPECT_EQ(RunModal(prompt.dialog, [&] { Click(button); }), answer.button) << answer.label;
    }
}

TEST(AllPromptDlg, EscapeAndTheCloseBoxAnswerCancel)
{
    ScopedTestConfig config;
    {
        Prompt prompt;
        EXPECT_EQ(RunModal(prompt.dialog, [&] { PressEscape(&prompt.dialog); }), wxID_CANCEL);
    }
    {
        Prompt prompt;
        // Close sends the close event that the title bar's box sends, so the prompt must turn it
        // into an answer as well.
        EXPECT_EQ(RunModal(prompt.dialog, [&] { prompt.dialog.Close(); }), wxID_CANCEL);
    }
    {
        // Escape from a button that has the focus, as a user presses it.
        Prompt prompt;
        // The key starts at the No button and travels up to the dialog. The focused button must
        // not decide the answer: Cancel is expected, not No.
        EXPECT_EQ(RunModal(prompt.dialog, [&] { PressEscape(prompt.dialog.FindWindow(wxID_NO)); }),
                  wxID_CANCEL);
    }
}

TEST(AllPromptDlg, TitleIsTheCaptionEvenWhenEmpty)
{
    ScopedTestConfig config;
    for (const wxString& caption : {wxString("Quillmark"), wxString()}) {
        Prompt prompt;
        prompt.dialog.m_caption = caption;
        EXPECT_EQ(prompt.dialog.GetTitle(), "Prompt") << "the title until the dialog opens";
        // The marker differs from both captions. Starting from an empty string, the empty-caption
        // pass would succeed even if the action never ran.
        wxString shown = "<unset>";
        RunModal(prompt.dialog, [&] {
            // The title has to be read inside the loop, because the caption takes effect when the
            // dialog opens.
            shown = prompt.dialog.GetTitle();
            Click(prompt.dialog.FindWindow(wxID_YES));
        });
        EXPECT_EQ(shown, caption);
    }
}

TEST(AllPromptDlg, AMessageOfThreeLinesFitsWhateverSizeWasPassed)
{
    ScopedTestConfig config;
    const wxString message = "Overwrite the file\n/home/ann/project/docs/readme.txt\nwith the one you copy?";
    // The sizes cover the usual one, one too low for three lines, one too small both ways, and one
    // larger than the text needs.
    for (const wxSize& size : {wxSize(228, 150), wxSize(228, 40), wxSize(60, 30), wxSize(900, 700)}) {
        // A rectangle kept from an earlier prompt must not shrink the message either.
        config.Config().Write("AllPromptDlg", "100,100,150,40,0,0");
        Prompt prompt(message, size);
        wxString label;
        wxRect text, client, yes;
        int lineHeight = 0;
        RunModal(prompt.dialog, [&] {
            // Lets pending events run, so layout has settled before the rectangles are read.
            PumpFor(30);
            label = prompt.dialog.m_messageText->GetLabel();
            text = prompt.dialog.m_messageText->GetRect();
            client = wxRect(prompt.dialog.GetClientSize());
            yes = prompt.dialog.FindWindow(wxID_YES)->GetRect();
            lineHeight = prompt.dialog.m_messageText->GetCharHeight();
            Click(prompt.dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(label, message) << size.x << "x" << size.y;
        // Three lines need at least three character heights, for example 48 pixels with a height
        // of 16.
        EXPECT_GE(text.height, 3 * lineHeight) << size.x << "x" << size.y;
        EXPECT_TRUE(client.Contains(text)) << size.x << "x" << size.y;
        EXPECT_TRUE(client.Contains(yes)) << size.x << "x" << size.y;
        // GetBottom is the last pixel row inside the rectangle: text at y 5 with height 48 ends at
        // 52.
        EXPECT_GE(yes.y, text.GetBottom()) << "the buttons lie below the message";
        // Laid out across the dialog, so its centred lines sit in the middle.
        EXPECT_EQ(text.width, client.width - 2 * 5) << size.x << "x" << size.y;
    }
}

TEST(AllPromptDlg, AOneLineMessageIsCentredAboveTheButtons)
{
    ScopedTestConfig config;
    Prompt prompt("Append the replace string to file?");
    wxRect text, client;
    RunModal(prompt.dialog, [&] {
        PumpFor(30);
        text = prompt.dialog.m_messageText->GetRect();
        client = wxRect(prompt.dialog.GetClientSize());
        Click(prompt.dialog.FindWindow(wxID_YES));
    });
    // The left margin is fixed here and the width below fixes the right one, so the control spans
    // the dialog evenly around its centre.
    EXPECT_EQ(text.x, 5);
    EXPECT_EQ(text.width, client.width - 2 * 5);
}

TEST(AllPromptDlg, TheMessageShowsAsWrittenAmpersandsIncluded)
{
    ScopedTestConfig config;
    Prompt prompt("Replace the file\n/home/ann/Tom & Jerry.txt?");
    wxString shown;
    RunModal(prompt.dialog, [&] {
        // GetLabelText removes mnemonic markers, so a raw "Tom & Jerry" would lose its ampersand.
        // It comes back whole when the message was escaped on its way into the label.
        shown = prompt.dialog.m_messageText->GetLabelText();
        Click(prompt.dialog.FindWindow(wxID_NO));
    });
    EXPECT_EQ(shown, "Replace the file\n/home/ann/Tom & Jerry.txt?");
}

TEST(AllPromptDlg, ControlsHelpAndTheKeptRectangle)
{
    ScopedTestConfig config;
    ScopedHelp help;
    Prompt prompt;
    AllPromptDlg& dlg = prompt.dialog;
    EXPECT_EQ(dlg.GetId(), 10002);
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.GetHelpText(), "131199");
    ASSERT_NE(dlg.GetToolTip(), nullptr);
    EXPECT_EQ(dlg.GetToolTip()->GetTip(), "Prompt");
    EXPECT_TRUE(dlg.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    // Class names in wxWidgets' run-time type information are wide strings, hence the L literals.
    EXPECT_STREQ(dlg.GetClassInfo()->GetClassName(), L"AllPromptDlg");
    EXPECT_STREQ(dlg.GetClassInfo()->GetBaseClassName1(), L"wxDialog");
    ASSERT_NE(dlg.m_messageText, nullptr);
    EXPECT_EQ(dlg.m_messageText->GetId(), wxID_STATIC);
    EXPECT_EQ(dlg.m_messageText->GetName(), "staticText");
    // The helper has already called SetMessage, yet the control still holds its first label: the
    // message reaches it when the dialog opens.
    EXPECT_EQ(dlg.m_messageText->GetLabel(), "Static") << "until the message replaces it";
    EXPECT_EQ(dlg.FindWindow(wxID_YES)->GetName(), "button");

    RunModal(dlg, [&] {
        // The move and the pumping come before the closing click, so the new position is in effect
        // when the rectangle is stored.
        dlg.Move(120, 110);
        PumpFor(50);
        // F1 from a button must open the dialog's own help section, the number found in its help
        // text.
        SendKeyHook(dlg.FindWindow(wxID_NO), WXK_F1);
        Click(dlg.FindWindow(wxID_YES));
    });
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131199"});
    EXPECT_TRUE(config.Config().Read("AllPromptDlg", wxString()).StartsWith("120,110,"))
        << "resizable, so its rectangle is kept";

    // The toolkit's dynamic creation needs the class by name and the bare constructor.
    wxObject* made = wxCreateDynamicObject("AllPromptDlg");
    // wxCreateDynamicObject gives null for a class name that is not registered. The caller owns
    // the object it returns.
    ASSERT_NE(made, nullptr);
    auto* bare = dynamic_cast<AllPromptDlg*>(made);
    ASSERT_NE(bare, nullptr);
    // The bare constructor creates no controls, so the message control is still null and no window
    // needs destroying before the delete.
    EXPECT_EQ(bare->m_messageText, nullptr);
    EXPECT_TRUE(bare->m_caption.empty());
    EXPECT_TRUE(bare->m_message.empty());
    delete bare;
}
