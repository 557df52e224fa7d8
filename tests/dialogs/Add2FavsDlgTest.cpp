// Naming a new favorite: its controls, the question before an existing favorite is overwritten, the
// names that cannot be a favorite's, and the ways to leave without a name.
#include "dialogs/Add2FavsDlg.h"

#include "DialogTestSupport.h"
#include "FavoriteFolder.h"
#include "support/HelpRecorder.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace qmtest;

namespace {

// The style leaves out wxRESIZE_BORDER, so the first test's check of that flag also shows that the
// constructor does not add it.
constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

// Gives null when no window below the dialog carries the identifier, or when the one that does is
// not a wxTextCtrl. The first test asserts on the result before reading from it.
wxTextCtrl* NameField(wxDialog& dlg)
{
    return dynamic_cast<wxTextCtrl*>(dlg.FindWindow(ID_ADD2FAVS_NAME));
}

// Types name into the dialog and clicks OK inside its modal loop.
int EnterAndConfirm(Add2FavsDlg& dlg, const wxString& name)
{
    // Comes back with the dialog's own answer, or with kStillOpen when the click did not end it,
    // so a refused name can be told from a cancelled one.
    return RunModal(dlg, [&] {
        // ChangeValue sets the text without sending wxEVT_TEXT, so the name has to be picked up
        // from the field when OK is clicked.
        NameField(dlg)->ChangeValue(name);
        Click(dlg.FindWindow(wxID_OK));
    });
}

} // namespace

TEST(Add2FavsDlg, ShowsOneNameFieldWithOkAndCancelAndKeepsItsWindowName)
{
    ScopedTestConfig config;
    ScopedHelp help;
    Add2FavsDlg dlg(nullptr, ID_ADD2FAVS_DLG, "Add to favorites", wxDefaultPosition, wxSize(228, 150),
                    kStyle);
    // Compared with the number itself, not with ID_ADD2FAVS_DLG, so renumbering the constant fails
    // here.
    EXPECT_EQ(dlg.GetId(), 10043);
    EXPECT_EQ(dlg.GetHelpText(), "131204");
    ASSERT_NE(dlg.GetToolTip(), nullptr);
    EXPECT_EQ(dlg.GetToolTip()->GetTip(), "Add to favorites");
    // With this flag, command events from the controls stop at the dialog instead of travelling on
    // to a parent window.
    EXPECT_TRUE(dlg.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_FALSE(dlg.GetWindowStyle() & wxRESIZE_BORDER);
    // Window lookups by name keep working: the entered name has its own accessor.
    EXPECT_EQ(dlg.GetName(), "dialog");
    wxTextCtrl* field = NameField(dlg);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetName(), "text");
    EXPECT_EQ(field->GetValue(), "");
    auto* label = dynamic_cast<wxStaticText*>(dlg.FindWindow(wxID_STATIC));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "&Name:");
    EXPECT_NE(dlg.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dlg.FindWindow(wxID_CANCEL), nullptr);
    // Dialog units scale with the font, so the least width is converted to pixels here: 100
    // horizontal units are about 25 average characters.
    EXPECT_GE(field->GetSize().x, dlg.ConvertDialogToPixels(wxSize(100, 0)).x);
}

TEST(Add2FavsDlg, ANewNameEndsWithOkAndGivesTheFileInTheFavoritesFolder)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    // Stands by to answer No to a message box, so an unexpected question is recorded and does not
    // wait for a user.
    MessageAnswers answers;
    Add2FavsDlg dlg(nullptr);
    dlg.m_pattern = folder.Pattern();
    EXPECT_EQ(EnterAndConfirm(dlg, "my job & more"), wxID_OK);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(dlg.GetFavoriteName(), "my job & more");
    EXPECT_EQ(dlg.GetFavoritePath(), folder.Path("my job & more.jxx"));
    EXPECT_FALSE(folder.Exists("my job & more")) << "the dialog itself writes nothing";
}

TEST(Add2FavsDlg, AnExistingNameAsksWithTheFullPathAndNoKeepsTheDialogOpen)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("daily");
    for (int answer : {wxID_NO, wxID_YES}) {
        // A fresh recorder and dialog for each answer, so the count of one message belongs to this
        // pass alone.
        MessageAnswers answers(answer);
        Add2FavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        const int result = EnterAndConfirm(dlg, "daily");
        // Asserted before messages[0] is read, which would be out of range if no question had been
        // asked.
        ASSERT_EQ(answers.messages.size(), 1u) << answer;
        EXPECT_EQ(answers.messages[0], "File " + folder.Path("daily.jxx") + " exists.  Overwrite?");
        EXPECT_EQ(result, answer == wxID_YES ? wxID_OK : kStillOpen);
        EXPECT_EQ(NameField(dlg)->GetValue(), "daily");
    }
    // Linux tells names apart by case: "Daily" is a new favorite.
    MessageAnswers answers(wxID_NO);
    Add2FavsDlg dlg(nullptr);
    dlg.m_pattern = folder.Pattern();
    // daily.jxx is still on disk here. Had the question been asked, the No would have given
    // kStillOpen.
    EXPECT_EQ(EnterAndConfirm(dlg, "Daily"), wxID_OK);
    EXPECT_TRUE(answers.messages.empty());
}

TEST(Add2FavsDlg, NamesThatAreNoFileNameAreRefusedAndTheDialogStaysOpen)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    for (const char* name : {"", "a/b", "../up", "a\\b", ".", ".."}) {
        // A refusal is answered with OK, yet the dialog must not take that as its own OK: the
        // result stays kStillOpen and the text stays in the field for correction.
        MessageAnswers answers(wxID_OK);
        Add2FavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        EXPECT_EQ(EnterAndConfirm(dlg, name), kStillOpen) << name;
        EXPECT_EQ(answers.messages.size(), 1u) << name;
        EXPECT_EQ(NameField(dlg)->GetValue(), name);
    }
    // A name that only starts with dots, or holds blanks, is a file name like any other.
    for (const char* name : {"...", ".hidden", " spaced "}) {
        MessageAnswers answers(wxID_OK);
        Add2FavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        // With ".jxx" added, "..." becomes the file name "....jxx", which is no step to a parent
        // folder.
        EXPECT_EQ(EnterAndConfirm(dlg, name), wxID_OK) << name;
        EXPECT_TRUE(answers.messages.empty()) << name;
    }
}

TEST(Add2FavsDlg, CancelAndEscapeEndWithCancel)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    for (bool escape : {false, true}) {
        Add2FavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        // Both ways out start from a filled field, so a name already typed must not turn Cancel
        // into OK.
        const int result = RunModal(dlg, [&] {
            NameField(dlg)->ChangeValue("kept");
            if (escape)
                PressEscape(NameField(dlg));
            else
                Click(dlg.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(result, wxID_CANCEL) << escape;
    }
}
