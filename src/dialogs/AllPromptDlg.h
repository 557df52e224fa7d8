// The question with five answers (Yes, Yes to All, No, No to All, Cancel) asked when one decision
// may apply to many files in a row. The caller sets the caption and the message, shows the dialog
// modally and reads which button ended it; turning that into "every later file" is the caller's.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

class wxStaticText;

constexpr int ID_ALL_PROMPT_DLG = 10002;

class AllPromptDlg : public wxDialogEx {
public:
    AllPromptDlg() = default;
    AllPromptDlg(wxWindow* parent, wxWindowID id = ID_ALL_PROMPT_DLG, const wxString& title = _("Prompt"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(228, 150),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    void SetMessage(const wxString& text) { m_message = text; }

    // Becomes the title when the dialog opens; callers give the application's name.
    wxString m_caption;
    // Shown above the buttons, line breaks and all.
    wxString m_message;
    wxStaticText* m_messageText = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);

    wxDECLARE_DYNAMIC_CLASS(AllPromptDlg);
    wxDECLARE_EVENT_TABLE();
};
