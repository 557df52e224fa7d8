#pragma once

#include "widgets/FindDialogLink.h"

#include <wx/fdrepdlg.h>
#include <wx/stc/stc.h>

class wxMenu;

// The program's text view: a styled text control with a margin for the hit marker, an edit context menu
// whose entries follow the control's state, and a find dialog (Ctrl+F) with F3 to find again.
class VmStc : public wxStyledTextCtrl {
public:
    VmStc();
    VmStc(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxSTCNameStr);
    ~VmStc() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxSTCNameStr);

    // Margin 1 becomes a 16-pixel symbol margin showing only marker 4, a circle in the system highlight
    // colour; the owner adds marker 4 to the lines it wants marked.
    void SetupHitIndicator();
    // The text, caret, selection and line numbers in the colours of the scheme's rows (the theme's, with
    // "Use Windows Colors"): the control's own black on white is unreadable beside a dark theme. Runs
    // at creation and again from SetupHitIndicator, since clearing the styles resets the line numbers.
    void ApplyThemeColours();

    // Appends undo, redo, cut, copy, paste, delete, select all and find, each enabled by the control's
    // state (read-only, selection, undo and redo, what can be pasted).
    bool BuildContextMenu(wxMenu& menu);

    // One find step with the event's text and flags: downwards from the selection's end, upwards from
    // its start. The match found is selected whole, however many bytes it takes. False when there is none.
    bool DoFind(wxFindDialogEvent& event);

    // Where the edit menu opens for a context-menu request at screenPosition: that point, or the caret
    // when the point lies outside the control (as for the menu key, which gives no point).
    wxPoint GetContextMenuPoint(const wxPoint& screenPosition);

    // The open find dialog, null when none is open, and the text and flags it shares with the control.
    wxFindReplaceDialog* GetFindDialog() const { return m_find.Get(); }
    const wxFindReplaceData& GetFindData() const { return m_findData; }

private:
    void Init();

    void OnDelete(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void ShowFindDialog();

    FindDialogLink m_find;
    wxFindReplaceData m_findData;

    wxDECLARE_DYNAMIC_CLASS(VmStc);
    wxDECLARE_EVENT_TABLE();
};
