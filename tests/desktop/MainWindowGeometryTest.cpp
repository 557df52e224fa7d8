// The main window's rectangle under a window manager: where it opens (stored, or centred on a first
// start), what is kept when it closes maximised, what un-maximising gives back, and its least size.
#include "DesktopSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "app/JxFrame.h"
#include "widgets/SearchList.h"

using namespace qmtest;
using desktoptest::FrameOnScreen;
using desktoptest::NearlyEqual;
using desktoptest::NearlyInside;
using desktoptest::SettledFrame;
using desktoptest::WorkArea;

namespace {

class MainWindowGeometry : public ::testing::Test {
protected:
    // The toolkit learns the size of the window manager's frame from the first window it frames and
    // waits only so long for it; on a machine busy with other tests that wait can run out, and the
    // first window is then placed and sized as if it had no frame. A window framed before the main
    // window takes that wait, as on a desktop whose window manager answers at once.
    void SetUp() override
    {
        auto* first = new wxFrame(nullptr, wxID_ANY, "first");
        first->Show();
        SettledFrame(first);
        first->Destroy();
        PumpFor(20);
    }

    // A frame as the program starts it: built over the configuration, then shown.
    jxFrame* Start()
    {
        auto* frame = new jxFrame(nullptr);
        frame->m_options.showProgressWindow = false;
        frame->Show();
        return frame;
    }

    // Closes the frame as the user does and waits until it is gone (its settings written).
    void CloseAndWait(jxFrame* frame)
    {
        wxWeakRef<jxFrame> alive(frame);
        frame->Close();
        EXPECT_TRUE(Pump([&] { return !alive; }));
    }

    wxString Stored() { return m_config.Config().Read("Main frame", wxString()); }
    // The stored rectangle and its maximised flag.
    wxRect StoredRect(bool* maximized = nullptr)
    {
        WindowGeometry g;
        g.Parse(Stored());
        if (maximized)
            *maximized = g.maximized;
        return wxRect(g.x, g.y, g.width, g.height);
    }
    void Store(const wxRect& r, bool maximized)
    {
        m_config.Config().Write("Main frame", wxString::Format("%d,%d,%d,%d,%d,0", r.x, r.y, r.width,
                                                               r.height, maximized ? 1 : 0));
    }

    // The least size of the main window, as a window not shown yet has it.
    wxSize LeastSize()
    {
        auto* probe = new jxFrame(nullptr);
        const wxSize least = probe->GetMinSize();
        probe->Destroy();
        PumpFor(20);
        return least;
    }

    // A normal rectangle that fits this screen and is not its centre.
    wxRect NormalRect()
    {
        const wxRect area = WorkArea();
        wxSize size(area.width * 6 / 10, area.height * 6 / 10);
        size.IncTo(LeastSize());
        size.DecTo(area.GetSize());
        return wxRect(area.x + (area.width - size.x) / 4, area.y + (area.height - size.y) / 4, size.x,
                      size.y);
    }

    ScopedTestConfig m_config;
};

} // namespace

TEST_F(MainWindowGeometry, OpensAtTheStoredRectangleAndKeepsWhereTheUserPutsIt)
{
    const wxRect normal = NormalRect();
    Store(normal, false);
    jxFrame* frame = Start();
    const wxRect opened = SettledFrame(frame);
    EXPECT_TRUE(NearlyEqual(opened, normal)) << opened << ", stored " << normal;

    // Moved and resized by the user: that is what the next start gets.
    const wxRect moved(normal.x + 10, normal.y + 6, normal.width + 8, normal.height + 4);
    frame->SetSize(FitRectInside(moved, WorkArea()));
    const wxRect now = SettledFrame(frame);
    CloseAndWait(frame);
    bool maximized = true;
    EXPECT_TRUE(NearlyEqual(StoredRect(&maximized), now)) << Stored() << ", on screen " << now;
    EXPECT_FALSE(maximized);
}

