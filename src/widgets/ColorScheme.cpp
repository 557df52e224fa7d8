/*
 * Keeps the process's one set of colours, reads and writes it through the configuration, and
 * applies it to windows and list rows. ColorScheme() makes the object at first use and a toolkit
 * module deletes it at shutdown. One switch decides whether the row getters read the system
 * colours afresh or return the stored ones. The window painters take their colours from those
 * getters, and the found-text and file-name getters use them as the background and text to
 * contrast with.
 */
#include "widgets/ColorScheme.h"

#include "widgets/ColourContrast.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/config.h>
#include <wx/module.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <algorithm>

namespace {

// Owned by ColorSchemeModule, which deletes it when the toolkit shuts down.
CColorScheme* g_scheme = nullptr;

// The colours of found text, the selected found text and file names until the user chooses others.
wxColour DefaultFoundText()
{
    return wxColour(255, 0, 0);
}
wxColour DefaultSelectedFound()
{
    return wxColour(192, 192, 192);
}
wxColour DefaultFile()
{
    return wxColour(0, 0, 255);
}

wxColour System(wxSystemColour which)
{
    return wxSystemSettings::GetColour(which);
}

// Tool bars, status bars and bitmap buttons draw themselves in their own colours; recolouring them
// (or the tools inside a tool bar) makes them look broken on most themes.
bool KeepsOwnColours(const wxWindow* window)
{
    // IsKindOf rather than wxDynamicCast, whose casts before the check are undefined behaviour.
    return window->IsKindOf(wxCLASSINFO(wxToolBar)) || window->IsKindOf(wxCLASSINFO(wxStatusBar)) ||
           window->IsKindOf(wxCLASSINFO(wxBitmapButton));
}

class ColorSchemeModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        delete g_scheme;
        // Cleared so that a toolkit started again in the same process gets a new scheme, not a
        // dangling pointer.
        g_scheme = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(ColorSchemeModule);
};

// The run-time class information is how the toolkit finds the module and calls OnInit and OnExit;
// no other code names it.
wxIMPLEMENT_DYNAMIC_CLASS(ColorSchemeModule, wxModule);

} // namespace

// The six system colours are copied once, here. A later theme change reaches the rows through the
// getters while the switch is on, but not these stored copies.
CColorScheme::CColorScheme()
    : m_foundText(DefaultFoundText()), m_selectedFound(DefaultSelectedFound()), m_file(DefaultFile()),
      m_text(System(wxSYS_COLOUR_WINDOWTEXT)), m_selectedText(System(wxSYS_COLOUR_HIGHLIGHTTEXT)),
      m_window(System(wxSYS_COLOUR_WINDOW)), m_selectedWindow(System(wxSYS_COLOUR_HIGHLIGHT)),
      m_button(System(wxSYS_COLOUR_BTNFACE)), m_buttonText(System(wxSYS_COLOUR_BTNTEXT))
{
}

void CColorScheme::Serialize(wxConfigBase* config, bool load)
{
    if (!config)
        return;
    auto colour = [config, load](const char* key, wxColour& value) {
        if (load) {
            // The present value is the default, so a missing key leaves the colour unchanged.
            wxString text =
                config->Read(key, value.IsOk() ? value.GetAsString(wxC2S_HTML_SYNTAX) : wxString());
            wxColour read;
            if (read.Set(text))
                value = read;
        } else if (value.IsOk()) {
            config->Write(key, value.GetAsString(wxC2S_HTML_SYNTAX));
        }
    };
    colour("String Color", m_foundText);
    colour("File Color", m_file);
    colour("Selected Found Color", m_selectedFound);
    if (load)
        config->Read("Use Windows Colors", &m_useSystemColours, m_useSystemColours);
    else
        config->Write("Use Windows Colors", m_useSystemColours);
    colour("Text Color", m_text);
    colour("Selected Text Color", m_selectedText);
    colour("Window Color", m_window);
    colour("Selected Window Color", m_selectedWindow);
    colour("Button Color", m_button);
    colour("Button Text Color", m_buttonText);
}

// The recursion ends at a window that keeps its own colours, so its children are not visited.
// Nothing is repainted here; setting a colour does not refresh a window by itself.
void CColorScheme::ApplyToWindow(wxWindow* window) const
{
    if (!window || KeepsOwnColours(window))
        return;
    window->SetBackgroundColour(GetWindowColour(false));
    window->SetForegroundColour(GetTextColour(false));
    for (wxWindow* child : window->GetChildren()) {
        // A dialog owned by this window is a window of its own, coloured when it is shown.
        if (!child->IsTopLevel())
            ApplyToWindow(child);
    }
}

void CColorScheme::ApplyToDialog(wxWindow* dialog) const
{
    if (!dialog)
        return;
    for (wxWindow* child : dialog->GetChildren()) {
        if (!child->IsTopLevel())
            ApplyToWindow(child);
    }
    // The dialog is not passed to ApplyToWindow, which would give it the window colour instead of
    // the button face.
    dialog->SetBackgroundColour(m_useSystemColours ? System(wxSYS_COLOUR_BTNFACE) : m_button);
    dialog->SetForegroundColour(m_useSystemColours ? System(wxSYS_COLOUR_BTNTEXT) : m_buttonText);
    dialog->Refresh(true);
}

wxColour CColorScheme::GetTextColour(bool selected) const
{
    if (m_useSystemColours)
        return System(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT);
    return selected ? m_selectedText : m_text;
}

wxColour CColorScheme::GetWindowColour(bool selected) const
{
    if (m_useSystemColours)
        return System(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW);
    return selected ? m_selectedWindow : m_window;
}

wxColour CColorScheme::GetRowFoundColour(bool selected) const
{
    const wxColour& colour = selected ? m_selectedFound : m_foundText;
    // The comparison is by value, so a user who picks exactly the default colour still gets the
    // adjusted one.
    if (colour != (selected ? DefaultSelectedFound() : DefaultFoundText()))
        return colour;
    return ReadableColour(colour, GetWindowColour(selected), GetTextColour(selected));
}

wxColour CColorScheme::GetRowFileColour(bool selected) const
{
    if (m_file != DefaultFile())
        return m_file;
    return ReadableColour(m_file, GetWindowColour(selected), GetTextColour(selected));
}

CColorScheme& ColorScheme()
{
    wxASSERT_MSG(wxTheApp, "the colour scheme reads system colours: start the toolkit first");
    if (!g_scheme)
        g_scheme = new CColorScheme;
    return *g_scheme;
}

wxColour BlendColours(const wxColour& from, const wxColour& to, double fraction)
{
    auto blend = [fraction](int a, int b) {
        // From 255 to 0 at 3/32 gives 231.09, cut to 231. The clamp matters for a fraction outside
        // 0 to 1: from 0 to 255 at 1.5 gives 382, which would wrap to 126 as a byte.
        int value = static_cast<int>(a + (b - a) * fraction);
        return static_cast<unsigned char>(std::clamp(value, 0, 255));
    };
    return wxColour(blend(from.Red(), to.Red()), blend(from.Green(), to.Green()),
                    blend(from.Blue(), to.Blue()), wxALPHA_OPAQUE);
}
