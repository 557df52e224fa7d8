// Files scanned side by side come back in list order, whole, with bounded memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "run/OrderedScan.h"

namespace {

struct Shape {
    size_t threads;
    size_t window;
    size_t files;
};

std::ostream& operator<<(std::ostream& out, const Shape& shape)
{
    return out << shape.threads << " threads, window " << shape.window << ", " << shape.files << " files";
}

class OrderedScanTest : public ::testing::TestWithParam<Shape> {};

// Each file's record holds ops numbered by file and by op; some files give many ops, so their
// records are handed on in pieces.
TEST_P(OrderedScanTest, RecordsComeBackInOrderWholeAndWithinTheWindow)
{
    const Shape shape = GetParam();
    std::vector<size_t> indices;
    for (size_t i = 0; i < shape.files; ++i)
        indices.push_back(3 * i + 1);
    COrderedScan scan(indices, shape.window, 2048, size_t(1) << 20);

    std::atomic<size_t> finished{0};
    std::atomic<int> outsideWindow{0};
    std::atomic<int> begun{0}, ended{0};
    std::vector<int> threadOf(shape.files * 3 + 1, -1);
    auto opsOf = [](size_t index) { return index % 7 == 0 ? 200 : int(index % 5); };
    const size_t started = scan.Start(
        shape.threads, [&](size_t) { ++begun; },
        [&](size_t thread, size_t index, CFileRecord& record) {
            const size_t position = (index - 1) / 3;
            if (position >= finished.load() + std::max<size_t>(shape.window, 4))
                ++outsideWindow;
            threadOf[index] = int(thread);
            for (int k = 0; k < opsOf(index); ++k)
                record.Add(CFileRecord::Kind::Line, wxString::Format("%zu:%d", index, k), int(index));
            record.totalHits = int64_t(index);
            record.endsRun = index % 2 == 0;
        },
        [&](size_t) { ++ended; });
    ASSERT_EQ(started, shape.threads);

    size_t pieces = 0;
    for (size_t position = 0; position < shape.files; ++position) {
        const size_t index = indices[position];
        std::vector<wxString> texts;
        bool finishedOnce = false;
        scan.Take(
            position,
            [&](const CFileRecord::Piece& piece) {
                ++pieces;
                for (const CFileRecord::Op& op : piece.ops) {
                    EXPECT_EQ(op.number, int(index));
                    texts.push_back(wxString(piece.Text(op), op.textLength));
                }
            },
            [] {},
            [&](const CFileRecord& record) {
                // Before the taker moves on: the window may take a new file from here on.
                finished = position + 1;
                EXPECT_FALSE(finishedOnce);
                finishedOnce = true;
                EXPECT_EQ(record.totalHits, int64_t(index));
                EXPECT_EQ(record.endsRun, index % 2 == 0);
            });
        EXPECT_TRUE(finishedOnce);
        ASSERT_EQ(int(texts.size()), opsOf(index)) << index;
        for (int k = 0; k < opsOf(index); ++k)
            EXPECT_EQ(texts[size_t(k)], wxString::Format("%zu:%d", index, k));
    }
    scan.Stop();
    EXPECT_EQ(outsideWindow.load(), 0);
    // Files of many ops came in several pieces.
    EXPECT_GT(pieces, shape.files);
    for (size_t index : indices)
        EXPECT_GE(threadOf[index], 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OrderedScanTest,
                         ::testing::Values(Shape{1, 4, 50}, Shape{2, 4, 200}, Shape{4, 16, 500},
                                           Shape{8, 64, 1000}, Shape{3, 1, 100}));

// A file that is not the oldest hands its reports on in pieces and goes on while the reports
// kept fit in the budget; past it, it waits for its turn: its thread does not run on while the
// oldest file holds the taker.
TEST(OrderedScan, AFileAheadWaitsOnceTheBudgetIsSpent)
{
    for (const size_t budget : {size_t(1024), size_t(1) << 20}) {
        COrderedScan scan({0, 1}, 8, 1024, budget);
        std::atomic<bool> secondAboutToFill{false};
        std::atomic<bool> firstTaken{false};
        std::atomic<bool> secondRanAhead{false};
        scan.Start(
            2, [](size_t) {},
            [&](size_t, size_t index, CFileRecord& record) {
                if (index == 0) {
                    // The oldest file holds the taker until the later one has filled its record.
                    while (!secondAboutToFill.load())
                        std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    record.Add(CFileRecord::Kind::Line, "first");
                    return;
                }
                size_t fills = 0;
                while (fills < 3) {
                    const size_t before = record.Bytes();
                    if (before + 300 > 1024)
                        secondAboutToFill = true;
                    record.Add(CFileRecord::Kind::Line, wxString('x', 200));
                    if (record.Bytes() < before) {
                        // A piece was handed on: a second one comes before this file is taken
                        // only within the budget.
                        if (++fills >= 2 && !firstTaken.load())
                            secondRanAhead = true;
                    }
                }
            },
            [](size_t) {});
        std::vector<wxString> first;
        scan.Take(
            0,
            [&](const CFileRecord::Piece& piece) {
                for (const auto& op : piece.ops)
                    first.push_back(wxString(piece.Text(op), op.textLength));
            },
            [] {}, [&](const CFileRecord&) { firstTaken = true; });
        size_t second = 0;
        scan.Take(
            1, [&](const CFileRecord::Piece& piece) { second += piece.ops.size(); }, [] {},
            [](const CFileRecord&) {});
        EXPECT_EQ(first, std::vector<wxString>{"first"});
        EXPECT_EQ(second, 6u);
        EXPECT_EQ(secondRanAhead.load(), budget > 4096) << budget;
    }
}

// The taker waits for the oldest file, still being scanned, while the budget holds the file ahead:
// the budget grows, up to the largest given, and the file ahead goes on meanwhile. Without room to
// grow, it waits for its turn.
TEST(OrderedScan, TheBudgetGrowsWhenTheTakerWaitsForAFileBeingScanned)
{
    for (const size_t largest : {size_t(0), size_t(1) << 20}) {
        SCOPED_TRACE(largest);
        COrderedScan scan({0, 1}, 8, 1024, 1024, largest);
        std::atomic<int> secondPieces{0};
        std::atomic<bool> firstTaken{false};
        std::atomic<bool> secondRanAhead{false};
        scan.Start(
            2, [](size_t) {},
            [&](size_t, size_t index, CFileRecord& record) {
                if (index == 0) {
                    // Scanned until the file ahead has handed on four pieces, or long enough to
                    // know it waits.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                    while (secondPieces.load() < 4 && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    record.Add(CFileRecord::Kind::Line, "first");
                    return;
                }
                while (secondPieces.load() < 4) {
                    const size_t before = record.Bytes();
                    record.Add(CFileRecord::Kind::Line, wxString('x', 200));
                    if (record.Bytes() < before && ++secondPieces == 4 && !firstTaken.load())
                        secondRanAhead = true;
                }
            },
            [](size_t) {});
        size_t first = 0, second = 0;
        scan.Take(
            0, [&](const CFileRecord::Piece& piece) { first += piece.ops.size(); }, [] {},
            [&](const CFileRecord&) { firstTaken = true; });
        scan.Take(
            1, [&](const CFileRecord::Piece& piece) { second += piece.ops.size(); }, [] {},
            [](const CFileRecord&) {});
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 8u);
        EXPECT_EQ(secondRanAhead.load(), largest > 0);
    }
}

// While the taker waits for a file it polls, and a stop ends the threads: nothing is begun after.
TEST(OrderedScan, TheTakerPollsWhileItWaitsAndStopEndsTheThreads)
{
    std::vector<size_t> indices(100);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    std::atomic<bool> release{false};
    std::atomic<int> scanned{0};
    {
        COrderedScan scan(indices, 4, 1024, size_t(1) << 20);
        scan.Start(
            2, [](size_t) {},
            [&](size_t, size_t index, CFileRecord&) {
                if (index == 0)
                    while (!release.load())
                        std::this_thread::yield();
                ++scanned;
            },
            [](size_t) {});
        int polls = 0;
        scan.Take(
            0, [](const CFileRecord::Piece&) {},
            [&] {
                if (++polls == 3)
                    release = true;
            },
            [](const CFileRecord&) {});
        EXPECT_GE(polls, 3);
        scan.Stop();
    }
    // The window held the threads: at most the files in it were begun besides the first.
    EXPECT_LE(scanned.load(), 1 + 4);
}

} // namespace