TEST_F(MainWindowGeometry, AFirstStartIsCentredInTheWorkArea)
{
    jxFrame* frame = Start();
    const wxRect rect = SettledFrame(frame);
    const wxRect area = WorkArea();
    EXPECT_TRUE(NearlyInside(rect, area)) << rect << " inside " << area;
    EXPECT_NEAR(rect.x + rect.width / 2, area.x + area.width / 2, 2);
    EXPECT_NEAR(rect.y + rect.height / 2, area.y + area.height / 2, 2);
    CloseAndWait(frame);
}

TEST_F(MainWindowGeometry, ClosedMaximisedItKeepsTheNormalRectangleAndTheFlag)
{
    const wxRect normal = NormalRect();
    Store(normal, false);
    jxFrame* frame = Start();
    ASSERT_TRUE(NearlyEqual(SettledFrame(frame), normal));
    frame->Maximize();
    ASSERT_TRUE(Pump([&] { return frame->IsMaximized(); }));
    SettledFrame(frame);
    CloseAndWait(frame);
    bool maximized = false;
    EXPECT_TRUE(NearlyEqual(StoredRect(&maximized), normal)) << Stored() << ", normal " << normal;
    EXPECT_TRUE(maximized);
}

TEST_F(MainWindowGeometry, StartedMaximisedItGoesBackToTheNormalRectangle)
{
    const wxRect normal = NormalRect();
    Store(normal, true);
    jxFrame* frame = Start();
    EXPECT_TRUE(Pump([&] { return frame->IsMaximized(); })) << "opened maximised";
    const wxRect maximised = SettledFrame(frame);
    EXPECT_GE(maximised.width, WorkArea().width - 2);
    frame->Maximize(false);
    EXPECT_TRUE(Pump([&] { return !frame->IsMaximized(); }));
    const wxRect restored = SettledFrame(frame);
    EXPECT_TRUE(NearlyEqual(restored, normal)) << restored << ", normal " << normal;
    CloseAndWait(frame);
    bool maximized = true;
    EXPECT_TRUE(NearlyEqual(StoredRect(&maximized), normal)) << Stored() << ", normal " << normal;
    EXPECT_FALSE(maximized);
}

TEST_F(MainWindowGeometry, TheMaximisedRectangleOfAnEarlierVersionUnMaximisesToAUsableWindow)
{
    // What earlier versions stored for a window closed maximised.
    const wxRect area = WorkArea();
    m_config.Config().Write("Main frame", wxString::Format("-1,-1,%d,%d,1,0", area.width, area.height));
    const wxSize least = LeastSize();
    jxFrame* frame = Start();
    ASSERT_TRUE(Pump([&] { return frame->IsMaximized(); }));
    SettledFrame(frame);
    frame->Maximize(false);
    ASSERT_TRUE(Pump([&] { return !frame->IsMaximized(); }));
    const wxRect rect = SettledFrame(frame);
    EXPECT_GE(rect.width, least.x);
    EXPECT_GE(rect.height, least.y);
    EXPECT_LT(rect.width, area.width) << "a normal window, not the maximised one again";
    EXPECT_TRUE(NearlyInside(rect, area)) << rect << " inside " << area;
    CloseAndWait(frame);
}

TEST_F(MainWindowGeometry, NeverSmallerThanWhatShowsTheFieldsAndSomeResults)
{
    const wxRect area = WorkArea();
    // The window of the report: 420x300, where the list vanished under the fields.
    Store(wxRect(area.x + 20, area.y + 20, 420, 300), false);
    jxFrame* frame = Start();
    const wxRect opened = SettledFrame(frame);
    const wxSize least = frame->GetMinSize();
    EXPECT_GE(opened.width, std::min(least.x, area.width));
    EXPECT_GE(opened.height, std::min(least.y, area.height));
    // Three rows of results at the least.
    const int rows = frame->m_results->GetClientSize().y / std::max(frame->m_results->GetCharHeight(), 1);
    EXPECT_GE(rows, 3) << "list " << frame->m_results->GetClientSize().y << " px high";
    // Nor can it be made smaller afterwards.
    frame->SetSize(wxSize(200, 120));
    const wxRect squeezed = SettledFrame(frame);
    EXPECT_GE(squeezed.width, std::min(least.x, area.width));
    EXPECT_GE(squeezed.height, std::min(least.y, area.height));
    CloseAndWait(frame);
}
