// What a screen reader reads in the main window: the four fields by their labels, the "..." buttons by
// the windows they open, and the results list by the row the user is on.
#include "FrameTestSupport.h"
#include "support/AccessibleNames.h"

#include <wx/button.h>
#include <wx/uiaction.h>

using namespace frametest;
using namespace qmtest;

TEST(JxFrameAccessible, FieldsAndTheirButtonsAreNamed)
{
    ScopedTestConfig config;
    jxFrame* frame = MakeFrame();
    const struct {
        wxWindow* field;
        wxWindow* button;
        const char* label;
        const char* buttonName;
    } rows[] = {
        {frame->m_searchField, frame->m_searchButton, "Search for:", "Multiple Lines"},
        {frame->m_replaceField, frame->m_replaceButton, "Replace with:", "Replace Block"},
        {frame->m_maskField, frame->m_maskButton, "File Mask:", "Include/Exclude Files and Directories"},
        {frame->m_pathField, frame->m_pathButton, "Path:", "Select Directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FocusedAccessibleName(row.field), row.label);
        EXPECT_EQ(FocusedLabelledBy(row.field), row.label);
        EXPECT_EQ(FocusedAccessibleName(row.button), row.buttonName);
    }
    DestroyFrame(frame);
}

TEST(JxFrameAccessible, TheResultsListIsNamedByTheRowTheUserIsOn)
{
    Folder folder;
    folder.File("a.txt", "one needle here\nnothing\n");
    folder.File("b.txt", "a second needle\n");
    ScopedTestConfig config;
    jxFrame* frame = MakeFrame();
    SearchList* list = frame->m_results;
    EXPECT_EQ(FocusedAccessibleName(list), "Search Results");
    SetJob(frame, "needle", folder.root);
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    PumpFor(50);

    frame->Raise();
    list->SetFocus();
    ASSERT_TRUE(Pump([&] { return list->HasFocus(); }, 3000)) << "the frame needs the focus";
    wxUIActionSimulator keys;
    // A run leaves the current row alone: the keys give the list one.
    keys.Char(WXK_HOME);
    ASSERT_TRUE(Pump([&] { return list->GetCurrentRow() == 0; }, 3000));
    PumpFor(30);
    EXPECT_EQ(FocusedAccessibleName(list), list->GetItemText(0, 0).ToStdString());
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(Pump([&] { return list->GetCurrentRow() == 1; }, 3000));
    PumpFor(30);
    const std::string name = FocusedAccessibleName(list);
    EXPECT_EQ(name, list->GetItemText(1, 0).ToStdString());
    EXPECT_NE(name.find("needle"), std::string::npos) << name;
    DestroyFrame(frame);
}
