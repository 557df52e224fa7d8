// The hit record and the file name its hits share: one text per file, held by reference, freed by
// whichever holder lets go last, on whichever thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "RunRecorders.h"
#include "SearchRunTestUtil.h"
#include "run/ContextHitInfo.h"
#include "run/HitLocation.h"

namespace {

CHitLocation HitOnLine(long long line, long long column)
{
    CHitLocation location;
    location.line = line;
    location.column = column;
    location.bytes = "cat";
    location.textForm = TextFormUtf8;
    return location;
}

} // namespace

TEST(ContextHitInfo, CopiesShareThePathAndResetLetsGo)
{
    CContextHitInfo first;
    first.offset = 4;
    first.line = 7;
    first.page = 2;
    first.path = CSharedPath("/data/notes.txt");
    first.matchLength = 3;
    first.textForm = TextFormUtf8;
    EXPECT_EQ(first.path.UseCount(), 1u);

    CContextHitInfo second(first);
    CContextHitInfo third;
    third = first;
    EXPECT_TRUE(second.path.SharesTextWith(first.path));
    EXPECT_TRUE(third.path.SharesTextWith(first.path));
    EXPECT_EQ(first.path.UseCount(), 3u);
    EXPECT_EQ(second.offset, 4);
    EXPECT_EQ(second.line, 7);
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.matchLength, 3);
    EXPECT_EQ(second.textForm, TextFormUtf8);
    EXPECT_EQ(second.path.Get(), "/data/notes.txt");

    third.Reset();
    EXPECT_EQ(third.offset, 0);
    EXPECT_EQ(third.line, 0);
    EXPECT_EQ(third.page, 0);
    EXPECT_EQ(third.matchLength, 0);
    EXPECT_EQ(third.textForm, 0);
    EXPECT_TRUE(third.path.empty());
    EXPECT_EQ(third.path.Get(), "");
    EXPECT_EQ(first.path.UseCount(), 2u);

    // Moving hands the reference over without a new holder.
    CContextHitInfo moved(std::move(second));
    EXPECT_EQ(first.path.UseCount(), 2u);
    EXPECT_TRUE(moved.path.SharesTextWith(first.path));
}

TEST(ContextHitInfo, SharedPathsCompareByTextAndHoldNothingWhenEmpty)
{
    const wxString name = wxString::FromUTF8("/x/caf\u00e9 \U0001F600.txt");
    const CSharedPath a(name);
    const CSharedPath b(name);
    const CSharedPath c(wxString("/x/other.txt"));
    EXPECT_EQ(a.Get(), name);
    EXPECT_FALSE(a.SharesTextWith(b));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    EXPECT_EQ(a.length(), name.length());
    const wxString& asText = a;
    EXPECT_EQ(asText, b.Get());

    const CSharedPath none(wxString{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.UseCount(), 0u);
    EXPECT_TRUE(none == CSharedPath());

    CSharedPath assigned;
    assigned = wxString("/y.txt");
    EXPECT_EQ(assigned.Get(), "/y.txt");
    EXPECT_EQ(assigned.UseCount(), 1u);
    assigned = assigned; // self-assignment keeps the text
    EXPECT_EQ(assigned.Get(), "/y.txt");
    EXPECT_EQ(assigned.UseCount(), 1u);
}

// The reporter makes one name per file; every hit record of that file refers to it, including the
// record of a merged row, and the reporter lets go of it when the run ends.
TEST(ContextHitInfo, HitsOfOneFileShareOneNameFromTheReporter)
{
    for (bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "hits on one line" : "one row a hit");
        CSearchOptions options;
        options.hitsOnOneLine = merged;
        RecordingGui gui;
        CRunReporter reporter;
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
        reporter.Begin(nullptr, 100, false);
        reporter.BeginFile("/a/first.txt");
        for (int line = 1; line <= 3; ++line)
            reporter.AddHit(Marked("x ", "cat", ""), HitOnLine(line, 2), "/a/first.txt", 512);
        reporter.BeginFile("/a/second.txt");
        for (int line = 1; line <= 2; ++line)
            reporter.AddHit(Marked("", "cat", ""), HitOnLine(line, 0), "/a/second.txt", 512);
        reporter.End();

        const std::vector<const GuiCall*> hits = gui.HitRows();
        ASSERT_EQ(hits.size(), 5u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hits[size_t(i)]->record.path.Get(), "/a/first.txt");
            EXPECT_TRUE(hits[size_t(i)]->record.path.SharesTextWith(hits[0]->record.path)) << i;
        }
        for (int i = 3; i < 5; ++i) {
            EXPECT_EQ(hits[size_t(i)]->record.path.Get(), "/a/second.txt");
            EXPECT_TRUE(hits[size_t(i)]->record.path.SharesTextWith(hits[3]->record.path)) << i;
        }
        EXPECT_FALSE(hits[0]->record.path.SharesTextWith(hits[3]->record.path));
        // Only the recorded copies hold the names now.
        EXPECT_EQ(hits[0]->record.path.UseCount(), 3u);
        EXPECT_EQ(hits[3]->record.path.UseCount(), 2u);
    }
}

// A search on the worker thread: records made there travel in events and are copied and freed on
// this thread while the worker goes on making more of the same names.
TEST(ContextHitInfo, NamesOutliveTheWorkerAndAreFreedOnTheWindowThread)
{
    WxAppEnvironment app;
    ASSERT_TRUE(app.IsOk());
    CSearchOptions options;
    RecordingGui gui;
    RecordingEventHandler handler(gui);
    FakeHost host(&handler);
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetHost(&host);
    reporter.Begin(nullptr, 100, true);

    const int files = 20, hitsPerFile = 200;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int f = 0; f < files; ++f) {
            const wxString name = wxString::Format("/w/file%d.txt", f);
            reporter.BeginFile(name);
            for (int h = 0; h < hitsPerFile; ++h)
                reporter.AddHit(Marked("", "cat", ""), HitOnLine(h + 1, 0), name, 512);
        }
        reporter.End();
        done = true;
    });
    while (!done)
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    worker.join();
    wxAppConsole::GetInstance()->ProcessPendingEvents();

    const std::vector<const GuiCall*> hits = gui.HitRows();
    ASSERT_EQ(hits.size(), size_t(files * hitsPerFile));
    for (int f = 0; f < files; ++f) {
        const CSharedPath& name = hits[size_t(f * hitsPerFile)]->record.path;
        EXPECT_EQ(name.Get(), wxString::Format("/w/file%d.txt", f));
        EXPECT_EQ(name.UseCount(), uint32_t(hitsPerFile)) << f;
    }
}
