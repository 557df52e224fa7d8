// The replace confirmation: its eight answers, Escape and the close box, Enter on the default
// answer, the three rows with the hit marked, its controls, and the size kept between two hits.
#include "dialogs/ReplaceConfirmationDlg.h"

#include "DialogTestSupport.h"
#include "run/HitLocation.h"
#include "support/HelpRecorder.h"
#include "support/ScreenLock.h"
#include "widgets/ColorScheme.h"
#include "widgets/SearchList.h"

#include <wx/sizer.h>

using namespace qmtest;

namespace {

const wxString S(kHitStartMarker);
const wxString E(kHitEndMarker);

// As the run makes it for each hit.
struct Confirmation {
    // The dialog has no parent and is a plain member, so it goes when the Confirmation leaves its
    // scope and needs no Destroy.
    Confirmation() : dialog(nullptr) {}
    ReplaceConfirmationDlg dialog;
};

// One hit takes three rows: the file, the line with the hit, and the line after the replacement.
// The markers enclose "colour" alone, so the rest of the word, "Count", is outside the hit.
void AddTypicalRows(ReplaceConfirmationDlg& dialog)
{
    dialog.AddRows("Processing file : /home/ann/project/src/palette.cpp",
                   "Line  12 - const int " + S + "colour" + E + "Count = 16;",
                   "Replace - Line  12 - const int colorCount = 16;");
}

} // namespace

TEST(ReplaceConfirmationDlg, EachOfTheEightAnswersEndsWithItsIdentifier)
{
    ScopedTestConfig config;
    // The identifier of a button and the result of the dialog are different numbers, except for
    // Cancel. A caller compares the result of ShowModal with the last column, not with the button.
    const struct {
        int button;
        const char* label;
        int result;
    } answers[] = {
        {10100, "&Replace this", wxID_OK},
        {10101, "Re&place rest in file", wxID_YES},
        {10102, "Replace rest in &directory", wxID_APPLY},
        {10103, "Replace &all remaining", wxID_YESTOALL},
        {10104, "S&kip this", wxID_NO},
        {10105, "Skip rest of &file", wxID_RETRY},
        {10106, "Skip res&t in directory", wxID_ABORT},
        {wxID_CANCEL, "&Cancel remaining", wxID_CANCEL},
    };
    for (const auto& answer : answers) {
        // A new dialog per answer keeps the state left by one modal run out of the next.
        Confirmation confirmation;
        AddTypicalRows(confirmation.dialog);
        wxWindow* button = confirmation.dialog.FindWindow(answer.button);
        ASSERT_NE(button, nullptr) << answer.label;
        EXPECT_EQ(button->GetLabel(), answer.label);
        // The click happens while the dialog is modal; the value returned is the code it ended
        // with.
        EXPECT_EQ(RunModal(confirmation.dialog, [&] { Click(button); }), answer.result) << answer.label;
        EXPECT_FALSE(confirmation.dialog.IsShown()) << answer.label;
    }
}

TEST(ReplaceConfirmationDlg, EscapeAndTheCloseBoxCancelTheRemainingHits)
{
    ScopedTestConfig config;
    {
        Confirmation confirmation;
        EXPECT_EQ(RunModal(confirmation.dialog, [&] { PressEscape(&confirmation.dialog); }), wxID_CANCEL);
    }
    {
        Confirmation confirmation;
        // Here the key goes to a button rather than to the dialog, which must still treat it as
        // Cancel.
        EXPECT_EQ(RunModal(confirmation.dialog, [&] { PressEscape(confirmation.dialog.m_skipThis); }),
                  wxID_CANCEL);
    }
    {
        Confirmation confirmation;
        EXPECT_EQ(RunModal(confirmation.dialog, [&] { confirmation.dialog.Close(); }), wxID_CANCEL);
    }
}

TEST(ReplaceConfirmationDlg, EnterAnswersReplaceThis)
{
    ScopedTestConfig config;
    // The test depends on real keyboard focus, so the lock is taken before the dialog appears and
    // held to the end.
    ScreenLock lock;
    Confirmation confirmation;
    ReplaceConfirmationDlg& dlg = confirmation.dialog;
    AddTypicalRows(dlg);
    bool focused = false, arrived = false;
    const int result = RunModal(dlg, [&] {
        // The affirmative identifier is that of the first button, not wxID_OK, although answering
        // with that button ends the dialog with wxID_OK.
        EXPECT_EQ(dlg.GetAffirmativeId(), 10100);
        EXPECT_EQ(dlg.GetEscapeId(), wxID_CANCEL);
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.m_replaceThis);
        // Focus arrives through the event loop some time after the dialog is shown. The wait has
        // to come before the key press, or Return could go elsewhere.
        focused = Pump([&] { return dlg.m_replaceThis->HasFocus(); }, 2000);
        // The wait ends once the dialog is no longer modal, which is the visible effect of Enter.
        arrived = PressKey(dlg.m_replaceThis, WXK_RETURN, [&] { return !dlg.IsModal(); });
    });
    EXPECT_TRUE(focused) << "the focus starts on the default answer";
    EXPECT_TRUE(arrived);
    EXPECT_EQ(result, wxID_OK);
}

