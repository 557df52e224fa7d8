// Printing the lists for real: pages laid out once and kept, the preview window, a print to a PostScript
// file read back by ghostscript, and what a cancelled or failed print shows.
#include "support/GuiTestSupport.h"
#include "widgets/ControlPrintout.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListPrintout.h"
#include "widgets/VmListView.h"
#include "widgets/VmListViewPrintout.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/generic/printps.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

#include <vector>

using namespace qmtest;

namespace {

// Every character 10 units wide and every text 10 high; counts what it measures.
class CountingSurface : public PrintSurface {
public:
    // The counter belongs to the caller and must outlive the surface, which only adds to it.
    explicit CountingSurface(int* measures) : m_measures(measures) {}
    void SelectFont(bool) override {}
    // Gives sizes that do not depend on installed fonts: "cell 12.1" has 9 characters and so
    // measures 90 by 10, whichever font was selected. Each call adds one to the shared counter.
    PrintExtent Measure(const wxString& text) override
    {
        ++*m_measures;
        return PrintExtent{int(text.length()) * 10, 10};
    }
    void DrawText(const wxString&, int, int) override {}

private:
    int* m_measures;
};

// A printout of two columns and a chosen number of rows that counts how often cells are read and
// texts measured. Unchanged counts after a call show that the call worked from a layout kept
// earlier.
class CountingPrintout : public ControlPrintout {
public:
    CountingPrintout(wxPageSetupDialogData* setup, size_t rows) : ControlPrintout(setup), m_rows(rows) {}
    int GetColumnCount() const override { return 2; }
    size_t GetRowCount() const override { return m_rows; }
    bool GetHeader(int column, wxString* title, int*) const override
    {
        *title = column == 0 ? "Name" : "Size";
        return true;
    }
    wxString GetCell(size_t row, int column) const override
    {
        ++cells;
        return wxString::Format("cell %zu.%d", row, column);
    }
    bool SkipsEmptyCells() const override { return false; }

    // Mutable because GetCell is const and still has to count. Neither counter is ever set back,
    // so tests compare against values they noted before.
    mutable int cells = 0;
    int measures = 0;

protected:
    std::unique_ptr<PrintSurface> MakeSurface(wxDC&) override
    {
        // Every surface gets the address of the same counter, so the count adds up over all
        // surfaces this printout makes.
        return std::make_unique<CountingSurface>(&measures);
    }

private:
    size_t m_rows;
};

// A page of A4 at 96 dots per inch, on screen and "printer" alike.
void SetUpA4(wxPrintout& printout, wxDC& dc)
{
    // The printout keeps this pointer, so the device context must live as long as the printout
    // uses it. The pixel sizes follow from the paper: 210 mm / 25.4 * 96 is 794 and 297 mm / 25.4
    // * 96 is 1123, rounded. Equal screen and printer resolutions leave no scaling between the
    // two.
    printout.SetDC(&dc);
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(96, 96);
    printout.SetPageSizePixels(794, 1123);
    printout.SetPageSizeMM(210, 297);
    printout.SetPaperRectPixels(wxRect(0, 0, 794, 1123));
}

// Finds the open preview windows through the toolkit's own list of top-level windows. Frames
// already being deleted are left out, so a closed preview does not count as open. The result is a
// copy, which lets a caller close frames while walking it.
std::vector<wxPreviewFrame*> PreviewFrames()
{
    std::vector<wxPreviewFrame*> frames;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(window))
            if (!frame->IsBeingDeleted())
                frames.push_back(frame);
    return frames;
}

class PrintoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "printing", wxDefaultPosition, wxSize(600, 400));
        tree = new TreeList(frame, 10010);
        frame->Show();
        // Waits for the frame to be really on screen, since showing a window takes effect only as
        // events are handled.
        Pump([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // Closing (not just destroying) a preview frame ends its hold on the program's other windows.
        for (wxPreviewFrame* preview : PreviewFrames())
            preview->Close(true);
        // Destroying a frame only queues it for deletion, so the events pumped next are what
        // removes it. The list goes with it as its child, which is why the tree is not deleted
        // here.
        frame->Destroy();
        PumpFor(50);
    }

    // Numbers the rows from 1 with three digits, so 90 rows run from "row 001" to "row 090" and
    // the text of one row is never part of another's.
    void AddRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            tree->InsertItem(TreeListItem(wxString::Format("row %03d of the printed list", i), 0));
        tree->FlushPendingUpdate();
    }

    wxFrame* frame = nullptr;
    TreeList* tree = nullptr;
};

} // namespace

