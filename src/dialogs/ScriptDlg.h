// The String Pairs dialog: the main window's list of search/replace pairs, edited on copies. Each row is
// one pair, checked while the pair takes part in runs, with the list buttons under it and the pair
// editor behind Add, Insert, Edit and a double click.
#pragma once

#include "dialogs/PairListEditor.h"
#include "run/StringPair.h"
#include "widgets/DialogEx.h"

#include <wx/intl.h>

class VmCheckList;

constexpr int ID_SCRIPT_DLG = 10116;
constexpr int ID_SCRIPT_LIST = 10117;

class ScriptDlg : public wxDialogEx {
public:
    ScriptDlg() = default;
    ScriptDlg(wxWindow* parent, wxWindowID id = ID_SCRIPT_DLG, const wxString& caption = _("String Pairs"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(228, 150),
              long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // The dialog owns the pairs from here until TakePairs() or its end; the list shows them when the
    // dialog opens.
    void SetPairs(CStringPairArray pairs) { m_editor.SetPairs(std::move(pairs)); }
    CStringPairArray TakePairs() { return m_editor.TakePairs(); }

    PairListEditor& GetEditor() { return m_editor; }
    VmCheckList* GetList() const { return m_list; }

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);

    PairListEditor m_editor;
    VmCheckList* m_list = nullptr;

    wxDECLARE_DYNAMIC_CLASS(ScriptDlg);
    wxDECLARE_EVENT_TABLE();
};

// The String Pairs command: opens the dialog on copies of `pairs` (without their searchers). On OK the
// edited pairs replace `pairs`, both texts become `marker`, and true returns; the caller then shows the
// texts in its fields. On any other end everything is left as it was and false returns.
bool EditStringPairs(wxWindow* parent, CStringPairArray& pairs, wxString& searchText, wxString& replaceText,
                     const wxString& marker);
