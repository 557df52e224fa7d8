// Helpers shared by the GUI test programs: an isolated configuration, event pumping, command and
// update-UI events, scripted answers to modal dialogs, and drawing into a memory bitmap.
#pragma once

#include <wx/config.h>
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/window.h>

#include <functional>
#include <string>

namespace qmtest {

// Installs a wxFileConfig on a fresh file in the test program's temporary folder as the global
// configuration, and puts the previous one back when it goes out of scope.
class ScopedTestConfig {
public:
    ScopedTestConfig();
    ~ScopedTestConfig();
    ScopedTestConfig(const ScopedTestConfig&) = delete;
    ScopedTestConfig& operator=(const ScopedTestConfig&) = delete;

    wxFileConfig& Config() { return *m_config; }
    const wxString& Path() const { return m_path; }
    // Writes the configuration out and reads the file's text (to check what was really stored).
    std::string FileText();

private:
    wxString m_path;
    wxFileConfig* m_config; // owned; installed as the global configuration while this lives
    wxConfigBase* m_previous;
    // Files kept beside the configuration (the string-pair list) go to a folder of this test's own:
    // test programs run side by side.
    wxString m_configHome;
    bool m_hadConfigHome = false;
    wxString m_previousConfigHome;
};

// Runs the event loop until cond() holds or timeoutMs passes; returns cond()'s last value.
bool Pump(const std::function<bool()>& cond, int timeoutMs = 5000);
// Runs pending events for about ms milliseconds.
void PumpFor(int ms);

// Sends a command event (menu, button, ...) with the given id to the window's event handler.
bool SendCommand(wxWindow* window, int id, wxEventType type = wxEVT_MENU);

struct UpdateUiState {
    bool enabled = true;
    bool checked = false;
    bool setEnabled = false; // a handler decided the enabled state
    bool setChecked = false;
};
// Asks the window's update-UI handlers about id, as the toolkit does on idle.
UpdateUiState QueryUpdateUi(wxWindow* window, int id);

// Answers modal dialogs while it lives: each dialog about to be shown modally is passed to answer(),
// which may inspect or drive it and returns the id ShowModal() returns without showing the dialog;
// returning wxID_NONE lets the dialog be shown for real (end it yourself, e.g. with CallAfter).
// wxMessageDialog and the other native GTK dialogs pass through here too.
class ModalAnswerer : public wxModalDialogHook {
public:
    explicit ModalAnswerer(std::function<int(wxDialog*)> answer);
    ~ModalAnswerer() override;
    int Count() const { return m_count; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::function<int(wxDialog*)> m_answer;
    int m_count = 0;
};

// Draws with paint() into a white memory bitmap of the given size and returns the pixels.
wxImage RenderToImage(const wxSize& size, const std::function<void(wxDC&)>& paint);
// Whether the image holds a pixel within tolerance of the colour inside rect (whole image by default).
bool HasColour(const wxImage& image, const wxColour& colour, const wxRect& rect = wxRect(), int tolerance = 8);

// A fresh, empty folder inside the test program's temporary folder.
wxString MakeTempFolder(const wxString& prefix = "gui");

} // namespace qmtest
