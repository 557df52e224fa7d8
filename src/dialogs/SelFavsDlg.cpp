/*
 * Offers the favorites that match a file pattern in a one-column list and keeps the path of the
 * picked one for the opener. The pattern has to be set before the dialog is shown, because the
 * init event is what reads it and fills the list. A vector of paths runs parallel to the rows, so
 * a row index leads back to its file. The OK button and activating a row share one closing step,
 * which ends with wxID_OK or wxID_CANCEL.
 */
#include "dialogs/SelFavsDlg.h"

#include "run/Favorites.h"
#include "widgets/Accessible.h"
#include "widgets/WindowUtils.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(SelFavsDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(SelFavsDlg, wxDialogEx)
    EVT_INIT_DIALOG(SelFavsDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, SelFavsDlg::OnOk)
    EVT_LIST_ITEM_ACTIVATED(ID_SEL_FAVS_LIST, SelFavsDlg::OnItemActivated)
wxEND_EVENT_TABLE()
    // clang-format on

    SelFavsDlg::SelFavsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    FitToControlsKeeping(size);
}

void SelFavsDlg::CreateControls()
{
    SetHelpText(_("131202"));
    SetToolTip(_("Select Favorites"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_list =
        new wxListCtrl(this, ID_SEL_FAVS_LIST, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 100)),
                       wxLC_REPORT, wxDefaultValidator, "listCtrl");
    m_list->InsertColumn(0, _("Favorites"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    FollowCurrentItem(m_list);
    top->Add(m_list, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

void SelFavsDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    // Rows and paths are emptied together, so another init event rebuilds the list instead of
    // adding to it.
    m_list->DeleteAllItems();
    m_rowPaths.clear();
    // A folder that cannot be read is reported through the log here: the user asked for the list.
    for (const wxString& path : ListFavorites(m_pattern)) {
        const wxString name = FavoriteName(path);
        // After every row that does not compare greater, so equal names keep the order they came in.
        size_t row = 0;
        // With "alpha" and "Beta" listed, a new "beta" passes both, since equal counts as passed,
        // and lands in row 2.
        while (row < m_rowPaths.size() && FavoriteName(m_rowPaths[row]).CmpNoCase(name) <= 0)
            ++row;
        // The same index goes to both containers; Choose() depends on row n and path n belonging
        // together.
        m_rowPaths.insert(m_rowPaths.begin() + long(row), path);
        m_list->InsertItem(long(row), name);
    }
    FitListCtrlColumn(m_list);
}

void SelFavsDlg::Choose()
{
    // Starting from -1 includes row 0 in the search; the result is -1 when no row is selected.
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Nothing chosen is no favorite: the dialog ends as if cancelled.
    if (row < 0 || size_t(row) >= m_rowPaths.size()) {
        EndModal(wxID_CANCEL);
        return;
    }
    m_path = m_rowPaths[size_t(row)];
    EndModal(wxID_OK);
}

// The event is not skipped, so Choose() alone decides the dialog's result.
void SelFavsDlg::OnOk(wxCommandEvent&)
{
    Choose();
}

void SelFavsDlg::OnItemActivated(wxListEvent&)
{
    Choose();
}