TEST_F(PrintoutTest, PagesAreLaidOutOnceAndKeptUntilReset)
{
    wxPageSetupDialogData setup;
    InitListPageSetup(setup, wxPrintData());
    CountingPrintout printout(&setup, 200);
    // Without a device context there is nothing to measure with: the result is zero pages, and the
    // next check shows that no cell was read on the way.
    EXPECT_EQ(printout.Paginate(false), 0u) << "no device context, no pages";
    EXPECT_EQ(printout.cells, 0);

    // The bitmap may be much smaller than the page because this test only lays out. The page size
    // comes from SetUpA4, not from the bitmap.
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    SetUpA4(printout, dc);
    // At 20 units a line, 1010 units hold 50 lines. Four pages would hold exactly 200 lines, so
    // 200 rows and even a single header need a fifth page.
    const size_t pages = printout.Paginate(false);
    // 15 mm margins at 96 dpi leave 1010 of 1123 units: a header of 15 + 5 and rows of 15 + 5.
    EXPECT_EQ(pages, 5u);
    // Notes what one full layout costs, as the base for the comparisons below.
    const int cells = printout.cells;
    const int measures = printout.measures;
    EXPECT_GT(measures, 0);

    // Asking again without a reset must give the same answer from the kept layout. Pages count
    // from 1, so 5 is the last one there is, and both 0 and 6 are refused.
    EXPECT_EQ(printout.Paginate(false), pages);
    EXPECT_TRUE(printout.HasPage(5));
    EXPECT_FALSE(printout.HasPage(6));
    EXPECT_FALSE(printout.HasPage(0));
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 5);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(printout.cells, cells) << "the page queries measured again";
    EXPECT_EQ(printout.measures, measures);

    // Passing true drops the kept layout. All cells are read a second time, which makes the
    // running total exactly twice the noted one.
    EXPECT_EQ(printout.Paginate(true), pages);
    EXPECT_EQ(printout.cells, 2 * cells) << "a reset measures anew";
    // The kept pages are not enough to draw with. Returning false from OnPrintPage is how a
    // printout tells the toolkit to stop the job.
    printout.SetDC(nullptr);
    EXPECT_FALSE(printout.OnPrintPage(1)) << "no device context";
}

TEST_F(PrintoutTest, ATreeListPageShowsItsRowsAndTheFrame)
{
    tree->AddColumn("Search Results");
    AddRows(3);
    TreeListPrintout printout(tree);
    // This bitmap has the full size of the page, because the test looks at the drawn pixels.
    wxBitmap bitmap(794, 1123);
    wxMemoryDC dc(bitmap);
    // A new bitmap has undefined contents. Clearing it to white makes sure that any black found
    // later was drawn by the printout.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    SetUpA4(printout, dc);
    ASSERT_EQ(printout.Paginate(false), 1u);
    // One height for the header and three for the rows.
    ASSERT_EQ(printout.GetLayout().GetRowHeights().size(), 4u);
    EXPECT_TRUE(printout.OnPrintPage(1));
    // The bitmap has to be released from the device context before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_TRUE(HasColour(image, *wxBLACK, wxRect(0, 0, 200, 30))) << "the page number";
    // 15 mm at 96 dpi is 56.7 units, so the printed list begins at about 56 from the left and the
    // top. The other two rectangles lie in the margins above and below it.
    EXPECT_TRUE(HasColour(image, *wxBLACK, wxRect(56, 56, 300, 80))) << "the header and the rows";
    EXPECT_TRUE(HasColour(image, *wxBLACK, wxRect(0, 1090, 200, 33))) << "the program's name";
}

TEST_F(PrintoutTest, ARowWithoutTextKeepsItsPlace)
{
    tree->AddColumn("Search Results");
    tree->InsertItem(TreeListItem("first", 0));
    tree->InsertItem(TreeListItem("", 0));
    tree->InsertItem(TreeListItem("third", 0));
    TreeListPrintout printout(tree);
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    SetUpA4(printout, dc);
    ASSERT_EQ(printout.Paginate(false), 1u);
    const std::vector<int>& heights = printout.GetLayout().GetRowHeights();
    ASSERT_EQ(heights.size(), 4u);
    // Index 0 is the header, so index 2 is the row without text. It must have more than the bare
    // spacing, and the same height as the row with text before it.
    EXPECT_GT(heights[2], PrintLayout::kSpacing);
    EXPECT_EQ(heights[2], heights[1]);
}

