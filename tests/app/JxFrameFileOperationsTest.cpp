// F2 on the main window's results: the dialog gets the selected files, or every listed file when
// none is selected, and the command waits while a run is active.
#include <wx/listctrl.h>

#include "FrameTestSupport.h"
#include "dialogs/FileOperations.h"
#include "widgets/VmListView.h"

using namespace frametest;
using namespace qmtest;

namespace {

// The rows the dialog shows when it opens; -1 when no file operations dialog was opened.
int RowsShown(jxFrame* frame, std::vector<wxString>* texts = nullptr)
{
    int rows = -1;
    ModalAnswerer answer([&](wxDialog* dialog) {
        if (auto* operations = dynamic_cast<FileOperations*>(dialog)) {
            operations->InitDialog();
            rows = operations->GetList()->GetItemCount();
            for (int i = 0; texts && i < rows; ++i)
                texts->push_back(operations->GetList()->GetItemText(i));
        }
        return wxID_CANCEL;
    });
    SendCommand(frame, ID_FILE_OPERATIONS);
    return rows;
}

} // namespace

TEST(JxFrameFileOperations, F2TakesTheSelectedFilesOrEveryListedFile)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(3, 2);
    jxFrame* frame = MakeFrame();
    EXPECT_FALSE(QueryUpdateUi(frame, ID_FILE_OPERATIONS).enabled) << "nothing listed yet";
    SetJob(frame, "needle", folder.root);
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_TRUE(QueryUpdateUi(frame, ID_FILE_OPERATIONS).enabled);

    std::vector<wxString> texts;
    EXPECT_EQ(RowsShown(frame, &texts), 3) << "no selection: every listed file";
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].EndsWith("f00.txt")) << texts[0];

    // A hit row of the second file selected: that file alone.
    for (int64_t i = 0; i < frame->m_results->GetItemCount(); ++i) {
        if (frame->m_results->GetRowHitInfo(i) && frame->m_results->GetRowText(i).Contains("line 0") &&
            frame->m_results->FindFileRow(i) > 0) {
            const int64_t header = frame->m_results->FindFileRow(i);
            if (frame->m_results->GetRowText(header).EndsWith("f01.txt")) {
                frame->m_results->SetSelected(i, true);
                break;
            }
        }
    }
    texts.clear();
    EXPECT_EQ(RowsShown(frame, &texts), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].EndsWith("f01.txt")) << texts[0];

    // During a run the command waits, also when F2 reaches it with the item disabled.
    ASSERT_TRUE(StartHeldSearch(frame));
    EXPECT_FALSE(QueryUpdateUi(frame, ID_FILE_OPERATIONS).enabled);
    EXPECT_EQ(RowsShown(frame), -1);
    ASSERT_TRUE(ReleaseHeldRun(frame));
    DestroyFrame(frame);
}
