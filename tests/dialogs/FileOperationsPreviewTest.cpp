// The file operation preview: its controls, the columns and rows it builds from the sources, targets
// and result lines, how it ends, the shared OK handler on other dialogs, and its remembered size.
#include "dialogs/FileOperationsPreview.h"

#include "support/GuiTestSupport.h"
#include "widgets/VmListView.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace qmtest;

namespace {

// Paths are decoded as UTF-8, and an empty brace list gives an empty array, which is how a case
// below leaves out its targets or result lines.
wxArrayString Strings(std::initializer_list<const char*> texts)
{
    wxArrayString list;
    for (const char* text : texts)
        list.Add(wxString::FromUTF8(text));
    return list;
}

// Builds the dialog on the heap without showing it, so its list has no columns yet. The caller
// must end it with Destroy(), the way wxWidgets disposes of top-level windows; a delete could come
// while events for it are still queued.
FileOperationsPreview* MakePreview(wxWindow* parent = nullptr)
{
    return new FileOperationsPreview(parent, FileOperationsPreview::kId, "File Operation Preview");
}

std::string Heading(CVmListView* list, int column)
{
    wxListItem item;
    // GetColumn fills just the parts named in the mask; without the text bit the heading would
    // come back empty.
    item.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(column, item);
    return item.GetText().utf8_string();
}

std::vector<std::string> Headings(CVmListView* list)
{
    std::vector<std::string> headings;
    for (int column = 0; column < list->GetColumnCount(); ++column)
        headings.push_back(Heading(list, column));
    return headings;
}

// Each row's cells joined by " | ".
std::vector<std::string> Rows(CVmListView* list)
{
    std::vector<std::string> rows;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // Column 0 is read apart from the loop so that the separator stands only between cells. A
        // one-column list gives "a.txt", while an empty second cell still shows as "b.txt | ".
        wxString line = list->GetItemText(row, 0);
        for (int column = 1; column < list->GetColumnCount(); ++column)
            line += " | " + list->GetItemText(row, column);
        rows.push_back(line.utf8_string());
    }
    return rows;
}

// Sends the click as a command event straight to the button's handler, from where it climbs to the
// parent windows if the button does not take it. It runs at once, so its effects can be checked as
// soon as this returns.
void Click(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    // OnOk is a static function with no dialog of its own, so the event's object is what tells it
    // which window was clicked.
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Runs the dialog's modal loop; act runs inside it once the dialog is up. A dialog that act did not
// end is ended with wxID_ABORT, so a fault fails the test instead of hanging it.
int RunModal(wxDialog* dialog, const std::function<void()>& act)
{
    // Queued before ShowModal, so it runs once the modal loop handles pending events. The capture
    // copies act, but whatever act itself refers to must live until ShowModal returns.
    dialog->CallAfter([=] {
        PumpFor(20);
        act();
        // Queued again rather than checked at once, so that calls act has queued on the dialog get
        // their turn first. When act has already ended the dialog, IsModal is false and its own
        // result stands.
        dialog->CallAfter([dialog] {
            if (dialog->IsModal())
                dialog->EndModal(wxID_ABORT);
        });
    });
    return dialog->ShowModal();
}

// A validator that refuses any data, to see whether a handler validates.
class RefusingValidator : public wxValidator {
public:
    // SetValidator keeps a clone and not the object passed in, so the validator that really runs
    // is one made here.
    wxObject* Clone() const override { return new RefusingValidator(*this); }
    bool Validate(wxWindow*) override
    {
        ++validated;
        return false;
    }
    // Succeeds, unlike Validate, so that the dialog's initial transfer to its controls goes
    // through and the refusal can come only when a handler validates.
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override
    {
        ++transferred;
        return true;
    }
    // The counts are static because the test never holds the clone that is called. They outlive
    // the dialogs too, so a test must set them to zero before it starts.
    static int validated;
    static int transferred;
};
int RefusingValidator::validated = 0;
int RefusingValidator::transferred = 0;

// Help texts are kept by the help provider; without one they are dropped.
class ScopedHelpProvider {
public:
    // Set hands back the provider that was active before and gives up ownership of it, so it has
    // to be kept here until it is put back.
    ScopedHelpProvider() : m_previous(wxHelpProvider::Set(new wxSimpleHelpProvider)) {}
    // Putting the old provider back returns the one made in the constructor, which is then this
    // object's to delete.
    ~ScopedHelpProvider() { delete wxHelpProvider::Set(m_previous); }
    // A copy would restore and delete a second time.
    ScopedHelpProvider(const ScopedHelpProvider&) = delete;
    ScopedHelpProvider& operator=(const ScopedHelpProvider&) = delete;

private:
    wxHelpProvider* m_previous;
};

} // namespace

