// The Context command on the main window's results: which row the view opens at, and the rows that
// open nothing.
#include "FrameTestSupport.h"
#include "dialogs/ViewContextDlg.h"
#include "run/HitLocation.h"

using namespace frametest;
using namespace qmtest;

namespace {

// What one ContextAt call saw. A count of 0 with row still at -1 means that no view came up; were
// there several, path and row would be those of the last.
struct Opened {
    int count = 0;
    wxString path;
    int64_t row = -1;
};

class JxFrameViewContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.File("a.txt", "one needle\ntwo\nthree needle\n");
        frame = MakeFrame();
        SetJob(frame, "needle", folder.root);
        SendCommand(frame, ID_SEARCH);
        // The tests read finished rows. A fatal failure here makes the test body be skipped, while
        // TearDown still destroys the frame.
        ASSERT_TRUE(WaitForRunEnd(frame));
    }
    void TearDown() override { DestroyFrame(frame); }

    // Runs the command with the given current row; the view is recorded, not shown.
    Opened ContextAt(int64_t row)
    {
        Opened opened;
        // The lambda writes into opened by reference and copies the view's fields while the dialog
        // exists; cancelling then ends its modal loop so that SendCommand can return.
        ModalAnswerer answer([&](wxDialog* dialog) {
            if (auto* view = dynamic_cast<ViewContextDlg*>(dialog)) {
                ++opened.count;
                opened.path = view->m_filePath;
                opened.row = view->m_currentRow;
            }
            return wxID_CANCEL;
        });
        frame->m_results->SetCurrentRow(row);
        SendCommand(frame, ID_VIEW_CONTEXT);
        return opened;
    }

    // Gives -1 when no row matches, so a caller has to check the result before using it as a row.
    int64_t FirstRow(const std::function<bool(int64_t)>& is) const
    {
        for (int64_t i = 0; i < frame->m_results->GetItemCount(); ++i)
            if (is(i))
                return i;
        return -1;
    }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameViewContext, AHitOpensAtItselfAndAFileRowAtItsFirstHit)
{
    const int64_t hit = FirstRow([&](int64_t i) { return frame->m_results->GetRowHitInfo(i) != nullptr; });
    // Row 0 cannot be a hit, because the file row has to stand above it.
    ASSERT_GE(hit, 1);
    Opened opened = ContextAt(hit + 1);
    ASSERT_EQ(opened.count, 1);
    EXPECT_EQ(opened.row, hit + 1);
    EXPECT_EQ(opened.path, folder.Path("a.txt"));

    const int64_t header = frame->m_results->FindFileRow(hit);
    ASSERT_GE(header, 0);
    opened = ContextAt(header);
    ASSERT_EQ(opened.count, 1);
    EXPECT_EQ(opened.row, header + 1) << "the row below the file row";

    // The run's summary row belongs to no file: nothing opens.
    const int64_t last = frame->m_results->GetItemCount() - 1;
    // A precondition: if the last row belonged to a file, the count of 0 below would prove
    // nothing.
    ASSERT_LT(frame->m_results->FindFileRow(last), 0) << frame->m_results->GetRowText(last);
    EXPECT_EQ(ContextAt(last).count, 0);
}

TEST_F(JxFrameViewContext, EnabledWhileTheResultsListAFile)
{
    EXPECT_TRUE(QueryUpdateUi(frame, ID_VIEW_CONTEXT).enabled);
    // Clearing takes the file rows away, so the same query must now give the opposite answer.
    SendCommand(frame, ID_CLEAR_RESULTS);
    EXPECT_FALSE(QueryUpdateUi(frame, ID_VIEW_CONTEXT).enabled);
}
