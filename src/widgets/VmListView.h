// The program's report-style list: the toolkit's list view with copying, select all, unselect all, a
// modeless Find dialog, printing, print preview and page setup, reached through a context menu, keys
// (Ctrl+A, Ctrl+C, Ctrl+F, Ctrl+U, F3) and the standard command identifiers. Its owner fills its columns
// and items.
#pragma once

#include "widgets/FindDialogLink.h"

#include <wx/cmndata.h>
#include <wx/fdrepdlg.h>
#include <wx/listctrl.h>

class wxMenu;

class CVmListView : public wxListView {
public:
    CVmListView() = default;
    CVmListView(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
    ~CVmListView() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);

    // The item's texts in columns 0 to columnCount - 1 joined by the separator, then CR LF.
    virtual wxString GetItemLine(long item, int columnCount, const wxString& separator) const;
    virtual void EnsureItemVisible(long item);

    // The selected items (every item when none is), one line each with tab-separated columns and CR LF
    // line ends, as text on the clipboard. An empty list leaves the clipboard alone.
    void CopyToClipboard();
    // Opens the modeless "Find Text" dialog unless one is open.
    void ShowFindDialog();
    // Looks for the text from the item after the focused one (before it going up) in each item's line,
    // with the tree list's rule of case and whole words; the first hit is selected and focused. False,
    // without a message, when no further item holds it.
    bool FindText(const wxString& text, bool down, bool matchCase, bool wholeWord);
    // Unless Ctrl is held at that moment the other items are unselected first; the item is then brought
    // into view, selected and focused.
    void SelectFoundItem(long item);
    void UnselectAll();
    void SelectAll();
    void AppendContextMenuItems(wxMenu* menu);

    void Print();
    void PrintPreview();
    void PageSetup();

    wxFindReplaceDialog* GetFindDialog() const { return m_find.Get(); }
    wxFindReplaceData& GetFindData() { return m_findData; }
    wxPrintData& GetPrintData() { return m_printData; }
    wxPageSetupDialogData& GetPageSetupData() { return m_pageSetupData; }

private:
    void Init();
    // Whether Ctrl is down now; a found item then joins the selection.
    static bool IsControlHeld();
    bool FindWithData();

    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnPrintSetup(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUnselectAll(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);

    wxPrintData m_printData;
    wxPageSetupDialogData m_pageSetupData;
    wxFindReplaceData m_findData{wxFR_DOWN};
    FindDialogLink m_find;

    wxDECLARE_DYNAMIC_CLASS(CVmListView);
    wxDECLARE_EVENT_TABLE();
};
