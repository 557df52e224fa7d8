// Times the real tree list window with many rows, the way a search fills the results list:
//   treelist_bench [ROWS] [PNG]
// ROWS (default 1,000,000) rows of 60 ASCII characters, one file row (level 0) before every 30 hit
// rows (level 1), are inserted in batches with the event loop running between batches, as rows arrive
// from a run. Then it times full repaints at the top, the middle and the end, Collapse All and Expand
// All, and finds that reach the last row, and prints one line per figure. PNG, when given, receives a
// picture of the middle of the list. Needs a display (bench/treelist/run.sh starts Xvfb).
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "widgets/TreeList.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of the process, from /proc/self/statm.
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

// Exactly 60 characters: the text, cut or padded with dots.
wxString Row60(std::string text)
{
    text.resize(60, '.');
    return wxString::FromAscii(text.c_str());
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

template <class F> double MedianMs(int runs, F&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(MsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const char* png = argc > 2 ? argv[2] : nullptr;
    if (rows < 100) {
        std::fprintf(stderr, "usage: treelist_bench [ROWS >= 100] [PNG]\n");
        return 2;
    }
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "treelist_bench: the toolkit could not start (is DISPLAY set?)\n");
        return 2;
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree list bench", wxDefaultPosition, wxSize(1000, 800));
    auto* list = new TreeList(frame, 10010);
    list->AddColumn("Search Results");
    frame->Show();
    for (int i = 0; i < 20; ++i)
        RunEvents();

    // A pool of distinct texts, as the rows of a run differ; the needle is only in the very last row.
    const int pool = 4096;
    std::vector<wxString> files, hits;
    for (int i = 0; i < pool; ++i) {
        files.push_back(Row60("Processing file : \x01\x01/home/user/project/src/module" + std::to_string(i) +
                              "/source.cpp"));
        hits.push_back(Row60("  " + std::to_string(1000 + i) + ": int value = \x01\x02" + "compute" +
                             "\x01\x03(item, " + std::to_string(i * 7) + ");"));
    }
    const wxString last = Row60("  9999: the last hit holds the needle zq9x here");

    const uint64_t rssBefore = ResidentBytes();
    const long long batch = 10000;
    const auto insertStart = Clock::now();
    for (long long i = 0; i < rows; ++i) {
        const bool file = i % 31 == 0;
        const wxString& text =
            i == rows - 1 ? last : (file ? files[size_t(i / 31 % pool)] : hits[size_t(i % pool)]);
        list->InsertItem(TreeListItem(text, file ? 0 : 1));
        if ((i + 1) % batch == 0)
            RunEvents();
    }
    RunEvents();
    list->FlushPendingUpdate();
    const double insertMs = MsSince(insertStart);
    const uint64_t rssAfter = ResidentBytes();
    const double textBytes = double(rows) * 60.0;

    std::printf("rows=%lld shown=%lld widest=%lld\n", rows, (long long)list->GetShownCount(),
                (long long)list->GetMaxItemWidth(0));
    std::printf("insert_ms=%.1f rows_per_s=%.0f\n", insertMs, double(rows) / (insertMs / 1000.0));
    std::printf("rss_growth_mb=%.1f text_mb=%.1f ratio=%.2f held_mb=%.1f\n",
                double(rssAfter - rssBefore) / 1e6, textBytes / 1e6, double(rssAfter - rssBefore) / textBytes,
                double(list->GetModel().ReservedBytes()) / 1e6);

    // A full repaint of one screen of rows, drawn the way the paint handler draws it.
    const wxSize client = list->GetClientSize();
    wxBitmap bitmap(client, 24);
    const long long shown = list->GetShownCount();
    const long long spots[] = {0, shown / 2, shown};
    const char* names[] = {"top", "middle", "end"};
    for (int s = 0; s < 3; ++s) {
        list->ScrollTo(spots[s]);
        const double ms = MedianMs(7, [&] {
            wxMemoryDC dc(bitmap);
            list->Render(dc, true);
        });
        const double onScreen = MedianMs(7, [&] {
            list->Refresh(false);
            list->Update();
        });
        std::printf("repaint_%s_ms=%.2f (on screen %.2f, %lld rows on the page)\n", names[s], ms, onScreen,
                    (long long)list->GetModel().GetRowsPerPage());
    }
    if (png) {
        list->ScrollTo(shown / 2);
        list->SetSelected(list->FindShownRow(shown / 2 + 3, 0), true);
        list->SetSelected(list->FindShownRow(shown / 2 + 4, 0), true);
        wxMemoryDC dc(bitmap);
        list->Render(dc, true);
        dc.SelectObject(wxNullBitmap);
        wxImage::AddHandler(new wxPNGHandler);
        bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
        list->SetSelected(-1, false);
    }

    list->ScrollTo(0);
    auto start = Clock::now();
    list->ExpandAll(false);
    const double collapseMs = MsSince(start);
    const long long collapsedShown = list->GetShownCount();
    start = Clock::now();
    list->ExpandAll(true);
    const double expandMs = MsSince(start);
    std::printf("collapse_all_ms=%.1f (shown %lld) expand_all_ms=%.1f (shown %lld)\n", collapseMs,
                collapsedShown, expandMs, (long long)list->GetShownCount());

    struct Find {
        const char* name;
        const char* text;
        bool matchCase;
        bool wholeWord;
    } finds[] = {
        {"case", "zq9x", true, false}, {"nocase", "ZQ9X", false, false}, {"word", "zq9x", false, true}};
    for (const Find& f : finds) {
        list->SetSelected(-1, false);
        list->SetCurrentRow(0);
        start = Clock::now();
        const bool found = list->FindText(f.text, true, f.matchCase, f.wholeWord);
        const double ms = MsSince(start);
        std::printf("find_%s_ms=%.1f found=%d row=%lld\n", f.name, ms, found ? 1 : 0,
                    (long long)list->GetCurrentRow());
    }

    frame->Destroy();
    RunEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
