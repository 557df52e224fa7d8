// The stored window rectangle: its text form, partial values, the off-screen rule against a given
// virtual screen, and what applying it does to a window.
#include "widgets/ProgressDialogEx.h"
#include "widgets/WindowGeometry.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

WindowGeometry Make(int x, int y, int w, int h, bool maximized = false, bool iconized = false)
{
    WindowGeometry g;
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = h;
    g.maximized = maximized;
    g.iconized = iconized;
    return g;
}

std::string Text(const WindowGeometry& g)
{
    return g.Format().ToStdString();
}

} // namespace

TEST(WindowGeometry, FormatAndParseTable)
{
    struct Case {
        const char* start; // geometry before parsing, in the text form
        const char* stored;
        const char* expected;
    } cases[] = {
        {"0,0,0,0,0,0", "100,100,400,300,1,0", "100,100,400,300,1,0"},
        {"0,0,0,0,0,0", "-1280,5,640,480,0,1", "-1280,5,640,480,0,1"},
        // Only two numbers: width and height keep their values (0), so the rectangle is unusable.
        {"0,0,0,0,0,0", "10,20", "10,20,0,0,0,0"},
        // Numbers missing from the end keep what the geometry had; missing flags become false.
        {"1,2,3,4,1,1", "7,8,9", "7,8,9,4,0,0"},
        {"1,2,3,4,1,1", "7,8,9,10", "7,8,9,10,0,0"},
        // Any non-zero flag counts as set.
        {"0,0,0,0,0,0", "1,2,3,4,5,-1", "1,2,3,4,1,1"},
        // Read like the C library's "%d": blanks before a number and a sign are fine.
        {"0,0,0,0,0,0", " 5, +6, 7,8", "5,6,7,8,0,0"},
        // Reading stops at the first number missing or unreadable; what was read before stays.
        {"1,2,3,4,0,0", "10,,30,40", "10,2,3,4,0,0"},
        {"1,2,3,4,0,0", "10;20;30;40", "10,2,3,4,0,0"},
        {"1,2,3,4,0,0", "abc", "1,2,3,4,0,0"},
        {"1,2,3,4,0,0", "10 ,20", "10,2,3,4,0,0"},
        // A number too large for an int is unreadable rather than wrapped around.
        {"1,2,3,4,0,0", "10,99999999999,30,40", "10,2,3,4,0,0"},
        {"1,2,3,4,0,0", "2147483647,-2147483648", "2147483647,-2147483648,3,4,0,0"},
    };
    for (const Case& c : cases) {
        WindowGeometry g;
        g.Parse(c.start);
        g.Parse(c.stored);
        EXPECT_EQ(Text(g), c.expected) << "stored \"" << c.stored << "\"";
    }
}

