#pragma once

#include <vector>

#include <wx/combobox.h>

// An editable drop-down field that remembers what the user ran: a history with the newest entry on top,
// kept in the configuration under Group_EntryName1..n (and the shown text under Group_EntryName),
// completed from while the user types at the end of the text. Its best width follows its entries.
class VmComboBox : public wxComboBox {
public:
    VmComboBox() { Init(); }
    VmComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               const wxArrayString& choices = wxArrayString(), long style = wxCB_DROPDOWN,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = wxComboBoxNameStr);

    // The most entries loaded and saved, completion on or off, whether leaving the field for another
    // window of the program commits its text, and whether completion compares case-sensitively.
    void Setup(int historyLength, bool completeWhileTyping, bool commitOnLeaving, bool caseSensitive);

    // Replaces entries and text by those stored under the group and entry name (an empty name keeps the
    // one given before; without any, nothing happens). When text is given and empty, it receives the
    // stored current text.
    void LoadHistory(const wxString& group = wxString(), const wxString& entryName = wxString(),
                     wxString* text = nullptr);
    // Commits the text, writes up to the history length entries and the text, and flushes the
    // configuration. Entries stored above the length are left as they are.
    void SaveHistory(const wxString& group = wxString(), const wxString& entryName = wxString());

    // Takes the field's text into the history.
    void Commit();
    // Puts text at the top of the history unless an entry is already equal to it (with case), then
    // selects that entry. False for an empty text.
    bool AddToHistory(const wxString& text);

    // Every text the program puts into the field enters its history.
    void SetValue(const wxString& text) override;

    int GetHistoryLength() const { return m_historyLength; }
    bool IsCompletingWhileTyping() const { return m_completeWhileTyping; }
    bool IsCommittingOnLeaving() const { return m_commitOnLeaving; }
    bool IsCaseSensitive() const { return m_caseSensitive; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void Init();
    std::vector<wxString> Entries() const;
    void OnText(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxString m_lastSeen; // the text at the previous change or commit: what completion compares with
    wxString m_group;
    wxString m_entryName;
    bool m_completeWhileTyping;
    bool m_commitOnLeaving;
    bool m_caseSensitive;
    int m_historyLength;

    wxDECLARE_DYNAMIC_CLASS(VmComboBox);
    wxDECLARE_EVENT_TABLE();
};