TEST(ReplaceConfirmationDlg, ShowsTheThreeRowsWithTheHitBetweenItsMarkers)
{
    ScopedTestConfig config;
    Confirmation confirmation;
    ReplaceConfirmationDlg& dlg = confirmation.dialog;
    dlg.AddRows("Processing file : /data/image.bin", "Offset 8000 : ab" + S + "cd" + E + "ef",
                "Replace - abXYef");
    // A second call appends instead of replacing: the first hit has rows 0 to 2, the second rows 3
    // to 5, so its marked line is row 4.
    AddTypicalRows(dlg);
    SearchList* list = dlg.m_results;
    ASSERT_EQ(list->GetItemCount(), 6);
    for (int64_t row = 0; row < 6; ++row) {
        // Level 0 for each row means a flat list, with nothing hidden under a collapsed parent.
        EXPECT_EQ(list->GetItemLevel(row), 0) << row;
        EXPECT_TRUE(list->IsItemShown(row)) << row;
    }
    EXPECT_EQ(list->GetItemText(0, 0), "Processing file : /data/image.bin");
    // The list turns the internal markers into < and > when it returns the text, so the marker
    // strings themselves do not appear.
    EXPECT_EQ(list->GetItemText(1, 0), "Offset 8000 : ab<cd>ef");
    EXPECT_EQ(list->GetItemText(2, 0), "Replace - abXYef");
    EXPECT_EQ(list->GetItemText(4, 0), "Line  12 - const int <colour>Count = 16;");
    EXPECT_EQ(list->GetItemText(5, 0), "Replace - Line  12 - const int colorCount = 16;");
}

TEST(ReplaceConfirmationDlg, TheHitIsDrawnInTheHitColour)
{
    ScopedTestConfig config;
    // The colour scheme is shared by the whole program, so a copy is kept to put back afterwards.
    const CColorScheme saved = ColorScheme();
    ColorScheme().SetUseSystemColours(false);
    ColorScheme().SetWindowColour(*wxWHITE);
    ColorScheme().SetTextColour(*wxBLACK);
    ColorScheme().SetFoundTextColour(wxColour(220, 0, 0));
    // The hit has the same colour in a selected row, so the checks do not depend on which row is
    // selected.
    ColorScheme().SetSelectedFoundColour(wxColour(220, 0, 0));
    Confirmation confirmation;
    ReplaceConfirmationDlg& dlg = confirmation.dialog;
    AddTypicalRows(dlg);
    wxImage image;
    int header = 0, rowHeight = 0;
    RunModal(dlg, [&] {
        // Updates still pending are applied first, so the image and the row height belong to the
        // rows just added.
        dlg.m_results->FlushPendingUpdate();
        PumpFor(30);
        header = dlg.m_results->GetHeaderHeight();
        rowHeight = dlg.m_results->GetRowHeight();
        image = RenderToImage(dlg.m_results->GetClientSize(),
                              [&](wxDC& dc) { dlg.m_results->Render(dc, false); });
        // The click ends the modal loop; without it RunModal would go on waiting.
        Click(dlg.m_cancelRemaining);
    });
    // The colours are restored before the first assertion, because a failing ASSERT returns at
    // once and would leave them changed for later tests.
    ColorScheme() = saved;
    ASSERT_TRUE(image.IsOk());
    // The area of one row below the header. With a header of 20 and rows of 16 pixels, position 1
    // covers y 36 to 50; the last pixel line is left out so that the next row cannot intrude.
    auto band = [&](int position) {
        return wxRect(0, header + position * rowHeight, image.GetWidth(), rowHeight - 1);
    };
    EXPECT_FALSE(HasColour(image, wxColour(220, 0, 0), band(0)));
    EXPECT_TRUE(HasColour(image, wxColour(220, 0, 0), band(1)));
    // Black in the same row shows that the text around the hit keeps the normal colour.
    EXPECT_TRUE(HasColour(image, *wxBLACK, band(1)));
    EXPECT_FALSE(HasColour(image, wxColour(220, 0, 0), band(2)));
}

