// The layouts that opened cut off: View Context with a long path above its four tools, and the File
// Operation Preview with long error texts and a long common folder in its header. Each opens under a
// window manager as the program opens it, in every pass of this program.
#include "DesktopSupport.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include "dialogs/FileOperationsPreview.h"
#include "dialogs/ViewContextDlg.h"
#include "widgets/VmListView.h"

using namespace qmtest;
using desktoptest::NearlyInside;
using desktoptest::SettledFrame;
using desktoptest::WorkArea;

namespace {

wxString LongFolder()
{
    return "/home/dana/projects/lighthouse/releases/2024/autumn/candidate-builds/with-a-rather-long-name";
}

// Every descendant of the given kind (on a small screen the dialog's controls sit in a scrolled part).
template <typename Kind> void Find(wxWindow* window, std::vector<Kind*>& found)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* match = wxDynamicCast(child, Kind))
            found.push_back(match);
        Find(child, found);
    }
}

// The room the window's parent has for it: all it can scroll to.
wxRect Room(const wxWindow* window)
{
    wxSize room = window->GetParent()->GetClientSize();
    room.IncTo(window->GetParent()->GetVirtualSize());
    return wxRect(wxPoint(0, 0), room);
}

// The window's rectangle in its parent, a scrolled parent's scrolling undone.
wxRect Place(const wxWindow* window)
{
    wxRect rect = window->GetRect();
    if (auto* scrolled = dynamic_cast<const wxScrollHelperBase*>(window->GetParent()))
        rect.SetPosition(scrolled->CalcUnscrolledPosition(rect.GetPosition()));
    return rect;
}

} // namespace

TEST(DialogLayout, ViewContextShowsItsFourToolsBesideALongPath)
{
    ScopedTestConfig config;
    ViewContextDlg dlg(nullptr);
    dlg.m_filePath = LongFolder() + "/src/search/pattern_matcher_with_a_long_name.cpp";
    dlg.Show();
    SettledFrame(&dlg);
    dlg.InitDialog();
    PumpFor(200);
    std::vector<wxBitmapButton*> tools;
    Find(&dlg, tools);
    ASSERT_EQ(tools.size(), 4u) << "Options, Selected hit, Previous, Next";
    std::vector<wxStaticText*> texts;
    Find(&dlg, texts);
    const wxStaticText* label = nullptr;
    for (const wxStaticText* text : texts)
        if (text->GetLabel().StartsWith("/home/dana"))
            label = text;
    ASSERT_NE(label, nullptr);
    const wxRect path = Place(label);
    for (wxBitmapButton* tool : tools) {
        const wxRect rect = Place(tool);
        EXPECT_TRUE(Room(tool).Contains(rect))
            << tool->GetToolTipText() << " at " << rect << " outside " << Room(tool);
        EXPECT_FALSE(rect.Intersects(path)) << tool->GetToolTipText() << " lies over the path " << path;
    }
    EXPECT_EQ(label->GetToolTipText(), dlg.m_filePath) << "the whole path in the tool tip";
    EXPECT_TRUE(NearlyInside(SettledFrame(&dlg), WorkArea()));
    dlg.Hide();
}

TEST(DialogLayout, FileOperationPreviewCutsOffNoErrorTextAndNoHeader)
{
    ScopedTestConfig config;
    const wxString from = LongFolder() + "/";
    wxArrayString sources;
    wxArrayString errors;
    for (const char* name : {"README.md", "docs/installation guide.html", "src/ui/menu.cpp"}) {
        sources.Add(from + name);
        errors.Add(wxString("Error copying ") + from + name + " to /media/dana/BACKUP/" + name +
                   ": No space left on device");
    }
    // Over the main window, as the file-operation job opens it.
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Quillmark Professional");
    owner->Show();
    SettledFrame(owner);
    auto* dlg = new FileOperationsPreview(owner, FileOperationsPreview::kId, "File Operation Preview");
    dlg->SetMessage("Errors occurred during the file operation.");
    dlg->SetFromList(sources);
    dlg->SetErrorList(errors);
    dlg->Show();
    PumpFor(100);
    const wxRect frame = SettledFrame(dlg);
    EXPECT_TRUE(NearlyInside(frame, WorkArea())) << frame << " inside " << WorkArea();

    CVmListView* list = dlg->GetListView();
    ASSERT_EQ(list->GetColumnCount(), 2);
    auto heading = [&](int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, item);
        return item.GetText();
    };
    for (int column = 0; column < 2; ++column) {
        int widest = list->GetTextExtent(heading(column)).x;
        for (long row = 0; row < list->GetItemCount(); ++row)
            widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, column)).x);
        EXPECT_GE(list->GetColumnWidth(column), widest) << "column " << column << ": " << heading(column);
    }
    EXPECT_TRUE(heading(0).EndsWith(from)) << heading(0);
    dlg->Destroy();
    owner->Destroy();
    PumpFor(50);
}
