/*
 * Builds the question from a list and two rows of four buttons, and turns the button pressed into
 * the dialog's result. The caller constructs the dialog, passes the three texts to AddRows and
 * then shows it. Five answers go through shared handlers bound in CreateControls, three through
 * methods in the event table, and the close box through OnClose.
 */
#include "dialogs/ReplaceConfirmationDlg.h"

#include "dialogs/EndModalHandlers.h"
#include "widgets/SearchList.h"

#include <wx/button.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(ReplaceConfirmationDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(ReplaceConfirmationDlg, wxDialogEx)
    EVT_INIT_DIALOG(ReplaceConfirmationDlg::OnInitDialog)
    EVT_CLOSE(ReplaceConfirmationDlg::OnClose)
    EVT_BUTTON(ID_REPLACE_REST_IN_DIRECTORY, ReplaceConfirmationDlg::OnReplaceRestInDirectory)
    EVT_BUTTON(ID_SKIP_REST_IN_DIRECTORY, ReplaceConfirmationDlg::OnSkipRestInDirectory)
    EVT_BUTTON(ID_SKIP_REST_OF_FILE, ReplaceConfirmationDlg::OnSkipRestOfFile)
wxEND_EVENT_TABLE()
// clang-format on

ReplaceConfirmationDlg::ReplaceConfirmationDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    // With this style, command events from the controls stop at the dialog and do not climb to the
    // parent window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    // The smallest size comes from the sizer, so the user cannot shrink the window until buttons
    // are cut off.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

void ReplaceConfirmationDlg::CreateControls()
{
    SetHelpText(_("131178"));
    SetToolTip(_("Replace Confirmation"));

    const int border = ConvertDialogToPixels(wxSize(5, 0)).x;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_results = new SearchList(this, ID_REPLACE_PROCESSING_LIST, wxDefaultPosition,
                               wxSize(-1, ConvertDialogToPixels(wxSize(0, 60)).y), 0);
    m_results->AddColumn(_("Replace Processing"));
    m_results->SetTreeMode(false);
    m_results->SetHitMarkers("<", ">");
    top->Add(m_results, 1, wxEXPAND | wxALL, border);

    auto* grid = new wxGridSizer(0, 4, 0, 0);
    top->Add(grid, 0, wxEXPAND);
    // The order here is the layout: the grid has four columns, so the first four entries, the
    // replacing ones, form the upper row and the last four the lower. Each entry holds the address
    // of the member that receives its button.
    const struct {
        wxButton** member;
        wxWindowID id;
        wxString label;
        int sides;
    } buttons[] = {
        {&m_replaceThis, ID_REPLACE_THIS, _("&Replace this"), wxLEFT | wxBOTTOM},
        {&m_replaceRestInFile, ID_REPLACE_REST_IN_FILE, _("Re&place rest in file"), wxLEFT | wxBOTTOM},
        {&m_replaceRestInDirectory, ID_REPLACE_REST_IN_DIRECTORY, _("Replace rest in &directory"),
         wxLEFT | wxBOTTOM},
        {&m_replaceAllRemaining, ID_REPLACE_ALL_REMAINING, _("Replace &all remaining"),
         wxLEFT | wxRIGHT | wxBOTTOM},
        {&m_skipThis, ID_SKIP_THIS, _("S&kip this"), wxLEFT | wxBOTTOM},
        {&m_skipRestOfFile, ID_SKIP_REST_OF_FILE, _("Skip rest of &file"), wxLEFT | wxBOTTOM},
        {&m_skipRestInDirectory, ID_SKIP_REST_IN_DIRECTORY, _("Skip res&t in directory"), wxLEFT | wxBOTTOM},
        {&m_cancelRemaining, wxID_CANCEL, _("&Cancel remaining"), wxLEFT | wxRIGHT | wxBOTTOM},
    };
    for (const auto& button : buttons) {
        *button.member = new wxButton(this, button.id, button.label, wxDefaultPosition, wxDefaultSize, 0);
        // Buttons fill their cells, so both rows line up in columns of one width.
        grid->Add(*button.member, 0, wxEXPAND | button.sides, border);
    }
    m_replaceThis->SetDefault();

    // The answers other dialogs give too go through the shared handlers; the three only this
    // dialog gives are its own, in the event table.
    Bind(wxEVT_BUTTON, EndModalOk, ID_REPLACE_THIS);
    Bind(wxEVT_BUTTON, EndModalYes, ID_REPLACE_REST_IN_FILE);
    Bind(wxEVT_BUTTON, EndModalYesToAll, ID_REPLACE_ALL_REMAINING);
    Bind(wxEVT_BUTTON, EndModalNo, ID_SKIP_THIS);
    Bind(wxEVT_BUTTON, EndModalCancel, wxID_CANCEL);
}

void ReplaceConfirmationDlg::AddRows(const wxString& fileRow, const wxString& hitRow,
                                     const wxString& replaceRow)
{
    // The list is not cleared first, so a second call inserts three more rows.
    for (const wxString& text : {fileRow, hitRow, replaceRow}) {
        TreeListItem row(text, 0);
        row.expanded = true;
        m_results->InsertItem(row);
    }
}

void ReplaceConfirmationDlg::OnInitDialog(wxInitDialogEvent& event)
{
    SetAffirmativeId(ID_REPLACE_THIS);
    // Escape now counts as a press of the Cancel remaining button.
    SetEscapeId(wxID_CANCEL);
    // Starts the keyboard on the answer that replaces just this one hit.
    m_replaceThis->SetFocus();
    event.Skip();
}

// The event is not skipped, so the toolkit's own close handling does not run; closing the window
// counts as cancelling what remains.
void ReplaceConfirmationDlg::OnClose(wxCloseEvent&)
{
    EndDialogOf(this, wxID_CANCEL);
}

// This handler and the two below use the standard identifiers APPLY, ABORT and RETRY only as
// distinct results; the caller has to read them by the same mapping.
void ReplaceConfirmationDlg::OnReplaceRestInDirectory(wxCommandEvent&)
{
    EndDialogOf(this, wxID_APPLY);
}

void ReplaceConfirmationDlg::OnSkipRestInDirectory(wxCommandEvent&)
{
    EndDialogOf(this, wxID_ABORT);
}

void ReplaceConfirmationDlg::OnSkipRestOfFile(wxCommandEvent&)
{
    EndDialogOf(this, wxID_RETRY);
}
