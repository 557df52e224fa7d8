// The shared answer handlers: each ends the dialog holding the clicked button with its own
// identifier, in a modal loop or not, and leaves clicks outside dialogs alone.
#include "dialogs/EndModalHandlers.h"

#include "DialogTestSupport.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

using namespace qmtest;

namespace {

struct HandlerCase {
    const char* name;
    void (*handler)(wxCommandEvent&);
    int id;
};

const HandlerCase kHandlers[] = {
    {"EndModalYes", EndModalYes, wxID_YES},
    {"EndModalYesToAll", EndModalYesToAll, wxID_YESTOALL},
    {"EndModalNo", EndModalNo, wxID_NO},
    {"EndModalNoToAll", EndModalNoToAll, wxID_NOTOALL},
    {"EndModalCancel", EndModalCancel, wxID_CANCEL},
    {"EndModalOk", EndModalOk, wxID_OK},
};

// A dialog whose one button sits on a panel, so the handler must find the dialog above the
// button's own parent. The button's identifier differs from the answer on purpose.
struct ProbeDialog {
    explicit ProbeDialog(void (*handler)(wxCommandEvent&))
        : dialog(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(200, 120))
    {
        auto* panel = new wxPanel(&dialog);
        button = new wxButton(panel, 12345, "answer");
        dialog.Bind(wxEVT_BUTTON, handler, 12345);
    }
    wxDialog dialog;
    wxButton* button = nullptr;
};

} // namespace

TEST(EndModalHandlers, EachEndsAModalDialogWithItsIdentifier)
{
    for (const HandlerCase& c : kHandlers) {
        ProbeDialog probe(c.handler);
        EXPECT_EQ(RunModal(probe.dialog, [&] { Click(probe.button); }), c.id) << c.name;
        EXPECT_FALSE(probe.dialog.IsShown()) << c.name;
    }
}

TEST(EndModalHandlers, EachHidesADialogShownWithoutALoopAndSetsItsReturnCode)
{
    for (const HandlerCase& c : kHandlers) {
        ProbeDialog probe(c.handler);
        probe.dialog.Show();
        PumpFor(20);
        Click(probe.button);
        EXPECT_FALSE(probe.dialog.IsShown()) << c.name;
        EXPECT_EQ(probe.dialog.GetReturnCode(), c.id) << c.name;
    }
}

TEST(EndModalHandlers, AClickOutsideAnyDialogIsPassedOn)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "frame", wxDefaultPosition, wxSize(200, 120));
    auto* button = new wxButton(frame, 12345, "answer");
    int passedOn = 0;
    frame->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++passedOn; }, 12345);
    button->Bind(wxEVT_BUTTON, EndModalYes, 12345);
    frame->Show();
    PumpFor(20);
    Click(button);
    EXPECT_EQ(passedOn, 1);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(EndDialogOf(nullptr, wxID_OK));
    frame->Destroy();
}

TEST(EndModalHandlers, TheDialogItselfCanBeNamedAndOnlyItsOwnLoopEnds)
{
    // A dialog asking from inside another one: the inner answer must not end the outer loop.
    wxDialog outer(nullptr, wxID_ANY, "outer");
    int inner = 0;
    const int result = RunModal(outer, [&] {
        ProbeDialog probe(EndModalNo);
        inner = RunModal(probe.dialog, [&] { Click(probe.button); });
        EXPECT_TRUE(outer.IsModal());
        EXPECT_TRUE(EndDialogOf(&outer, wxID_ABORT));
    });
    EXPECT_EQ(inner, wxID_NO);
    EXPECT_EQ(result, wxID_ABORT);
}
