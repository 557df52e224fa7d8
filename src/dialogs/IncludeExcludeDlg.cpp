/*
 * Edits an ordered list of masks, with the list control as the only store while the dialog is
 * open. The init handler splits m_maskText into rows, and OK joins the rows back into it, so
 * cancelling loses the edits. The button handlers share one pattern: find the selected row, change
 * the list, then call SelectOnly and UpdateButtons with the row's new index, because inserting and
 * deleting shift the indices. EditMaskList wraps the whole exchange for callers.
 */
#include "dialogs/IncludeExcludeDlg.h"

#include "dialogs/IncludeExcludeMaskDlg.h"
#include "dialogs/MaskText.h"
#include "widgets/Accessible.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(IncludeExcludeDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(IncludeExcludeDlg, wxDialogEx)
    EVT_INIT_DIALOG(IncludeExcludeDlg::OnInitDialog)
    EVT_BUTTON(wxID_ADD, IncludeExcludeDlg::OnAdd)
    EVT_BUTTON(wxID_INDENT, IncludeExcludeDlg::OnInsert)
    EVT_BUTTON(wxID_PROPERTIES, IncludeExcludeDlg::OnEdit)
    EVT_BUTTON(wxID_REMOVE, IncludeExcludeDlg::OnRemove)
    EVT_BUTTON(IncludeExcludeDlg::ID_REMOVE_ALL, IncludeExcludeDlg::OnRemoveAll)
    EVT_BUTTON(wxID_HOME, IncludeExcludeDlg::OnMakeFirst)
    EVT_BUTTON(wxID_UP, IncludeExcludeDlg::OnMoveUp)
    EVT_BUTTON(wxID_DOWN, IncludeExcludeDlg::OnMoveDown)
    EVT_BUTTON(wxID_STOP, IncludeExcludeDlg::OnMakeLast)
    EVT_BUTTON(wxID_OK, IncludeExcludeDlg::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

IncludeExcludeDlg::IncludeExcludeDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                                     const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void IncludeExcludeDlg::CreateControls()
{
    SetHelpText(_("131201"));
    SetToolTip(_("Include/Exclude Files and Directories"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_list = new wxListCtrl(this, ID_INCLUDE_EXCLUDE_LIST, wxDefaultPosition,
                            ConvertDialogToPixels(wxSize(200, 100)), wxLC_REPORT | wxLC_SINGLE_SEL,
                            wxDefaultValidator, "listCtrl");
    m_list->InsertColumn(0, _("Include/Exclude Masks"), wxLIST_FORMAT_LEFT, 400);
    FollowCurrentItem(m_list);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0);
    // Every button of this list carries its name as context help, the moves too.
    m_buttons.Create(this, row, 5, ListButtonRow::kCount);

    auto* standard = new wxStdDialogButtonSizer;
    standard->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    standard->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    standard->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    standard->Realize();
    top->Add(standard, 0, wxALIGN_RIGHT | wxALL, 5);

    // Mouse events do not travel up to the dialog, so this one is bound to the list itself.
    m_list->Bind(wxEVT_LEFT_DCLICK, &IncludeExcludeDlg::OnListDoubleClick, this);
}

wxArrayString IncludeExcludeDlg::GetRows() const
{
    wxArrayString rows;
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        rows.Add(m_list->GetItemText(row));
    return rows;
}

long IncludeExcludeDlg::GetSelectedRow() const
{
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void IncludeExcludeDlg::OnInitDialog(wxInitDialogEvent&)
{
    // Inserting at the current count appends, which keeps the masks in the order of the text.
    for (const wxString& mask : SplitMaskList(m_maskText))
        m_list->InsertItem(m_list->GetItemCount(), mask);
    if (m_list->GetItemCount() > 0)
        m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Deselects the other rows first, then selects the given one. An index outside the list, such as
// the -1 left after the last row is removed, ends with nothing selected.
void IncludeExcludeDlg::SelectOnly(long row)
{
    for (long other = GetSelectedRow(); other != -1;
         other = m_list->GetNextItem(other, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (other != row)
            m_list->SetItemState(other, 0, wxLIST_STATE_SELECTED);
    }
    if (row >= 0 && row < m_list->GetItemCount())
        m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void IncludeExcludeDlg::UpdateButtons(long row)
{
    // The selection can itself be -1, as in an empty list; ListButtonsFor then gets that -1 along
    // with the count.
    if (row == -1)
        row = GetSelectedRow();
    m_buttons.Enable(ListButtonsFor(int(row), m_list->GetItemCount()));
}

// The mask is written only on OK with some text; after Cancel or an empty result the caller's
// string is unchanged and the list must stay as it is.
bool IncludeExcludeDlg::EditMask(wxString& mask)
{
    IncludeExcludeMaskDlg dialog(this, ID_FILE_MASK_DLG, _("File Mask"));
    dialog.m_maskText = mask;
    if (dialog.ShowModal() != wxID_OK || dialog.m_maskText.empty())
        return false;
    mask = dialog.m_maskText;
    return true;
}

long IncludeExcludeDlg::MoveRow(long from, long to)
{
    const wxString text = m_list->GetItemText(from);
    m_list->InsertItem(to, text);
    // The copy went in at or above the old row and pushed it down by one. With A B C D, moving 2
    // to 0 gives C A B C D; deleting row 3 leaves C A B D, and the result is 0.
    if (to <= from) {
        m_list->DeleteItem(from + 1);
        return to;
    }
    // The copy went in below, so the old row kept its index, and deleting it pulls the copy up by
    // one. With A B C D, moving 1 to 3 gives A B C B D, then A C B D, and the result is 2.
    m_list->DeleteItem(from);
    return to - 1;
}

void IncludeExcludeDlg::OnAdd(wxCommandEvent&)
{
    wxString mask;
    if (!EditMask(mask))
        return;
    const long row = m_list->InsertItem(m_list->GetItemCount(), mask);
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnInsert(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    wxString mask;
    // The selection is tested first, so the mask dialog does not open when there is no row to
    // insert at.
    if (selected == -1 || !EditMask(mask))
        return;
    // The new mask takes the index of the selected row, which moves down by one with those below
    // it.
    const long row = m_list->InsertItem(selected, mask);
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnEdit(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    if (selected == -1)
        return;
    wxString mask = m_list->GetItemText(selected);
    if (!EditMask(mask))
        return;
    m_list->SetItemText(selected, mask);
    SelectOnly(selected);
    UpdateButtons(selected);
}

void IncludeExcludeDlg::OnRemove(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    if (selected == -1)
        return;
    m_list->DeleteItem(selected);
    const long count = m_list->GetItemCount();
    // The row that moved up into the gap is selected next, or the new last row if the end was
    // removed. Removing row 2 of three leaves a count of 2 and selects row 1; removing the only
    // row gives -1.
    const long row = selected < count ? selected : count - 1;
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnRemoveAll(wxCommandEvent&)
{
    m_list->DeleteAllItems();
    UpdateButtons(-1);
}

void IncludeExcludeDlg::OnMakeFirst(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    // Covers both no selection (-1) and a row that is already first (0).
    if (selected <= 0)
        return;
    const long row = MoveRow(selected, 0);
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnMoveUp(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    if (selected <= 0)
        return;
    const long row = MoveRow(selected, selected - 1);
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnMoveDown(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    // Besides stopping at the last row, this keeps the insertion index below, selected + 2, within
    // the item count.
    if (selected == -1 || selected + 1 >= m_list->GetItemCount())
        return;
    // The index counts the old row as still there: selected + 1 would put the copy right behind it
    // and change nothing. Row 1 is inserted at 3 and ends at 2.
    const long row = MoveRow(selected, selected + 2);
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnMakeLast(wxCommandEvent&)
{
    const long selected = GetSelectedRow();
    if (selected == -1)
        return;
    // Inserts behind the last row. In a list of three, row 0 goes in at 3 and ends at 2; a row
    // that is already last comes back to its own place.
    const long row = MoveRow(selected, m_list->GetItemCount());
    SelectOnly(row);
    UpdateButtons(row);
}

void IncludeExcludeDlg::OnOk(wxCommandEvent&)
{
    // The only place that writes the result, so after Cancel m_maskText still holds the text it
    // was given.
    m_maskText = JoinMaskList(GetRows());
    EndModal(wxID_OK);
}

void IncludeExcludeDlg::OnListDoubleClick(wxMouseEvent&)
{
    // Made only to satisfy the handler's signature. OnEdit works on the selected row, and the
    // position of the click is not read.
    wxCommandEvent edit(wxEVT_BUTTON, wxID_PROPERTIES);
    OnEdit(edit);
}

bool EditMaskList(wxWindow* parent, wxString& mask)
{
    IncludeExcludeDlg dialog(parent, ID_INCLUDE_EXCLUDE_DLG, _("Include/Exclude Files and Directories"));
    // Must be set before ShowModal, because the rows are filled from it while the dialog
    // initialises.
    dialog.m_maskText = mask;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    mask = dialog.m_maskText;
    return true;
}
