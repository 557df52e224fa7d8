/*
 * Edits a search or replace text of several lines and carries the result back to a one-line field.
 * EditBlockField decides which text is to be edited, EditBlockText runs the dialog on copies, and
 * BlockFieldText picks what the field shows afterwards. Inside the dialog, validators move m_text
 * and m_operation to and from the controls, and the line ends are converted on the way in and on
 * the way out. The mode and values must be set before ShowModal, since OnInitDialog adapts the
 * dialog to them.
 */
#include "dialogs/MultipleLines.h"

#include "art/Art.h"
#include "dialogs/ViewContextDlg.h"
#include "run/BlockText.h"
#include "run/StringPair.h"
#include "widgets/Accessible.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textbuf.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

namespace {

// The context viewer's font suits a block of text better than the dialog's; a description the
// toolkit cannot use, or one without a size, leaves the theme's font.
void ApplyViewContextFont(wxWindow* window)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    const wxString description = config->Read(kViewContextFontKey, wxString());
    if (description.empty())
        return;
    wxFont font(description);
    if (font.IsOk() && font.GetFractionalPointSize() > 0)
        window->SetFont(font);
}

// An empty marker matches nothing. Otherwise a cleared field would pass for a marker and the old
// pair text would survive the user's deletion.
bool ShowsMarker(const wxString& field, const wxString& marker)
{
    return !marker.empty() && field == marker;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(MultipleLines, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(MultipleLines, wxDialogEx)
    EVT_INIT_DIALOG(MultipleLines::OnInitDialog)
    EVT_BUTTON(ID_MULTIPLE_LINES_PASTE, MultipleLines::OnPaste)
    EVT_CHOICE(ID_MULTIPLE_LINES_OPERATION, MultipleLines::OnOperationChoice)
    EVT_BUTTON(wxID_OK, MultipleLines::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

MultipleLines::MultipleLines(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void MultipleLines::CreateControls()
{
    SetHelpText(_("131185"));
    SetToolTip(_("Multiple Lines"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* head = new wxFlexGridSizer(0, 2, 0, 0);
    head->AddGrowableCol(0);
    top->Add(head, 0, wxEXPAND);
    m_blockLabel = new wxStaticText(this, wxID_STATIC, _("&Search Block:"));
    head->Add(m_blockLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* paste = new wxBitmapButton(this, ID_MULTIPLE_LINES_PASTE, GetArtBundle("../wx/art/paste.xpm"),
                                     wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
    paste->SetToolTip(_("Paste Text"));
    NameAfterToolTip(paste);
    head->Add(paste, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // wxTE_PROCESS_TAB lets Tab be typed into the block instead of moving the focus to the next
    // control.
    m_textCtrl = new wxTextCtrl(
        this, ID_MULTIPLE_LINES_TEXT, wxString(), wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 100)),
        wxTE_MULTILINE | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_NONE, &m_text));
    top->Add(m_textCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* operationRow = new wxFlexGridSizer(0, 2, 0, 0);
    operationRow->AddGrowableCol(1);
    top->Add(operationRow, 0, wxEXPAND);
    m_operationLabel = new wxStaticText(this, wxID_STATIC, _("Special operation"));
    operationRow->Add(m_operationLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The validator stores the position of the chosen entry in m_operation, so this order has to
    // match the values from ReplaceHits to ReplaceAddAtBottom.
    const wxString operations[] = {_("Use Search String"), _("Add at top of file"),
                                   _("Add at bottom of file")};
    m_operationChoice = new wxChoice(this, ID_MULTIPLE_LINES_OPERATION, wxDefaultPosition, wxDefaultSize,
                                     WXSIZEOF(operations), operations, 0, wxGenericValidator(&m_operation));
    operationRow->Add(m_operationChoice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    // Key events do not climb to the parent window as command events do, so the dialog's event
    // table would never see them; the handler is bound to the text control itself.
    m_textCtrl->Bind(wxEVT_KEY_DOWN, &MultipleLines::OnTextKey, this);
    ApplyViewContextFont(m_textCtrl);
}

void MultipleLines::OnInitDialog(wxInitDialogEvent& event)
{
    // The control holds LF line ends; OK puts the CR LF back.
    m_text = wxTextBuffer::Translate(m_text, wxTextFileType_Unix);
    // A job file can hold any number; the choice has three entries and cannot show another.
    if (m_operation < ReplaceHits || m_operation > ReplaceAddAtBottom)
        m_operation = ReplaceHits;
    m_textCtrl->SetFocus();
    // The default handling that follows copies the members into the controls, so m_text and
    // m_operation must be corrected before this handler returns.
    event.Skip();
    if (m_replaceMode) {
        m_operationLabel->Hide();
        m_operationChoice->Hide();
        SetTitle(_("Replace Block"));
        m_blockLabel->SetLabel(_("Replace Block"));
        // Hiding the operation row leaves its space reserved until the sizers are laid out again.
        Layout();
    } else {
        // The choice control is not filled yet at this point, so the member is tested rather than
        // the selection.
        m_textCtrl->Enable(m_operation == ReplaceHits);
    }
}

void MultipleLines::OnPaste(wxCommandEvent&)
{
    // The text control handles this as its own Paste menu command, so the clipboard text goes in
    // at the caret or replaces the selection.
    wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
    paste.SetEventObject(this);
    m_textCtrl->GetEventHandler()->ProcessEvent(paste);
}

void MultipleLines::OnOperationChoice(wxCommandEvent& event)
{
    // Disabling only blocks editing: the text stays in the control and is still read back at OK.
    m_textCtrl->Enable(m_operationChoice->GetSelection() == ReplaceHits);
    event.Skip();
}

void MultipleLines::OnTextKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 'A' && event.ControlDown())
        m_textCtrl->SelectAll();
    // Skipping is needed for every key, since a key event that is not passed on would never
    // produce its character.
    event.Skip();
}

void MultipleLines::OnOk(wxCommandEvent&)
{
    TransferDataFromWindow();
    // Converts the text just read from the control, so it must follow the transfer: two lines
    // parted by LF come out parted by CR LF.
    m_text = wxTextBuffer::Translate(m_text, wxTextFileType_Dos);
    EndModal(wxID_OK);
}

bool EditBlockText(wxWindow* parent, bool replaceMode, wxString& text, int& operation)
{
    MultipleLines dialog(parent, ID_MULTIPLE_LINES_DLG, _("Multiple Lines"));
    dialog.m_replaceMode = replaceMode;
    dialog.m_text = text;
    dialog.m_operation = operation;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    text = dialog.m_text;
    // OnInitDialog resets an operation outside the three choices to ReplaceHits. Leaving the
    // caller's value alone in replace mode keeps such a number intact, whereas OK in search mode
    // returns the reset one.
    if (!replaceMode)
        operation = dialog.m_operation;
    return true;
}

wxString BlockFieldText(const wxString& text, const wxString& blockMarker)
{
    return IsBlockText(text) && !blockMarker.empty() ? blockMarker : text;
}

bool EditBlockField(wxWindow* parent, bool replaceMode, wxString& fieldText, wxString& pairText,
                    int32_t& operation, const wxString& blockMarker, const wxString& batchMarker)
{
    // A marker means that pairText already holds the real text. If the field shows "foo" instead,
    // pairText becomes "foo" even when the dialog is then cancelled.
    if (!ShowsMarker(fieldText, blockMarker) && !ShowsMarker(fieldText, batchMarker))
        pairText = fieldText;
    wxString text = pairText;
    int chosen = operation;
    if (!EditBlockText(parent, replaceMode, text, chosen))
        return false;
    pairText = text;
    operation = chosen;
    // When this puts the block marker in the field, the next call recognises it and opens pairText
    // rather than the marker.
    fieldText = BlockFieldText(text, blockMarker);
    return true;
}
