// The commands that change the job while a run is active, on the worker and on the GUI thread: runs
// over the selected files, swap, favorites, dropped files and the "..." editors neither change the
// pairs, the pair list nor the file list, open no dialog, and are disabled by their update handlers.
// The same commands outside a run show that each test would see a change.
#include <functional>
#include <memory>

#include "FrameTestSupport.h"
#include "filemodel/FileData.h"

using namespace frametest;
using namespace qmtest;

namespace {

// What a command must leave alone during a run.
struct JobSnapshot {
    wxString search, replace;
    std::vector<wxString> pairTexts;
    std::vector<const CFileData*> files;
    uint64_t total = 0;
    wxString pathField, maskField, searchField;

    static JobSnapshot Of(const jxFrame* frame)
    {
        JobSnapshot s;
        s.search = frame->m_ownPair.searchText;
        s.replace = frame->m_ownPair.replaceText;
        for (const auto& pair : frame->m_pairList)
            s.pairTexts.push_back(pair->searchText + "|" + pair->replaceText);
        for (const CFileData* file : frame->m_files)
            s.files.push_back(file);
        s.total = frame->m_listSizeTotal;
        s.pathField = frame->m_pathField->GetValue();
        s.maskField = frame->m_maskField->GetValue();
        s.searchField = frame->m_searchField->GetValue();
        return s;
    }
    bool operator==(const JobSnapshot& o) const
    {
        return search == o.search && replace == o.replace && pairTexts == o.pairTexts && files == o.files &&
               total == o.total && pathField == o.pathField && maskField == o.maskField &&
               searchField == o.searchField;
    }
};

void DropFiles(jxFrame* frame, const std::vector<wxString>& paths)
{
    auto* files = new wxString[paths.size()];
    for (size_t i = 0; i < paths.size(); ++i)
        files[i] = paths[i];
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(paths.size()), files);
    frame->GetEventHandler()->ProcessEvent(event);
}

struct GuardedCommand {
    const char* name;
    int id; // its update handler's id; wxID_NONE for none
    std::function<void(jxFrame*, const Folder&)> run;
    // Whether the command, outside a run, visibly changes the job or opens a dialog.
    bool actsOutsideARun;
};

const std::vector<GuardedCommand>& Commands()
{
    static const std::vector<GuardedCommand> commands = {
        {"search in selected files", wxID_VIEW_DETAILS,
         [](jxFrame* f, const Folder&) { SendCommand(f, wxID_VIEW_DETAILS); }, true},
        {"replace in selected files", wxID_VIEW_LIST,
         [](jxFrame* f, const Folder&) { SendCommand(f, wxID_VIEW_LIST); }, false},
        {"swap strings", ID_SWAP_STRINGS, [](jxFrame* f, const Folder&) { SendCommand(f, ID_SWAP_STRINGS); },
         true},
        {"favorite", ID_FAVORITE_FIRST, [](jxFrame* f, const Folder&) { SendCommand(f, ID_FAVORITE_FIRST); },
         false},
        {"more favorites", ID_MORE_FAVORITES,
         [](jxFrame* f, const Folder&) { SendCommand(f, ID_MORE_FAVORITES); }, false},
        {"dropped folder", wxID_NONE, [](jxFrame* f, const Folder& d) { DropFiles(f, {d.Path("sub")}); },
         true},
        {"dropped files", wxID_NONE,
         [](jxFrame* f, const Folder& d) {
             DropFiles(f, {d.Path("sub/x.txt"), d.Path("sub/y.txt")});
         },
         true},
        {"search text editor", ID_SEARCH_BROWSE,
         [](jxFrame* f, const Folder&) { SendCommand(f, ID_SEARCH_BROWSE, wxEVT_BUTTON); }, false},
        {"replace text editor", ID_REPLACE_BROWSE,
         [](jxFrame* f, const Folder&) { SendCommand(f, ID_REPLACE_BROWSE, wxEVT_BUTTON); }, false},
        {"mask editor", ID_MASK_BROWSE,
         [](jxFrame* f, const Folder&) { SendCommand(f, ID_MASK_BROWSE, wxEVT_BUTTON); }, false},
        {"folder chooser", ID_PATH_BROWSE,
         [](jxFrame* f, const Folder&) { SendCommand(f, ID_PATH_BROWSE, wxEVT_BUTTON); }, true},
        {"string pairs", ID_STRING_PAIRS, [](jxFrame* f, const Folder&) { SendCommand(f, ID_STRING_PAIRS); },
         false},
        {"options", ID_OPTIONS, [](jxFrame* f, const Folder&) { SendCommand(f, ID_OPTIONS); }, false},
    };
    return commands;
}

// The flags of the job: disabled during a run, and a toggle then changes nothing.
struct GuardedFlag {
    int id;
    std::function<bool(const jxFrame*)> value;
};

const std::vector<GuardedFlag>& Flags()
{
    static const std::vector<GuardedFlag> flags = {
        {ID_CASE_SENSITIVE, [](const jxFrame* f) { return f->m_ownPair.caseSensitive; }},
        {ID_SEARCH_SUBDIRS, [](const jxFrame* f) { return f->m_options.searchSubfolders; }},
        {ID_WHOLE_WORD, [](const jxFrame* f) { return f->m_ownPair.wholeWord; }},
        {ID_REGULAR_EXPRESSION, [](const jxFrame* f) { return f->m_ownPair.regularExpression; }},
        {ID_SEARCH_ARCHIVES, [](const jxFrame* f) { return f->m_searchArchives; }},
        {ID_IGNORE_WHITESPACE, [](const jxFrame* f) { return f->m_ownPair.ignoreWhitespace; }},
        {ID_HTML_MODE, [](const jxFrame* f) { return f->m_ownPair.htmlMode; }},
        {ID_PROCESS_FILES_WITH_RESULTS, [](const jxFrame* f) { return f->m_resultsFilesOnly; }},
    };
    return flags;
}

