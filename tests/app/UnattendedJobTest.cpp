// A job started with the quiet switch: nothing waits for an answer. What would have been a box or
// a question is told through the unattended report, and the report remembers whether anything
// failed, which becomes the program's exit status.
#include <wx/ffile.h>
#include <wx/log.h>

#include "FrameTestSupport.h"
#include "app/CommandLine.h"
#include "app/StartContext.h"
#include "app/UnattendedReport.h"
#include "platform/SafeReplace.h"

using namespace frametest;
using namespace qmtest;

namespace {

TEST(UnattendedReport, TellsEachTextOnOneLine)
{
    // A run of line breaks counts as one, and blanks around it are dropped. After a plain word the
    // break becomes a colon and a blank, so "one\n\n\ntwo" gives "one: two". After a full stop or
    // a colon only the blank is added, and a text of nothing but breaks ends up empty.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"Error opening \r\n/data/a.txt", "Error opening: /data/a.txt"},
        {"File is Read-Only, System or Hidden.\nReplace anyway?",
         "File is Read-Only, System or Hidden. Replace anyway?"},
        {"  padded  ", "padded"},
        {"one\n\n\ntwo", "one: two"},
        {"ends:\nthen", "ends: then"},
        {"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUnattendedReport::OneLine(c.text), c.line) << c.text;
}

// Collects what the report tells in a list. The report is one object for the whole process, so its
// status and output are reset before and after each test, or one test's errors would count in the
// next.
class UnattendedReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report.Reset();
        report.SetOutput([this](const wxString& line) { told.push_back(line); });
    }
    void TearDown() override
    {
        // The output function writes into told, a member of this fixture, so it is taken away
        // before the fixture is destroyed.
        report.SetOutput(nullptr);
        report.Reset();
    }

    CUnattendedReport& report = CUnattendedReport::Get();
    std::vector<wxString> told;
};

TEST_F(UnattendedReportTest, NoticesLeaveTheStatusErrorsSetIt)
{
    report.Note("a notice");
    EXPECT_EQ(report.GetExitStatus(), kExitDone);
    report.Error("Error parsing: [x");
    report.Error("Error parsing: [x"); // once per file in a run: told once
    report.Note("another notice");
    // The notice after the errors does not set the status back; only Reset does.
    EXPECT_EQ(report.GetExitStatus(), kExitFailed);
    // Four calls give three lines, because the repeated error is left out.
    EXPECT_EQ(told, (std::vector<wxString>{"a notice", "Error parsing: [x", "another notice"}));
    report.Reset();
    EXPECT_EQ(report.GetExitStatus(), kExitDone);
}

TEST_F(UnattendedReportTest, TheToolkitsLogGoesToTheReport)
{
    // The log target is owned by whoever sets it. The call returns the one before, which is kept
    // so that the end of the test can put it back and delete the one made here.
    wxLog* previous = wxLog::SetActiveTarget(new CUnattendedLog);
    const struct {
        wxLogLevel level;
        bool noticesOnly;
        bool told;
        bool failed;
    } cases[] = {
        {wxLOG_Error, false, true, true},    {wxLOG_Warning, false, true, true},
        {wxLOG_Message, false, true, false}, {wxLOG_Error, true, true, false},
        {wxLOG_Warning, true, true, false},  {wxLOG_Info, false, false, false},
        {wxLOG_Status, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // The failed state stays until it is reset, so without this a row that fails would make
        // HasErrors true for the rows after it.
        report.Reset();
        told.clear();
        const wxString text = wxString::Format("text %d", ++n);
        {
            // The pointer makes the guard optional. It lives to the end of the block, so it covers
            // the log call and is gone before the next row. While it lives, an error or warning is
            // still told but does not set the failed state.
            std::unique_ptr<CUnattendedLog::NoticesOnly> notices;
            if (c.noticesOnly)
                notices = std::make_unique<CUnattendedLog::NoticesOnly>();
            wxLog::OnLog(c.level, text, 0);
        }
        EXPECT_EQ(told.size(), c.told ? 1u : 0u);
        if (c.told && !told.empty()) {
            EXPECT_EQ(told[0], text) << "the text alone, without a time or a level";
        }
        EXPECT_EQ(report.HasErrors(), c.failed);
    }
    delete wxLog::SetActiveTarget(previous);
}

// A main window started as the program starts it with a quiet job's command line; the job itself
// is queued and runs once the events are handled.
class UnattendedJob : public UnattendedReportTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the report is empty and its lines are collected before a
        // window can tell anything.
        UnattendedReportTest::SetUp();
        folder.File("a.txt", "alpha a\nbeta\n");
        folder.File("b.txt", "alpha b\n");
        // Makes a folder that exists but holds no "*.txt" file, for the job that finds nothing.
        folder.File("empty/.keep", "");
    }
    void TearDown() override
    {
        // The hook is global, so it is cleared whatever the test did. The window goes next, while
        // the command line it was started with is still there. The base comes last, so lines told
        // during the closing still reach the list.
        SetFileStepHook(nullptr);
        DestroyFrame(frame);
        GetStartContext().commandLine = nullptr;
        GetStartContext().startRows.clear();
        UnattendedReportTest::TearDown();
    }
    // Starts the window with the arguments and waits for the end of the run they ask for.
    void Start(const std::vector<wxString>& arguments)
    {
        wxArrayString argv;
        argv.push_back("Quillmark64");
        for (const wxString& a : arguments)
            argv.push_back(a);
        ASSERT_EQ(ParseCommandLine(argv, args, false), CommandLineParse::Ok);
        // The context keeps a pointer and no copy. For that reason args is a member of the
        // fixture, which lives until TearDown has cleared the pointer.
        GetStartContext().commandLine = &args;
        frame = new jxFrame(nullptr);
        frame->m_options.showProgressWindow = false;
        // The program's exit is counted, and the window kept for the checks.
        frame->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++exits; }, wxID_EXIT);
        frame->Show();
        // Handling events first lets the queued job begin before its end is waited for.
        PumpFor(50);
        ASSERT_TRUE(WaitForRunEnd(frame));
    }
    // Looks for a part of a line, so a test names only the words it depends on.
    bool Told(const wxString& part) const
    {
        for (const wxString& line : told)
            if (line.Contains(part))
                return true;
        return false;
    }

    ScopedTestConfig config;
    Folder folder;
    CCommandLine args;
    jxFrame* frame = nullptr;
    int exits = 0;
    // Cancels a dialog should one open, so a mistaken question cannot hang the test. The count is
    // what the tests check: it must stay 0 in a quiet job.
    ModalAnswerer modal{[](wxDialog*) { return wxID_CANCEL; }};
};

