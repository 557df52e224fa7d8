// The mask list of a job as an ordered list, one mask per row. Rows are made and changed only
// through the file mask dialog; the order matters, since a later exclusion drops what an earlier
// mask selected.
#pragma once

#include "dialogs/ListButtonRow.h"
#include "widgets/DialogEx.h"

#include <wx/intl.h>

class wxListCtrl;
class wxMouseEvent;

constexpr int ID_INCLUDE_EXCLUDE_DLG = 10002;
constexpr int ID_INCLUDE_EXCLUDE_LIST = 10004;

class IncludeExcludeDlg : public wxDialogEx {
public:
    // The list editors' Remove All; the other eight buttons use the toolkit's own identifiers.
    static constexpr int ID_REMOVE_ALL = ::ID_REMOVE_ALL;

    IncludeExcludeDlg() = default;
    IncludeExcludeDlg(wxWindow* parent, wxWindowID id = ID_INCLUDE_EXCLUDE_DLG,
                      const wxString& caption = _("Include/Exclude Files and Directories"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(266, 184),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // In: the mask list to show. Out, after wxID_OK: the rows that are not empty, joined with ";".
    wxString m_maskText;

    wxListCtrl* m_list = nullptr;

    // The rows from first to last.
    wxArrayString GetRows() const;
    // The first selected row, or -1.
    long GetSelectedRow() const;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnRemoveAll(wxCommandEvent& event);
    void OnMakeFirst(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnMakeLast(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnListDoubleClick(wxMouseEvent& event);

    // Enables the buttons for the row (-1: the selected row).
    void UpdateButtons(long row);
    // The file mask dialog over mask; true with a result that is not empty.
    bool EditMask(wxString& mask);
    void SelectOnly(long row);
    // Moves the row by inserting its text at `to` (an index in the list before the deletion) and
    // deleting it from its old place; returns where it ends up.
    long MoveRow(long from, long to);

    ListButtonRow m_buttons;

    wxDECLARE_DYNAMIC_CLASS(IncludeExcludeDlg);
    wxDECLARE_EVENT_TABLE();
};

// Shows the list editor over parent with mask; on OK, mask takes the edited list and the result
// is true. Cancel leaves mask as it was.
bool EditMaskList(wxWindow* parent, wxString& mask);
