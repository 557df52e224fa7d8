// The dialog in which the user copies, moves or deletes the files a search found: the files (all
// selected), the operation, a target folder and whether the folders below the search folders are kept.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/arrstr.h>

class CVmListView;
class wxCheckBox;
class wxListEvent;
class wxRadioButton;
class wxTextCtrl;

class FileOperations : public wxDialogEx {
public:
    static constexpr wxWindowID kId = 10035;
    static constexpr wxWindowID kListId = 10036;
    static constexpr wxWindowID kCopyId = 10037;
    static constexpr wxWindowID kTargetId = 10040;
    static constexpr wxWindowID kPreserveId = 10041;
    static constexpr wxWindowID kMoveId = 10042;
    static constexpr wxWindowID kDeleteId = 10043;
    static constexpr long kStyle =
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

    // Makes no window: Create must follow before the dialog is used, and until then the control
    // pointers are null.
    FileOperations() = default;
    FileOperations(wxWindow* parent, wxWindowID id, const wxString& caption,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = kStyle);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = kStyle);

    // Filled by the opener before the dialog is shown.
    void SetFiles(const wxArrayString& files) { m_files = files; }
    // Kept as one string and split only in OnOk, when a copy or move is to preserve folders.
    void SetSearchRoots(const wxString& roots) { m_searchRoots = roots; }

    // Static, so the rule for preserved paths can be used without a dialog.
    static wxString GetTargetPath(const wxString& source, const wxArrayString& roots, const wxString& target);

    // Null until Create has succeeded; the list belongs to the dialog, so callers must not delete
    // it.
    CVmListView* GetList() const { return m_list; }
    wxTextCtrl* GetTargetField() const { return m_targetField; }

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnListSize(wxSizeEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    wxArrayString SelectedRows() const;

    // The controls are child windows, destroyed by the toolkit along with the dialog; these
    // pointers do not own them.
    CVmListView* m_list = nullptr;
    wxRadioButton* m_copyButton = nullptr;
    wxRadioButton* m_moveButton = nullptr;
    wxRadioButton* m_deleteButton = nullptr;
    wxTextCtrl* m_targetField = nullptr;
    wxCheckBox* m_preserveBox = nullptr;
    // Written by the check box's validator, so it can lag behind the box until data is
    // transferred.
    bool m_preserve = true;
    // Read only when the dialog initialises; setting it later does not change the rows shown.
    wxArrayString m_files;
    // The field's validator holds the address of this member, so it must live as long as the
    // field.
    wxString m_target;
    wxString m_searchRoots;

    wxDECLARE_DYNAMIC_CLASS(FileOperations);
    wxDECLARE_EVENT_TABLE();
};