// Selects a hit row, so that a run over the selected files would have a file to take.
void SelectAHitRow(jxFrame* frame)
{
    for (int64_t i = 0; i < frame->m_results->GetItemCount(); ++i) {
        if (frame->m_results->GetRowHitInfo(i)) {
            frame->m_results->SetSelected(i, true);
            return;
        }
    }
    ADD_FAILURE() << "no hit row to select";
}

// Answers the run's own questions with Yes; counts, and cancels, any dialog a command opens while
// the commands are tried.
struct Dialogs {
    bool trying = false;
    int opened = 0;
    int Answer()
    {
        if (!trying)
            return wxID_YES;
        ++opened;
        return wxID_CANCEL;
    }
};

// Every command and flag, tried while a run is active.
void ExpectEveryCommandRefused(jxFrame* frame, const Folder& folder, Dialogs& dialogs)
{
    ASSERT_TRUE(frame->IsRunActive());
    SelectAHitRow(frame);
    dialogs.trying = true;
    for (const GuardedCommand& command : Commands()) {
        SCOPED_TRACE(command.name);
        if (command.id != wxID_NONE) {
            EXPECT_FALSE(QueryUpdateUi(frame, command.id).enabled);
        }
        const JobSnapshot before = JobSnapshot::Of(frame);
        command.run(frame, folder);
        EXPECT_TRUE(JobSnapshot::Of(frame) == before);
        EXPECT_TRUE(frame->IsRunActive());
        EXPECT_EQ(dialogs.opened, 0);
    }
    for (const GuardedFlag& flag : Flags()) {
        SCOPED_TRACE(flag.id);
        EXPECT_FALSE(QueryUpdateUi(frame, flag.id).enabled);
        const bool before = flag.value(frame);
        SendCommand(frame, flag.id);
        EXPECT_EQ(flag.value(frame), before);
    }
    // Replace stays a way to stop a run on this thread, never a way to start a second one.
    EXPECT_EQ(QueryUpdateUi(frame, ID_REPLACE).enabled, !frame->IsWorkerRunActive());
    dialogs.trying = false;
}

class JxFrameGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.ManyHits(30, 20);
        folder.File("sub/x.txt", "x needle\n");
        folder.File("sub/y.txt", "y needle\n");
        frame = MakeFrame();
        auto pair = std::make_unique<CStringPair>();
        pair->searchText = "listed";
        frame->m_pairList.push_back(std::move(pair));
        SetJob(frame, "needle", folder.root, "*.txt", "pin");
    }
    void TearDown() override
    {
        frame->m_pairList.clear();
        DestroyFrame(frame);
    }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameGuard, CommandsActOutsideARun)
{
    // A search first, so that there are rows to select.
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    int dialogs = 0;
    ModalAnswerer answers([&](wxDialog*) {
        ++dialogs;
        return wxID_CANCEL;
    });
    for (const GuardedCommand& command : Commands()) {
        if (!command.actsOutsideARun)
            continue;
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(WaitForRunEnd(frame));
        SelectAHitRow(frame);
        if (command.id != wxID_NONE) {
            EXPECT_TRUE(QueryUpdateUi(frame, command.id).enabled);
        }
        const int dialogsBefore = dialogs;
        const JobSnapshot before = JobSnapshot::Of(frame);
        command.run(frame, folder);
        EXPECT_TRUE(!(JobSnapshot::Of(frame) == before) || dialogs > dialogsBefore);
    }
    for (const GuardedFlag& flag : Flags()) {
        SCOPED_TRACE(flag.id);
        ASSERT_TRUE(WaitForRunEnd(frame));
        const bool before = flag.value(frame);
        SendCommand(frame, flag.id);
        EXPECT_NE(flag.value(frame), before);
        SendCommand(frame, flag.id);
    }
}

TEST_F(JxFrameGuard, CommandsRefuseDuringAWorkerRun)
{
    // Some rows in, then the worker held in the middle of its run.
    ASSERT_TRUE(StartHeldSearch(frame, 64));
    frame->ProcessRunEvents(40, 1000);
    ASSERT_GT(frame->m_results->GetItemCount(), 1);
    ASSERT_TRUE(frame->GetThread()->IsRunning());
    Dialogs dialogs;
    ModalAnswerer answers([&](wxDialog*) { return dialogs.Answer(); });
    ExpectEveryCommandRefused(frame, folder, dialogs);
    ASSERT_TRUE(frame->GetThread()->IsRunning());
    ASSERT_TRUE(ReleaseHeldRun(frame));
    EXPECT_EQ(RowTexts(frame->m_results).back(), "Searched 32 file(s), found 602 occurrences in 32 file(s)");
}

TEST_F(JxFrameGuard, CommandsRefuseDuringARunOnTheGuiThread)
{
    // A replace that asks once per file keeps its rows flowing and lets the window's events through.
    frame->m_options.promptMode = 1;
    Dialogs dialogs;
    ModalAnswerer answers([&](wxDialog*) { return dialogs.Answer(); });
    bool checked = false;
    WhenReady during([&] { return frame->IsRunActive() && frame->m_results->GetItemCount() > 1; },
                     [&] {
                         ExpectEveryCommandRefused(frame, folder, dialogs);
                         checked = true;
                     });
    SendCommand(frame, ID_REPLACE);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(frame->IsRunActive());
    EXPECT_EQ(RowTexts(frame->m_results).back(), "Replaced 602 occurrences in 32 file(s)");
}
