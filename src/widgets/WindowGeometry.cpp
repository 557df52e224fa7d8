/*
 * Carries a window's rectangle between the window, a line of text and the configuration, and keeps
 * unusable rectangles out on both ways. Loading parses the stored text over the values already
 * present; applying then checks the result against the monitors and centres the window if it does
 * not fit. Storing makes the same check first. While the window runs, NormalRectFollower refreshes
 * the geometry from move and size events, with a delay, so an owner should call Flush before
 * storing.
 */
#include "widgets/WindowGeometry.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// One "%d" as the C library reads it: leading blanks, a sign, digits. A number that does not fit
// an int counts as unreadable rather than wrapping around.
bool ReadInt(const wxString& text, size_t& pos, int& value)
{
    while (pos < text.length() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.length() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    size_t start = pos;
    int64_t number = 0;
    while (pos < text.length() && text[pos] >= '0' && text[pos] <= '9') {
        number = number * 10 + (text[pos] - '0');
        // One more than INT_MAX is let through because "-2147483648" needs it; the sign is applied
        // later and the range tested again. Stopping here also keeps long digit strings from
        // overflowing the 64-bit number.
        if (number > int64_t(INT_MAX) + 1)
            return false;
        ++pos;
    }
    if (pos == start)
        return false;
    number = negative ? -number : number;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

// "10,20,x" stores 10 and 20 and returns 2. Entries from the returned index on are untouched,
// which Parse relies on to keep its defaults.
int ParseNumberList(const wxString& text, int* numbers, int count)
{
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= text.length() || text[pos] != ',')
                return i;
            ++pos;
        }
        if (!ReadInt(text, pos, numbers[i]))
            return i;
    }
    return count;
}

void WindowGeometry::FromWindow(const wxWindow* window)
{
    wxRect rect = window->GetRect();
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
}

bool WindowGeometry::FromNormalWindow(const wxTopLevelWindow* window)
{
    if (!window->IsShown() || window->IsMaximized() || window->IsIconized() || window->IsFullScreen())
        return false;
    FromWindow(window);
    return true;
}

bool WindowGeometry::IsRectOffScreen(const wxRect& screen) const
{
    if (width <= 0 || height <= 0)
        return true;
    if (x < screen.x || y < screen.y)
        return true;
    // The sums are 64-bit because hand-written values could overflow an int. On a screen 1920 wide
    // starting at 0, x = 0 with width 1921 still fits (1920 > 1920 is false), while 1922 does not.
    return int64_t(x) + width - 1 > int64_t(screen.x) + screen.width ||
           int64_t(y) + height - 1 > int64_t(screen.y) + screen.height;
}

bool WindowGeometry::IsRectOffScreen() const
{
    return IsRectOffScreen(GetVirtualScreenRect());
}

void WindowGeometry::ApplyTo(wxWindow* window) const
{
    ApplyTo(window, GetVirtualScreenRect(), CanPlaceWindows());
}

