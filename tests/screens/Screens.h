// The windows the screens program shows and photographs, one PNG each. A window joins by registering
// itself from its own file in this folder:
//
//     QM_SCREEN("options", [] { return new OptionsSheet(...); });
//
// The program shows the window, lets it draw, writes <name>.png and destroys the window.
#pragma once

#include <wx/window.h>

#include <functional>
#include <vector>

namespace qmscreens {

struct Screen {
    const char* name;
    // Builds the top-level window (frame or dialog) to photograph, hidden; the program shows it.
    std::function<wxWindow*()> make;
    // Runs once the window is shown and has drawn, for what only a shown window can do (focus, a
    // selection, a scrolled position). May be empty.
    std::function<void(wxWindow*)> afterShow;
};

std::vector<Screen>& Screens();

// Lets the toolkit run (draw, deliver events) for about ms milliseconds.
void PumpFor(int ms);

// The size, no larger than the screen's work area: a frame made for a picture fits every pass.
wxSize ScreenSized(const wxSize& size);

struct Registrar {
    explicit Registrar(Screen screen) { Screens().push_back(std::move(screen)); }
};

} // namespace qmscreens

#define QM_SCREEN_CONCAT2(a, b) a##b
#define QM_SCREEN_CONCAT(a, b) QM_SCREEN_CONCAT2(a, b)
#define QM_SCREEN(...)                                                                                       \
    static const ::qmscreens::Registrar QM_SCREEN_CONCAT(qmScreenRegistrar,                                  \
                                                         __LINE__)(::qmscreens::Screen{__VA_ARGS__})
