/*
 * Isolates a GUI test from the user's settings and drives windows without a person at the
 * keyboard. Temporary paths come from TMPDIR, or /tmp when it is unset or empty, and the scoped
 * configuration swaps both the global wxConfigBase and XDG_CONFIG_HOME, then puts them back in its
 * destructor. Events are either sent straight to a window's handlers or left to the pumping loops,
 * which poll in 5 ms steps. These helpers belong on the GUI thread, since they dispatch events and
 * draw.
 */
#include "support/GuiTestSupport.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <unistd.h>

namespace qmtest {

namespace {

wxString TempBase()
{
    const char* base = std::getenv("TMPDIR");
    return wxString::FromUTF8(base && *base ? base : "/tmp");
}

} // namespace

wxString MakeTempFolder(const wxString& prefix)
{
    std::string pattern = (TempBase() + "/" + prefix + ".XXXXXX").ToStdString(wxConvUTF8);
    // mkdtemp replaces the XXXXXX inside pattern itself, so pattern holds the real folder name
    // afterwards. On failure the caller gets an empty string.
    if (!mkdtemp(pattern.data()))
        return wxString();
    return wxString::FromUTF8(pattern);
}

ScopedTestConfig::ScopedTestConfig()
{
    std::string pattern = (TempBase() + "/config.XXXXXX").ToStdString(wxConvUTF8);
    int fd = mkstemp(pattern.data());
    if (fd >= 0)
        close(fd);
    m_path = wxString::FromUTF8(pattern);
    m_config = new wxFileConfig("Quillmark", "", m_path, "", wxCONFIG_USE_LOCAL_FILE);
    m_previous = wxConfigBase::Set(m_config);
    // The result tells an unset variable from an empty one, so the destructor knows whether to
    // restore or unset it.
    m_hadConfigHome = wxGetEnv("XDG_CONFIG_HOME", &m_previousConfigHome);
    m_configHome = MakeTempFolder("config-home");
    wxSetEnv("XDG_CONFIG_HOME", m_configHome);
}

ScopedTestConfig::~ScopedTestConfig()
{
    wxConfigBase* mine = wxConfigBase::Set(m_previous);
    // Deleting a wxFileConfig writes unsaved changes to its file, so the file is removed only
    // after this.
    delete mine;
    wxRemoveFile(m_path);
    if (m_hadConfigHome)
        wxSetEnv("XDG_CONFIG_HOME", m_previousConfigHome);
    else
        wxUnsetEnv("XDG_CONFIG_HOME");
    if (!m_configHome.empty())
        wxFileName::Rmdir(m_configHome, wxPATH_RMDIR_RECURSIVE);
}

std::string ScopedTestConfig::FileText()
{
    m_config->Flush();
    wxFFile file(m_path, "rb");
    wxString text;
    if (file.IsOpened())
        file.ReadAll(&text, wxConvUTF8);
    return text.ToStdString(wxConvUTF8);
}

bool Pump(const std::function<bool()>& cond, int timeoutMs)
{
    wxStopWatch watch;
    // A condition that already holds returns true before any event is processed. After a timeout
    // it is evaluated once more, so cond must bear repeated calls.
    while (!cond()) {
        if (watch.Time() > timeoutMs)
            return cond();
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

void PumpFor(int ms)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

bool SendCommand(wxWindow* window, int id, wxEventType type)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(event);
}

UpdateUiState QueryUpdateUi(wxWindow* window, int id)
{
    wxUpdateUIEvent event(id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
    UpdateUiState state;
    // Without a handler's decision the struct's defaults stand: enabled and unchecked.
    state.setEnabled = event.GetSetEnabled();
    state.setChecked = event.GetSetChecked();
    if (state.setEnabled)
        state.enabled = event.GetEnabled();
    if (state.setChecked)
        state.checked = event.GetChecked();
    return state;
}

ModalAnswerer::ModalAnswerer(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer))
{
    Register();
}

ModalAnswerer::~ModalAnswerer()
{
    Unregister();
}

int ModalAnswerer::Enter(wxDialog* dialog)
{
    // Counted before the answer runs, so dialogs answered with wxID_NONE count too.
    ++m_count;
    return m_answer(dialog);
}

void ModalAnswerer::Exit(wxDialog*) {}

wxImage RenderToImage(const wxSize& size, const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(size, 24);
    {
        // The inner scope destroys the DC, which releases the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

bool HasColour(const wxImage& image, const wxColour& colour, const wxRect& rect, int tolerance)
{
    wxRect area = rect.IsEmpty() ? wxRect(0, 0, image.GetWidth(), image.GetHeight()) : rect;
    // Clipping keeps pixel reads inside the image: in a 100x50 image, a 20x20 rect at (90, 40)
    // scans x 90 to 99 and y 40 to 49.
    area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
                return true;
    return false;
}

} // namespace qmtest
