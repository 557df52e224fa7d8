// The hit records of a results list, one slot per row. A record handed over on its own (a pointer the
// caller made) is kept as it is, at its address; records that come by the million with the rows of a
// run are moved into pages of their own, so that a row's record costs its bytes and no allocation
// apiece, and clearing the list frees pages instead of a million records one by one.
#pragma once

#include <cstdint>

#include "run/ContextHitInfo.h"
#include "widgets/PagedVector.h"

class HitRecords {
public:
    HitRecords() = default;
    HitRecords(const HitRecords&) = delete;
    HitRecords& operator=(const HitRecords&) = delete;
    ~HitRecords() { Clear(); }

    // A slot for one more row, without a record.
    void AddRow() { m_slots.push_back(0); }
    size_t GetRowCount() const { return m_slots.size(); }

    // Stores the record as the row's, which this object owns from then on; the row's earlier record
    // goes (storing the one it holds changes nothing). For a row out of range nothing is stored, false
    // is returned and the record stays the caller's.
    bool Set(int64_t row, CContextHitInfo* record);
    // Moves the record's content into the pages as the row's record.
    bool Store(int64_t row, CContextHitInfo&& record);
    // The row's record; null without one or out of range.
    CContextHitInfo* Get(int64_t row) const
    {
        return IsRow(row) ? reinterpret_cast<CContextHitInfo*>(m_slots[size_t(row)] & ~kPaged) : nullptr;
    }
    // Deletes every record and every slot.
    void Clear();

    // Bytes held, for the benchmark's accounting.
    uint64_t ReservedBytes() const;

private:
    // A slot holds the record's address; the lowest bit (free: records are aligned) marks a record in
    // the pages, which is not deleted on its own.
    static constexpr uintptr_t kPaged = 1;
    bool IsRow(int64_t row) const { return row >= 0 && uint64_t(row) < m_slots.size(); }
    void Release(uintptr_t slot);

    PagedVector<uintptr_t> m_slots;
    PagedVector<CContextHitInfo, 10> m_paged;
};
