/*
 * Edits one search/replace pair in a modal dialog, using its own members as a buffer between the
 * pair and the controls. Opening turns CR LF into LF and lets the validators fill the controls; OK
 * reads the controls back, checks the search text and restores CR LF before closing. While the
 * dialog is open, update events keep the match mode boxes from contradicting one another, and the
 * chosen operation decides whether the search field is enabled. The two functions at the end wrap
 * this cycle and touch a pair only after wxID_OK.
 */
#include "dialogs/StringPairsDlg.h"

#include "art/Art.h"
#include "run/FlagExclusions.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

namespace {

// A mode that another checked mode blocks is unchecked and disabled; once nothing blocks it any more
// it comes back, still unchecked. Otherwise the box is left as it is.
void UpdateMatchModeBox(wxUpdateUIEvent& event, wxCheckBox* box, MatchMode mode, const MatchModes& on)
{
    // The enabled state serves as the memory of the last decision: a box is changed only when it
    // goes from free to blocked or back. A box that stays free is never unchecked here, so the
    // user's own choice survives the steady stream of update events.
    const bool blocked = IsMatchModeBlocked(mode, on);
    if (blocked && box->IsEnabled()) {
        event.Check(false);
        event.Enable(false);
    } else if (!blocked && !box->IsEnabled()) {
        event.Enable(true);
    }
}

// Gives an empty bundle when the art is missing; otherwise the picture is rendered at 16, 32 and
// 48 pixels, so that the system can pick a size for the title bar or the task switcher.
wxIconBundle IconsOf(const wxString& image)
{
    wxIconBundle icons;
    const wxBitmapBundle bundle = GetArtBundle(image);
    if (bundle.IsOk()) {
        for (int size : {16, 32, 48})
            icons.AddIcon(bundle.GetIcon(wxSize(size, size)));
    }
    return icons;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(StringPairsDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(StringPairsDlg, wxDialogEx)
    EVT_INIT_DIALOG(StringPairsDlg::OnInitDialog)
    EVT_UPDATE_UI(ID_PAIR_WHOLE_WORD, StringPairsDlg::OnUpdateWholeWord)
    EVT_UPDATE_UI(ID_PAIR_REGULAR_EXPRESSION, StringPairsDlg::OnUpdateRegularExpression)
    EVT_UPDATE_UI(ID_PAIR_IGNORE_WHITESPACE, StringPairsDlg::OnUpdateIgnoreWhitespace)
    EVT_UPDATE_UI(ID_PAIR_HTML_MODE, StringPairsDlg::OnUpdateHtmlMode)
    EVT_CHOICE(ID_PAIR_OPERATION, StringPairsDlg::OnOperationChoice)
    EVT_BUTTON(wxID_OK, StringPairsDlg::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

StringPairsDlg::StringPairsDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                               const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    SetIcons(IconsOf("../wx/art/script.xpm"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

// Fills the members only, not the controls. It must run before ShowModal(), because the init event
// is what carries the members into the controls.
void StringPairsDlg::LoadFrom(const CStringPair& pair)
{
    m_searchText = pair.searchText;
    m_replaceText = pair.replaceText;
    m_caseSensitive = pair.caseSensitive;
    m_wholeWord = pair.wholeWord;
    m_regularExpression = pair.regularExpression;
    m_ignoreWhitespace = pair.ignoreWhitespace;
    m_htmlMode = pair.htmlMode;
    m_operation = pair.operation;
    m_comment = pair.comment;
}

// Copies the members as they stand, so call it only after wxID_OK: while the dialog is open they
// lag behind the controls, and the texts have LF line ends.
void StringPairsDlg::StoreInto(CStringPair& pair) const
{
    pair.searchText = m_searchText;
    pair.replaceText = m_replaceText;
    pair.caseSensitive = m_caseSensitive;
    pair.wholeWord = m_wholeWord;
    pair.regularExpression = m_regularExpression;
    pair.ignoreWhitespace = m_ignoreWhitespace;
    pair.htmlMode = m_htmlMode;
    pair.operation = m_operation;
    pair.comment = m_comment;
    // Searchers built from the old texts must not survive the change.
    pair.FreeSearchers();
}

// The validators made here hold the addresses of members, which ties each of these controls to its
// value in both directions. Nothing is copied at this point; the transfers happen when the dialog
// opens and in OnOk().
void StringPairsDlg::CreateControls()
{
    SetHelpText(_("131197"));
    SetToolTip(_("Search/Replace"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int textHeight = ConvertDialogToPixels(wxSize(0, 35)).y;

    top->Add(new wxStaticText(this, wxID_STATIC, _("&Search for:")), 0, wxLEFT | wxTOP, 5);
    m_searchCtrl =
        new wxTextCtrl(this, ID_PAIR_SEARCH_TEXT, wxEmptyString, wxDefaultPosition, wxSize(-1, textHeight),
                       wxTE_MULTILINE, wxTextValidator(wxFILTER_NONE, &m_searchText), "text");
    top->Add(m_searchCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    top->Add(new wxStaticText(this, wxID_STATIC, _("&Replace with:")), 0, wxLEFT, 5);
    m_replaceCtrl =
        new wxTextCtrl(this, ID_PAIR_REPLACE_TEXT, wxEmptyString, wxDefaultPosition, wxSize(-1, textHeight),
                       wxTE_MULTILINE, wxTextValidator(wxFILTER_NONE, &m_replaceText));
    top->Add(m_replaceCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* boxes = new wxGridSizer(3);
    top->Add(boxes, 0, wxEXPAND);
    // One row per switch: its control id, its label, the bool its validator reads and writes, and
    // the member that receives the new box. The five boxes fill a grid of three columns, so they
    // take two rows, in table order.
    const struct {
        int id;
        wxString label;
        bool* value;
        wxCheckBox** box;
    } checks[] = {
        {ID_PAIR_CASE_SENSITIVE, _("Case &Sensitive"), &m_caseSensitive, &m_caseSensitiveBox},
        {ID_PAIR_WHOLE_WORD, _("&Whole Word"), &m_wholeWord, &m_wholeWordBox},
        {ID_PAIR_REGULAR_EXPRESSION, _("Regular E&xpression"), &m_regularExpression, &m_regularExpressionBox},
        {ID_PAIR_IGNORE_WHITESPACE, _("Ignore &Whitespace"), &m_ignoreWhitespace, &m_ignoreWhitespaceBox},
        {ID_PAIR_HTML_MODE, _("HTML Mode"), &m_htmlMode, &m_htmlModeBox},
    };
    for (const auto& check : checks) {
        *check.box = new wxCheckBox(this, check.id, check.label, wxDefaultPosition, wxDefaultSize, 0,
                                    wxGenericValidator(check.value), "check");
        (*check.box)->SetValue(false);
        boxes->Add(*check.box, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    auto* operation = new wxFlexGridSizer(2);
    operation->AddGrowableCol(1);
    top->Add(operation, 0, wxEXPAND);
    m_operationLabel = new wxStaticText(this, wxID_STATIC, _("Special operation"));
    operation->Add(m_operationLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    // The validator stores the index of the chosen entry in m_operation, and that index is
    // compared with ReplaceHits elsewhere. The order of these entries must therefore follow the
    // numeric values of the operations; a new one cannot simply be put in between.
    const wxString operations[] = {_("Use Search String"), _("Add at top of file"),
                                   _("Add at bottom of file")};
    m_operationChoice = new wxChoice(this, ID_PAIR_OPERATION, wxDefaultPosition, wxDefaultSize,
                                     WXSIZEOF(operations), operations, 0, wxGenericValidator(&m_operation));
    operation->Add(m_operationChoice, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    top->Add(new wxStaticText(this, wxID_STATIC, _("&Comment:")), 0, wxLEFT | wxRIGHT, 5);
    m_commentCtrl = new wxTextCtrl(this, ID_PAIR_COMMENT, wxEmptyString, wxDefaultPosition,
                                   ConvertDialogToPixels(wxSize(220, 30)), wxTE_MULTILINE,
                                   wxTextValidator(wxFILTER_NONE, &m_comment));
    top->Add(m_commentCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

void StringPairsDlg::OnInitDialog(wxInitDialogEvent& event)
{
    // Both texts are converted before the event is skipped, because the default handling that then
    // runs copies the members into the controls. "a\r\nb" is shown from "a\nb", which is the form
    // OnOk() expects to read back.
    m_replaceText.Replace("\r\n", "\n");
    m_searchText.Replace("\r\n", "\n");
    // Taken from the member, since the choice control has not received its value yet at this
    // point.
    m_searchCtrl->Enable(m_operation == ReplaceHits);
    event.Skip();
}

// This handler and the three after it pass the current state of the same four boxes in the same
// order: whole word, regular expression, ignore whitespace, HTML mode. MatchModes is filled by
// position, so a swap would test the wrong modes. Case sensitivity takes no part in the blocking.
void StringPairsDlg::OnUpdateWholeWord(wxUpdateUIEvent& event)
{
    UpdateMatchModeBox(event, m_wholeWordBox, MatchMode::WholeWord,
                       {m_wholeWordBox->GetValue(), m_regularExpressionBox->GetValue(),
                        m_ignoreWhitespaceBox->GetValue(), m_htmlModeBox->GetValue()});
}

void StringPairsDlg::OnUpdateRegularExpression(wxUpdateUIEvent& event)
{
    UpdateMatchModeBox(event, m_regularExpressionBox, MatchMode::RegularExpression,
                       {m_wholeWordBox->GetValue(), m_regularExpressionBox->GetValue(),
                        m_ignoreWhitespaceBox->GetValue(), m_htmlModeBox->GetValue()});
}

void StringPairsDlg::OnUpdateIgnoreWhitespace(wxUpdateUIEvent& event)
{
    UpdateMatchModeBox(event, m_ignoreWhitespaceBox, MatchMode::IgnoreWhitespace,
                       {m_wholeWordBox->GetValue(), m_regularExpressionBox->GetValue(),
                        m_ignoreWhitespaceBox->GetValue(), m_htmlModeBox->GetValue()});
}

void StringPairsDlg::OnUpdateHtmlMode(wxUpdateUIEvent& event)
{
    UpdateMatchModeBox(event, m_htmlModeBox, MatchMode::HtmlMode,
                       {m_wholeWordBox->GetValue(), m_regularExpressionBox->GetValue(),
                        m_ignoreWhitespaceBox->GetValue(), m_htmlModeBox->GetValue()});
}

void StringPairsDlg::OnOperationChoice(wxCommandEvent& event)
{
    // Here the control has to be asked: m_operation keeps its old value until the next transfer.
    // The search text is only disabled, not cleared, so it comes back when the user returns to
    // replacing.
    m_searchCtrl->Enable(m_operationChoice->GetSelection() == ReplaceHits);
    event.Skip();
}

void StringPairsDlg::OnOk(wxCommandEvent&)
{
    // The members must be brought up to date first, as the test below and the later StoreInto()
    // read them and not the controls.
    TransferDataFromWindow();
    // An empty search text is refused only when hits are to be replaced; the other operations do
    // without one. The dialog stays open with the user's input intact.
    if (m_searchText.empty() && m_operation == ReplaceHits) {
        wxMessageBox(_("Please enter a string"), wxTheApp->GetAppDisplayName(), wxOK | wxCENTRE);
        m_searchCtrl->SetFocus();
        return;
    }
    // Done only once the input is accepted and right before closing. A second pass over the same
    // text would turn "\r\n" into "\r\r\n"; after a refusal the next OK starts again from the LF
    // text in the controls.
    m_replaceText.Replace("\n", "\r\n");
    m_searchText.Replace("\n", "\r\n");
    EndModal(wxID_OK);
}

std::unique_ptr<CStringPair> AskNewPair(wxWindow* parent)
{
    StringPairsDlg dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    // Every value comes from the editor: a new pair's own defaults (case sensitivity on) are not what
    // the user saw in it.
    auto pair = std::make_unique<CStringPair>();
    dialog.StoreInto(*pair);
    return pair;
}

// The pair is loaded before the dialog is shown and written only on wxID_OK, so a cancelled edit
// needs no undoing.
bool AskEditPair(wxWindow* parent, CStringPair& pair)
{
    StringPairsDlg dialog(parent);
    dialog.LoadFrom(pair);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.StoreInto(pair);
    return true;
}
