// What screen readers are told: controls named after their labels or tooltips, and owner-drawn lists
// that say which row the user is on, read back from GTK's accessibility objects.
#include "run/HitLocation.h"
#include "support/AccessibleNames.h"
#include "support/GuiTestSupport.h"
#include "widgets/Accessible.h"
#include "widgets/SearchList.h"
#include "widgets/TreeList.h"
#include "widgets/VmComboBox.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace qmtest;

namespace {

// Each test builds real controls in one frame, names them, shows the frame and then compares what
// GTK reports with the expected text. Controls go in through Add before ShowIt lays them out, and
// names are read only after events have been pumped, since GTK and the lists catch up in the event
// loop.
class AccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "names", wxDefaultPosition, wxSize(500, 400));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    // Destroying the frame takes its child controls and the sizer with it, so the tests delete
    // nothing themselves.
    void TearDown() override { frame->Destroy(); }
    // A TreeList, or a class derived from it, takes the height left over. Other controls keep
    // their own height, which is why the wxListCtrl test passes an explicit size. The pointer
    // comes back with its own type so that creation and adding fit in one expression.
    template <class T> T* Add(T* window)
    {
        sizer->Add(window, window->IsKindOf(wxCLASSINFO(TreeList)) ? 1 : 0, wxEXPAND);
        return window;
    }
    // Call this after the last Add: Layout places only what the sizer already holds. The 50 ms of
    // pumping let GTK map the window before a name is asked for.
    void ShowIt()
    {
        frame->Layout();
        frame->Show();
        PumpFor(50);
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

} // namespace

TEST_F(AccessibleTest, ControlsTakeTheirLabelsOrTooltipsAsNames)
{
    // The ampersand marks the mnemonic and must not be read out, while the colon stays: "&Search
    // for:" gives "Search for:". The next label has it inside a word, "Fi&les" giving "Files".
    auto* comboLabel = Add(new wxStaticText(frame, wxID_ANY, "&Search for:"));
    auto* combo = Add(new VmComboBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxArrayString(), wxCB_DROPDOWN));
    auto* textLabel = Add(new wxStaticText(frame, wxID_ANY, "Fi&les Matching"));
    auto* text = Add(new wxTextCtrl(frame, wxID_ANY));
    auto* picture = Add(new wxBitmapButton(frame, wxID_ANY, wxBitmap(16, 16)));
    picture->SetToolTip("Remove All");
    // The radio button has no text of its own and comes before its label, so its name has to come
    // from the label passed to NameAfterLabel.
    auto* radio = Add(new wxRadioButton(frame, wxID_ANY, wxString()));
    auto* radioLabel = Add(new wxStaticText(frame, wxID_ANY, "Use match"));
    auto* plain = Add(new wxBitmapButton(frame, wxID_ANY, wxBitmap(16, 16)));
    NameAfterLabel(combo, comboLabel);
    NameAfterLabel(text, textLabel);
    NameAfterToolTip(picture);
    NameAfterLabel(radio, radioLabel);
    NameAfterToolTip(plain); // no tooltip: no name is made up
    ShowIt();

    const struct {
        const char* what;
        wxWindow* control;
        const char* name;
        const char* labelledBy; // null: not asked (GTK complains when asked of a radio button, and links
                                // a label to the control after it of its own accord)
    } cases[] = {
        {"a combo box's entry", combo, "Search for:", "Search for:"},
        {"a text field", text, "Files Matching", "Files Matching"},
        {"a picture button", picture, "Remove All", ""},
        {"a radio button without text", radio, "Use match", nullptr},
        {"a picture button without a tooltip", plain, "<none>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FocusedAccessibleName(c.control), c.name);
        // An empty string is still checked, so the picture button must report no label at all;
        // only null skips the question.
        if (c.labelledBy) {
            EXPECT_EQ(FocusedLabelledBy(c.control), c.labelledBy);
        }
        EXPECT_EQ(GetAccessibleName(c.control).ToStdString(), std::string(c.name) == "<none>" ? "" : c.name);
    }
}

TEST_F(AccessibleTest, TheResultsListIsNamedByItsCurrentRow)
{
    auto* list = Add(new SearchList(frame, wxID_ANY));
    list->AddColumn("Search Results");
    // These replace the hit markers in the spoken name, so a marked "cat" is read as "[cat]". The
    // file row marker is dropped without a replacement.
    list->SetHitMarkers("[", "]");
    ShowIt();
    EXPECT_EQ(FocusedAccessibleName(list), "Search Results") << "no row yet: the list's title";

    list->InsertItem(TreeListItem("Processing file : " + wxString(kFileRowMarker) + "/p/a.txt", 0));
    list->InsertItem(TreeListItem("Line 1 - the " + wxString(kHitStartMarker) + "cat" + kHitEndMarker, 1));
    list->InsertItem(
        TreeListItem("Line 7 - a " + wxString(kHitStartMarker) + "cat" + kHitEndMarker + " too", 1));
    // The inserted rows are flushed first and the event loop runs afterwards, so the name is read
    // from the finished list.
    list->FlushPendingUpdate();
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), "Line 7 - a [cat] too") << "the last row shown is current";

    // The user moves with the keys; the name follows.
    wxUIActionSimulator keys;
    list->SetFocus();
    // Simulated keys go to whichever window has the focus, so the test stops here if the list does
    // not get it within three seconds.
    ASSERT_TRUE(Pump([&] { return list->HasFocus(); }, 3000));
    keys.Char(WXK_HOME);
    // Three rows were added and the last, row 2, was current, so Home has to move to row 0.
    // Waiting on the row itself avoids reading the name before the key has been handled.
    ASSERT_TRUE(Pump([&] { return list->GetCurrentRow() == 0; }, 3000));
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), "Processing file : /p/a.txt");
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(Pump([&] { return list->GetCurrentRow() == 1; }, 3000));
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), "Line 1 - the [cat]");

    // With its rows gone the list must fall back to its title and not keep the name of a deleted
    // row.
    list->DeleteAllItems();
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), "Search Results");
}

TEST_F(AccessibleTest, AListControlIsNamedByItsCurrentItem)
{
    auto* list = Add(new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 150), wxLC_REPORT));
    list->InsertColumn(0, "Favorites");
    list->InsertColumn(1, "Folder");
    // This is called once, while the list is still empty; later insertions and moves must be
    // followed without calling it again. Until there is a current item the first column's title
    // serves as the name.
    FollowCurrentItem(list);
    ShowIt();
    EXPECT_EQ(FocusedAccessibleName(list), "Favorites");
    list->InsertItem(0, "daily");
    list->SetItem(0, 1, "/home/me/Favorites");
    list->InsertItem(1, "weekly");
    // The third argument is the mask of bits to change, the second their new values. The focused
    // bit is what makes an item current; the wait further down looks for the same bit.
    list->SetItemState(1, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                       wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    PumpFor(30);
    // The second column of this row is empty, so no comma follows the name. Row 0 has both columns
    // filled and reads "daily, /home/me/Favorites".
    EXPECT_EQ(FocusedAccessibleName(list), "weekly");
    wxUIActionSimulator keys;
    list->SetFocus();
    PumpFor(30);
    keys.Char(WXK_UP);
    ASSERT_TRUE(
        Pump([&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) == 0; }, 3000));
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), "daily, /home/me/Favorites");
}
