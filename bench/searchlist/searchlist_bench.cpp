// The memory a results list holds for its hit rows, the way a search fills it:
//   searchlist_bench MODE [ROWS]
// ROWS (default 1,000,000) rows of 60 ASCII characters, one file row (level 0) before every 30 hit
// rows (level 1), are inserted in batches with the event loop running between batches. MODE:
//   tree    the plain tree list, rows only (the baseline);
//   shared  the results list, each hit row with its record, the records of one file sharing its name
//           as the reporter makes them;
//   copied  the same, but each record with a name of its own (what sharing saves).
// Prints the growth of the process's resident memory over the inserts, and the time of a find that
// reaches the last row (it reads every row's text as the list shows it). Needs a display
// (bench/searchlist/run.sh starts Xvfb and runs the three modes).
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "run/HitLocation.h"
#include "widgets/SearchList.h"

namespace {

uint64_t ResidentBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    unsigned long long size = 0, resident = 0;
    if (file) {
        if (std::fscanf(file, "%llu %llu", &size, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

wxString Row60(const wxString& text)
{
    wxString row = text.Left(60);
    row.Pad(60 - row.length(), '.');
    return row;
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void RunEvents()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const long long rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    if ((mode != "tree" && mode != "shared" && mode != "copied") || rows < 100) {
        std::fprintf(stderr, "usage: searchlist_bench tree|shared|copied [ROWS >= 100]\n");
        return 2;
    }
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "searchlist_bench: the toolkit could not start (is DISPLAY set?)\n");
        return 2;
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "results list bench", wxDefaultPosition, wxSize(1000, 800));
    TreeList* list = mode == "tree" ? new TreeList(frame, 10010) : new SearchList(frame, 10010);
    auto* results = dynamic_cast<SearchList*>(list);
    list->AddColumn("Search Results");
    frame->Show();
    for (int i = 0; i < 20; ++i)
        RunEvents();

    const wxString fileMarker(kFileRowMarker), start(kHitStartMarker), end(kHitEndMarker);
    const int pool = 4096;
    std::vector<wxString> paths, files, hits;
    for (int i = 0; i < pool; ++i) {
        paths.push_back(wxString::Format("/home/user/project/src/module%d/source.cpp", i));
        files.push_back(Row60("Processing file : " + fileMarker + paths.back()));
        hits.push_back(Row60(wxString::Format("  %d: int value = ", 1000 + i) + start + "compute" + end +
                             wxString::Format("(item, %d);", i * 7)));
    }

    // The needle of the find is only in the very last row.
    const wxString last = Row60("  9999: the last hit holds the needle zq9x here");

    const uint64_t before = ResidentBytes();
    const auto begin = std::chrono::steady_clock::now();
    CSharedPath name;
    long long hitRows = 0;
    for (long long i = 0; i < rows; ++i) {
        const bool file = i % 31 == 0;
        const size_t which = size_t(i / 31 % pool);
        const wxString& text = i == rows - 1 ? last : file ? files[which] : hits[size_t(i % pool)];
        const int64_t row = list->InsertItem(TreeListItem(text, file ? 0 : 1));
        if (file) {
            name = CSharedPath(paths[which]);
        } else if (results) {
            // What the reporter hands over with each hit row.
            auto* record = new CContextHitInfo;
            record->offset = 17;
            record->line = i;
            record->path = mode == "shared" ? name : CSharedPath(paths[which]);
            record->matchLength = 7;
            record->textForm = 3;
            results->SetRowHitInfo(row, record);
        }
        if (!file)
            ++hitRows;
        if ((i + 1) % 10000 == 0)
            RunEvents();
    }
    RunEvents();
    list->FlushPendingUpdate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const uint64_t growth = ResidentBytes() - before;

    // A find that reaches the last row reads every row's text as the list shows it.
    list->SetCurrentRow(0);
    const auto findStart = std::chrono::steady_clock::now();
    const bool found = list->FindText("zq9x", true, true, false);
    const double findMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - findStart).count();

    std::printf(
        "mode=%s rows=%lld hit_rows=%lld rss_growth_mb=%.1f bytes_per_row=%.1f bytes_per_hit_row=%.1f "
        "rows_per_s=%.0f sizeof_record=%zu find_ms=%.1f found=%d\n",
        mode.c_str(), rows, hitRows, double(growth) / 1e6, double(growth) / double(rows),
        double(growth) / double(hitRows), double(rows) / seconds, sizeof(CContextHitInfo), findMs,
        found ? 1 : 0);

    frame->Destroy();
    RunEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
