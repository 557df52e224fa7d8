/*
 * Gives a list view copying, selecting, finding and printing, reached by menu commands and, except
 * for printing, by keys as well. Both routes end in the same methods, such as CopyToClipboard or
 * ShowFindDialog. Copy and find read a row through GetItemLine, which joins its columns into one
 * line. The find dialog and F3 share m_findData, while printing, preview and page setup share
 * m_printData. Finding starts from the focused item and moves the focus to its match, so repeated
 * searches advance through the list.
 */
#include "widgets/VmListView.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "widgets/Accessible.h"
#include "widgets/ControlPrintout.h"
#include "widgets/ListContextMenu.h"
#include "widgets/TreeListFind.h"
#include "widgets/VmListViewPrintout.h"

namespace {

// CR LF for every line end, whatever the items' texts hold.
wxString WithCrLf(const wxString& text)
{
    // "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n". The reserved extra sixteenth leaves room for added
    // characters; the string still grows if that is too little.
    wxString out;
    out.reserve(text.length() + text.length() / 16);
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a CR LF pair is consumed together with its CR; otherwise the pair would
            // come out as two line ends.
            if (i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CVmListView, wxListView);

// clang-format off
wxBEGIN_EVENT_TABLE(CVmListView, wxListView)
    EVT_KEY_DOWN(CVmListView::OnKeyDown)
    EVT_CONTEXT_MENU(CVmListView::OnContextMenu)
    EVT_MENU(wxID_PRINT, CVmListView::OnPrint)
    EVT_MENU(wxID_PREVIEW, CVmListView::OnPrintPreview)
    EVT_MENU(wxID_PRINT_SETUP, CVmListView::OnPrintSetup)
    EVT_MENU(wxID_COPY, CVmListView::OnCopy)
    EVT_MENU(wxID_REVERT, CVmListView::OnUnselectAll)
    EVT_MENU(wxID_SELECTALL, CVmListView::OnSelectAll)
    EVT_MENU(wxID_FIND, CVmListView::OnFind)
wxEND_EVENT_TABLE()
    // clang-format on

    CVmListView::CVmListView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style, const wxValidator& validator, const wxString& name)
{
    Create(parent, id, pos, size, style, validator, name);
}

bool CVmListView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
{
    if (!wxListView::Create(parent, id, pos, size, style, validator, name))
        return false;
    Init();
    // A screen reader reads the item the user is on; the generic list draws its rows itself.
    FollowCurrentItem(this);
    return true;
}

void CVmListView::Init()
{
    InitListPageSetup(m_pageSetupData, m_printData);
}

CVmListView::~CVmListView()
{
    // The dialog belongs to the top-level window and would outlive us, with our find data.
    m_find.Close();
}

// ---- lines, copy

wxString CVmListView::GetItemLine(long item, int columnCount, const wxString& separator) const
{
    // Three columns joined by a tab give "a\tb\tc\r\n"; without columns only the line end is left.
    // Line breaks inside a cell stay as they are.
    wxString line;
    for (int column = 0; column < columnCount; ++column) {
        if (column > 0)
            line += separator;
        line += GetItemText(item, column);
    }
    return line + "\r\n";
}

void CVmListView::EnsureItemVisible(long item)
{
    EnsureVisible(item);
}

void CVmListView::CopyToClipboard()
{
    const long count = GetItemCount();
    if (count <= 0)
        return;
    wxBusyCursor busy;
    const int columns = GetColumnCount();
    wxString text;
    long item = GetFirstSelected();
    // With nothing selected the whole list is copied, otherwise just the selected rows in list
    // order.
    if (item < 0) {
        for (item = 0; item < count; ++item)
            text += GetItemLine(item, columns, "\t");
    } else {
        for (; item >= 0; item = GetNextSelected(item))
            text += GetItemLine(item, columns, "\t");
    }
    // The text is complete before the clipboard is opened, so other programs are locked out of it
    // only briefly.
    wxClipboardLocker clipboard;
    if (!clipboard)
        return;
    // The clipboard takes ownership of the data object. The conversion is for line ends inside the
    // cells; those added by GetItemLine pass through unchanged.
    wxTheClipboard->SetData(new wxTextDataObject(WithCrLf(text)));
}

// ---- selection

void CVmListView::UnselectAll()
{
    // GetNextSelected looks only behind the given item, so deselecting that item first does not
    // disturb the walk.
    for (long item = GetFirstSelected(); item >= 0; item = GetNextSelected(item))
        Select(item, false);
}

void CVmListView::SelectAll()
{
    const long count = GetItemCount();
    for (long item = 0; item < count; ++item)
        Select(item, true);
}

bool CVmListView::IsControlHeld()
{
    // The mouse state carries the modifiers on every display server; asking for a key's state does not.
    return wxGetMouseState().ControlDown();
}

void CVmListView::SelectFoundItem(long item)
{
    // Holding Ctrl while finding adds the match to the rows already selected instead of replacing
    // them.
    if (!IsControlHeld())
        UnselectAll();
    EnsureItemVisible(item);
    // The focus has to move along with the selection: FindText starts next to the focused item and
    // would otherwise find the same row again.
    SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// ---- find

void CVmListView::ShowFindDialog()
{
    m_find.Open(this, &m_findData, [this](wxFindDialogEvent& event) { OnFindDialog(event); });
}

bool CVmListView::FindText(const wxString& text, bool down, bool matchCase, bool wholeWord)
{
    const long count = GetItemCount();
    if (count <= 0)
        return false;
    const TreeListMatcher matcher(text, matchCase, wholeWord);
    const long step = down ? 1 : -1;
    const long focused = GetFocusedItem();
    // The focused row itself is left out: with row 4 focused the search starts at 5 going down and
    // at 3 going up. Without a focus it starts at the first or last row.
    long item = focused >= 0 ? focused + step : (down ? 0 : count - 1);
    const int columns = GetColumnCount();
    for (; item >= 0 && item < count; item += step) {
        // The matcher gets the whole row as one line, so a match may lie in any column.
        if (matcher.Matches(GetItemLine(item, columns, "\t"))) {
            SelectFoundItem(item);
            return true;
        }
    }
    // The search ends at the edge of the list without wrapping around, and selection and focus
    // stay as they were.
    return false;
}

bool CVmListView::FindWithData()
{
    const int flags = m_findData.GetFlags();
    return FindText(m_findData.GetFindString(), flags & wxFR_DOWN, flags & wxFR_MATCHCASE,
                    flags & wxFR_WHOLEWORD);
}

void CVmListView::OnFindDialog(wxFindDialogEvent& event)
{
    m_find.Handle(
        event,
        [this](const wxString& text, bool down, bool matchCase, bool wholeWord) {
            FindText(text, down, matchCase, wholeWord);
        },
        [this] { FindWithData(); });
}

// ---- menu and keys

void CVmListView::AppendContextMenuItems(wxMenu* menu)
{
    AppendListCommandItems(menu, _("&Find\tCtrl+F"));
}

void CVmListView::OnContextMenu(wxContextMenuEvent& event)
{
    // The menu can live on the stack because PopupMenu returns only after it has closed; the
    // chosen command arrives through the event table.
    wxMenu menu;
    AppendContextMenuItems(&menu);
    PopupMenu(&menu, ContextMenuPosition(this, event));
}

void CVmListView::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (event.ControlDown()) {
        // A handled key returns without Skip, so the list's own key handling does not act on it
        // too. Other Ctrl combinations go on to the F3 test, so Ctrl+F3 also finds the next match.
        switch (code) {
        case 'A':
        case 'a':
            SelectAll();
            return;
        case 'C':
        case 'c':
            CopyToClipboard();
            return;
        case 'F':
            ShowFindDialog();
            return;
        case 'U':
        case 'u':
            UnselectAll();
            return;
        default:
            break;
        }
    }
    // F3 repeats the search only while the find dialog is open; without one the key is passed on.
    if (code == WXK_F3 && m_find.Get()) {
        FindWithData();
        return;
    }
    event.Skip();
}

// ---- commands

void CVmListView::Print()
{
    VmListViewPrintout printout(this);
    PrintListPrintout(this, m_printData, printout);
}

void CVmListView::PrintPreview()
{
    // A toolkit preview takes one printout to show and another to print from, and deletes both,
    // hence the two heap objects here and the local one in Print.
    PreviewListPrintouts(this, m_printData, new VmListViewPrintout(this), new VmListViewPrintout(this));
}

void CVmListView::PageSetup()
{
    ShowPageSetupDialog(m_printData, m_pageSetupData, this);
}

void CVmListView::OnPrint(wxCommandEvent&)
{
    Print();
}

void CVmListView::OnPrintPreview(wxCommandEvent&)
{
    PrintPreview();
}

void CVmListView::OnPrintSetup(wxCommandEvent&)
{
    PageSetup();
}

void CVmListView::OnCopy(wxCommandEvent&)
{
    CopyToClipboard();
}

void CVmListView::OnUnselectAll(wxCommandEvent&)
{
    UnselectAll();
}

void CVmListView::OnSelectAll(wxCommandEvent&)
{
    SelectAll();
}

void CVmListView::OnFind(wxCommandEvent&)
{
    ShowFindDialog();
}
