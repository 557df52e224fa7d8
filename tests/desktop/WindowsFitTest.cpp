// Every window that scripts/screens shows, shown as the program shows it under a window manager, in
// each pass of this program (1280x800, 1024x600, a scale of 2): it has a title and lies inside the
// work area, none of its controls is cut off by its parent (a scrolled part may hold more than it
// shows, and then scrolls), no two controls side by side overlap, and nothing is written on standard
// error on the way.
#include "DesktopSupport.h"
#include "screens/Screens.h"

#include "widgets/FirstShow.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

// The screens program's registry and pump, here without its photographs.
namespace qmscreens {

std::vector<Screen>& Screens()
{
    static std::vector<Screen> screens;
    return screens;
}

void PumpFor(int ms)
{
    qmtest::PumpFor(ms);
}

wxSize ScreenSized(const wxSize& size)
{
    wxSize sized = size;
    sized.DecTo(desktoptest::WorkArea().GetSize());
    return sized;
}

} // namespace qmscreens

namespace {

using desktoptest::NearlyInside;
using desktoptest::SettledFrame;

// What is written on standard error (the toolkit's criticals and warnings, an assertion) while it
// lives, taken off standard error and kept.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        if (m_file && m_saved >= 0)
            dup2(fileno(m_file), 2);
    }
    ~StandardErrorCapture() { Restore(); }

    // The lines written, standard error given back.
    std::vector<std::string> Lines()
    {
        Restore();
        std::vector<std::string> lines;
        if (!m_file)
            return lines;
        std::rewind(m_file);
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, m_file)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }

private:
    void Restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
    }

    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

std::string Describe(const wxWindow* window)
{
    std::string text = wxString(window->GetClassInfo()->GetClassName()).ToStdString() + " \"" +
                       window->GetName().ToStdString() + "\"";
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " '" + label.ToStdString(wxConvUTF8) + "'";
    return text;
}

std::string RectText(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The room a parent gives its children: a scrolled window all of what it can scroll to.
wxRect Room(const wxWindow* parent)
{
    wxSize room = parent->GetClientSize();
    if (auto* scrolled = dynamic_cast<const wxScrollHelperBase*>(parent)) {
        room.IncTo(parent->GetVirtualSize());
        int x = 0;
        int y = 0;
        scrolled->GetViewStart(&x, &y);
        int unitX = 0;
        int unitY = 0;
        scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
        return wxRect(-x * unitX, -y * unitY, room.x, room.y);
    }
    return wxRect(wxPoint(0, 0), room);
}

// Siblings that may lie over each other: the pages of a book, a frame drawn around its controls.
bool MayOverlap(const wxWindow* window)
{
    return wxDynamicCast(window, wxStaticBox) || wxDynamicCast(window, wxStaticLine) ||
           wxDynamicCast(window->GetParent(), wxBookCtrlBase);
}

void CheckChildren(const wxWindow* parent, std::vector<std::string>& problems)
{
    const wxRect room = Room(parent);
    // What a scrolled window holds beyond what it shows must be reachable.
    if (auto* scrolled = dynamic_cast<const wxScrollHelperBase*>(parent)) {
        int unitX = 0;
        int unitY = 0;
        scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxSize shown = parent->GetClientSize();
        if ((room.height > shown.y + 1 && unitY == 0) || (room.width > shown.x + 1 && unitX == 0))
            problems.push_back(Describe(parent) + " holds " + RectText(room) + " but shows " +
                               RectText(wxRect(shown)) + " and does not scroll there");
    }
    std::vector<const wxWindow*> shown;
    for (const wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        // A frame's bars lie outside its client area, where the toolkit lays them out itself.
        if (wxDynamicCast(child, wxToolBar) || wxDynamicCast(child, wxStatusBar) ||
            wxDynamicCast(child, wxMenuBar))
            continue;
        const wxRect rect = child->GetRect();
        if (rect.IsEmpty())
            continue;
        // A pixel of a frame's border may reach past the parent; a book places its pages itself.
        wxRect allowed = room;
        allowed.Inflate(1);
        if (!allowed.Contains(rect) && !wxDynamicCast(parent, wxBookCtrlBase))
            problems.push_back(Describe(child) + " at " + RectText(rect) + " is cut off by " +
                               Describe(parent) + " with room " + RectText(room));
        shown.push_back(child);
        CheckChildren(child, problems);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (MayOverlap(shown[i]) || MayOverlap(shown[j]))
                continue;
            wxRect a = shown[i]->GetRect();
            wxRect b = shown[j]->GetRect();
            a.Deflate(1);
            b.Deflate(1);
            if (a.Intersects(b))
                problems.push_back(Describe(shown[i]) + " at " + RectText(shown[i]->GetRect()) +
                                   " overlaps " + Describe(shown[j]) + " at " +
                                   RectText(shown[j]->GetRect()));
        }
    }
}

std::vector<std::string> ScreenNames()
{
    std::vector<std::string> names;
    for (const qmscreens::Screen& screen : qmscreens::Screens())
        names.push_back(screen.name);
    return names;
}

class WindowsFit : public ::testing::TestWithParam<std::string> {
protected:
    // In the program every window but the main window opens once the main window is on screen, and
    // so once the window manager has told the size of its frame; a frame shown first does the same
    // here. (The main window opening first is the end-to-end test's business.)
    static void SetUpTestSuite()
    {
        auto* first = new wxFrame(nullptr, wxID_ANY, "Quillmark Professional");
        PrepareFirstShow(first);
        first->Show();
        SettledFrame(first);
        first->Destroy();
        qmtest::PumpFor(50);
    }

    qmtest::ScopedTestConfig m_config;
};

} // namespace

TEST_P(WindowsFit, InsideTheWorkAreaNothingCutOffNothingOverlapping)
{
    const qmscreens::Screen* screen = nullptr;
    for (const qmscreens::Screen& s : qmscreens::Screens())
        if (GetParam() == s.name)
            screen = &s;
    ASSERT_NE(screen, nullptr);

    StandardErrorCapture standardError;
    wxWindow* window = screen->make();
    ASSERT_NE(window, nullptr);
    auto* topLevel = wxDynamicCast(window, wxTopLevelWindow);
    ASSERT_NE(topLevel, nullptr);
    // As the program prepares each of its windows (the frames made only for pictures included; the
    // dialogs prepare themselves).
    if (!wxDynamicCast(window, wxDialog))
        PrepareFirstShow(topLevel);
    window->Show();
    if (screen->afterShow) {
        qmtest::PumpFor(100);
        screen->afterShow(window);
    }
    const wxRect frame = SettledFrame(topLevel);
    const wxRect area = desktoptest::WorkArea();
    EXPECT_TRUE(NearlyInside(frame, area)) << frame << " is not inside the work area " << area;
    EXPECT_FALSE(topLevel->GetTitle().empty()) << "a window without a title";

    std::vector<std::string> problems;
    CheckChildren(window, problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    window->Destroy();
    qmtest::PumpFor(50);
    for (const std::string& line : standardError.Lines())
        ADD_FAILURE() << "on standard error: " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowsFit, ::testing::ValuesIn(ScreenNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
