// How a worker run's reports reach the main window: in order, in batches whose texts share one
// buffer; progress values and status texts merged only where the gauge and the bar cannot tell; a
// worker that waits while the window holds too much it has not taken, and goes on once released;
// hit records freed with every batch nobody handled. And the stop switch, which reaches a run only
// while it is attached.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/GaugeState.h"
#include "app/RowBatch.h"
#include "app/StopSwitch.h"
#include "platform/Utf.h"
#include "run/ContextHitInfo.h"

namespace {

// "B", "E", "T100", "P5", "S0:text", "L1:text", "H1:text": what a batch says, in order.
std::vector<std::string> Describe(const CRunBatch& batch)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < batch.size(); ++i) {
        const CRunEntry& e = batch[i];
        wxString wide;
        batch.GetText(e, wide);
        const std::string text = wide.ToStdString();
        switch (e.kind) {
        case CRunEntry::None:
            break;
        case CRunEntry::Begin:
            out.push_back("B");
            break;
        case CRunEntry::End:
            out.push_back("E");
            break;
        case CRunEntry::Total:
            out.push_back("T" + std::to_string(e.value));
            break;
        case CRunEntry::Progress:
            out.push_back("P" + std::to_string(e.value));
            break;
        case CRunEntry::Status:
            out.push_back("S" + std::to_string(e.value) + ":" + text);
            break;
        case CRunEntry::Line:
            out.push_back("L" + std::to_string(e.value) + ":" + text);
            break;
        case CRunEntry::HitLine:
            out.push_back("H" + std::to_string(e.value) + ":" + text);
            break;
        }
    }
    return out;
}

CGaugeState GaugeAfter(const std::vector<std::string>& reports)
{
    CGaugeState state;
    for (const std::string& r : reports) {
        if (r[0] == 'T' || r[0] == 'P')
            state.Apply(std::stoi(r.substr(1)));
    }
    return state;
}

// Plays a report script ("B", "T100", "P5", "S0:x", "L0:x", "H1:x", "E") into the batcher, as the
// reporter of a worker run would.
void Play(CRowBatcher& batcher, const std::vector<std::string>& script)
{
    for (const std::string& step : script) {
        const size_t colon = step.find(':');
        const wxString text = colon == std::string::npos ? wxString() : wxString(step.substr(colon + 1));
        const int value = step.size() > 1 && step[1] != ':' ? std::stoi(step.substr(1, colon - 1)) : 0;
        switch (step[0]) {
        case 'B':
            batcher.BeginRun(true);
            break;
        case 'E':
            batcher.EndRun(true);
            break;
        case 'T':
            batcher.Begin(value);
            break;
        case 'P':
            batcher.Update(value, wxString());
            break;
        case 'S':
            batcher.SetStatus(text, value);
            break;
        case 'L':
            batcher.AddLine(text, value);
            break;
        case 'H':
            batcher.AddHitLine(text, new CContextHitInfo, value);
            break;
        }
    }
    batcher.Flush();
}

} // namespace