TEST_F(UnattendedJob, AQuestionIsToldAndStopsTheRunWithoutAChange)
{
    // No "-n": the stored prompt mode asks at every hit.
    Start({"-u", "-s", "alpha", "-r", "omega", "-p", folder.root});
    EXPECT_EQ(modal.Count(), 0);
    EXPECT_TRUE(Told("Not asked")) << (told.empty() ? wxString() : told[0]);
    EXPECT_EQ(report.GetExitStatus(), kExitFailed);
    // Both files hold the search text, so unchanged contents show that the unasked question was
    // not taken for a yes.
    EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n");
    EXPECT_EQ(folder.Read("b.txt"), "alpha b\n");
}

// The walk's second reading of a file's information fails: b.txt.
int g_stats = 0;
// Fails one call only: the first Stat step returns 0, the second EIO, the third 0 again. Other
// steps are not counted.
int FailSecondStat(FileStep step)
{
    if (step != FileStep::Stat)
        return 0;
    return ++g_stats == 2 ? EIO : 0;
}

TEST_F(UnattendedJob, AFileThatCannotBeReadIsAnErrorRowAndFailsTheJob)
{
    // The counter is global and must start at 0 before the hook is set, or a different file would
    // fail when the test is repeated in the same process.
    g_stats = 0;
    SetFileStepHook(&FailSecondStat);
    Start({"-u", "-s", "alpha", "-p", folder.root + "/*.txt"});
    SetFileStepHook(nullptr);
    EXPECT_EQ(modal.Count(), 0);
    EXPECT_TRUE(Told("Error opening: " + folder.Path("b.txt")));
    EXPECT_EQ(report.GetExitStatus(), kExitFailed);
    const std::vector<wxString> rows = RowTexts(frame->m_results);
    // The one occurrence is the "alpha" in a.txt. The one in b.txt is not found because its
    // reading failed, yet that file still makes the count of searched files 2.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Searched 2 file(s), found 1 occurrences in 1 file(s)"),
              rows.end())
        << "the file is counted as searched";
}

TEST_F(UnattendedJob, AFolderThatIsNotThereFailsTheJob)
{
    Start({"-u", "-s", "alpha", "-p", folder.Path("missing")});
    EXPECT_EQ(modal.Count(), 0);
    EXPECT_TRUE(Told("The folder cannot be read: " + folder.Path("missing")));
    EXPECT_EQ(report.GetExitStatus(), kExitFailed);
}

TEST_F(UnattendedJob, NoFilesIsToldButIsNoFailure)
{
    Start({"-u", "-s", "alpha", "-p", folder.Path("empty") + "/*.txt"});
    EXPECT_EQ(modal.Count(), 0) << "no notice waits";
    EXPECT_TRUE(Told("No Files Were Found"));
    // A mask that matches nothing in an existing folder leaves the status at done, unlike the
    // missing folder in the test before.
    EXPECT_EQ(report.GetExitStatus(), kExitDone);
}

TEST_F(UnattendedJob, AQuietJobWithNothingToRunEndsAtOnce)
{
    Start({"-q", "-u", "-p", folder.root});
    // The exit command is caught by the handler bound in Start, which counts it. It may arrive
    // after Start has returned, so events are handled until the count is 1.
    EXPECT_TRUE(Pump([&] { return exits == 1; }));
    EXPECT_TRUE(Told("no search text"));
    EXPECT_EQ(report.GetExitStatus(), kExitFailed);
}

TEST_F(UnattendedJob, TheStartsRowsOpenTheFirstRunAndItsOutputFile)
{
    // Set before Start, because the window and its first run are made there.
    GetStartContext().startRows = {"Recovered an interrupted replace of /data/x.txt"};
    const wxString out = folder.Path("out.txt");
    Start({"-u", "-s", "alpha", "-p", folder.root + "/*.txt", "-o", out});
    std::vector<wxString> rows = RowTexts(frame->m_results);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "Recovered an interrupted replace of /data/x.txt");
    wxString text;
    // The output file is decoded as UTF-16, so it is opened in binary mode to get its bytes
    // unchanged.
    ASSERT_TRUE(wxFFile(out, "rb").ReadAll(&text, wxMBConvUTF16()));
    EXPECT_TRUE(text.Contains("Recovered an interrupted replace of /data/x.txt")) << text;
    EXPECT_EQ(report.GetExitStatus(), kExitDone);

    // Once: the next run starts without them.
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    rows = RowTexts(frame->m_results);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0], "Recovered an interrupted replace of /data/x.txt");
}

} // namespace