TEST(FileOperationsPreview, ControlsNamesAndTexts)
{
    ScopedTestConfig config;
    // Has to come before the dialog is made, or the help text set while it is built would be lost
    // and the check for it below would fail.
    ScopedHelpProvider help;
    auto* dlg = MakePreview();
    EXPECT_EQ(dlg->GetId(), 10017);
    EXPECT_EQ(dlg->GetTitle(), "File Operation Preview");
    EXPECT_EQ(dlg->GetName(), "dialog");
    EXPECT_TRUE(dlg->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dlg->HasFlag(wxCLOSE_BOX));
    EXPECT_TRUE(dlg->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    EXPECT_EQ(dlg->GetHelpText(), "131228");
    ASSERT_NE(dlg->GetToolTip(), nullptr);
    EXPECT_EQ(dlg->GetToolTipText(), "File Operation Preview");

    auto* text = wxDynamicCast(dlg->FindWindow("staticText"), wxStaticText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, dlg->GetMessageText());
    EXPECT_EQ(text->GetId(), wxID_STATIC);
    EXPECT_TRUE(text->GetLabel().empty());
    ASSERT_NE(text->GetValidator(), nullptr);

    auto* list = wxDynamicCast(dlg->FindWindow(10018), CVmListView);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, dlg->GetListView());
    EXPECT_EQ(list->GetName(), "listCtrl");
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(list->HasFlag(wxLC_HRULES));
    EXPECT_TRUE(list->HasFlag(wxLC_VRULES));
    EXPECT_EQ(list->GetColumnCount(), 0) << "columns come when the dialog opens";
    // The list takes its 300 x 200 dialog units (less nothing: the dialog fits around it).
    EXPECT_GE(list->GetSize().GetWidth(), dlg->ConvertDialogToPixels(wxSize(300, 200)).GetWidth());

    struct {
        int id;
        const char* label;
    } buttons[] = {{wxID_OK, "&OK"}, {wxID_CANCEL, "&Cancel"}, {wxID_HELP, "&Help"}};
    // Collects the rightmost right edge of the three buttons, starting below any real position.
    int left = -1;
    for (const auto& expected : buttons) {
        auto* button = wxDynamicCast(dlg->FindWindow(expected.id), wxButton);
        ASSERT_NE(button, nullptr) << expected.label;
        EXPECT_EQ(button->GetLabel(), expected.label);
        EXPECT_EQ(button->GetName(), "button");
        left = std::max(left, button->GetRect().GetRight());
    }
    // The button row sits at the right edge (its border and the row's own spacing apart).
    EXPECT_LE(left, dlg->GetClientSize().GetWidth() - 5);
    // Together with the check above this allows a gap of 5 to 25 pixels: in a client area 600 wide
    // the last button must end between 575 and 595.
    EXPECT_GE(left, dlg->GetClientSize().GetWidth() - 25);
    dlg->Destroy();
}

// Covers two-step creation: the class is looked up by name at run time and default constructed,
// and its controls come into being only in Create. Until then the accessors return null, so code
// that makes the dialog this way must call Create before using them.
TEST(FileOperationsPreview, DynamicCreationGivesAnEmptyDialog)
{
    wxObject* made = wxCreateDynamicObject("FileOperationsPreview");
    auto* dlg = wxDynamicCast(made, FileOperationsPreview);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetListView(), nullptr);
    EXPECT_EQ(dlg->GetMessageText(), nullptr);
    ASSERT_TRUE(dlg->Create(nullptr, FileOperationsPreview::kId, "File Operation Preview"));
    EXPECT_NE(dlg->GetListView(), nullptr);
    dlg->Destroy();
}

