/*
 * Gives a styled text control its own edit menu, theme colours, hit marker and search. Creation
 * makes the native control first, then turns off the built-in menu and sets up colours and marker.
 * Menu commands come in through the event table and reach handlers by their standard identifiers.
 * Dialog events and F3 both end in DoFind, which works on a raw copy of the text. The selection is
 * the search's only memory of place: each hit is left selected, and the next step starts from its
 * edge.
 */
#include "widgets/VmStc.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "widgets/ColorScheme.h"
#include "widgets/TextFold.h"

namespace {

constexpr int kHitMargin = 1;
constexpr int kHitMarker = 4;
constexpr int kHitMarginWidth = 16;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VmStc, wxStyledTextCtrl);

// clang-format off
wxBEGIN_EVENT_TABLE(VmStc, wxStyledTextCtrl)
    EVT_MENU(wxID_DELETE, VmStc::OnDelete)
    EVT_MENU(wxID_CUT, VmStc::OnCut)
    EVT_MENU(wxID_COPY, VmStc::OnCopy)
    EVT_MENU(wxID_PASTE, VmStc::OnPaste)
    EVT_MENU(wxID_SELECTALL, VmStc::OnSelectAll)
    EVT_MENU(wxID_REDO, VmStc::OnRedo)
    EVT_MENU(wxID_UNDO, VmStc::OnUndo)
    EVT_MENU(wxID_FIND, VmStc::OnFind)
    EVT_KEY_DOWN(VmStc::OnKeyDown)
    EVT_CONTEXT_MENU(VmStc::OnContextMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    VmStc::VmStc()
{
    Init();
}

// Create's result is dropped here, so a caller that must know about a failure uses the default
// constructor and calls Create itself.
VmStc::VmStc(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
             const wxString& name)
{
    Init();
    Create(parent, id, pos, size, style, name);
}

VmStc::~VmStc()
{
    // The dialog belongs to the top-level window and would outlive us, with our find data and handlers.
    m_find.Close();
}

bool VmStc::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name)
{
    // Styles, margins and markers are stored in the native control, so everything below has to
    // wait until the base class has created it.
    if (!wxStyledTextCtrl::Create(parent, id, pos, size, style, name))
        return false;
    // The edit menu is ours; the control's built-in one would come up as well.
    UsePopUp(wxSTC_POPUP_NEVER);
    SetupHitIndicator();
    return true;
}

void VmStc::Init()
{
    m_findData.SetFlags(wxFR_DOWN);
    m_findData.SetFindString(wxString());
}

void VmStc::SetupHitIndicator()
{
    ApplyThemeColours();
    SetMarginType(kHitMargin, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(kHitMargin, kHitMarginWidth);
    // The mask has one bit for each marker number: 1 << 4 is 16, so this margin draws marker 4 and
    // leaves out markers with other numbers.
    SetMarginMask(kHitMargin, 1 << kHitMarker);
    MarkerDefine(kHitMarker, wxSTC_MARK_CIRCLE);
    MarkerSetBackground(kHitMarker, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
}

void VmStc::ApplyThemeColours()
{
    // The scheme is asked with false for ordinary text and with true for the selection at the end;
    // the line numbers take button colours so that they stand apart from the text.
    const CColorScheme& scheme = ColorScheme();
    const wxColour text = scheme.GetTextColour(false);
    const wxColour window = scheme.GetWindowColour(false);
    // Without a lexer every character is in style 0; the default style is what clearing copies.
    for (const int style : {int(wxSTC_STYLE_DEFAULT), 0}) {
        StyleSetForeground(style, text);
        StyleSetBackground(style, window);
    }
    const bool system = scheme.UseSystemColours();
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, system ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                                      : scheme.GetButtonTextColour());
    StyleSetBackground(wxSTC_STYLE_LINENUMBER,
                       system ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE) : scheme.GetButtonColour());
    SetCaretForeground(text);
    SetSelForeground(true, scheme.GetTextColour(true));
    SetSelBackground(true, scheme.GetWindowColour(true));
}

bool VmStc::BuildContextMenu(wxMenu& menu)
{
    const bool editable = !GetReadOnly();
    // Caret and anchor differ whenever text is selected, whichever way it was dragged, so the test
    // must not assume which comes first.
    const bool selection = GetCurrentPos() != GetAnchor();
    menu.Append(wxID_UNDO, _("&Undo"), _("Undo last action"))->Enable(editable && CanUndo());
    menu.Append(wxID_REDO, _("&Redo"), _("Redo last action"))->Enable(editable && CanRedo());
    menu.AppendSeparator();
    menu.Append(wxID_CUT, _("Cu&t"), _("Cut selection"))->Enable(editable && selection);
    menu.Append(wxID_COPY, _("&Copy"), _("Copy selection"))->Enable(selection);
    menu.Append(wxID_PASTE, _("&Paste"), _("Paste selection"))->Enable(editable && CanPaste());
    menu.Append(wxID_DELETE, _("Delete"), _("Delete selection"))->Enable(editable && selection);
    menu.AppendSeparator();
    menu.Append(wxID_SELECTALL, _("Select all"), _("Select all"));
    menu.AppendSeparator();
    menu.Append(wxID_FIND, _("&Find"), wxString());
    return true;
}

