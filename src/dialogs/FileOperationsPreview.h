// The list that shows a copy, move or delete before it happens, or its failures after it: one row per
// source, beside its target or its result line, each column headed by the folder all its paths share.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/arrstr.h>

class CVmListView;
class wxStaticText;

class FileOperationsPreview : public wxDialogEx {
public:
    static constexpr wxWindowID kId = 10017;
    static constexpr wxWindowID kListId = 10018;
    static constexpr long kStyle =
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

    FileOperationsPreview() = default;
    FileOperationsPreview(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = kStyle);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = kStyle);

    // What the dialog shows is set before it is shown; the caller reads only the modal result.
    void SetMessage(const wxString& text) { m_message = text; }
    void SetFromList(const wxArrayString& sources) { m_fromList = sources; }
    void SetToList(const wxArrayString& targets) { m_toList = targets; }
    // Read by position beside the sources; a source without a line gets an empty cell.
    void SetErrorList(const wxArrayString& lines) { m_errorList = lines; }

    CVmListView* GetListView() const { return m_list; }
    wxStaticText* GetMessageText() const { return m_messageText; }

    // Ends the dialog that holds the clicked button with wxID_OK, shown modally or not, without
    // validating or transferring its data. Other dialogs bind it to their own buttons.
    static void OnOk(wxCommandEvent& event);

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    // Columns as wide as their texts, the dialog widened to show them inside the work area.
    void FitColumns();

    wxStaticText* m_messageText = nullptr;
    CVmListView* m_list = nullptr;
    wxString m_message;
    wxArrayString m_fromList;
    wxArrayString m_toList;
    wxArrayString m_errorList;

    wxDECLARE_DYNAMIC_CLASS(FileOperationsPreview);
    wxDECLARE_EVENT_TABLE();
};
