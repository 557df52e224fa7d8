// The results list's hit records: records handed over as pointers stay at their address, records of a
// run's rows move into pages, and every way a record goes (replaced, cleared, the object gone) gives
// its shared path back exactly once.
#include "widgets/HitRecords.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CContextHitInfo* Made(const CSharedPath& path, int64_t line)
{
    auto* record = new CContextHitInfo;
    record->path = path;
    record->line = line;
    return record;
}

CContextHitInfo Moved(const CSharedPath& path, int64_t line)
{
    CContextHitInfo record;
    record.path = path;
    record.line = line;
    record.offset = line * 10;
    record.matchLength = 3;
    record.textForm = 2;
    return record;
}

} // namespace

TEST(HitRecords, SlotsHoldPointersAndPagedRecords)
{
    const CSharedPath path(wxString("/p/a.txt"));
    HitRecords records;
    for (int i = 0; i < 5000; ++i)
        records.AddRow();
    ASSERT_EQ(records.GetRowCount(), 5000u);
    EXPECT_EQ(records.Get(0), nullptr);
    EXPECT_EQ(records.Get(-1), nullptr);
    EXPECT_EQ(records.Get(5000), nullptr);

    // Every second row gets a paged record, more than a page of them.
    for (int64_t row = 0; row < 5000; row += 2)
        ASSERT_TRUE(records.Store(row, Moved(path, row)));
    EXPECT_EQ(path.UseCount(), 1u + 2500u);
    const CContextHitInfo* early = records.Get(2);
    for (int64_t row = 0; row < 5000; ++row) {
        const CContextHitInfo* record = records.Get(row);
        if (row % 2) {
            EXPECT_EQ(record, nullptr) << row;
            continue;
        }
        ASSERT_NE(record, nullptr) << row;
        EXPECT_EQ(record->line, row);
        EXPECT_EQ(record->offset, row * 10);
        EXPECT_EQ(record->matchLength, 3);
        EXPECT_EQ(record->textForm, 2);
        EXPECT_TRUE(record->path.SharesTextWith(path));
    }
    // Later records never moved the earlier ones.
    EXPECT_EQ(records.Get(2), early);

    // A pointer is kept at its address.
    CContextHitInfo* made = Made(path, 77);
    EXPECT_TRUE(records.Set(1, made));
    EXPECT_EQ(records.Get(1), made);
    EXPECT_FALSE(records.Store(5000, Moved(path, 1)));
    std::unique_ptr<CContextHitInfo> stray(Made(path, 9));
    EXPECT_FALSE(records.Set(-1, stray.get()));
    EXPECT_FALSE(records.Set(5000, stray.get()));
    stray.reset();
    EXPECT_EQ(path.UseCount(), 1u + 2501u);

    records.Clear();
    EXPECT_EQ(records.GetRowCount(), 0u);
    EXPECT_EQ(records.Get(0), nullptr);
    EXPECT_EQ(path.UseCount(), 1u);
}

TEST(HitRecords, ReplacingARecordGivesTheOldOneBack)
{
    const CSharedPath path(wxString("/p/a.txt"));
    const CSharedPath other(wxString("/p/b.txt"));
    // What the row holds first, what replaces it; the paths the row then holds one each of.
    enum Kind { None, Pointer, Paged };
    struct Case {
        const char* name;
        Kind first;
        Kind second;
    };
    const Case cases[] = {
        {"pointer by pointer", Pointer, Pointer}, {"pointer by paged", Pointer, Paged},
        {"paged by pointer", Paged, Pointer},     {"paged by paged", Paged, Paged},
        {"none by paged", None, Paged},           {"pointer by none", Pointer, None},
        {"paged by none", Paged, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            HitRecords records;
            records.AddRow();
            if (c.first == Pointer)
                records.Set(0, Made(path, 1));
            if (c.first == Paged)
                records.Store(0, Moved(path, 1));
            EXPECT_EQ(path.UseCount(), c.first == None ? 1u : 2u);
            bool stored = false;
            if (c.second == Pointer)
                stored = records.Set(0, Made(other, 2));
            if (c.second == Paged)
                stored = records.Store(0, Moved(other, 2));
            if (c.second == None)
                stored = records.Set(0, nullptr);
            EXPECT_TRUE(stored);
            EXPECT_EQ(path.UseCount(), 1u);
            EXPECT_EQ(other.UseCount(), c.second == None ? 1u : 2u);
            if (c.second == None)
                EXPECT_EQ(records.Get(0), nullptr);
            else
                EXPECT_EQ(records.Get(0)->line, 2);
            // Storing the record the row holds changes nothing.
            if (CContextHitInfo* held = records.Get(0)) {
                EXPECT_TRUE(records.Set(0, held));
                EXPECT_EQ(records.Get(0), held);
                EXPECT_EQ(other.UseCount(), 2u);
            }
        }
        // The object gone, nothing of either path is held.
        EXPECT_EQ(path.UseCount(), 1u);
        EXPECT_EQ(other.UseCount(), 1u);
    }
}