void WindowGeometry::ApplyTo(wxWindow* window, const wxRect& virtualScreen, bool placeWindows) const
{
    if (IsRectOffScreen(virtualScreen)) {
        window->Centre(wxBOTH);
        return;
    }
    // A rectangle kept from a smaller layout (or written by hand) never hides what the window needs.
    wxSize size(width, height);
    // Each dimension is raised separately: 200x150 with a minimum of 300x100 becomes 300x150.
    size.IncTo(window->GetMinSize());
    // A monitor left of or above the main one makes -1 a real coordinate; without the flag,
    // SetSize would read it as "not given".
    if (placeWindows)
        window->SetSize(x, y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
    else
        window->SetSize(size);
}

wxString WindowGeometry::Format() const
{
    return wxString::Format("%d,%d,%d,%d,%d,%d", x, y, width, height, maximized ? 1 : 0, iconized ? 1 : 0);
}

void WindowGeometry::Parse(const wxString& text)
{
    // The rectangle starts from its present values and the flags from 0, so "10,20" moves the
    // rectangle, keeps its size and clears both flags.
    int numbers[6] = {x, y, width, height, 0, 0};
    ParseNumberList(text, numbers, 6);
    x = numbers[0];
    y = numbers[1];
    width = numbers[2];
    height = numbers[3];
    maximized = numbers[4] != 0;
    iconized = numbers[5] != 0;
}

void WindowGeometry::SetDefaultSize(const wxSize& size)
{
    if (width <= 0 || height <= 0) {
        width = size.x;
        height = size.y;
    }
}

wxRect GetVirtualScreenRect()
{
    // The box can cover areas that no monitor shows: 1920x1080 beside 1280x1024 gives 3200x1080,
    // including a strip below the smaller one.
    wxRect all;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        all = all.IsEmpty() ? wxDisplay(i).GetGeometry() : all.Union(wxDisplay(i).GetGeometry());
    return all;
}

wxRect GetWorkAreaOf(const wxWindow* window)
{
    int display = wxNOT_FOUND;
    if (window && window->IsShown())
        display = wxDisplay::GetFromWindow(window);
    const wxWindow* parent = window ? window->GetParent() : nullptr;
    if (display == wxNOT_FOUND && parent && parent->IsShown())
        display = wxDisplay::GetFromWindow(parent);
    // Reached when neither the window nor its parent is on a display; the centre of the rectangle
    // then decides. A null window, or a centre outside all monitors, falls through to display 0.
    if (display == wxNOT_FOUND && window) {
        const wxRect rect = window->GetRect();
        display = wxDisplay::GetFromPoint(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }
    return wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
}

wxRect FitRectInside(const wxRect& rect, const wxRect& area)
{
    wxRect fitted(rect.GetPosition(), rect.GetSize());
    // The size is cut before the position is clamped, since std::clamp needs an upper bound not
    // below the lower one. In an area from 0 to 1920, x = 1800 with width 400 moves to 1520.
    fitted.width = std::min(fitted.width, area.width);
    fitted.height = std::min(fitted.height, area.height);
    fitted.x = std::clamp(fitted.x, area.x, area.x + area.width - fitted.width);
    fitted.y = std::clamp(fitted.y, area.y, area.y + area.height - fitted.height);
    return fitted;
}

void NormalRectFollower::Follow(wxTopLevelWindow* window, WindowGeometry* geometry)
{
    m_window = window;
    m_geometry = geometry;
    // The handlers keep a pointer to this follower, so it must stay at its address while the
    // window sends events. Skipping the event lets the window's own size and move handling go on.
    auto follow = [this](wxEvent& event) {
        event.Skip();
        // One check at a time: a drag sends many events, and the last one is what counts.
        if (m_pending || !m_window->IsShown())
            return;
        m_pending = true;
        m_window->CallAfter([this] {
            if (m_pending)
                Take();
        });
    };
    window->Bind(wxEVT_SIZE, follow);
    window->Bind(wxEVT_MOVE, follow);
}

void NormalRectFollower::Flush()
{
    if (m_pending)
        Take();
}

void NormalRectFollower::Take()
{
    // Clearing the flag first turns a check still queued after Flush into a no-op, unless a newer
    // event has set it again.
    m_pending = false;
    m_geometry->FromNormalWindow(m_window);
}

bool CanPlaceWindows()
{
    return wxGetDisplayInfo().type != wxDisplayWayland;
}

bool LoadWindowGeometry(WindowGeometry& geometry, const wxString& key)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || key.empty())
        return false;
    wxString text = config->Read(key, wxString());
    if (text.empty())
        return false;
    // True means that text was found, not that all of it could be read; Parse keeps the old
    // numbers where it stops.
    geometry.Parse(text);
    return true;
}

void StoreWindowGeometry(const WindowGeometry& geometry, const wxString& key)
{
    wxConfigBase* config = wxConfigBase::Get();
    // An off-screen rectangle is not written, so the last usable value stays under the key.
    if (!config || key.empty() || geometry.IsRectOffScreen())
        return;
    config->Write(key, geometry.Format());
    config->Flush();
}