TEST(WindowGeometry, OffScreenAgainstTheVirtualScreen)
{
    // Two monitors side by side, the left one at negative coordinates.
    const wxRect screen(-1280, 0, 2560, 1024);
    struct Case {
        WindowGeometry g;
        bool off;
        const char* why;
    } cases[] = {
        {Make(100, 100, 400, 300), false, "inside"},
        {Make(-1280, 0, 2560, 1024), false, "the whole virtual screen"},
        {Make(-1281, 0, 100, 100), true, "left of the left edge"},
        {Make(0, -1, 100, 100), true, "above the top edge"},
        // The right edge: x + width - 1 may equal left + virtual width, one more pixel is off.
        {Make(1180, 0, 101, 100), false, "x + w - 1 == left + vw"},
        {Make(1181, 0, 101, 100), true, "x + w - 1 == left + vw + 1"},
        {Make(0, 924, 100, 101), false, "y + h - 1 == top + vh"},
        {Make(0, 925, 100, 101), true, "y + h - 1 == top + vh + 1"},
        {Make(10, 20, 0, 0), true, "no size"},
        {Make(10, 20, 400, 0), true, "no height"},
        {Make(10, 20, -5, 300), true, "negative width"},
        // Large values must not overflow into a rectangle that seems to fit.
        {Make(2147483000, 0, 2147483000, 100), true, "far right, huge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.g.IsRectOffScreen(screen), c.off) << c.why;
}

TEST(WindowGeometry, SetDefaultSizeOnlyFillsAMissingSize)
{
    WindowGeometry g = Make(10, 20, 0, 300);
    g.SetDefaultSize(wxSize(800, 600));
    EXPECT_EQ(Text(g), "10,20,800,600,0,0");
    g = Make(10, 20, 640, -1);
    g.SetDefaultSize(wxSize(800, 600));
    EXPECT_EQ(Text(g), "10,20,800,600,0,0");
    g = Make(10, 20, 640, 480);
    g.SetDefaultSize(wxSize(800, 600));
    EXPECT_EQ(Text(g), "10,20,640,480,0,0");
}

TEST(WindowGeometry, ApplyPlacesSizesOrCentres)
{
    const wxRect screen(0, 0, 1280, 1024);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "geometry", wxPoint(5, 5), wxSize(200, 150));

    Make(100, 120, 400, 300).ApplyTo(frame, screen, true);
    EXPECT_EQ(frame->GetRect(), wxRect(100, 120, 400, 300));

    // Where the window manager places windows, only the size is restored.
    Make(600, 500, 320, 240).ApplyTo(frame, screen, false);
    EXPECT_EQ(frame->GetSize(), wxSize(320, 240));
    EXPECT_EQ(frame->GetPosition(), wxPoint(100, 120));

    // Off screen: nothing of the rectangle is used, the window is centred as it is.
    Make(2000, 10, 500, 500).ApplyTo(frame, screen, true);
    EXPECT_EQ(frame->GetSize(), wxSize(320, 240));
    wxRect display = frame->GetRect();
    EXPECT_NE(display.GetPosition(), wxPoint(2000, 10));
    EXPECT_NE(display.GetPosition(), wxPoint(100, 120));

    WindowGeometry read = Make(1, 1, 1, 1, true, true);
    read.FromWindow(frame);
    EXPECT_EQ(wxRect(read.x, read.y, read.width, read.height), frame->GetRect());
    EXPECT_TRUE(read.maximized);
    EXPECT_TRUE(read.iconized);
    frame->Destroy();
}

TEST(WindowGeometry, VirtualScreenCoversEveryMonitor)
{
    wxRect all = GetVirtualScreenRect();
    EXPECT_FALSE(all.IsEmpty());
    EXPECT_TRUE(all.Contains(wxRect(0, 0, 1280, 1024))) << "Xvfb runs one 1280x1024 screen";
    EXPECT_TRUE(CanPlaceWindows()) << "the tests run on X11";
}

TEST(ProgressPosition, StoredPositionTable)
{
    const wxRect screen(-100, 0, 1380, 1024);
    struct Case {
        const char* stored;
        bool read;
        wxPoint position;
        bool onScreen;
    } cases[] = {
        {"50,60", true, wxPoint(50, 60), true},
        {"-100,0", true, wxPoint(-100, 0), true},
        {"-101,0", true, wxPoint(-101, 0), false},
        // Unlike a rectangle, the corner must lie inside: left + width is already outside.
        {"1279,1023", true, wxPoint(1279, 1023), true},
        {"1280,10", true, wxPoint(1280, 10), false},
        {"10,1024", true, wxPoint(10, 1024), false},
        {"50", false, wxPoint(), false},
        {"", false, wxPoint(), false},
        {"x,y", false, wxPoint(), false},
    };
    for (const Case& c : cases) {
        wxPoint p;
        ASSERT_EQ(ParseDialogPosition(c.stored, p), c.read) << c.stored;
        if (!c.read)
            continue;
        EXPECT_EQ(p, c.position) << c.stored;
        EXPECT_EQ(IsPositionOnScreen(p, screen), c.onScreen) << c.stored;
    }
}

TEST(WindowGeometry, FitRectInsideShrinksThenMovesIntoTheArea)
{
    const wxRect area(0, 30, 1024, 570);
    struct Case {
        wxRect rect;
        wxRect fitted;
        const char* why;
    } cases[] = {
        {wxRect(10, 40, 400, 300), wxRect(10, 40, 400, 300), "inside stays"},
        {wxRect(-50, 40, 400, 300), wxRect(0, 40, 400, 300), "left of the area"},
        {wxRect(900, 40, 400, 300), wxRect(624, 40, 400, 300), "past the right edge"},
        {wxRect(10, 0, 400, 300), wxRect(10, 30, 400, 300), "over a panel at the top"},
        {wxRect(10, 500, 400, 300), wxRect(10, 300, 400, 300), "past the bottom"},
        {wxRect(100, 100, 1280, 800), wxRect(0, 30, 1024, 570), "larger than the area"},
        {wxRect(100, 100, 1280, 200), wxRect(0, 100, 1024, 200), "wider only"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRectInside(c.rect, area), c.fitted) << c.why;
}

TEST(WindowGeometry, ApplyNeverGoesBelowTheLeastSize)
{
    const wxRect screen(0, 0, 1280, 1024);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "least", wxPoint(5, 5), wxSize(500, 400));
    frame->SetMinSize(wxSize(410, 370));
    // The main window of the report, stored at 420x300 where its list had vanished.
    Make(100, 120, 420, 300).ApplyTo(frame, screen, true);
    EXPECT_EQ(frame->GetRect(), wxRect(100, 120, 420, 370));
    Make(100, 120, 200, 100).ApplyTo(frame, screen, false);
    EXPECT_EQ(frame->GetSize(), wxSize(410, 370));
    frame->Destroy();
}

TEST(WindowGeometry, TheNormalRectangleIsTakenOnlyFromAShownNormalWindow)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "normal", wxPoint(40, 50), wxSize(300, 200));
    WindowGeometry g = Make(1, 2, 3, 4, true);
    EXPECT_FALSE(g.FromNormalWindow(frame)) << "a hidden window has no rectangle on the screen";
    EXPECT_EQ(Text(g), "1,2,3,4,1,0");
    frame->Show();
    EXPECT_TRUE(g.FromNormalWindow(frame));
    EXPECT_EQ(wxRect(g.x, g.y, g.width, g.height), frame->GetRect());
    EXPECT_TRUE(g.maximized) << "the flags stay";
    frame->Destroy();
}
