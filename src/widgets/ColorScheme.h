// The program's one colour scheme: the colours of found text, file lines and the selected hit in the
// results, and the text, window and button colours of dialogs, or the system colours when the user
// keeps to them ("Use Windows Colors").
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class wxConfigBase;
class wxWindow;

class CColorScheme {
public:
    // Reads the system colours, so it must only run once the toolkit has started: use ColorScheme().
    CColorScheme();

    // Loads (load true) or saves (load false) every colour and the "Use Windows Colors" switch.
    // Colours are stored as "#rrggbb"; a stored text that is no colour leaves the colour as it was.
    // A null configuration does nothing.
    void Serialize(wxConfigBase* config, bool load);

    // Colours the window and all its descendants (tool bars, status bars and bitmap buttons are left
    // alone, with everything inside them): window and text colours, or the system ones.
    void ApplyToWindow(wxWindow* window) const;
    // Colours each child of the dialog like ApplyToWindow, the dialog itself in the button colours
    // (or the system ones), and repaints it.
    void ApplyToDialog(wxWindow* dialog) const;

    // The text and background colours of a row drawn by the program's own lists: the system
    // colours with "Use Windows Colors", else the scheme's.
    wxColour GetTextColour(bool selected) const;
    wxColour GetWindowColour(bool selected) const;

    // The colours the results draw found text and file names in on a row (selected or not). A colour
    // the user chose is drawn as chosen; one left at the program's default follows the row's text and
    // background so that it keeps its contrast, whatever the theme (a dark one makes the default blue
    // of file names unreadable).
    wxColour GetRowFoundColour(bool selected) const;
    wxColour GetRowFileColour(bool selected) const;

    // "Use Windows Colors": the system colours take the place of the last six colours.
    bool UseSystemColours() const { return m_useSystemColours; }
    void SetUseSystemColours(bool use) { m_useSystemColours = use; }

    // The stored colours themselves, whatever the switch says ("String Color", "Selected Found Color",
    // "File Color", "Text Color", ...). The options command sets them before saving.
    const wxColour& GetFoundTextColour() const { return m_foundText; }
    const wxColour& GetSelectedFoundColour() const { return m_selectedFound; }
    const wxColour& GetFileColour() const { return m_file; }
    const wxColour& GetTextColourSetting() const { return m_text; }
    const wxColour& GetSelectedTextColourSetting() const { return m_selectedText; }
    const wxColour& GetWindowColourSetting() const { return m_window; }
    const wxColour& GetSelectedWindowColourSetting() const { return m_selectedWindow; }
    const wxColour& GetButtonColour() const { return m_button; }
    const wxColour& GetButtonTextColour() const { return m_buttonText; }

    void SetFoundTextColour(const wxColour& colour) { m_foundText = colour; }
    void SetSelectedFoundColour(const wxColour& colour) { m_selectedFound = colour; }
    void SetFileColour(const wxColour& colour) { m_file = colour; }
    void SetTextColour(const wxColour& colour) { m_text = colour; }
    void SetSelectedTextColour(const wxColour& colour) { m_selectedText = colour; }
    void SetWindowColour(const wxColour& colour) { m_window = colour; }
    void SetSelectedWindowColour(const wxColour& colour) { m_selectedWindow = colour; }
    void SetButtonColour(const wxColour& colour) { m_button = colour; }
    void SetButtonTextColour(const wxColour& colour) { m_buttonText = colour; }

private:
    wxColour m_foundText;
    wxColour m_selectedFound;
    wxColour m_file;
    bool m_useSystemColours = true;
    wxColour m_text;
    wxColour m_selectedText;
    wxColour m_window;
    wxColour m_selectedWindow;
    wxColour m_button;
    wxColour m_buttonText;
};

// The process's colour scheme, made at the first call. The first call must come after the toolkit
// has started (the application's OnInit or later): the system colours cannot be read before.
CColorScheme& ColorScheme();

// Each of red, green and blue moved from `from` towards `to` by the fraction, truncated; opaque.
wxColour BlendColours(const wxColour& from, const wxColour& to, double fraction);
