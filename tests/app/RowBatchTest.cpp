// How a worker run's reports reach the main window: in order, in batches whose texts share one
// buffer; progress values and status texts merged only where the gauge and the bar cannot tell; a
// worker that waits while the window holds too much it has not taken, and goes on once released;
// hit records freed with every batch nobody handled; a file's hit rows given together taken as they
// are one by one. And the stop switch, which reaches a run only while it is attached.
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
#include "run/FileRecord.h"
#include "run/HitRows.h"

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

TEST(RowBatcher, HitRowsGivenTogetherComeAsTheyDoOneByOne)
{
    // A file's hit rows as the run keeps them (a byte a character where it can, wide otherwise),
    // given in one call and given row by row with the records the run would make: the window must
    // not be able to tell, entry by entry, whatever hand-overs fall between the rows.
    struct Row {
        const char* name;
        std::wstring text;
        int64_t offset, line, page, matchLength;
        int32_t textForm;
    };
    const Row rows[] = {
        {"ASCII with a line number", L"Line   12 - return 0;", 12, 12, 0, 6, 0},
        {"ASCII past eight characters at once", L"abcdefgh12345678xyz", 3, 40, 0, 1, 1},
        {"Latin-1 from 128 to 255, no line number", L"caf\u00e9 \u0080\u00a0\u00ff end", 4711, 0, 0, 4, 2},
        {"characters beyond 255", L"\u4e2d\u6587 \u20ac \u0100", 2, 7, 0, 2, 0},
        {"characters beyond the basic plane", L"x\U0001F600y\U0010FFFF", 1, 8, 0, 1, 1},
        {"an empty text", L"", 0, 9, 0, 0, 0},
        {"a page of a document", L"page text \u00e9", 5, 3, 7, 4, 2},
        {"a NUL and controls", std::wstring(L"a\0b\tc\x01", 6), 0, 0, 2, 1, 0},
        {"a long row", std::wstring(3000, L'x') + L"\u00e9\u4e2d", 2999, 100000, 0, 3, 1},
        {"a long row of Latin-1", std::wstring(2000, L'y') + L"\u00e0tail1234\u00ff", 2000, 5, 0, 1, 2},
    };
    const size_t count = std::size(rows);
    const CSharedPath name(wxString(L"/tree/caf\u00e9.c"));
    CFileRecord file;
    // A row of another kind before the hits, as a file's header comes before them.
    file.Add(CFileRecord::Kind::Line, wxString("header"), 0);
    for (const Row& row : rows)
        file.AddHit(row.text.data(), row.text.size(), row.offset, row.line, row.page, row.matchLength,
                    row.textForm, name);
    const CFileRecord::Piece& piece = file.GetPiece();
    ASSERT_EQ(piece.ops.size(), count + 1);
    const CHitRows hits(piece.ops.data() + 1, count, piece);

    // Every entry, every hand-over at the batch's limit, and a hand-over after each two entries.
    for (size_t capacity : {CRowBatcher::kDefaultCapacity, size_t(2)}) {
        SCOPED_TRACE(capacity);
        CRowBatcher together(capacity), apart(capacity);
        together.Release();
        apart.Release();
        together.AddLine("before", 0);
        together.AddHitLines(hits, 1);
        together.AddLine("after", 0);
        together.Flush();
        apart.AddLine("before", 0);
        wxString text;
        for (size_t i = 0; i < count; ++i) {
            hits.GetText(i, text);
            apart.AddHitLine(text, hits.MakeRecord(i), 1);
        }
        apart.AddLine("after", 0);
        apart.Flush();

        CRunBatch got, expected;
        ASSERT_TRUE(together.Take(got));
        ASSERT_TRUE(apart.Take(expected));
        ASSERT_EQ(got.size(), count + 2);
        ASSERT_EQ(expected.size(), count + 2);
        for (size_t i = 0; i < got.size(); ++i) {
            const Row* row = i >= 1 && i <= count ? &rows[i - 1] : nullptr;
            SCOPED_TRACE(row ? row->name : "a row of another kind");
            const CRunEntry &g = got[i], &e = expected[i];
            EXPECT_EQ(g.kind, e.kind);
            EXPECT_EQ(g.value, e.value);
            EXPECT_EQ(std::string(got.GetBytes(g), g.length), std::string(expected.GetBytes(e), e.length));
            wxString gotText, expectedText;
            got.GetText(g, gotText);
            expected.GetText(e, expectedText);
            EXPECT_TRUE(gotText.ToStdWstring() == expectedText.ToStdWstring());
            const CContextHitInfo *gr = got.GetRecord(g), *er = expected.GetRecord(e);
            ASSERT_EQ(gr != nullptr, er != nullptr);
            ASSERT_EQ(gr != nullptr, row != nullptr);
            if (!row)
                continue;
            EXPECT_EQ(g.kind, CRunEntry::HitLine);
            EXPECT_EQ(g.value, 1);
            EXPECT_TRUE(gotText.ToStdWstring() == row->text);
            EXPECT_EQ(gr->offset, er->offset);
            EXPECT_EQ(gr->line, er->line);
            EXPECT_EQ(gr->page, er->page);
            EXPECT_EQ(gr->matchLength, er->matchLength);
            EXPECT_EQ(gr->textForm, er->textForm);
            EXPECT_EQ(gr->offset, row->offset);
            EXPECT_EQ(gr->line, row->line);
            EXPECT_EQ(gr->page, row->page);
            EXPECT_EQ(gr->matchLength, row->matchLength);
            EXPECT_EQ(gr->textForm, row->textForm);
            // The file's one shared name, never a copy of its text.
            EXPECT_TRUE(gr->path.SharesTextWith(name));
            EXPECT_TRUE(er->path.SharesTextWith(name));
        }
        // Each row's record holds the name once, as the records the run makes do; nothing else does.
        EXPECT_EQ(name.UseCount(), 2u + 2 * count);
        got.Clear();
        expected.Clear();
        EXPECT_EQ(name.UseCount(), 2u);
    }

    // A stop the window requested reaches the run with the rows given together too.
    CStopSwitch stop;
    std::atomic<bool> run{false};
    CRowBatcher batcher;
    batcher.SetStopSwitch(&stop);
    stop.Attach(&run);
    stop.Request();
    run.store(false);
    batcher.AddHitLines(hits, 1);
    EXPECT_TRUE(run.load());
    stop.Detach();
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
