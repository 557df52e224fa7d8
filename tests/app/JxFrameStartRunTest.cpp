// How a run starts from the window and what comes after it: the list-only run, "No Replace", the
// backup-folder message, the clipboard run, and the command line's quit.
#include <wx/clipbrd.h>
#include <wx/dir.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "FrameTestSupport.h"
#include "app/CommandLine.h"
#include "app/StartContext.h"
#include "filemodel/FileData.h"
#include "platform/TempDir.h"

using namespace frametest;
using namespace qmtest;

namespace {

// The locker holds the clipboard open until the function returns. The clipboard takes ownership of
// the data object, so it is not deleted here.
bool SetClipboardText(const wxString& text)
{
    wxClipboardLocker locker;
    return !!locker && wxTheClipboard->SetData(new wxTextDataObject(text));
}

wxString ClipboardText()
{
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return "<none>";
    return data.GetText();
}

// The files of the process's temporary folder whose names start with prefix.
int CountTempFiles(const wxString& prefix)
{
    wxDir dir(GetProcessTempDir());
    int count = 0;
    wxString name;
    // GetFirst is reached only when the folder could be opened, so a folder that cannot be read
    // counts as 0.
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, prefix + "*"); more; more = dir.GetNext(&name))
        ++count;
    return count;
}

// Counts the Exit commands the window receives, and keeps them from closing it.
struct ExitCounter {
    // The handler does not call Skip(), so the command ends here and the window stays open for
    // further runs. It holds a pointer to this object, so no Exit command may reach the frame once
    // the counter is gone.
    explicit ExitCounter(jxFrame* frame)
    {
        frame->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++exits; }, wxID_EXIT);
    }
    int exits = 0;
};

class JxFrameStartRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "alpha a\nbeta\n" is 8 + 5 = 13 bytes, the size the list-only test expects. The second
        // file has no letter "a", so searches for "alpha", "beta" or "a" can match in a.txt alone.
        folder.File("a.txt", "alpha a\nbeta\n");
        folder.File("b.txt", "nothing here\n");
        frame = MakeFrame();
    }
    void TearDown() override
    {
        // The start context outlives the fixture and may point to its args member, so the pointer
        // is cleared before that member is destroyed.
        GetStartContext().commandLine = nullptr;
        DestroyFrame(frame);
    }
    // SetUp has already built the frame without a command line, so the job must still be set with
    // SetJob; what these arguments affect is the behaviour after a run. The program name comes
    // first, as in a real argument list. args has to stay alive while the context points to it.
    void UseCommandLine(const std::vector<wxString>& arguments)
    {
        wxArrayString argv;
        argv.push_back("Quillmark64");
        for (const wxString& a : arguments)
            argv.push_back(a);
        ASSERT_EQ(ParseCommandLine(argv, args, false), CommandLineParse::Ok);
        GetStartContext().commandLine = &args;
    }

    ScopedTestConfig config;
    Folder folder;
    CCommandLine args;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameStartRun, AnEmptySearchTextListsTheFilesAlsoForAReplace)
{
    for (const int command : {int(ID_SEARCH), int(ID_REPLACE)}) {
        for (const bool dateAndSize : {false, true}) {
            SCOPED_TRACE(wxString::Format("%d %d", command, dateAndSize));
            frame->m_options.showFileDateAndSize = dateAndSize;
            SetJob(frame, "", folder.root, "*.txt", "replaced");
            SendCommand(frame, command);
            ASSERT_TRUE(WaitForRunEnd(frame));
            const std::vector<wxString> rows = RowTexts(frame->m_results);
            // Two file rows and the closing "Found 2 files" make 3. With date and size each file
            // gets one more row: 2 * 2 + 1 = 5.
            ASSERT_EQ(rows.size(), dateAndSize ? 5u : 3u);
            EXPECT_TRUE(rows[0].EndsWith(folder.Path("a.txt")));
            if (dateAndSize) {
                EXPECT_TRUE(rows[1].EndsWith("13 bytes")) << rows[1];
            }
            EXPECT_EQ(rows.back(), "Found 2 files");
            EXPECT_EQ(frame->m_reporter.GetFilesListed(), 2u);
            EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n") << "a list-only run changes nothing";
        }
    }
}

