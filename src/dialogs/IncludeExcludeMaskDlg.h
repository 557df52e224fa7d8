// The editor of one mask of a mask list: include or exclude, the files, and an optional folder
// with its two switches. Opening takes the mask apart into the controls; OK composes it again.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

class wxRadioButton;
class wxTextCtrl;
class wxCheckBox;

constexpr int ID_FILE_MASK_DLG = 10002;
constexpr int ID_FILE_MASK_FOLDER = 10008;
constexpr int ID_FILE_MASK_ALL_FOLDERS = 10009;
constexpr int ID_FILE_MASK_USE_MATCH = 10010;
constexpr int ID_FILE_MASK_ANY_LEVEL = 10029;
constexpr int ID_FILE_MASK_SUBFOLDERS = 10031;
constexpr int ID_FILE_MASK_INCLUDE = 10032;
constexpr int ID_FILE_MASK_EXCLUDE = 10033;
constexpr int ID_FILE_MASK_FILES = 10034;

class IncludeExcludeMaskDlg : public wxDialogEx {
public:
    IncludeExcludeMaskDlg() = default;
    IncludeExcludeMaskDlg(wxWindow* parent, wxWindowID id = ID_FILE_MASK_DLG,
                          const wxString& caption = _("File Mask"), const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize,
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // In: the mask to take apart (empty for a new one). Out, after wxID_OK: the composed mask,
    // possibly empty.
    wxString m_maskText;

    // Bound to the controls; filled when the dialog opens and read back at OK.
    wxString m_fileText;
    wxString m_folderText;
    bool m_anyLevel = false;
    bool m_subfolders = false;

    wxRadioButton* m_include = nullptr;
    wxRadioButton* m_exclude = nullptr;
    wxTextCtrl* m_filesCtrl = nullptr;
    wxTextCtrl* m_folderCtrl = nullptr;
    wxRadioButton* m_allFolders = nullptr;
    wxRadioButton* m_useMatch = nullptr;
    wxCheckBox* m_anyLevelBox = nullptr;
    wxCheckBox* m_subfoldersBox = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnDirectoryText(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    // All when the folder field is empty, else Use match.
    void SettleFolderChoice();

    wxDECLARE_DYNAMIC_CLASS(IncludeExcludeMaskDlg);
    wxDECLARE_EVENT_TABLE();
};
