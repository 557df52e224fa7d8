/*
 * Keeps each row's record as a tagged address in m_slots, with the bulk records themselves in
 * m_paged. Set and Store release the slot's earlier record before they overwrite it, and the tag
 * decides whether that means a delete or a Reset.
 */
#include "widgets/HitRecords.h"

#include <utility>

static_assert(alignof(CContextHitInfo) > 1, "the lowest bit of a record's address marks paged records");

void HitRecords::Release(uintptr_t slot)
{
    auto* record = reinterpret_cast<CContextHitInfo*>(slot & ~kPaged);
    if (!record)
        return;
    if (slot & kPaged)
        // Its place stays until the pages go; what it holds (the shared path) goes now.
        record->Reset();
    else
        delete record;
}

bool HitRecords::Set(int64_t row, CContextHitInfo* record)
{
    if (!IsRow(row))
        return false;
    uintptr_t& slot = m_slots[size_t(row)];
    // Without this check Release would delete the very record that is about to be stored.
    if (Get(row) == record)
        return true;
    Release(slot);
    slot = reinterpret_cast<uintptr_t>(record);
    return true;
}

bool HitRecords::Store(int64_t row, CContextHitInfo&& record)
{
    if (!IsRow(row))
        return false;
    uintptr_t& slot = m_slots[size_t(row)];
    Release(slot);
    slot = reinterpret_cast<uintptr_t>(&m_paged.emplace_back(std::move(record))) | kPaged;
    return true;
}

void HitRecords::Clear()
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!(m_slots[i] & kPaged))
            delete reinterpret_cast<CContextHitInfo*>(m_slots[i]);
    m_slots.clear();
    m_paged.clear();
}

uint64_t HitRecords::ReservedBytes() const
{
    // Counts whole pages: 5000 rows take two pages of 4096 slots, so 8192 slots. Records handed to
    // Set are not counted.
    return m_slots.capacity() * sizeof(uintptr_t) + m_paged.capacity() * sizeof(CContextHitInfo);
}
