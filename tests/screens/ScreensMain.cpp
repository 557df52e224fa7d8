// qm_screens OUTDIR [NAME...]: shows each registered window (or those named), photographs what the screen
// shows of it and writes OUTDIR/<name>.png. Needs a display; scripts/screens starts one.
#include "Screens.h"

#include "widgets/FirstShow.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qmscreens {

std::vector<Screen>& Screens()
{
    static std::vector<Screen> screens;
    return screens;
}

void PumpFor(int ms)
{
    const wxLongLong until = wxGetLocalTimeMillis() + ms;
    while (wxGetLocalTimeMillis() < until) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

wxSize ScreenSized(const wxSize& size)
{
    wxSize sized = size;
    sized.DecTo(wxDisplay(0u).GetClientArea().GetSize());
    return sized;
}

} // namespace qmscreens

namespace {

using qmscreens::PumpFor;

// What the screen shows of the window: native controls draw themselves, so the window is photographed
// from the screen rather than asked to paint into memory.
wxImage Photograph(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.width, rect.height, 24);
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

bool Wanted(const qmscreens::Screen& screen, int argc, char** argv)
{
    if (argc <= 2)
        return true;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], screen.name) == 0)
            return true;
    return false;
}

int Run(int argc, char** argv)
{
    const wxString outDir = wxString::FromUTF8(argv[1]);
    if (!wxFileName::Mkdir(outDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "qm_screens: cannot make %s\n", argv[1]);
        return 1;
    }
    wxInitAllImageHandlers();
    // The pointer waits in the screen's far corner, away from every window, so no tooltip covers a
    // picture. It is moved by GDK: the toolkit's simulator asks a top window for its scale, and
    // there is none yet.
    if (GdkDisplay* display = gdk_display_get_default()) {
        const wxRect whole = wxDisplay(0u).GetGeometry();
        gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                        gdk_display_get_default_screen(display), whole.GetRight(), whole.GetBottom());
    }
    PumpFor(50);
    // Windows read and write their settings here, never in the user's configuration.
    const wxString settings = wxFileName::CreateTempFileName("qm_screens");
    delete wxConfigBase::Set(
        new wxFileConfig(wxString(), wxString(), settings, wxString(), wxCONFIG_USE_LOCAL_FILE));
    int written = 0;
    int failed = 0;
    for (const qmscreens::Screen& screen : qmscreens::Screens()) {
        if (!Wanted(screen, argc, argv))
            continue;
        wxWindow* window = screen.make();
        if (!window) {
            std::fprintf(stderr, "qm_screens: %s built no window\n", screen.name);
            ++failed;
            continue;
        }
        window->Move(0, 0);
        // As the program prepares each of its windows (the frames made only for pictures included).
        if (auto* topLevel = wxDynamicCast(window, wxTopLevelWindow))
            PrepareFirstShow(topLevel);
        window->Show();
        window->Raise();
        PumpFor(400);
        if (screen.afterShow) {
            screen.afterShow(window);
            PumpFor(300);
        }
        window->Update();
        PumpFor(100);
        // A window the screen cannot hold is a fault of the window, whatever its picture shows.
        const wxSize room = wxDisplay(0u).GetClientArea().GetSize();
        const wxSize size = window->GetSize();
        if (size.x > room.x || size.y > room.y) {
            std::fprintf(stderr, "qm_screens: %s is %dx%d, larger than the screen's %dx%d\n", screen.name,
                         size.x, size.y, room.x, room.y);
            ++failed;
        }
        const wxString path = wxFileName(outDir, wxString::FromUTF8(screen.name), "png").GetFullPath();
        if (Photograph(window).SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
            ++written;
        } else {
            std::fprintf(stderr, "qm_screens: cannot write %s\n", static_cast<const char*>(path.utf8_str()));
            ++failed;
        }
        window->Destroy();
        PumpFor(50);
    }
    delete wxConfigBase::Set(nullptr);
    wxRemoveFile(settings);
    if (written == 0 && failed == 0) {
        std::fprintf(stderr, "qm_screens: no window of that name\n");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qm_screens OUTDIR [NAME...] | qm_screens --list\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const qmscreens::Screen& screen : qmscreens::Screens())
            std::printf("%s\n", screen.name);
        return 0;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr,
                     "qm_screens needs a display: DISPLAY is not set (scripts/screens starts Xvfb).\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // The same character locale as the program: the toolkit shows non-ASCII text only under UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");

    // Our own arguments are no business of the toolkit's command line.
    int toolkitArgc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "qm_screens: the toolkit could not start on display %s\n", display);
        return 1;
    }
    wxLog::SetLogLevel(wxLOG_Warning);
    const int result = Run(argc, argv);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
