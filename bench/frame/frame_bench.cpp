// The main window searching a large tree the way a user does it: the real frame, its walk, its worker
// and its results list, under the toolkit's own event loop.
//
//   frame_bench FOLDER SEARCH [MASKS]
//
// Fills the path, mask and search fields (case-sensitive, subfolders, every other setting at its
// default; QM_BENCH_NO_PROGRESS_DIALOG=1 turns "Show Progress Dialog" off, so the walk runs the
// window's events itself), sends the Search command and waits, in the event loop, for the run's last row. A 10 ms
// timer measures the longest time the GUI thread went without handling an event: while the worker
// runs (its rows streaming into the list) and, apart, while the file list is walked before it. Prints
// one line:
//
//   seconds=S walk_s=W rows=N hit_rows=N files=N peak_mb=M start_mb=M end_mb=M list_mb=L max_gap_ms=G
//   walk_gap_ms=W batches=B
//
// seconds: from the command to the last row in the list; walk_s: from the command to the start
// of the worker (the file list walked and sorted); peak_mb: the process's peak resident memory
// with every row held; start_mb and end_mb: resident memory when the worker started (the file list
// built) and at the end; list_mb: what the results list holds for its rows, texts and hit records. Needs a
// display (bench/frame/run.sh starts Xvfb).
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "app/JxFrame.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

namespace {

using Clock = std::chrono::steady_clock;

// A "Vm...:" figure of /proc/self/status in MB.
double StatusMb(const char* key)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    double kb = 0;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, length) == 0) {
            kb = std::atof(line + length);
            break;
        }
    }
    std::fclose(file);
    return kb / 1024.0;
}

class Bench : public wxTimer {
public:
    Bench(const wxString& folder, const wxString& search, const wxString& masks)
        : m_folder(folder), m_search(search), m_masks(masks)
    {
    }

    void Begin()
    {
        m_frame = new jxFrame(nullptr);
        m_frame->m_ownPair.caseSensitive = true;
        m_frame->m_options.searchSubfolders = true;
        if (const char* off = std::getenv("QM_BENCH_NO_PROGRESS_DIALOG"); off && *off == '1')
            m_frame->m_options.showProgressWindow = false;
        m_frame->m_searchField->SetValue(m_search);
        m_frame->m_maskField->SetValue(m_masks);
        m_frame->m_pathField->SetValue(m_folder);
        m_frame->Show();
        // The search starts once the window is up and the ticks run.
        m_frame->CallAfter([this] {
            Start(10);
            m_last = m_start = Clock::now();
            wxCommandEvent search(wxEVT_MENU, ID_SEARCH);
            m_frame->GetEventHandler()->ProcessEvent(search);
        });
    }

    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        // A gap counts for the phase the window was in when it began: the walk and the start of the
        // worker happen inside the Search command.
        if (m_tickInWorker)
            m_maxGap = std::max(m_maxGap, gap);
        else if (!m_sawWorker)
            m_walkGap = std::max(m_walkGap, gap);
        m_tickInWorker = m_frame->IsWorkerRunActive();
        if (m_tickInWorker)
            NoteWorker();
        if (m_frame->IsRunActive() || !m_sawWorker)
            return;
        Stop();
        if (m_end == Clock::time_point())
            m_end = Clock::now();
        const double seconds = std::chrono::duration<double>(m_end - m_start).count();
        Report(seconds);
        m_frame->Destroy();
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    }

    // Called on every idle time: the moment the last row is in.
    void Check()
    {
        if (m_frame && m_sawWorker && !m_frame->IsRunActive() && m_end == Clock::time_point())
            m_end = Clock::now();
        if (m_frame && m_frame->IsWorkerRunActive())
            NoteWorker();
    }

private:
    void NoteWorker()
    {
        if (!m_sawWorker) {
            m_startMb = StatusMb("VmRSS:");
            m_walkSeconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        }
        m_sawWorker = true;
    }

    void Report(double seconds)
    {
        SearchList* list = m_frame->m_results;
        long long hitRows = 0;
        for (int64_t i = 0; i < list->GetItemCount(); ++i)
            hitRows += list->GetRowHitInfo(i) ? 1 : 0;
        std::printf("seconds=%.3f walk_s=%.3f rows=%lld hit_rows=%lld files=%zu peak_mb=%.1f "
                    "start_mb=%.1f end_mb=%.1f "
                    "list_mb=%.1f max_gap_ms=%.1f walk_gap_ms=%.1f batches=%llu\n",
                    seconds, m_walkSeconds, static_cast<long long>(list->GetItemCount()), hitRows,
                    m_frame->m_files.size(), StatusMb("VmHWM:"), m_startMb, StatusMb("VmRSS:"),
                    double(list->ReservedBytes()) / 1048576.0, m_maxGap, m_walkGap,
                    static_cast<unsigned long long>(m_frame->GetRowBatcher().GetBatchCount()));
        std::fflush(stdout);
    }

    wxString m_folder, m_search, m_masks;
    jxFrame* m_frame = nullptr;
    Clock::time_point m_start, m_last, m_end;
    double m_maxGap = 0;
    double m_walkGap = 0;
    double m_startMb = 0;
    double m_walkSeconds = 0;
    bool m_sawWorker = false;
    bool m_tickInWorker = false;
};

class BenchApp : public wxApp {
public:
    Bench* bench = nullptr;
    bool OnInit() override { return true; }
    int FilterEvent(wxEvent& event) override
    {
        if (bench && event.GetEventType() == wxEVT_IDLE)
            bench->Check();
        return -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_bench FOLDER SEARCH [MASKS]\n");
        return 2;
    }
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    auto* app = new BenchApp;
    wxApp::SetInstance(app);
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "frame_bench: the toolkit could not start (is DISPLAY set?)\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The window's settings live in a file of their own, never the user's.
    const wxString settings = wxFileName::CreateTempFileName("frame_bench");
    delete wxConfigBase::Set(
        new wxFileConfig(wxString(), wxString(), settings, wxString(), wxCONFIG_USE_LOCAL_FILE));

    Bench bench(wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2]),
                argc > 3 ? wxString::FromUTF8(argv[3]) : wxString("*.*"));
    app->bench = &bench;
    bench.Begin();
    wxTheApp->OnRun();
    app->bench = nullptr;

    delete wxConfigBase::Set(nullptr);
    wxRemoveFile(settings);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