TEST_F(JxFrameStartRun, NoReplaceTurnsAReplaceIntoASearchOnTheWorker)
{
    frame->m_noReplace = true;
    SetJob(frame, "alpha", folder.root, "*.txt", "omega");
    SendCommand(frame, ID_REPLACE);
    // Being active on the worker is what marks this run as a search, since a real replace runs on
    // the window's own thread.
    EXPECT_TRUE(frame->IsWorkerRunActive());
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n");
    EXPECT_GT(frame->m_results->GetItemCount(), 0);
}

TEST_F(JxFrameStartRun, TheBackupFolderMessageComesOnlyWhenFilesWereReplaced)
{
    frame->m_options.writeToBackupFolder = true;
    frame->m_options.backupFolder = folder.Path("backups");
    std::vector<wxString> messages;
    // Answers any dialog with OK but records only message boxes, so a dialog of another kind would
    // not be counted.
    ModalAnswerer answer([&](wxDialog* dialog) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage());
        return wxID_OK;
    });
    // Without a match nothing is written to the backup folder, so there is nothing to announce
    // even though the option is on.
    SetJob(frame, "nowhere to be found", folder.root, "*.txt", "x");
    SendCommand(frame, ID_REPLACE);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_TRUE(messages.empty());

    SetJob(frame, "alpha", folder.root, "*.txt", "omega");
    SendCommand(frame, ID_REPLACE);
    ASSERT_TRUE(WaitForRunEnd(frame));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("Replaced files were written to the backup directory"));
    EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n")
        << "the original stays; the backup folder has the new text";

    messages.clear();
    // The job is still in the fields, and a.txt still contains "alpha" because the last run wrote
    // to the backup folder. This run therefore finds the same match again, and the silence comes
    // from quiet mode.
    frame->m_quietMode = true;
    SendCommand(frame, ID_REPLACE);
    ASSERT_TRUE(WaitForRunEnd(frame));
    EXPECT_TRUE(messages.empty()) << "quiet";
}