TEST(ReplaceConfirmationDlg, ControlsLabelsAndLayout)
{
    ScopedTestConfig config;
    ScopedHelp help;
    Confirmation confirmation;
    ReplaceConfirmationDlg& dlg = confirmation.dialog;
    EXPECT_EQ(dlg.GetId(), 10098);
    EXPECT_EQ(dlg.GetTitle(), "Replace Confirmation");
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.GetHelpText(), "131178");
    ASSERT_NE(dlg.GetToolTip(), nullptr);
    EXPECT_EQ(dlg.GetToolTip()->GetTip(), "Replace Confirmation");
    // This style keeps command events of the dialog from travelling on to a parent window.
    EXPECT_TRUE(dlg.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_TRUE(dlg.HasFlag(wxRESIZE_BORDER));
    EXPECT_STREQ(dlg.GetClassInfo()->GetClassName(), L"ReplaceConfirmationDlg");

    SearchList* list = dlg.m_results;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetId(), 10099);
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(list->GetColumnTitle(0), "Replace Processing");
    EXPECT_FALSE(list->IsTreeMode());
    EXPECT_EQ(list->GetBeforeHitMarker(), "<");
    EXPECT_EQ(list->GetAfterHitMarker(), ">");
    EXPECT_EQ(list->GetItemCount(), 0) << "the opener adds the rows";
    // The minimum is given in dialog units and converted, so the check holds for whatever font is
    // in use.
    EXPECT_GE(list->GetMinSize().y, dlg.ConvertDialogToPixels(wxSize(0, 60)).y);

    // The order matters: indexes 0 to 3 are the replace answers, 4 to 7 the skips and Cancel. The
    // identifiers below and the layout checks rely on it.
    const wxButton* ordered[] = {
        dlg.m_replaceThis, dlg.m_replaceRestInFile, dlg.m_replaceRestInDirectory, dlg.m_replaceAllRemaining,
        dlg.m_skipThis,    dlg.m_skipRestOfFile,    dlg.m_skipRestInDirectory,    dlg.m_cancelRemaining};
    const int ids[] = {10100, 10101, 10102, 10103, 10104, 10105, 10106, wxID_CANCEL};
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(ordered[i], nullptr) << i;
        EXPECT_EQ(ordered[i]->GetId(), ids[i]);
        EXPECT_EQ(ordered[i]->GetName(), "button");
    }
    EXPECT_EQ(dlg.GetDefaultItem(), dlg.m_replaceThis);

    // Shown: the list above, the four replace answers in one row and the skips with Cancel in the
    // next, none overlapping, all inside the dialog.
    AddTypicalRows(dlg);
    // Positions are recorded while the dialog is shown, when the layout is final, and compared
    // after it has closed.
    std::vector<wxRect> rects;
    wxRect client, listRect;
    RunModal(dlg, [&] {
        PumpFor(30);
        client = wxRect(dlg.GetClientSize());
        listRect = list->GetRect();
        for (const wxButton* button : ordered)
            rects.push_back(button->GetRect());
        // F1 goes to a button, yet the help section recorded at the end is the one of the dialog.
        SendKeyHook(dlg.m_skipThis, WXK_F1);
        Click(dlg.m_cancelRemaining);
    });
    ASSERT_EQ(rects.size(), 8u);
    EXPECT_TRUE(client.Contains(listRect));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(client.Contains(rects[i])) << i;
        EXPECT_GT(rects[i].y, listRect.GetBottom()) << i;
        // Each button is compared with the first of its own row: index 2 with 0, index 6 with 4.
        EXPECT_EQ(rects[i].y, rects[i < 4 ? 0 : 4].y) << i;
        // Indexes 0 and 4 start a row and have no neighbour to their left.
        if (i % 4) {
            EXPECT_GT(rects[i].x, rects[i - 1].GetRight()) << i;
        }
        // With j below i each pair of buttons is compared once, and no button with itself.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(rects[i].Intersects(rects[j])) << i << " " << j;
    }
    EXPECT_GT(rects[4].y, rects[0].GetBottom());
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131178"});
}

TEST(ReplaceConfirmationDlg, ReopensAtTheRectangleTheUserLastGaveIt)
{
    ScopedTestConfig config;
    {
        Confirmation first;
        AddTypicalRows(first.dialog);
        RunModal(first.dialog, [&] {
            first.dialog.SetSize(140, 90, 960, 330);
            // The new size reaches the dialog through events, so they are handled before the click
            // closes it.
            PumpFor(50);
            Click(first.dialog.m_skipThis);
        });
    }
    // The entry is named after the class and begins with x, y, width and height, as given to
    // SetSize. The block above has already destroyed the first dialog.
    EXPECT_EQ(config.Config().Read("ReplaceConfirmationDlg", wxString()), "140,90,960,330,0,0");
    Confirmation second;
    AddTypicalRows(second.dialog);
    wxRect seen;
    RunModal(second.dialog, [&] {
        // The rectangle is read during the modal run, since the saved one has to be in force while
        // the user sees the dialog.
        seen = second.dialog.GetRect();
        Click(second.dialog.m_replaceThis);
    });
    EXPECT_EQ(seen, wxRect(140, 90, 960, 330));
}

TEST(ReplaceConfirmationDlg, TheToolkitCanMakeItByName)
{
    // wxWidgets looks the name up in its class table and uses the default constructor. No window
    // is created at that point, so the controls must be null rather than uninitialised.
    wxObject* made = wxCreateDynamicObject("ReplaceConfirmationDlg");
    ASSERT_NE(made, nullptr);
    auto* bare = dynamic_cast<ReplaceConfirmationDlg*>(made);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_results, nullptr);
    EXPECT_EQ(bare->m_replaceThis, nullptr);
    EXPECT_EQ(bare->m_cancelRemaining, nullptr);
    // No native window exists yet, so a plain delete is enough here.
    delete bare;
}
