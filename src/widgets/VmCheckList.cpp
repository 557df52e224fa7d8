#include "widgets/VmCheckList.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "art/Art.h"
#include "widgets/ColorScheme.h"
#include "widgets/ListFind.h"

namespace {

// The list shows a row's text as it is, while the texts given to it double every "&" that is to be
// shown, as a label's text does.
wxString ShownText(const wxString& text)
{
    wxString shown = text;
    shown.Replace("&&", "&");
    return shown;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VmCheckList, wxCheckListBox);

// clang-format off
wxBEGIN_EVENT_TABLE(VmCheckList, wxCheckListBox)
    EVT_KEY_DOWN(VmCheckList::OnKeyDown)
    EVT_CONTEXT_MENU(VmCheckList::OnContextMenu)
    EVT_MENU(VmCheckList::ID_COPY, VmCheckList::OnCopy)
    EVT_MENU(VmCheckList::ID_FIND, VmCheckList::OnFind)
wxEND_EVENT_TABLE()
    // clang-format on

    VmCheckList::VmCheckList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                             const wxString choices[], long style, const wxValidator& validator,
                             const wxString& name)
{
    Create(parent, id, pos, size, n, choices, style, validator, name);
}

VmCheckList::VmCheckList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         const wxArrayString& choices, long style, const wxValidator& validator,
                         const wxString& name)
{
    Create(parent, id, pos, size, 0, nullptr, style, validator, name);
    Append(choices);
}

VmCheckList::~VmCheckList()
{
    // The dialog belongs to the top-level window and would outlive us, with our find data and handlers.
    m_find.Close();
}

bool VmCheckList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                         const wxString choices[], long style, const wxValidator& validator,
                         const wxString& name)
{
    // The rows go in through our own insertion, which the base's creation would not call.
    if (!wxCheckListBox::Create(parent, id, pos, size, 0, nullptr, style, validator, name))
        return false;
    if (n > 0 && choices)
        Append(unsigned(n), choices);
    ApplyColourScheme();
    return true;
}

void VmCheckList::ApplyColourScheme()
{
    // Rows cannot be drawn one by one here, so the whole list takes the scheme's row colours; the selected
    // row keeps the theme's.
    const CColorScheme& scheme = ColorScheme();
    SetBackgroundColour(scheme.GetWindowColour(false));
    SetForegroundColour(scheme.GetTextColour(false));
}

int VmCheckList::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                               wxClientDataType type)
{
    wxArrayString shown;
    shown.reserve(items.GetCount());
    for (size_t i = 0; i < items.GetCount(); ++i)
        shown.push_back(ShownText(items[unsigned(i)]));
    return wxCheckListBox::DoInsertItems(shown, pos, clientData, type);
}

void VmCheckList::SetString(unsigned int n, const wxString& text)
{
    wxCheckListBox::SetString(n, ShownText(text));
}

void VmCheckList::BuildContextMenu(wxMenu& menu)
{
    AppendMenuItemWithImage(&menu, ID_COPY, _("&Copy"), _("Copy to clipboard"), "../wx/art/copy.xpm");
    AppendMenuItemWithImage(&menu, ID_FIND, _("&Find"), _("Find"), "../wx/art/find.xpm");
}

void VmCheckList::OnContextMenu(wxContextMenuEvent& event)
{
    // The menu key gives no position: the menu then opens in the middle of the list.
    wxPoint at = event.GetPosition();
    if (at == wxDefaultPosition) {
        const wxSize size = GetClientSize();
        at = wxPoint(size.x / 2, size.y / 2);
    } else {
        at = ScreenToClient(at);
    }
    wxMenu menu;
    BuildContextMenu(menu);
    PopupMenu(&menu, at);
}

void VmCheckList::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.ControlDown() && (key == 'C' || key == 'c')) {
        wxCommandEvent copy(wxEVT_MENU, ID_COPY);
        OnCopy(copy);
        return;
    }
    if (event.ControlDown() && key == 'F') {
        wxCommandEvent find(wxEVT_MENU, ID_FIND);
        OnFind(find);
        return;
    }
    if (key == WXK_F3 && m_find.Get()) {
        FindWithData();
        return;
    }
    event.Skip();
}

void VmCheckList::OnCopy(wxCommandEvent&)
{
    const unsigned count = GetCount();
    if (count == 0)
        return;
    wxBusyCursor busy;
    wxString text;
    for (unsigned i = 0; i < count; ++i)
        text << GetString(i) << "\r\n";
    wxClipboardLocker clipboard;
    if (!!clipboard)
        wxTheClipboard->SetData(new wxTextDataObject(text));
}

void VmCheckList::OnFind(wxCommandEvent&)
{
    m_find.Open(this, &m_findData, [this](wxFindDialogEvent& event) { OnFindDialog(event); });
}

void VmCheckList::OnFindDialog(wxFindDialogEvent& event)
{
    m_find.Handle(
        event,
        [this](const wxString& text, bool down, bool matchCase, bool wholeWord) {
            FindItem(text, down, matchCase, wholeWord);
        },
        [this] { FindWithData(); });
}

bool VmCheckList::FindWithData()
{
    const int flags = m_findData.GetFlags();
    return FindItem(m_findData.GetFindString(), flags & wxFR_DOWN, flags & wxFR_MATCHCASE,
                    flags & wxFR_WHOLEWORD);
}

bool VmCheckList::FindItem(const wxString& text, bool down, bool matchCase, bool wholeWord)
{
    ListFindQuery query;
    query.text = text;
    query.down = down;
    query.matchCase = matchCase;
    query.wholeWord = wholeWord;
    const int row =
        FindListRow(int(GetCount()), GetSelection(), query, [this](int i) { return GetString(unsigned(i)); });
    if (row < 0)
        return false;
    SetSelection(row);
    EnsureVisible(row);
    return true;
}
