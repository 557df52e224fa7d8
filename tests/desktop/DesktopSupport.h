// What the tests under a window manager share: the rectangle a window really has on the screen (its
// frame included), as the X server and the window manager see it rather than as the toolkit believes.
#pragma once

#include <wx/stopwatch.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include "support/GuiTestSupport.h"
#include "widgets/WindowGeometry.h"

#include <cstdlib>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const wxRect& r)
{
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace desktoptest {

// Equal rectangles, but for a pixel: at a scale of 2 the window manager's frame is halved, and an odd
// frame width is rounded.
inline bool NearlyEqual(const wxRect& a, const wxRect& b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
}

// The window with its window-manager frame, in screen coordinates; empty before it is realised.
inline wxRect FrameOnScreen(const wxTopLevelWindow* window)
{
    GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
    if (!gdk || !gdk_window_is_visible(gdk))
        return wxRect();
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk, &r);
    return wxRect(r.x, r.y, r.width, r.height);
}

// Waits until the window is on screen and has kept one rectangle for a moment: a window manager
// answers a map or a change of state with several moves.
inline wxRect SettledFrame(const wxTopLevelWindow* window, int timeoutMs = 5000)
{
    wxRect last;
    wxStopWatch unchanged;
    qmtest::Pump(
        [&] {
            const wxRect now = FrameOnScreen(window);
            if (now != last || now.IsEmpty()) {
                last = now;
                unchanged.Start();
            }
            return unchanged.Time() >= 300;
        },
        timeoutMs);
    return last;
}

// The rectangle inside the area, but for a pixel at its right and bottom edges (see NearlyEqual).
inline bool NearlyInside(const wxRect& rect, const wxRect& area)
{
    return wxRect(area.x, area.y, area.width + 1, area.height + 1).Contains(rect);
}

inline wxRect WorkArea()
{
    return GetWorkAreaOf(nullptr);
}

} // namespace desktoptest