TEST(RowBatcher, KeepsTheRunsOrderAndMergesOnlyWhatTheGaugeAndTheBarCannotTell)
{
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {"positions merge across rows, the total never",
         {"B", "T100", "P10", "P20", "H1:a", "P30", "L0:b", "P50", "E"},
         {"B", "T100", "H1:a", "L0:b", "P50", "E"}},
        {"a value reaching the total ends merging for the run",
         {"B", "T100", "P10", "P100", "P5", "P6", "E"},
         {"B", "T100", "P100", "P5", "P6", "E"}},
        {"a run over nothing", {"B", "T0", "P0", "P0", "E"}, {"B", "T0", "P0", "P0", "E"}},
        {"each field keeps its last status text, where that one came",
         {"B", "S0:one", "H1:x", "S1:filter", "S0:two", "L0:y", "S0:three", "E"},
         {"B", "H1:x", "S1:filter", "L0:y", "S0:three", "E"}},
        {"a field the bar has not got is passed on as it is", {"S7:a", "S7:b"}, {"S7:a", "S7:b"}},
        {"a second run starts afresh",
         {"B", "T10", "P10", "E", "B", "T50", "P1", "P2", "E"},
         {"B", "T10", "P10", "E", "B", "T50", "P2", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRowBatcher batcher;
        Play(batcher, c.script);
        CRunBatch batch;
        ASSERT_TRUE(batcher.Take(batch));
        EXPECT_EQ(Describe(batch), c.taken);
        // Whatever was merged, the gauge ends as it would have after every value.
        const CGaugeState merged = GaugeAfter(Describe(batch)), all = GaugeAfter(c.script);
        EXPECT_EQ(merged.shown, all.shown);
        EXPECT_EQ(merged.range, all.range);
        EXPECT_EQ(merged.position, all.position);
        EXPECT_FALSE(batcher.Take(batch));
    }
}

TEST(RowBatcher, BatchesAppendWithTheirTextsAndMergingStaysWithinAHandOver)
{
    CRowBatcher batcher;
    Play(batcher, {"B", "T100", "P10", "S0:first", "H1:é ✓"});
    Play(batcher, {"P20", "S0:second", "L0:tail"});
    CRunBatch batch;
    ASSERT_TRUE(batcher.Take(batch));
    // What was handed over already stays as it was.
    const std::vector<std::string> expected = {"B",      "T100", "P10",       "S0:first",
                                               "H1:é ✓", "P20",  "S0:second", "L0:tail"};
    EXPECT_EQ(Describe(batch), expected);
    EXPECT_EQ(batcher.GetBatchCount(), 1u);

    // Taking into a batch that still holds entries appends.
    Play(batcher, {"L0:more"});
    ASSERT_TRUE(batcher.Take(batch));
    EXPECT_EQ(Describe(batch).back(), "L0:more");
    EXPECT_EQ(Describe(batch)[4], "H1:é ✓");
    EXPECT_EQ(batcher.GetBatchCount(), 2u);
}

TEST(RowBatcher, TextsComeBackExactlyAsTheyWent)
{
    const std::vector<std::wstring> texts = {
        L"",
        L"Line   12 - \x01\x02return\x01\x03 0;",
        L"caf\u00e9 \u20ac \U0001D11E",
        std::wstring(1, wchar_t(0xD800)) + L"lone surrogates" + std::wstring(1, wchar_t(0xDFFF)),
        std::wstring(1, wchar_t(0xE000)) + std::wstring(1, wchar_t(0x10FFFF)) +
            std::wstring(1, wchar_t(0x7F)) + std::wstring(1, wchar_t(0x80)) +
            std::wstring(1, wchar_t(0x7FF)) + std::wstring(1, wchar_t(0x800)) +
            std::wstring(1, wchar_t(0xFFFF)) + std::wstring(1, wchar_t(0x10000)),
        std::wstring(5000, L'x'),
    };
    CRunBatch batch;
    for (const std::wstring& text : texts)
        batch.Add(CRunEntry::Line, 0, wxString(text.data(), text.size()));
    // Beyond the last code point there is nothing to keep.
    batch.Add(CRunEntry::Line, 0, wxString(std::wstring(1, wchar_t(0x110000)).c_str(), 1));
    ASSERT_EQ(batch.size(), texts.size() + 1);
    wxString out = "kept storage is overwritten";
    for (size_t i = 0; i < texts.size(); ++i) {
        batch.GetText(batch[i], out);
        EXPECT_TRUE(out.ToStdWstring() == texts[i]) << i;
    }
    batch.GetText(batch[texts.size()], out);
    EXPECT_EQ(out, wxString(wxUniChar(0xFFFD)));
}

TEST(RowBatcher, TheWorkerWaitsWhileTheWindowHoldsTooMuchAndGoesOnWhenReleased)
{
    CRowBatcher batcher(3);
    std::atomic<int> added{0};
    std::thread worker([&] {
        for (int i = 0; i < 12; ++i) {
            batcher.AddLine(wxString::Format("%d", i), 0);
            ++added;
        }
        batcher.Flush();
    });
    auto settle = [&] {
        int last = -1;
        for (int i = 0; i < 100 && last != added.load(); ++i) {
            last = added.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return added.load();
    };
    // Three handed over, two more filled; the hand-over of the next three waits.
    EXPECT_EQ(settle(), 5);
    EXPECT_EQ(batcher.GetPendingCount(), 3u);

    CRunBatch batch;
    ASSERT_TRUE(batcher.Take(batch));
    EXPECT_EQ(settle(), 8);
    batcher.Release();
    worker.join();
    EXPECT_EQ(added.load(), 12);
    ASSERT_TRUE(batcher.Take(batch));
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back("L0:" + std::to_string(i));
    EXPECT_EQ(Describe(batch), expected);
}

TEST(RowBatcher, RecordsOfRowsNobodyShowedAreFreed)
{
    const CSharedPath name("/data/file.txt");
    auto record = [&] {
        auto* r = new CContextHitInfo;
        r->path = name;
        return r;
    };
    {
        CRowBatcher batcher;
        for (int i = 0; i < 3; ++i)
            batcher.AddHitLine("hit", record(), 1);
        batcher.Flush();
        EXPECT_EQ(name.UseCount(), 4u);
        CRunBatch batch;
        ASSERT_TRUE(batcher.Take(batch));
        // A record taken out of its entry is the taker's.
        ASSERT_NE(batch.GetRecord(batch[0]), nullptr);
        CContextHitInfo shown = std::move(*batch.GetRecord(batch[0]));
        batch.Clear();
        EXPECT_EQ(name.UseCount(), 2u);

        // Rows left with the batcher go with its reset or with it.
        batcher.AddHitLine("hit", record(), 1);
        batcher.Flush();
        batcher.AddHitLine("hit", record(), 1);
        EXPECT_EQ(name.UseCount(), 4u);
        batcher.Reset();
        EXPECT_EQ(name.UseCount(), 2u);
        batcher.AddHitLine("hit", record(), 1);
        batcher.Flush();
    }
    EXPECT_EQ(name.UseCount(), 1u);
}

TEST(RowBatcher, EachHitRowKeepsItsOwnRecordAcrossHandOvers)
{
    // Rows with and without records handed over in pieces of different sizes: however the batches
    // were joined, each hit row comes with the record that was given with it, and its text's bytes.
    const CSharedPath name("/data/file.txt");
    const size_t pieces[] = {1, 2, 3, 7, 64};
    for (size_t piece : pieces) {
        SCOPED_TRACE(piece);
        CRowBatcher batcher;
        for (int i = 0; i < 200; ++i) {
            if (i % 3 == 0) {
                batcher.AddLine("file " + std::to_string(i), 0);
            } else {
                auto* record = new CContextHitInfo;
                record->path = name;
                record->line = i;
                record->offset = i * 7;
                batcher.AddHitLine("hit " + std::to_string(i), record, 1);
            }
            if ((i + 1) % piece == 0)
                batcher.Flush();
        }
        batcher.Flush();
        CRunBatch batch;
        ASSERT_TRUE(batcher.Take(batch));
        ASSERT_EQ(batch.size(), 200u);
        // The records travel by value: the run's own allocations are gone, the path is held once each.
        EXPECT_EQ(name.UseCount(), 1u + 133u);
        for (size_t i = 0; i < batch.size(); ++i) {
            SCOPED_TRACE(i);
            const CRunEntry& entry = batch[i];
            const bool hit = i % 3 != 0;
            EXPECT_EQ(entry.kind, hit ? CRunEntry::HitLine : CRunEntry::Line);
            const std::string text = (hit ? "hit " : "file ") + std::to_string(i);
            EXPECT_EQ(std::string(batch.GetBytes(entry), entry.length), text);
            const CContextHitInfo* record = batch.GetRecord(entry);
            ASSERT_EQ(record != nullptr, hit);
            if (hit) {
                EXPECT_EQ(record->line, int64_t(i));
                EXPECT_EQ(record->offset, int64_t(i) * 7);
                EXPECT_TRUE(record->path.SharesTextWith(name));
            }
        }
        batch.Clear();
        EXPECT_EQ(name.UseCount(), 1u);
    }
}

TEST(RunBatch, TextsAreStoredAsTheSharedEncoderWritesThem)
{
    // Runs of plain ASCII are copied eight characters at a time: every place a character outside
    // ASCII (or a negative one) may stand in such runs, and every kind of character, must come out as
    // the shared encoder writes it.
    std::vector<std::wstring> texts = {
        L"",
        L"a",
        L"exactly8",
        L"sixteen chars ok",
        L"Line 12 - \x01\x02return\x01\x03 0;",
        std::wstring(1, wchar_t(0xD800)) + L"lone surrogate then ASCII",
        L"\x7f\x80\x7ff\x800\xffff\x10000\x10ffff",
        std::wstring(1, wchar_t(0x110000)) + L"above the range",
        std::wstring(3000, L'x'),
    };
    for (wchar_t odd : {wchar_t(0x4E2D), wchar_t(0x80), wchar_t(-1), wchar_t(0x7F)}) {
        for (size_t at = 0; at <= 40; ++at) {
            std::wstring text = L"0123456789abcdef0123456789abcdef01234567";
            text.insert(at, 1, odd);
            texts.push_back(text);
        }
    }
    CRunBatch batch;
    for (const std::wstring& text : texts)
        batch.Add(CRunEntry::Line, 0, wxString(text));
    ASSERT_EQ(batch.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        std::string expected;
        AppendUtf8(expected, texts[i].data(), texts[i].size());
        EXPECT_EQ(std::string(batch.GetBytes(batch[i]), batch[i].length), expected);
        wxString back;
        batch.GetText(batch[i], back);
        if (texts[i].find(wchar_t(0x110000)) == std::wstring::npos &&
            texts[i].find(wchar_t(-1)) == std::wstring::npos) {
            EXPECT_EQ(back.ToStdWstring(), texts[i]);
        }
    }
}

TEST(StopSwitch, ARequestReachesARunOnlyWhileItIsAttached)
{
    CStopSwitch stop;
    std::atomic<bool> run{false};

    // A request made before the run is attached reaches it when it is.
    stop.Request();
    stop.Attach(&run);
    EXPECT_TRUE(run.load());
    // The run clears its flag when it starts; the standing request is handed on again.
    run.store(false);
    stop.Reassert();
    EXPECT_TRUE(run.load());
    stop.Detach();

    stop.Reset();
    run.store(false);
    stop.Attach(&run);
    EXPECT_FALSE(run.load());
    stop.Reassert();
    EXPECT_FALSE(run.load());
    stop.Request();
    EXPECT_TRUE(run.load());
    EXPECT_TRUE(stop.IsRequested());
    EXPECT_TRUE(stop.Flag()->load());

    // A detached run is never written to again.
    stop.Detach();
    run.store(false);
    stop.Request();
    stop.Reassert();
    EXPECT_FALSE(run.load());

    // The batcher hands a standing request on with every report of the run.
    CRowBatcher batcher;
    batcher.SetStopSwitch(&stop);
    stop.Attach(&run);
    run.store(false);
    batcher.AddLine("row", 0);
    EXPECT_TRUE(run.load());
    stop.Detach();
}