TEST_F(PrintoutTest, PreviewOpensAFrameOverTheList)
{
    tree->AddColumn("Search Results");
    AddRows(120);
    // A preview left open by something else would spoil the count of one below.
    ASSERT_TRUE(PreviewFrames().empty());
    ASSERT_TRUE(SendCommand(tree, wxID_PREVIEW));
    const std::vector<wxPreviewFrame*> frames = PreviewFrames();
    ASSERT_EQ(frames.size(), 1u);
    wxPreviewFrame* preview = frames[0];
    EXPECT_TRUE(preview->IsShown());
    EXPECT_EQ(preview->GetParent(), tree);
    const wxSize display = wxGetDisplaySize();
    // The products are cut off, not rounded: a display of 1024 by 768 gives a frame of 921 by 691.
    EXPECT_EQ(preview->GetSize(), wxSize(int(display.x * 0.9), int(display.y * 0.9)));
    EXPECT_EQ(preview->GetName(), "frame");
    wxPrintPreviewBase* pages = preview->GetControlBar()->GetPrintPreview();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->IsOk());
    // The page count is known once the first page has been drawn.
    EXPECT_TRUE(Pump([&] { return pages->GetMaxPage() >= 2; })) << "120 rows take more than one page";
    EXPECT_EQ(pages->GetMinPage(), 1);
    PumpFor(200);
    // A forced close cannot be refused, but the frame disappears only later, so the test pumps
    // events until it is gone.
    preview->Close(true);
    EXPECT_TRUE(Pump([] { return PreviewFrames().empty(); }));
}

TEST_F(PrintoutTest, AListWithoutRowsOrColumnsHasNoPreview)
{
    tree->PrintPreview(); // no columns
    tree->AddColumn("Search Results");
    tree->PrintPreview(); // no rows
    // Gives a preview that was opened by mistake the time to appear before the check for none.
    PumpFor(100);
    EXPECT_TRUE(PreviewFrames().empty());
}

TEST_F(PrintoutTest, AListViewPreviewsToo)
{
    auto* view = new CVmListView(frame, 10018, wxDefaultPosition, wxSize(300, 200), wxLC_REPORT);
    view->InsertColumn(0, "From: /home/user/");
    view->InsertColumn(1, "To: /backup/");
    for (int i = 0; i < 5; ++i) {
        // InsertItem fills the first column only; the second column's text needs its own SetItem
        // call.
        view->InsertItem(i, wxString::Format("notes/file%d.txt", i));
        view->SetItem(i, 1, wxString::Format("copy/file%d.txt", i));
    }
    ASSERT_TRUE(SendCommand(view, wxID_PREVIEW));
    const std::vector<wxPreviewFrame*> frames = PreviewFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetParent(), view);
    wxPrintPreviewBase* pages = frames[0]->GetControlBar()->GetPrintPreview();
    PumpFor(200);
    EXPECT_EQ(pages->GetMaxPage(), 1);
}

TEST_F(PrintoutTest, CancelShowsNothingAndOnlyAnErrorShowsTheProblem)
{
    tree->AddColumn("Search Results");
    AddRows(2);
    // The answerer and the messages are made anew for each answer, so each round counts from zero.
    for (const int answer : {wxID_CANCEL, wxID_NO}) {
        SCOPED_TRACE(answer);
        std::vector<wxString> messages;
        // Called for each modal dialog that opens. A message box is noted and closed with OK,
        // while anything else must be the print dialog and gets the answer of this round.
        ModalAnswerer answerer([&](wxDialog* dialog) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
                messages.push_back(box->GetMessage());
                // The cast to int matters: the lambda's return type is deduced, so both returns
                // must have the same type, and the other one returns an int.
                return int(wxID_OK);
            }
            EXPECT_NE(dynamic_cast<wxPrintDialogBase*>(dialog), nullptr);
            // The toolkit's print dialog reports a failure as "No".
            return answer;
        });
        ASSERT_TRUE(SendCommand(tree, wxID_PRINT));
        if (answer == wxID_CANCEL) {
            EXPECT_EQ(answerer.Count(), 1);
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0],
                      "There was a problem printing.\nPerhaps your current printer is not set correctly?");
        }
    }
}

TEST_F(PrintoutTest, AListWithoutRowsOrColumnsPrintsNothing)
{
    // Cancels whatever opens, so that a dialog shown by mistake is counted and does not block the
    // test.
    ModalAnswerer answerer([](wxDialog*) { return int(wxID_CANCEL); });
    tree->Print(); // no columns
    tree->AddColumn("Search Results");
    tree->Print(); // no rows
    auto* view = new CVmListView(frame, wxID_ANY);
    view->Print();
    EXPECT_EQ(answerer.Count(), 0) << "no print dialog for nothing to print";
}