TEST_F(JxFrameStartRun, TheClipboardRunWorksOnTheClipboardOnly)
{
    struct Case {
        int command;
        bool toggle; // else Control and Shift held
        const char* expected;
    };
    // The text goes in with "\n" and is expected back with "\r\n", after a search as well as after
    // a replace. Apart from that the search leaves the text as it was.
    const Case cases[] = {
        {ID_REPLACE, true, "x\r\nb"},
        {ID_SEARCH, true, "a\r\nb"},
        {ID_REPLACE, false, "x\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Filled anew in each round, because the round before left its own result on the
        // clipboard.
        ASSERT_TRUE(SetClipboardText("a\nb"));
        SetJob(frame, "a", folder.root, "*.txt", "x");
        frame->m_options.writeToBackupFolder = false;
        frame->m_options.backupFolder = folder.Path("backups");
        wxUIActionSimulator keys;
        if (c.toggle) {
            SendCommand(frame, ID_PROCESS_CLIPBOARD);
            ASSERT_TRUE(QueryUpdateUi(frame, ID_PROCESS_CLIPBOARD).checked);
            SendCommand(frame, c.command);
        } else {
            keys.KeyDown(WXK_CONTROL);
            keys.KeyDown(WXK_SHIFT);
            // Simulated key presses take effect only after the event system has handled them, so
            // the command must wait until the keys are seen as held. After the release the test
            // waits again, or the next run could still be taken for a clipboard run.
            ASSERT_TRUE(Pump([] { return ClipboardKeysHeld(); }, 3000));
            SendCommand(frame, c.command);
            keys.KeyUp(WXK_SHIFT);
            keys.KeyUp(WXK_CONTROL);
            Pump([] { return !ClipboardKeysHeld(); }, 3000);
        }
        // No wait for the end is needed: a clipboard run is finished when the command returns.
        EXPECT_FALSE(frame->IsRunActive());
        EXPECT_EQ(ClipboardText(), c.expected);
        EXPECT_FALSE(QueryUpdateUi(frame, ID_PROCESS_CLIPBOARD).checked) << "the toggle serves one run";
        EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n") << "the files are not the job";
        EXPECT_FALSE(wxDirExists(folder.Path("backups"))) << "no backup of the work file";
        EXPECT_EQ(CountTempFiles("clipboard"), 0) << "the work file goes";
    }
}

TEST_F(JxFrameStartRun, AnEmptyClipboardIsLeftAlone)
{
    {
        // The inner block closes the clipboard again before the run needs to open it.
        wxClipboardLocker locker;
        wxTheClipboard->Clear();
    }
    SetJob(frame, "a", folder.root, "*.txt", "x");
    SendCommand(frame, ID_PROCESS_CLIPBOARD);
    SendCommand(frame, ID_REPLACE);
    // The letter "a" occurs in a.txt, so a run that fell back to the files would have left rows
    // here.
    EXPECT_EQ(frame->m_results->GetItemCount(), 0);
    EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n");
}

TEST_F(JxFrameStartRun, TheCommandLineQuitComesAfterTheWholeRun)
{
    ExitCounter counter(frame);
    UseCommandLine({"-q", "-s", "alpha", "-p", folder.root});

    // A search on the worker: the quit waits for its last row.
    SetJob(frame, "alpha", folder.root);
    ASSERT_TRUE(StartHeldSearch(frame));
    // Gives a quit that comes too early time to arrive while the worker is still held.
    PumpFor(50);
    EXPECT_EQ(counter.exits, 0) << "a close now would stop the run";
    ASSERT_TRUE(ReleaseHeldRun(frame));
    EXPECT_TRUE(Pump([&] { return counter.exits == 1; }));
    EXPECT_GT(frame->m_results->GetItemCount(), 0);

    // A replace on this thread and a list-only run quit too.
    for (const wxString& search : {wxString("beta"), wxString()}) {
        // "beta" is replaced by "beta", so the file keeps its text. The second round has an empty
        // search text and only lists files.
        SetJob(frame, search, folder.root, "*.txt", "beta");
        SendCommand(frame, search.empty() ? ID_SEARCH : ID_REPLACE);
        ASSERT_TRUE(WaitForRunEnd(frame));
        // The held search made the count 1, so "beta" must bring it to 2 and the empty search text
        // to 3.
        EXPECT_TRUE(Pump([&] { return counter.exits == 2 + int(search.empty()); })) << search;
    }

    // Not after the no-files notice, nor after a clipboard run.
    const int before = counter.exits;
    int notices = 0;
    ModalAnswerer answer([&](wxDialog*) {
        ++notices;
        return wxID_OK;
    });
    // The missing folder brings the one notice counted below. The clipboard run after it must add
    // neither a notice nor a quit.
    SetJob(frame, "alpha", folder.Path("missing"));
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(SetClipboardText("alpha"));
    SendCommand(frame, ID_PROCESS_CLIPBOARD);
    SetJob(frame, "alpha", folder.root);
    SendCommand(frame, ID_SEARCH);
    // Something that must not happen cannot be waited for, so events are pumped for a fixed time
    // before the counts are compared.
    PumpFor(100);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(counter.exits, before);
}

TEST_F(JxFrameStartRun, StopWhileARunIsActiveStartsNothing)
{
    SetJob(frame, "alpha", folder.root);
    ASSERT_TRUE(StartHeldSearch(frame));
    const int64_t rowsBefore = frame->m_results->GetItemCount();
    // While a run is active, the replace command acts as a stop request. The worker is still held
    // at this point, so the run remains active until it is released, and the rows found so far
    // must stay.
    SendCommand(frame, ID_REPLACE);
    EXPECT_TRUE(frame->IsStopRequested());
    EXPECT_TRUE(frame->IsWorkerRunActive()) << "the same run, asked to stop";
    ASSERT_TRUE(ReleaseHeldRun(frame));
    EXPECT_FALSE(frame->IsRunActive());
    EXPECT_GE(frame->m_results->GetItemCount(), rowsBefore);
    EXPECT_EQ(folder.Read("a.txt"), "alpha a\nbeta\n");
}
