// The question a replace run asks before each hit: the file, the hit line with its hit marked and
// the line as it would read after the replace, and eight answers, each ending the dialog with its
// own identifier. What an answer means to the run is the run's business.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

class SearchList;
class wxButton;

constexpr int ID_REPLACE_CONFIRMATION_DLG = 10098;
constexpr int ID_REPLACE_PROCESSING_LIST = 10099;
constexpr int ID_REPLACE_THIS = 10100;
constexpr int ID_REPLACE_REST_IN_FILE = 10101;
constexpr int ID_REPLACE_REST_IN_DIRECTORY = 10102;
constexpr int ID_REPLACE_ALL_REMAINING = 10103;
constexpr int ID_SKIP_THIS = 10104;
constexpr int ID_SKIP_REST_OF_FILE = 10105;
constexpr int ID_SKIP_REST_IN_DIRECTORY = 10106;

class ReplaceConfirmationDlg : public wxDialogEx {
public:
    ReplaceConfirmationDlg() = default;
    ReplaceConfirmationDlg(wxWindow* parent, wxWindowID id = ID_REPLACE_CONFIRMATION_DLG,
                           const wxString& title = _("Replace Confirmation"),
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                        wxFULL_REPAINT_ON_RESIZE | wxTAB_TRAVERSAL);

    // The three rows the question is about, each at the top level: the file row, the hit row (its
    // hit between the in-band hit markers) and the row as the replace would leave it.
    void AddRows(const wxString& fileRow, const wxString& hitRow, const wxString& replaceRow);

    SearchList* m_results = nullptr;
    // In the order of their identifiers, Cancel last.
    wxButton* m_replaceThis = nullptr;
    wxButton* m_replaceRestInFile = nullptr;
    wxButton* m_replaceRestInDirectory = nullptr;
    wxButton* m_replaceAllRemaining = nullptr;
    wxButton* m_skipThis = nullptr;
    wxButton* m_skipRestOfFile = nullptr;
    wxButton* m_skipRestInDirectory = nullptr;
    wxButton* m_cancelRemaining = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnReplaceRestInDirectory(wxCommandEvent& event);
    void OnSkipRestInDirectory(wxCommandEvent& event);
    void OnSkipRestOfFile(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(ReplaceConfirmationDlg);
    wxDECLARE_EVENT_TABLE();
};
