#pragma once

#include "widgets/FindDialogLink.h"

#include <wx/checklst.h>
#include <wx/fdrepdlg.h>

class wxMenu;

// The program's check list: rows of text with a check box each, in the colour scheme, with copy
// (Ctrl+C) and find (Ctrl+F, F3) built in and on a context menu. Row texts are shown as given except that
// a doubled "&" shows as one, as the texts of menus and labels do.
class VmCheckList : public wxCheckListBox {
public:
    enum { ID_COPY = 19906, ID_FIND = 19907 };

    VmCheckList() = default;
    VmCheckList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, int n = 0, const wxString choices[] = nullptr,
                long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxListBoxNameStr);
    VmCheckList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                const wxArrayString& choices, long style = 0,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListBoxNameStr);
    ~VmCheckList() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, int n = 0, const wxString choices[] = nullptr,
                long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxListBoxNameStr);

    void SetString(unsigned int n, const wxString& text) override;

    // Appends "&Copy" and "&Find".
    void BuildContextMenu(wxMenu& menu);

    // Selects the first row after the selected one (from the first or last row when none is selected) whose
    // text holds `text`; no wrapping around. False, with the selection unchanged, when no row has it.
    bool FindItem(const wxString& text, bool down, bool matchCase, bool wholeWord);

    // The open find dialog, null when none is open, and the text and flags it shares with the list.
    wxFindReplaceDialog* GetFindDialog() const { return m_find.Get(); }
    const wxFindReplaceData& GetFindData() const { return m_findData; }

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override;

private:
    void ApplyColourScheme();
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    bool FindWithData();

    wxFindReplaceData m_findData{wxFR_DOWN};
    FindDialogLink m_find;

    wxDECLARE_DYNAMIC_CLASS(VmCheckList);
    wxDECLARE_EVENT_TABLE();
};
