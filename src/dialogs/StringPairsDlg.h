// The editor of one search/replace pair: both texts, the five switches, what the pair does (replace its
// hits, or add the replace text at the top or the bottom of each file) and a comment. It works on its
// own members; the opener fills them from a pair and copies them back after OK.
#pragma once

#include "run/StringPair.h"
#include "widgets/DialogEx.h"

#include <wx/intl.h>

#include <memory>

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxUpdateUIEvent;

constexpr int ID_STRING_PAIRS_DLG = 10107;
constexpr int ID_PAIR_SEARCH_TEXT = 10013;
constexpr int ID_PAIR_REPLACE_TEXT = 10011;
constexpr int ID_PAIR_CASE_SENSITIVE = 10108;
constexpr int ID_PAIR_WHOLE_WORD = 10109;
constexpr int ID_PAIR_REGULAR_EXPRESSION = 10110;
constexpr int ID_PAIR_IGNORE_WHITESPACE = 10111;
constexpr int ID_PAIR_HTML_MODE = 10112;
constexpr int ID_PAIR_OPERATION = 10086;
constexpr int ID_PAIR_COMMENT = 10114;

class StringPairsDlg : public wxDialogEx {
public:
    StringPairsDlg() = default;
    StringPairsDlg(wxWindow* parent, wxWindowID id = ID_STRING_PAIRS_DLG,
                   const wxString& caption = _("Search/Replace"), const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // The nine values the dialog edits, from and into a pair. The pair's ignored flag, repeat count
    // and everything else stay the pair's own.
    void LoadFrom(const CStringPair& pair);
    void StoreInto(CStringPair& pair) const;

    // Texts hold CR LF line ends before the dialog opens and after OK, LF while it is open.
    wxString m_searchText;
    wxString m_replaceText;
    bool m_caseSensitive = false;
    bool m_wholeWord = false;
    bool m_regularExpression = false;
    bool m_ignoreWhitespace = false;
    bool m_htmlMode = false;
    int m_operation = ReplaceHits;
    wxString m_comment;

    wxTextCtrl* m_searchCtrl = nullptr;
    wxTextCtrl* m_replaceCtrl = nullptr;
    wxCheckBox* m_caseSensitiveBox = nullptr;
    wxCheckBox* m_wholeWordBox = nullptr;
    wxCheckBox* m_regularExpressionBox = nullptr;
    wxCheckBox* m_ignoreWhitespaceBox = nullptr;
    wxCheckBox* m_htmlModeBox = nullptr;
    wxStaticText* m_operationLabel = nullptr;
    wxChoice* m_operationChoice = nullptr;
    wxTextCtrl* m_commentCtrl = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnUpdateWholeWord(wxUpdateUIEvent& event);
    void OnUpdateRegularExpression(wxUpdateUIEvent& event);
    void OnUpdateIgnoreWhitespace(wxUpdateUIEvent& event);
    void OnUpdateHtmlMode(wxUpdateUIEvent& event);
    void OnOperationChoice(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(StringPairsDlg);
    wxDECLARE_EVENT_TABLE();
};

// Asks for a new pair in the editor: a pair made from the editor's values (every switch off unless the
// user turned it on), or null when the editor was cancelled.
std::unique_ptr<CStringPair> AskNewPair(wxWindow* parent);
// Opens the editor on the pair and writes the values back on OK; false, with the pair untouched,
// otherwise.
bool AskEditPair(wxWindow* parent, CStringPair& pair);
