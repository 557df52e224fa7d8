// Starting, running and ending runs: the file list, the worker and its life, a run on the GUI
// thread, and the handling of what a run on the worker reports.
#include <chrono>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include "app/CommandLine.h"
#include "app/JxFrame.h"
#include "app/StartContext.h"
#include "app/UnattendedReport.h"
#include "filemodel/FileData.h"
#include "run/BlockText.h"
#include "run/SearchReplaceRun.h"
#include "run/ThreadEvents.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

namespace {

// What the worker reported is taken this often; each take is one batch.
constexpr int kRunEventTickMs = 50;
// How long one take may keep the window busy before the rest waits for the next tick.
constexpr int kRunEventBudgetMs = 40;
// A run on the GUI thread lets the window's events through at most this often.
constexpr int64_t kYieldIntervalMs = 20;

// The hit record a hit-row event carries; null when it carries none. The payload is read without
// the toolkit's type assertion, which an event without one would set off: through a pointer to the
// base's member, which any derived class may form.
struct PayloadAccess : wxThreadEvent {
    static const wxAny& Of(const wxThreadEvent& event) { return event.*(&PayloadAccess::m_payload); }
};

CContextHitInfo* GetRunEventRecord(const wxThreadEvent& event)
{
    const wxAny& payload = PayloadAccess::Of(event);
    if (payload.IsNull() || !payload.CheckType<CContextHitInfo*>())
        return nullptr;
    return payload.As<CContextHitInfo*>();
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- starting and stopping

void jxFrame::OnSearch(wxCommandEvent&)
{
    m_menuOpen = false;
    if (IsRunActive()) {
        RequestStop();
        return;
    }
    StartRun(false, m_resultsFilesOnly);
}

void jxFrame::OnReplace(wxCommandEvent&)
{
    m_menuOpen = false;
    if (IsRunActive()) {
        RequestStop();
        return;
    }
    StartRun(true, m_resultsFilesOnly);
}

void jxFrame::OnUpdateReplace(wxUpdateUIEvent& event)
{
    // A replace on this thread stays stoppable through its own tool.
    event.Enable(!m_noReplace && !m_workerActive);
}

void jxFrame::RequestStop()
{
    if (IsRunActive())
        m_stop.Request();
}

void jxFrame::StartRun(bool replace, bool keepFileList)
{
    if (IsRunActive() || m_closePending)
        return;
    m_menuOpen = false;
    // From here until this returns a run is active; the worker's own activity outlasts it.
    struct RunScope {
        jxFrame& frame;
        ~RunScope()
        {
            --frame.m_runDepth;
            frame.AfterRun();
        }
    } scope{*this};
    ++m_runDepth;
    m_stop.Reset();

    if (m_panel)
        m_panel->TransferDataFromWindow();
    for (VmComboBox* field : {m_searchField, m_replaceField, m_maskField, m_pathField}) {
        if (field)
            field->Commit();
    }
    if (m_results)
        m_results->DeleteAllItems();
    const bool effectiveReplace = replace && !m_noReplace;
    if (m_processClipboard || ClipboardKeysHeld()) {
        ProcessClipboard(effectiveReplace);
        m_processClipboard = false;
        return;
    }

    wxLogNull quiet;
    m_pathText = DropTrailingSeparator(m_pathText);
    if (!keepFileList && !BuildFileList()) {
        QuitAfterRunIfAsked();
        return;
    }
    m_builder.SetFileListStale(keepFileList);
    if (m_unattended) {
        TellUnwalkedFolders();
        // Told, and the run goes on over no files as in quiet mode: its output file says so too.
        if (m_files.empty())
            TellNoFiles();
    } else if (m_files.empty() && !m_quietMode) {
        // The notice stays readable: a command line's quit does not come after it.
        ShowNoFilesNotice();
        return;
    }
    QuitAfterRunIfAsked();

    if (m_searchText.empty()) {
        ListFilesOnly();
        return;
    }
    m_reporter.ResetBackupRoot();
    if (m_results) {
        m_results->SetTreeMode(m_showTree);
        m_results->SetLinesBelow(m_linesBelow);
    }
    PrepareRun();
    if (!effectiveReplace && StartWorker())
        return;
    RunOnGuiThread(effectiveReplace);
}

void jxFrame::TellUnwalkedFolders()
{
    for (const CUnwalkedFolder& folder : m_builder.GetUnwalkedFolders())
        CUnattendedReport::Get().Error(wxString::Format(_("The folder cannot be read: %s (%s)"), folder.path,
                                                        wxSysErrorMsgStr(folder.error)));
}

void jxFrame::TellNoFiles()
{
    CUnattendedReport::Get().Note(
        wxString::Format("%s: %s (%s)", _("No Files Were Found"), m_pathText, m_maskText));
}

void jxFrame::ReportStartRows()
{
    for (const wxString& row : m_runStartRows)
        m_reporter.AddMessage(row, 0, nullptr);
    m_runStartRows.clear();
}

void jxFrame::QuitAfterRunIfAsked()
{
    const CCommandLine* args = GetStartContext().commandLine;
    m_quitAfterRun = args && args->Has('q');
}

bool jxFrame::BuildFileList()
{
    ++m_runDepth;
    CFileListInfo request;
    request.Set(m_pathText, m_maskText, m_options.searchSubfolders, m_searchArchives, m_options.filter,
                m_options.sortKey, m_options.sortAscending);
    m_walkWindow.BeginWalk();
    const bool built = m_builder.Build(request, m_cacheFileList, m_stop.Flag(), &m_walkWindow);
    m_walkWindow.EndWalk();
    --m_runDepth;
    return built;
}

bool jxFrame::SelectionToFileList()
{
    if (!m_results)
        return false;
    const wxArrayString paths = m_results->GetSelectedFiles();
    if (paths.empty())
        return false;
    m_files.Clear();
    m_listSizeTotal = 0;
    for (const wxString& path : paths) {
        auto* file = new CFileData;
        file->SetFromPath(path);
        m_listSizeTotal += file->size;
        m_files.Add(file);
    }
    return m_listSizeTotal > 0;
}

void jxFrame::PrepareRun()
{
    m_runStartRows.swap(m_startRows);
    m_runPairs =
        ChooseRunPairs(m_ownPair, m_pairList, m_searchText, m_replaceText, m_blockMarker, m_batchMarker);
    m_runHeader.clear();
    if (m_copyHeaderInfo)
        m_ownPair.GetReportHeader(m_runHeader, m_pathText, m_maskText, m_options.searchSubfolders,
                                  m_searchArchives);
    if (m_results)
        m_results->SetHeaderText(m_runHeader);
    m_runStepTotal = m_listSizeTotal * m_runPairs.size();
}

void jxFrame::ListFilesOnly()
{
    m_runStartRows.swap(m_startRows);
    m_reporter.Begin(&m_files, m_listSizeTotal, false);
    ReportStartRows();
    if (m_results) {
        m_results->SetHeaderText(wxString());
        m_results->SetTreeMode(false);
        m_results->SetLinesBelow(m_linesBelow);
    }
    for (const CFileData* file : m_files) {
        if (!file)
            continue;
        m_reporter.BeginFile(file->GetDisplayName());
        m_reporter.FileHeader(file, false);
    }
    wxString found = _("Found <NUMFILES> files");
    found.Replace("<NUMFILES>",
                  wxString::Format("%llu", static_cast<unsigned long long>(m_reporter.GetFilesListed())));
    m_reporter.AddMessage(found, 0, nullptr);
    if (!m_scrollResults && m_results)
        m_results->Refresh();
    m_reporter.End();
}

void jxFrame::WireReporter(bool worker)
{
    if (worker) {
        // The worker asks nothing and touches no window: its reports go into the batcher, which the
        // window takes from, and its progress always moves the gauge.
        m_workerOptions.Assign(m_options);
        m_workerOptions.showProgressWindow = true;
        m_reporter.SetOptions(&m_workerOptions);
        m_reporter.SetInterface(&m_rowBatcher);
        m_reporter.SetProgress(&m_rowBatcher);
        m_reporter.SetPrompts(nullptr);
    } else {
        m_reporter.SetOptions(&m_options);
        m_reporter.SetInterface(&m_gui);
        m_reporter.SetProgress(&m_runInterfaces);
        m_reporter.SetPrompts(&m_runInterfaces);
    }
}

bool jxFrame::StartWorker()
{
    m_rowBatcher.Reset();
    m_backlog.clear();
    m_backlogNext = 0;
    m_gaugeState = CGaugeState();
    m_workerDone.store(false);
    // Before the worker exists: a second start, a close or a job command now sees a run, and the
    // worker finds the reporter as it needs it.
    m_workerActive = true;
    WireReporter(true);
    if (CreateThread(wxTHREAD_JOINABLE) == wxTHREAD_NO_ERROR) {
        m_runEventTimer.Start(kRunEventTickMs);
        if (GetThread()->Run() == wxTHREAD_NO_ERROR)
            return true;
        m_runEventTimer.Stop();
    }
    WireReporter(false);
    m_workerActive = false;
    return false;
}

int64_t jxFrame::ExecuteRun(CFileArray& files, const std::vector<CStringPair*>& pairs, uint64_t stepTotal,
                            bool replace, RunSource source)
{
    CSearchReplaceRun run(&files);
    run.SetReporter(&m_reporter);
    for (CStringPair* pair : pairs)
        run.AddPair(pair);
    m_reporter.Begin(&files, stepTotal, false);
    const bool fileList = source == RunSource::FileList;
    if (fileList) {
        if (!m_runHeader.empty())
            m_reporter.WriteOutputLine(m_runHeader);
        ReportStartRows();
    }
    run.options.Assign(m_options);
    if (!fileList) {
        // The work file is ours: it gets no backup and no line in the undo script.
        run.options.writeToBackupFolder = false;
        run.options.backupFolder.clear();
    }
    // The clipboard's run, over one short text, is not stopped halfway.
    m_stop.Attach(fileList ? &run.GetStopFlag() : nullptr);
    run.Run(replace);
    m_stop.Detach();
    return run.GetFilesReplaced();
}

void* jxFrame::Entry()
{
    wxLog::EnableLogging(false);
    ExecuteRun(m_files, m_runPairs, m_runStepTotal, false, RunSource::FileList);
    m_reporter.End();
    m_rowBatcher.Flush();
    wxLog::EnableLogging(true);
    // The last thing the worker touches of the window: from here on the window may join it. The
    // window is woken for the last rows rather than left to its next tick; it cannot go before it
    // has joined the worker, and the call dies with it if it never comes to it.
    m_workerDone.store(true);
    CallAfter([this] {
        if (!m_runEventsHeld && m_workerActive)
            DrainRunEvents(true);
    });
    return nullptr;
}

void jxFrame::RunOnGuiThread(bool replace)
{
    wxBusyCursor busy;
    m_lastYieldMs = 0;
    const int64_t filesReplaced =
        ExecuteRun(m_files, m_runPairs, m_runStepTotal, replace, RunSource::FileList);
    if (replace && filesReplaced > 0 && m_options.writeToBackupFolder && !m_quietMode && !m_unattended) {
        wxMessageBox(_("Replaced files were written to the backup directory as specified in Options!\n"
                       "To replace in original files, uncheck Write Files to Backup Dir in Replace Options."),
                     wxTheApp->GetAppDisplayName(), wxOK, this);
    }
    if (m_loadTreeClosed && m_results)
        m_results->Refresh();
    m_reporter.End();
}

void jxFrame::YieldDuringRun()
{
    if (m_runDepth == 0 || m_handlingRunEvents || !wxTheApp)
        return;
    const int64_t now = NowMs();
    if (m_lastYieldMs != 0 && now - m_lastYieldMs < kYieldIntervalMs)
        return;
    m_lastYieldMs = now;
    wxTheApp->Yield(true);
}

// ---- what the worker reports

void jxFrame::OnRunEventTimer(wxTimerEvent&)
{
    // While the idle times take the reports one slice after the other the tick leaves them be, so
    // the window handles its own events between every two slices.
    if (!m_runEventsHeld && !m_continuationPending)
        DrainRunEvents(true);
}

void jxFrame::DrainRunEvents(bool take)
{
    HandleRunEvents(SIZE_MAX, kRunEventBudgetMs, take);
    // What is left of a batch, or waits with the batcher, is handled as soon as the window has handled
    // its own events (input, timers, painting: idle time comes after them all), not at the next tick:
    // the worker waits while too much is waiting.
    m_continuationPending =
        !m_runEventsHeld && m_workerActive && (IsBacklogLeft() || m_rowBatcher.GetPendingCount() > 0);
}

void jxFrame::OnRunEventsIdle(wxIdleEvent& event)
{
    event.Skip();
    // The worker asks for the window's idle time when it finds the window behind.
    const bool woken = m_wakeQueued.exchange(false);
    if (!m_continuationPending && !woken)
        return;
    m_continuationPending = false;
    if (m_runEventsHeld || !m_workerActive)
        return;
    DrainRunEvents(true);
    if (m_continuationPending)
        event.RequestMore();
}

size_t jxFrame::ProcessRunEvents(size_t maxEvents, int budgetMs)
{
    return HandleRunEvents(maxEvents, budgetMs, true);
}

size_t jxFrame::HandleRunEvents(size_t maxEvents, int budgetMs, bool take)
{
    if (m_handlingRunEvents)
        return 0;
    m_handlingRunEvents = true;
    const int64_t start = NowMs();
    size_t done = 0;
    while (done < maxEvents) {
        if (m_backlog.empty() || m_backlogNext >= m_backlog.front().size()) {
            // A batch handled within the budget: the worker fills it again; then the next one, when
            // the worker has handed one over.
            if (!m_backlog.empty()) {
                m_rowBatcher.Recycle(std::move(m_backlog.front()));
                m_backlog.pop_front();
                m_backlogNext = 0;
                continue;
            }
            if (!take || !m_rowBatcher.Take(m_backlog))
                break;
            continue;
        }
        CRunBatch& batch = m_backlog.front();
        HandleRunEntry(batch, batch[m_backlogNext++]);
        ++done;
        if (done % 64 == 0 && NowMs() - start >= budgetMs)
            break;
    }
    // The run names every file it opens; the bar shows the last text of what was handled, once.
    for (const auto& [field, text] : m_pendingStatus)
        m_gui.SetStatus(text, field);
    m_pendingStatus.clear();
    SyncGauge();
    m_handlingRunEvents = false;
    if (m_workerActive && !IsBacklogLeft() && m_workerDone.load() && m_rowBatcher.GetPendingCount() == 0)
        FinishWorkerRun();
    return done;
}

void jxFrame::HandleRunEntry(CRunBatch& batch, CRunEntry& entry)
{
    switch (entry.kind) {
    case CRunEntry::Line:
        // The text goes into the list as the bytes it came in.
        m_gui.AddRowUtf8(batch.GetBytes(entry), entry.length, entry.value, nullptr);
        break;
    case CRunEntry::HitLine:
        if (CContextHitInfo* record = batch.GetRecord(entry))
            m_gui.AddRowUtf8(batch.GetBytes(entry), entry.length, entry.value, record);
        break;
    case CRunEntry::Status:
        batch.GetText(entry, m_pendingStatus[entry.value]);
        break;
    case CRunEntry::Begin:
        m_gui.BeginRun(false);
        break;
    case CRunEntry::End:
        m_gui.EndRun(false);
        break;
    case CRunEntry::Total:
    case CRunEntry::Progress:
        m_gaugeState.Apply(entry.value);
        break;
    case CRunEntry::None:
        break;
    }
}

void jxFrame::HandleRunEvent(wxThreadEvent& event)
{
    switch (event.GetId()) {
    case ID_THREAD_PROGRESS:
        // Values that come when no worker run is going on move nothing.
        if (!m_workerActive)
            return;
        m_gaugeState.Apply(event.GetInt());
        SyncGauge();
        break;
    case ID_THREAD_HIT_LINE:
        if (CContextHitInfo* record = GetRunEventRecord(event))
            m_gui.AddHitLine(event.GetString(), record, 1);
        break;
    case ID_THREAD_LINE:
        m_gui.AddLine(event.GetString(), event.GetInt());
        break;
    case ID_THREAD_STATE:
        if (event.GetInt() == -1)
            m_gui.BeginRun(false);
        else if (event.GetInt() == -2)
            m_gui.EndRun(false);
        else
            m_gui.SetStatus(event.GetString(), event.GetInt());
        break;
    default:
        break;
    }
}

void jxFrame::OnThreadProgress(wxThreadEvent& event)
{
    HandleRunEvent(event);
}

void jxFrame::OnThreadHitLine(wxThreadEvent& event)
{
    HandleRunEvent(event);
}

void jxFrame::OnThreadLine(wxThreadEvent& event)
{
    HandleRunEvent(event);
}

void jxFrame::OnThreadState(wxThreadEvent& event)
{
    HandleRunEvent(event);
}

void jxFrame::FinishWorkerRun()
{
    m_runEventTimer.Stop();
    // The worker has left its body; joining it now takes no time and frees it.
    if (wxThread* thread = GetThread())
        thread->Wait(wxTHREAD_WAIT_BLOCK);
    WireReporter(false);
    m_backlog.clear();
    m_backlogNext = 0;
    m_rowBatcher.Shrink();
    m_workerActive = false;
    m_gaugeState.Hide();
    SyncGauge();
    if (m_results)
        m_results->FlushPendingUpdate();
    AfterRun();
}