wxPoint VmStc::GetContextMenuPoint(const wxPoint& screenPosition)
{
    // The menu key gives wxDefaultPosition, which must be caught before the conversion to client
    // coordinates turns it into an ordinary-looking point. The result stays in client coordinates
    // because PopupMenu expects them.
    if (screenPosition != wxDefaultPosition) {
        const wxPoint client = ScreenToClient(screenPosition);
        if (wxRect(GetClientSize()).Contains(client))
            return client;
    }
    return PointFromPosition(GetCurrentPos());
}

void VmStc::OnContextMenu(wxContextMenuEvent& event)
{
    const wxPoint at = GetContextMenuPoint(event.GetPosition());
    wxMenu menu;
    BuildContextMenu(menu);
    // PopupMenu returns only after the menu has closed, which is why the menu can live on the
    // stack.
    PopupMenu(&menu, at);
}

// These commands can also arrive without the context menu, for example from a menu bar, so undo,
// redo, cut, copy and paste test the control's state again instead of relying on disabled entries.
void VmStc::OnUndo(wxCommandEvent&)
{
    if (CanUndo())
        Undo();
}

void VmStc::OnRedo(wxCommandEvent&)
{
    if (CanRedo())
        Redo();
}

void VmStc::OnCut(wxCommandEvent&)
{
    if (!GetReadOnly() && GetSelectionEnd() > GetSelectionStart())
        Cut();
}

void VmStc::OnCopy(wxCommandEvent&)
{
    if (GetSelectionEnd() > GetSelectionStart())
        Copy();
}

void VmStc::OnPaste(wxCommandEvent&)
{
    if (CanPaste())
        Paste();
}

void VmStc::OnDelete(wxCommandEvent&)
{
    if (!GetReadOnly())
        Clear();
}

void VmStc::OnSelectAll(wxCommandEvent&)
{
    SetSelection(0, GetLength());
}

void VmStc::OnFind(wxCommandEvent&)
{
    ShowFindDialog();
}

void VmStc::ShowFindDialog()
{
    if (!m_find.Open(this, &m_findData, [this](wxFindDialogEvent& event) { OnFindDialog(event); }))
        return;
    SearchAnchor();
}

// Both callbacks capture the event by reference, so they may run only while this handler does;
// storing them for later would leave them with a dead event.
void VmStc::OnFindDialog(wxFindDialogEvent& event)
{
    // The search reads the event's text and flags itself.
    m_find.Handle(
        event, [this, &event](const wxString&, bool, bool, bool) { DoFind(event); },
        [this, &event] { DoFind(event); });
}

// Starting at the selection's far edge keeps a repeated search from finding the same hit again.
// With "aba" and the first "a" selected as 0 to 1, a forward search for "a" starts at 1 and
// selects 2 to 3. A forward miss returns false with the selection already collapsed to its end,
// and no second try is made from the other end of the text.
bool VmStc::DoFind(wxFindDialogEvent& event)
{
    const wxString text = event.GetFindString();
    const int flags = event.GetFlags();
    const bool forward = flags & wxFR_DOWN;
    int from = 0;
    if (forward) {
        from = GetSelectionEnd();
        SetSelection(from, from);
        SearchAnchor();
    } else {
        from = GetSelectionStart();
        SetCurrentPos(from);
    }
    // The control's own search folds ASCII letters only; the program's fold takes every script, and a
    // match found ignoring case can take more or fewer bytes than the text: its real end is selected.
    const wxCharBuffer bytes = GetTextRaw();
    const Utf8Match match = FindInUtf8(bytes.data(), bytes.length(), size_t(from), forward, text,
                                       flags & wxFR_MATCHCASE, flags & wxFR_WHOLEWORD);
    if (!match.Found())
        return false;
    const int found = int(match.start);
    // The focus stays where the search came from: taken from the find box, the next keys meant for the
    // box would overwrite the found text. The selection shows without it.
    GotoPos(found);
    // GotoPos scrolls to the hit but also drops any selection, so the range has to be set after
    // it.
    SetSelection(found, int(match.end));
    SearchAnchor();
    return true;
}

void VmStc::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == 'F' && event.ControlDown()) {
        ShowFindDialog();
        return;
    }
    // F3 works with the dialog closed too, since m_findData keeps the last text and flags,
    // direction included. Until something has been searched for the text is empty, and the dialog
    // opens instead.
    if (key == WXK_F3) {
        if (m_findData.GetFindString().empty()) {
            ShowFindDialog();
            return;
        }
        wxFindDialogEvent again(wxEVT_FIND_NEXT, GetId());
        again.SetEventObject(this);
        again.SetFlags(m_findData.GetFlags());
        again.SetFindString(m_findData.GetFindString());
        DoFind(again);
        return;
    }
    // Keys not handled above must be skipped on, or the control would no longer receive typing and
    // caret movement.
    event.Skip();
}
