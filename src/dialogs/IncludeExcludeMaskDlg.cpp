/*
 * Presents one file mask as separate choices and hands it back as a single string in m_maskText.
 * The constructor builds the controls; the mask must be in m_maskText before the dialog is shown,
 * because OnInitDialog takes it apart with SplitMask at that point. Texts and check boxes travel
 * through validators bound to members, while the radio buttons have none and are set and read
 * directly. Changes to the folder field go through SettleFolderChoice, and OnOk gathers the
 * choices for ComposeMask before it closes the dialog.
 */
#include "dialogs/IncludeExcludeMaskDlg.h"

#include "dialogs/MaskText.h"
#include "widgets/Accessible.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

wxIMPLEMENT_DYNAMIC_CLASS(IncludeExcludeMaskDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(IncludeExcludeMaskDlg, wxDialogEx)
    EVT_INIT_DIALOG(IncludeExcludeMaskDlg::OnInitDialog)
    EVT_TEXT(ID_FILE_MASK_FOLDER, IncludeExcludeMaskDlg::OnDirectoryText)
    EVT_BUTTON(wxID_OK, IncludeExcludeMaskDlg::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

IncludeExcludeMaskDlg::IncludeExcludeMaskDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of climbing on to the parent
    // window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fitting the dialog to its sizer changes its size, so this comes before centring.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void IncludeExcludeMaskDlg::CreateControls()
{
    SetHelpText(_("131205"));
    SetToolTip(_("File Mask"));

    // Dialog units follow the dialog's font, so these gaps scale with the text.
    const int b5 = ConvertDialogToPixels(wxSize(5, 0)).x;
    const int b3 = ConvertDialogToPixels(wxSize(3, 0)).x;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* typeSizer = new wxStaticBoxSizer(wxHORIZONTAL, this, _(" Type "));
    wxStaticBox* typeBox = typeSizer->GetStaticBox();
    top->Add(typeSizer, 0, wxALL, b5);
    // wxRB_GROUP opens a group that m_exclude, created next without the flag, joins; picking one
    // then clears the other. The button's own label is empty, so NameAfterLabel is given the text
    // beside it.
    m_include = new wxRadioButton(typeBox, ID_FILE_MASK_INCLUDE, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
    m_include->SetValue(true);
    typeSizer->Add(m_include, 0, wxALIGN_CENTER_VERTICAL | wxALL, b5);
    auto* includeLabel = new wxStaticText(typeBox, wxID_STATIC, _("Include"));
    typeSizer->Add(includeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, b3);
    NameAfterLabel(m_include, includeLabel);
    m_exclude = new wxRadioButton(typeBox, ID_FILE_MASK_EXCLUDE, wxString());
    m_exclude->SetValue(false);
    typeSizer->Add(m_exclude, 0, wxALIGN_CENTER_VERTICAL | wxALL, b5);
    auto* excludeLabel = new wxStaticText(typeBox, wxID_STATIC, _("Exclude"));
    typeSizer->Add(excludeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, b3);
    NameAfterLabel(m_exclude, excludeLabel);

    top->Add(new wxStaticText(this, wxID_STATIC, _("&Files Matching")), 0, wxLEFT | wxRIGHT | wxTOP, b5);
    // wxFILTER_NONE rejects nothing: the validator only carries the text between the field and
    // m_fileText.
    m_filesCtrl = new wxTextCtrl(this, ID_FILE_MASK_FILES, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                 wxTextValidator(wxFILTER_NONE, &m_fileText));
    top->Add(m_filesCtrl, 0, wxEXPAND | wxALL, b5);

    auto* folderSizer = new wxStaticBoxSizer(wxVERTICAL, this, _(" Directories "));
    wxStaticBox* folderBox = folderSizer->GetStaticBox();
    top->Add(folderSizer, 0, wxEXPAND | wxALL, b5);
    folderSizer->Add(new wxStaticText(folderBox, wxID_STATIC, _("Ma&tching")), 0,
                     wxEXPAND | wxLEFT | wxRIGHT | wxTOP, b5);
    m_folderCtrl = new wxTextCtrl(folderBox, ID_FILE_MASK_FOLDER, wxString(), wxDefaultPosition,
                                  wxDefaultSize, 0, wxTextValidator(wxFILTER_NONE, &m_folderText));
    folderSizer->Add(m_folderCtrl, 0, wxEXPAND | wxALL, b5);

    auto* choiceGrid = new wxFlexGridSizer(0, 2, 0, 0);
    folderSizer->Add(choiceGrid, 0);
    // The flag starts a second group, so this pair is chosen independently of Include and Exclude.
    m_allFolders = new wxRadioButton(folderBox, ID_FILE_MASK_ALL_FOLDERS, wxString(), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_allFolders->SetValue(true);
    choiceGrid->Add(m_allFolders, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, b5);
    auto* allLabel = new wxStaticText(folderBox, wxID_STATIC, _("All"));
    choiceGrid->Add(allLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxBOTTOM, b3);
    NameAfterLabel(m_allFolders, allLabel);
    m_useMatch = new wxRadioButton(folderBox, ID_FILE_MASK_USE_MATCH, wxString());
    m_useMatch->SetValue(false);
    choiceGrid->Add(m_useMatch, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, b5);
    auto* matchLabel = new wxStaticText(folderBox, wxID_STATIC, _("Use match"));
    choiceGrid->Add(matchLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxBOTTOM, b3);
    NameAfterLabel(m_useMatch, matchLabel);

    auto* switches = new wxBoxSizer(wxVERTICAL);
    folderSizer->Add(switches, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT, b5);
    m_anyLevelBox =
        new wxCheckBox(folderBox, ID_FILE_MASK_ANY_LEVEL, _("A&ny # of levels under start directory"),
                       wxDefaultPosition, wxDefaultSize, 0, wxGenericValidator(&m_anyLevel));
    switches->Add(m_anyLevelBox, 0, wxALL, b5);
    m_subfoldersBox = new wxCheckBox(folderBox, ID_FILE_MASK_SUBFOLDERS, _("Also process its subdirectories"),
                                     wxDefaultPosition, wxDefaultSize, 0, wxGenericValidator(&m_subfolders));
    switches->Add(m_subfoldersBox, 0, wxALL, b5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    // AddButton only records the buttons by identifier; Realize places them in the platform's
    // usual order.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, b5);
}

void IncludeExcludeMaskDlg::OnInitDialog(wxInitDialogEvent&)
{
    const MaskParts parts = SplitMask(m_maskText);
    // The member stays empty until OnOk fills it, so after a cancel it no longer holds the mask
    // that was passed in.
    m_maskText.clear();
    m_include->SetValue(!parts.exclude);
    m_exclude->SetValue(parts.exclude);
    m_fileText = parts.fileText;
    m_folderText = parts.folderText;
    m_anyLevel = parts.anyLevel;
    m_subfolders = parts.subfolders;
    m_useMatch->SetValue(true);
    // This event is not skipped, so the toolkit's default transfer does not run and the members
    // set above are moved into the controls here.
    TransferDataToWindow();
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // Filling the folder field may or may not report a change (an empty field stays empty), so the
    // folder choice is settled here rather than left to that event.
    SettleFolderChoice();
}

void IncludeExcludeMaskDlg::OnDirectoryText(wxCommandEvent&)
{
    SettleFolderChoice();
}

// Typing overrules a choice made by hand: with "src" in the field and All picked, the next
// keystroke that leaves text there switches back to Use match.
void IncludeExcludeMaskDlg::SettleFolderChoice()
{
    // The radio buttons are created after the folder field, so a text event raised during
    // CreateControls could find them still null.
    if (!m_folderCtrl || !m_allFolders || !m_useMatch)
        return;
    const bool empty = m_folderCtrl->GetValue().empty();
    m_allFolders->SetValue(empty);
    m_useMatch->SetValue(!empty);
}

void IncludeExcludeMaskDlg::OnOk(wxCommandEvent&)
{
    // Until this transfer the bound members still hold the values from opening, so it must come
    // before they are copied into parts.
    TransferDataFromWindow();
    MaskParts parts;
    parts.exclude = m_exclude->GetValue();
    parts.fileText = m_fileText;
    parts.folderText = m_folderText;
    parts.anyLevel = m_anyLevel;
    parts.subfolders = m_subfolders;
    m_maskText = ComposeMask(parts, !m_allFolders->GetValue());
    EndModal(wxID_OK);
}
