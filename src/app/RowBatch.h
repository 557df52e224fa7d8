// How a search on the worker thread reports to the main window: in batches. During a worker run the
// reporter is given this object as its window and its progress window; every row, status text,
// progress value and the run's begin and end are appended, in the run's order, to a batch the worker
// fills on its own (a row's text goes into one shared buffer and its hit record, moved out of the one
// the run made, into another, so a hit holds no allocation of its own; a file's hit rows given
// together go in straight from the run's texts and fields, no record made). Every few milliseconds, and
// at the run's end, the worker hands the batch over; the window takes what was handed over on a
// timer about twenty times a second, and in its idle times while more is waiting, and shows it. A
// million hits thus never become a million events in the toolkit's queue.
//
// What only the gauge and the status bar show is merged inside a batch, so the window ends in the
// same state with less to do: a progress value that only moves the bar replaces the one before it in
// the same run, and a status text replaces the one before it for the same field.
//
// The worker waits while the window holds more than a set number of entries it has not taken, so
// memory stays bounded whatever the run finds (and tells the window, which may then take it at once);
// Release lets it go on regardless (the window is going away).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "run/ContextHitInfo.h"
#include "run/JxGuiInterface.h"
#include "run/RunInterfaces.h"

class CHitRows;
class CStopSwitch;

// One report of the run.
struct CRunEntry {
    enum Kind : uint8_t { None, Line, HitLine, Status, Begin, End, Total, Progress };
    Kind kind = None;
    int32_t value = 0;   // Line: level; Status: field; Total, Progress: the value
    uint32_t length = 0; // bytes
    uint64_t offset = 0; // the text in the batch's buffer
    static constexpr uint32_t kNoRecord = UINT32_MAX;
    uint32_t record = kNoRecord; // HitLine: its record among the batch's
};

// Reports in the run's order, their texts in one buffer.
class CRunBatch {
public:
    CRunBatch() = default;
    CRunBatch(const CRunBatch&) = delete;
    CRunBatch& operator=(const CRunBatch&) = delete;
    CRunBatch(CRunBatch&& other) noexcept { Swap(other); }
    CRunBatch& operator=(CRunBatch&& other) noexcept
    {
        Shrink();
        Swap(other);
        return *this;
    }
    ~CRunBatch() = default;

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    CRunEntry& operator[](size_t i) { return m_entries[i]; }
    const CRunEntry& operator[](size_t i) const { return m_entries[i]; }
    // The entry's text, into out (whose storage is reused).
    void GetText(const CRunEntry& entry, wxString& out) const;
    // The entry's text as UTF-8 (lone surrogates as their own sequences), entry.length bytes.
    const char* GetBytes(const CRunEntry& entry) const { return m_text.get() + entry.offset; }
    // The entry's record, held by the batch until it is cleared; null for an entry without one.
    CContextHitInfo* GetRecord(const CRunEntry& entry)
    {
        return entry.record < m_records.size() ? &m_records[entry.record] : nullptr;
    }

    // Appends an entry with text; returns its index. A record given is moved into the batch and
    // deleted.
    size_t Add(CRunEntry::Kind kind, int32_t value, const wxString& text = wxString(),
               CContextHitInfo* record = nullptr);
    // Appends row i of rows as a HitLine entry, its text encoded from where the rows keep it and its
    // record written from their fields: the entry Add makes of the row's text and of the record
    // rows.MakeRecord(i) would give.
    size_t AddHit(int32_t level, const CHitRows& rows, size_t i);
    // Moves every entry of other to the end of this batch; other is left empty.
    void Append(CRunBatch& other);
    void Swap(CRunBatch& other) noexcept;
    // Empties the batch, records included; the memory stays for the next use.
    void Clear();
    // Memory kept for the next use is given back too.
    void Shrink();

private:
    // Room for more bytes at the end of the text, grown without filling it first.
    char* ReserveText(size_t more);
    // Appends entry with the text that was just encoded at the end of the buffer, up to end; its
    // index.
    size_t Push(CRunEntry entry, const char* end);

    std::vector<CRunEntry> m_entries;
    // UTF-8, with any code point a text may hold (a lone surrogate too) encoded the same way, so
    // that it comes back exactly: a quarter of the room of wide characters for the usual row.
    std::unique_ptr<char[]> m_text;
    size_t m_textSize = 0;
    size_t m_textCapacity = 0;
    std::vector<CContextHitInfo> m_records;
};

class CRowBatcher : public JxGuiInterface, public IRunProgress {
public:
    static constexpr size_t kDefaultCapacity = 65536;

    explicit CRowBatcher(size_t capacity = kDefaultCapacity);
    ~CRowBatcher() override;
    CRowBatcher(const CRowBatcher&) = delete;
    CRowBatcher& operator=(const CRowBatcher&) = delete;

    // ---- the run's side (the worker thread)
    void BeginRun(bool replace) override;
    void EndRun(bool replace) override;
    void AddLine(const wxString& text, int level) override;
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override;
    // Each row as AddHitLine would take it, without a record made on the heap only to be copied
    // into the batch and freed.
    void AddHitLines(const CHitRows& rows, int level) override;
    void SetStatus(const wxString& text, int field) override;
    void Begin(int maximum) override;
    bool Update(int value, const wxString& message) override;
    void Show(bool) override {}
    void End() override {}
    // Hands what the worker has filled over now.
    void Flush();

    // ---- the window's side (the GUI thread)
    // Appends everything handed over to out; false when there was nothing. Each take that finds
    // something is one batch.
    bool Take(CRunBatch& out);
    // The same, the batches as they were handed over, moved to the end of out without a copy.
    bool Take(std::deque<CRunBatch>& out);
    // A batch taken and handled, given back so that the worker fills it again without allocating.
    void Recycle(CRunBatch&& batch);
    size_t GetPendingCount() const;
    uint64_t GetBatchCount() const;
    // Before a run: nothing of an earlier one is kept, and the worker waits again when the window
    // falls behind.
    void Reset();
    // From now on the worker never waits.
    void Release();
    // Once the worker has finished: gives back the memory the batches kept for reuse.
    void Shrink();
    void SetCapacity(size_t capacity);
    // Called on the worker, without the lock held, each time it is about to wait for the window to
    // take what is waiting: the window may take it at once instead of at its next tick.
    void SetFullCallback(std::function<void()> callback) { m_onFull = std::move(callback); }
    // A stop the window requested reaches the run with each of its reports, also when it was
    // requested before the run cleared its own flag on starting.
    void SetStopSwitch(CStopSwitch* stop) { m_stop = stop; }

private:
    void Added();
    void HandOver();
    void AddProgress(int value);

    // Filled by the worker alone.
    CRunBatch m_filling;
    std::chrono::steady_clock::time_point m_lastHandOver;
    unsigned m_sinceClock = 0;
    static constexpr size_t npos = size_t(-1);
    size_t m_mergeableProgress = npos;
    size_t m_lastStatus[4] = {npos, npos, npos, npos};
    int m_total = 0;
    bool m_totalReached = false;

    // Handed over, waiting for the window.
    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::deque<CRunBatch> m_ready;
    size_t m_readyEntries = 0;
    std::vector<CRunBatch> m_spare; // handled, emptied, kept for the worker
    std::atomic<size_t> m_capacity;
    bool m_released = false;
    uint64_t m_batches = 0;

    CStopSwitch* m_stop = nullptr;
    std::function<void()> m_onFull;
};