TEST_F(PrintoutTest, PageSetupKeepsTheListsDataWhateverClosesIt)
{
    EXPECT_EQ(tree->GetPageSetupData().GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_EQ(tree->GetPageSetupData().GetMarginBottomRight(), wxPoint(15, 15));
    // Changed on the list's own print data before the dialog opens. The dialog must show
    // landscape, and the list must still have it after the cancel.
    tree->GetPrintData().SetOrientation(wxLANDSCAPE);
    int shown = 0;
    ModalAnswerer answerer([&](wxDialog* dialog) {
        ++shown;
        auto* setup = dynamic_cast<wxPageSetupDialogBase*>(dialog);
        EXPECT_NE(setup, nullptr);
        // EXPECT_NE does not stop the test, and an ASSERT cannot be used in a lambda that returns
        // a value, so the null case is guarded here.
        if (setup) {
            EXPECT_EQ(setup->GetPageSetupDialogData().GetPrintData().GetOrientation(), wxLANDSCAPE);
        }
        return int(wxID_CANCEL);
    });
    ASSERT_TRUE(SendCommand(tree, wxID_PRINT_SETUP));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tree->GetPrintData().GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(tree->GetPageSetupData().GetMarginTopLeft(), wxPoint(15, 15));
}

namespace {

// The toolkit's PostScript printer, writing to a file without asking: the same printout and pages as a
// print through the desktop's print dialog, on a device that needs no print server.
bool PrintToFile(wxPrintout& printout, wxWindow* parent, const wxString& path)
{
    wxPrintDialogData data;
    // Both settings are needed: the name says where to write, and the file mode sends the output
    // there and not to a printer.
    data.GetPrintData().SetFilename(path);
    data.GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    // What the print dialog sets: every page.
    data.SetFromPage(1);
    // An upper bound beyond any page these tests print. The run ends earlier, at the first page
    // for which HasPage says no.
    data.SetToPage(9999);
    wxPostScriptPrinter printer(&data);
    // False means no print dialog. A print that reports success but leaves an empty file counts as
    // failed too.
    return printer.Print(parent, &printout, false) && wxFileName::GetSize(path) > 0;
}

// The text of a PostScript file, as ghostscript reads it.
wxString PostScriptText(const wxString& path)
{
    const wxString out = path + ".txt";
    // These buffers own the converted names, and the argument array below only points into them,
    // so they must live until the command has ended.
    const wxScopedCharBuffer in = path.fn_str();
    const wxScopedCharBuffer to = out.fn_str();
    const char* const argv[] = {"ps2ascii", in.data(), to.data(), nullptr};
    // Waits for the command and gets its exit code. If it fails or cannot be started, the text is
    // empty and the callers' searches for words in it fail.
    if (wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS) != 0)
        return wxString();
    wxFile file(out);
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return wxString();
    return text;
}

} // namespace

TEST_F(PrintoutTest, APrintToAFileHoldsEveryRow)
{
    tree->AddColumn("Search Results");
    AddRows(90);
    const wxString path = MakeTempFolder("print") + "/list.ps";
    ScopedTestConfig config;
    // Set before the printout is made, since the printed pages are expected to carry this address.
    config.Config().Write("Maker Web Address", "https://maker.test/quillmark");
    TreeListPrintout printout(tree);
    ASSERT_TRUE(PrintToFile(printout, frame, path)) << wxPrinter::GetLastError();
    // Without a reset this is the page count of the layout made during the print, so it can be
    // compared with the page numbers in the file.
    const size_t pages = printout.Paginate(false);
    EXPECT_GE(pages, 2u);

    const wxString text = PostScriptText(path);
    EXPECT_TRUE(text.Contains(wxString::Format("PAGE %zu", pages))) << text;
    // Looking for each row, not just the first and last, also finds one lost at a page break.
    for (int i = 1; i <= 90; ++i)
        EXPECT_TRUE(text.Contains(wxString::Format("row %03d of the printed list", i))) << i;
    EXPECT_TRUE(text.Contains("Search Results"));
    EXPECT_TRUE(text.Contains("PAGE 1"));
    EXPECT_TRUE(text.Contains("https://maker.test/quillmark"));
    EXPECT_TRUE(text.Contains(wxTheApp->GetAppDisplayName()));
}

TEST_F(PrintoutTest, AListViewPrintsEveryColumn)
{
    auto* view = new CVmListView(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxLC_REPORT);
    view->InsertColumn(0, "From");
    view->InsertColumn(1, "To");
    for (int i = 0; i < 4; ++i) {
        view->InsertItem(i, wxString::Format("source%d.txt", i));
        view->SetItem(i, 1, wxString::Format("target%d.txt", i));
    }
    const wxString path = MakeTempFolder("print") + "/view.ps";
    VmListViewPrintout printout(view);
    ASSERT_TRUE(PrintToFile(printout, frame, path));
    const wxString text = PostScriptText(path);
    // Both headers, the first and last row of one column and a cell of the other: a column left
    // out or a list cut short would miss one of these.
    for (const char* word : {"From", "To", "source0.txt", "source3.txt", "target0.txt", "PAGE 1"})
        EXPECT_TRUE(text.Contains(word)) << word;
}