// The "From" heading names a folder only if one of the sources' own folders holds all the others.
// /home/dana/ and /home/dana/sub/ give "From: /home/dana/" with the rows a.txt and sub/b.txt,
// whereas one/ and two/ under /home/dana/ give a bare "From: " and full paths. Targets follow the
// same rule on their own. The sources set the number of rows; the second column holds targets if
// there are some, else result lines, and is left out when there are neither.
TEST(FileOperationsPreview, ColumnsAndRowsFromSourcesTargetsAndResultLines)
{
    ScopedTestConfig config;
    struct Case {
        const char* what;
        // The arrays behind these lists live as long as the table because it is initialized in
        // place; a Case assigned from a temporary list later would point at freed storage.
        std::initializer_list<const char*> from;
        std::initializer_list<const char*> to;
        std::initializer_list<const char*> errors;
        std::vector<std::string> headings;
        std::vector<std::string> rows;
    } cases[] = {
        {"copy out of one folder",
         {"/home/dana/a.txt", "/home/dana/b.txt"},
         {"/media/usb/a.txt", "/media/usb/b.txt"},
         {},
         {"From: /home/dana/", "To: /media/usb/"},
         {"a.txt | a.txt", "b.txt | b.txt"}},
        {"a folder and its subfolder",
         {"/home/dana/a.txt", "/home/dana/sub/b.txt"},
         {"/backup/dana/a.txt", "/backup/dana/sub/b.txt"},
         {},
         {"From: /home/dana/", "To: /backup/dana/"},
         {"a.txt | a.txt", "sub/b.txt | sub/b.txt"}},
        {"sibling folders show full paths",
         {"/home/dana/one/a.txt", "/home/dana/two/b.txt"},
         {"/flat/a.txt", "/flat/b.txt"},
         {},
         {"From: ", "To: /flat/"},
         {"/home/dana/one/a.txt | a.txt", "/home/dana/two/b.txt | b.txt"}},
        {"folders differing in case are different folders",
         {"/home/dana/Docs/a.txt", "/home/dana/docs/b.txt"},
         {"/t/Docs/a.txt", "/t/docs/b.txt"},
         {},
         {"From: ", "To: "},
         {"/home/dana/Docs/a.txt | /t/Docs/a.txt", "/home/dana/docs/b.txt | /t/docs/b.txt"}},
        {"delete question: sources only",
         {"/home/dana/a.txt", "/home/dana/b & c.txt"},
         {},
         {},
         {"From: /home/dana/"},
         {"a.txt", "b & c.txt"}},
        {"result lines stand beside their sources unchanged",
         {"/home/dana/a.txt", "/home/dana/b.txt"},
         {},
         {"File /home/dana/a.txt was deleted", "Error <Permission denied> deleting file /home/dana/b.txt"},
         {"From: /home/dana/", "Error"},
         {"a.txt | File /home/dana/a.txt was deleted",
          "b.txt | Error <Permission denied> deleting file /home/dana/b.txt"}},
        {"a source without its result line gets an empty cell",
         {"/home/dana/a.txt", "/home/dana/b.txt", "/home/dana/c.txt"},
         {},
         {"Error <No space left on device> copying file /home/dana/a.txt"},
         {"From: /home/dana/", "Error"},
         {"a.txt | Error <No space left on device> copying file /home/dana/a.txt", "b.txt | ", "c.txt | "}},
        {"result lines beyond the sources are not shown",
         {"/home/dana/a.txt"},
         {},
         {"File /home/dana/a.txt was deleted", "stray line"},
         {"From: /home/dana/", "Error"},
         {"a.txt | File /home/dana/a.txt was deleted"}},
        {"a source without its target gets an empty cell",
         {"/home/dana/a.txt", "/home/dana/b.txt"},
         {"/m/a.txt"},
         {},
         {"From: /home/dana/", "To: /m/"},
         {"a.txt | a.txt", "b.txt | "}},
        {"targets take the place of result lines",
         {"/home/dana/a.txt"},
         {"/m/a.txt"},
         {"File /home/dana/a.txt was copied"},
         {"From: /home/dana/", "To: /m/"},
         {"a.txt | a.txt"}},
        {"no sources at all", {}, {}, {}, {"From: "}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog, so no list or column can carry over from the case before.
        auto* dlg = MakePreview();
        dlg->SetMessage("Copying files...");
        dlg->SetFromList(Strings(c.from));
        dlg->SetToList(Strings(c.to));
        dlg->SetErrorList(Strings(c.errors));
        dlg->Show(); // the dialog fills its list as it opens
        CVmListView* list = dlg->GetListView();
        EXPECT_EQ(Headings(list), c.headings) << c.what;
        EXPECT_EQ(Rows(list), c.rows) << c.what;
        EXPECT_EQ(dlg->GetMessageText()->GetLabel(), "Copying files...") << c.what;
        dlg->Destroy();
    }
}

TEST(FileOperationsPreview, ColumnWidthsShareTheClientAreaLessAScrollBar)
{
    ScopedTestConfig config;
    for (bool twoColumns : {false, true}) {
        auto* dlg = MakePreview();
        dlg->SetMessage("Are you sure you want to delete 2 file(s)?");
        dlg->SetFromList(Strings({"/home/dana/a.txt", "/home/dana/b.txt"}));
        // One result line is enough to bring the second column, though there are two sources.
        if (twoColumns)
            dlg->SetErrorList(Strings({"File /home/dana/a.txt was deleted"}));
        dlg->Show();
        CVmListView* list = dlg->GetListView();
        // The scroll bar's width is left out even when no bar shows. With a client width of 515
        // and a bar of 15, one column gets 500 and two get 250 each; an odd remainder is lost in
        // the division.
        int expected = list->GetClientSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
        if (twoColumns)
            expected /= 2;
        ASSERT_EQ(list->GetColumnCount(), twoColumns ? 2 : 1);
        // Guards against a list that was never laid out, where tiny widths could agree without
        // proving anything.
        EXPECT_GT(expected, 100);
        for (int column = 0; column < list->GetColumnCount(); ++column)
            EXPECT_EQ(list->GetColumnWidth(column), expected) << "column " << column;
        dlg->Destroy();
    }
}

TEST(FileOperationsPreview, OpeningAgainBuildsTheListAnew)
{
    ScopedTestConfig config;
    auto* dlg = MakePreview();
    dlg->SetFromList(Strings({"/a/x", "/a/y"}));
    dlg->SetToList(Strings({"/b/x", "/b/y"}));
    dlg->Show();
    dlg->Hide();
    // Taking the targets away must also take away their column. If the second opening only added
    // to the list, "To: /b/" would remain or the rows would appear twice.
    dlg->SetToList(wxArrayString());
    dlg->SetMessage("Message & more");
    dlg->Show();
    EXPECT_EQ(Headings(dlg->GetListView()), std::vector<std::string>{"From: /a/"});
    EXPECT_EQ(Rows(dlg->GetListView()), (std::vector<std::string>{"x", "y"}));
    // A message is text, not a label with mnemonics.
    EXPECT_EQ(dlg->GetMessageText()->GetLabelText(), "Message & more");
    dlg->Destroy();
}

TEST(FileOperationsPreview, OkEndsWithOkAndCancelEscapeAndCloseBoxWithCancel)
{
    ScopedTestConfig config;
    struct Case {
        const char* what;
        std::function<void(FileOperationsPreview*)> act;
        int result;
    } cases[] = {
        {"OK button", [](FileOperationsPreview* d) { Click(d->FindWindow(wxID_OK)); }, wxID_OK},
        {"Cancel button", [](FileOperationsPreview* d) { Click(d->FindWindow(wxID_CANCEL)); }, wxID_CANCEL},
        {"Escape",
         [](FileOperationsPreview* d) {
             // A char hook event goes up from the focused window to the dialog, which turns Escape
             // into Cancel. Sending it to the list checks that the list does not swallow the key.
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(d->GetListView());
             d->GetListView()->GetEventHandler()->ProcessEvent(key);
         },
         wxID_CANCEL},
        {"close box", [](FileOperationsPreview* d) { d->Close(); }, wxID_CANCEL},
    };
    for (const Case& c : cases) {
        auto* dlg = MakePreview();
        dlg->SetFromList(Strings({"/home/dana/a.txt"}));
        // Set inside the loop to show that the list was already filled while the dialog was open,
        // before it was told to end.
        bool sawList = false;
        const int result = RunModal(dlg, [&] {
            sawList = dlg->GetListView()->GetItemCount() == 1;
            c.act(dlg);
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_TRUE(sawList) << c.what;
        // Ending a modal dialog hides it but does not delete it, so it can still be asked here and
        // needs its Destroy().
        EXPECT_FALSE(dlg->IsShown()) << c.what;
        dlg->Destroy();
    }
}

// The stock wxWidgets OK handling validates and transfers before it ends a dialog. With that, the
// refusing field would keep this one open and RunModal would return wxID_ABORT instead of wxID_OK.
TEST(FileOperationsPreview, OkNeitherValidatesNorTransfers)
{
    ScopedTestConfig config;
    auto* dlg = MakePreview();
    auto* field = new wxTextCtrl(dlg, wxID_ANY, "x");
    field->SetValidator(RefusingValidator());
    RefusingValidator::validated = 0;
    RefusingValidator::transferred = 0;
    EXPECT_EQ(RunModal(dlg, [&] { Click(dlg->FindWindow(wxID_OK)); }), wxID_OK);
    EXPECT_EQ(RefusingValidator::validated, 0);
    EXPECT_EQ(RefusingValidator::transferred, 0);
    dlg->Destroy();
}

TEST(FileOperationsPreview, SharedOkHandlerEndsTheDialogHoldingTheButton)
{
    // Another dialog binds the handler to a button of its own, here one inside a panel.
    auto makeHost = [](wxButton*& button) {
        auto* host = new wxDialog(nullptr, wxID_ANY, "host");
        auto* panel = new wxPanel(host);
        button = new wxButton(panel, 10100, "&Replace this");
        // Bound without an object, as the handler is static. The panel between button and dialog
        // means it must climb the parents to find the dialog; the direct parent is not one.
        button->Bind(wxEVT_BUTTON, &FileOperationsPreview::OnOk);
        return host;
    };

    wxButton* button = nullptr;
    wxDialog* modal = makeHost(button);
    EXPECT_EQ(RunModal(modal, [&] { Click(button); }), wxID_OK);
    modal->Destroy();

    wxDialog* modeless = makeHost(button);
    // Starts from a code other than wxID_OK, so the value checked below can only come from the
    // click.
    modeless->SetReturnCode(wxID_NONE);
    modeless->Show();
    Click(button);
    // A modeless dialog has no loop to end, so the handler must hide it and record the return
    // code.
    EXPECT_FALSE(modeless->IsShown());
    EXPECT_EQ(modeless->GetReturnCode(), wxID_OK);
    modeless->Destroy();

    // A click from a window in no dialog is left to others.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "frame");
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(frame);
    FileOperationsPreview::OnOk(click);
    // A skipped event goes on to further handlers; one that is not skipped would stop here with
    // nothing done.
    EXPECT_TRUE(click.GetSkipped());
    frame->Destroy();
    // Destroy() only queues top-level windows for deletion, so the event loop is run briefly to
    // let them go.
    PumpFor(20);
}

TEST(FileOperationsPreview, SizeIsRestoredAndStoredUnderTheClassName)
{
    ScopedTestConfig config;
    // The first four fields are x, y, width and height, as the rectangle checked below shows.
    config.Config().Write("FileOperationsPreview", "120,90,900,640,0,0");
    auto* dlg = MakePreview();
    dlg->SetFromList(Strings({"/home/dana/a.txt"}));
    // These are filled inside the loop, while the dialog is open in its restored size, and
    // compared after it has closed.
    wxRect seen;
    int columnWidth = 0;
    int expectedWidth = 0;
    EXPECT_EQ(RunModal(dlg,
                       [&] {
                           seen = dlg->GetRect();
                           CVmListView* list = dlg->GetListView();
                           columnWidth = list->GetColumnWidth(0);
                           expectedWidth = list->GetClientSize().GetWidth() -
                                           wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
                           dlg->SetSize(140, 100, 860, 600);
                           // Gives the move and resize time to arrive before Cancel closes the
                           // dialog and its rectangle is stored.
                           PumpFor(50);
                           Click(dlg->FindWindow(wxID_CANCEL));
                       }),
              wxID_CANCEL);
    EXPECT_EQ(seen, wxRect(120, 90, 900, 640));
    // The column was measured in the restored size, not the one the dialog was built with.
    EXPECT_EQ(columnWidth, expectedWidth);
    // The dialog was cancelled, so the size is stored whichever way it ends.
    EXPECT_EQ(config.Config().Read("FileOperationsPreview", wxString()), "140,100,860,600,0,0");
    dlg->Destroy();

    // A second dialog reads back what the first one stored, which proves that both directions use
    // the same format.
    auto* again = MakePreview();
    EXPECT_EQ(RunModal(again,
                       [&] {
                           seen = again->GetRect();
                           Click(again->FindWindow(wxID_OK));
                       }),
              wxID_OK);
    EXPECT_EQ(seen, wxRect(140, 100, 860, 600));
    again->Destroy();
}
