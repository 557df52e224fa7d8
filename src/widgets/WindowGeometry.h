// A window's rectangle as kept in the configuration ("x,y,width,height,maximized,iconized"), and
// the rule that a rectangle off the virtual screen (the bounding box of all monitors) is never used.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTopLevelWindow;
class wxWindow;

class WindowGeometry {
public:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Read from and written to the configuration only; nothing sets them from the window.
    bool maximized = false;
    bool iconized = false;

    // Position and size of the window; the two flags stay.
    void FromWindow(const wxWindow* window);
    // Position and size of a window shown in its normal state (neither maximised, minimised nor full
    // screen), and true; a window in any other state leaves the geometry as it is. The flags stay.
    bool FromNormalWindow(const wxTopLevelWindow* window);

    // True when the rectangle is empty or does not fit on the virtual screen. The right and bottom
    // edges may reach one pixel past the screen.
    bool IsRectOffScreen(const wxRect& virtualScreen) const;
    bool IsRectOffScreen() const;

    // Centres the window when the rectangle is off screen, else gives it the rectangle, never smaller
    // than the window's minimum size. Where the window manager places windows itself (Wayland), only
    // the size is set.
    void ApplyTo(wxWindow* window) const;
    void ApplyTo(wxWindow* window, const wxRect& virtualScreen, bool placeWindows) const;

    wxString Format() const;
    // Takes as many of the six numbers as the text holds, in order, up to the first that is missing
    // or unreadable: the four numbers absent keep their values, absent flags become false.
    void Parse(const wxString& text);

    // Width and height become the given size when either of them is not above 0.
    void SetDefaultSize(const wxSize& size);
};

// Reads up to count comma-separated numbers ("%d,%d,..." as the C library reads it) into numbers,
// stopping at the first one missing or unreadable; returns how many were read.
int ParseNumberList(const wxString& text, int* numbers, int count);

// The bounding rectangle of all monitors.
wxRect GetVirtualScreenRect();
// The work area (without panels and docks) of the monitor that shows the window; for a window not
// shown yet, of the monitor of its parent when it has one, else of the monitor under its rectangle.
wxRect GetWorkAreaOf(const wxWindow* window);
// The rectangle made no larger than area and moved inside it.
wxRect FitRectInside(const wxRect& rect, const wxRect& area);

// Keeps a geometry's rectangle at a window's normal (restored) rectangle while the window is shown; the
// flags stay. A move or size is taken once the events that came with it are handled: a window manager
// may report the rectangle of a window it maximises before the maximised state, and that rectangle must
// never be taken for the normal one.
class NormalRectFollower {
public:
    // From now on; both live as long as the follower.
    void Follow(wxTopLevelWindow* window, WindowGeometry* geometry);
    // Takes now what a move or size left for later.
    void Flush();

private:
    void Take();

    wxTopLevelWindow* m_window = nullptr;
    WindowGeometry* m_geometry = nullptr;
    bool m_pending = false;
};

// False where windows cannot place themselves (Wayland): positions are left to the window manager.
bool CanPlaceWindows();

// Parses the geometry stored under key in the global configuration, when there is one and the value
// is not empty. Returns whether a value was read.
bool LoadWindowGeometry(WindowGeometry& geometry, const wxString& key);
// Writes the geometry under key and flushes, unless there is no configuration, the key is empty
// or the rectangle is off screen.
void StoreWindowGeometry(const WindowGeometry& geometry, const wxString& key);
