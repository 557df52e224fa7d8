#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "run/FileRecord.h"

// Files scanned side by side and given back in list order. Threads take the files in list order,
// each scanning one into a record of its own; the taker takes the records in the same order,
// each as its thread adds to it, so the oldest file's reports flow on while later files are
// scanned. Memory stays bounded: no thread begins a file more than a window of files ahead of
// the oldest one not taken, nor while the records kept take more than a budget; a file with many
// reports hands them on in pieces, and its thread waits while the budget is spent unless its file
// is the oldest.
//
// A tree of small files makes a file's turn a matter of microseconds: a file is handed out by one
// atomic step, each place of the window keeps its record (and the room its ops took) for the
// files that come to it, and a thread or the taker is woken only when it sleeps for what changed.
class COrderedScan {
public:
    // begin and end run on each thread, first and last; scan(thread, index, record) scans the
    // file at index into record.
    using ThreadFunction = std::function<void(size_t thread)>;
    using ScanFunction = std::function<void(size_t thread, size_t index, CFileRecord& record)>;

    // indices: the list places of the files to scan, in order. window: how many files may be
    // begun ahead of the oldest not taken; recordLimit: the bytes of reports a file keeps before
    // they are handed on; budget: the bytes the records of all files may hold beyond which no
    // file is begun. largestBudget: what the budget may grow to (see Take); at most budget, it
    // never grows.
    COrderedScan(std::vector<size_t> indices, size_t window, size_t recordLimit, size_t budget,
                 size_t largestBudget = 0);
    // Stops and waits for every thread.
    ~COrderedScan();
    COrderedScan(const COrderedScan&) = delete;
    COrderedScan& operator=(const COrderedScan&) = delete;

    // Starts up to threads threads; returns how many started (0: none could be made).
    size_t Start(size_t threads, ThreadFunction begin, ScanFunction scan, ThreadFunction end);

    size_t Count() const { return m_indices.size(); }

    // Takes the file at position, which follows the one taken last: give(ops) receives its
    // reports in order, piece by piece, as its thread makes them; poll() is called while the
    // file keeps the taker waiting, about every 10 ms; finish(record) is given the record with
    // its counts and end, its ops given already. When the taker is to wait for a file being
    // scanned while the budget keeps the other threads from going on, the budget is doubled, up
    // to the largest: a file of a million hits is then no longer scanned while the rest wait
    // for it, and a run whose taker keeps the threads waiting never holds more than at first.
    void Take(size_t position, const std::function<void(const CFileRecord::Piece&)>& give,
              const std::function<void()>& poll, const std::function<void(const CFileRecord&)>& finish);
    // No file is begun any more; threads waiting for room go on.
    void Stop();

private:
    // Neighbouring places are filled by different threads at once: each has cache lines of its
    // own.
    struct alignas(64) Slot {
        std::mutex mutex;
        size_t position = 0;
        bool begun = false;
        bool done = false;
        bool waitingForRoom = false; // its thread waits in Publish
        std::vector<CFileRecord::Piece> pieces;
        size_t pieceBytes = 0;
        CFileRecord record;
    };

    void ThreadLoop(size_t thread);
    Slot& SlotOf(size_t position) { return m_slots[position % m_window]; }
    // Whether the thread that took position may begin it.
    bool MayBegin(size_t position) const;
    // A scanning thread hands the record's ops so far on; it waits while its file is not the
    // oldest and the records kept take more than the budget.
    void Publish(size_t position, CFileRecord::Piece piece, size_t bytes);
    // An empty piece with room in it, or a new one: pieces of a million ops come and go, and
    // the memory each takes would otherwise be mapped and zeroed afresh every time.
    CFileRecord::Piece TakeSpare();
    void KeepSpare(CFileRecord::Piece piece);
    // Wakes the threads waiting for room, when there are any.
    void WakeThreads();
    // Wakes one thread waiting for the budget, or all of them, when there are any.
    void WakeOneForRoom();
    void WakeAllForRoom();
    // Wakes the taker when it sleeps waiting for position.
    void WakeTaker(size_t position);
    // The budget is spent while the taker waits for a file being scanned: more room lets the
    // other threads go on meanwhile.
    void GrowBudget();

    const std::vector<size_t> m_indices;
    const size_t m_window;
    const size_t m_recordLimit;
    std::atomic<size_t> m_budget;
    const size_t m_largestBudget;
    std::unique_ptr<Slot[]> m_slots;
    ThreadFunction m_begin, m_end;
    ScanFunction m_scan;
    std::vector<std::thread> m_threads;

    std::atomic<size_t> m_next{0};   // the next position to hand out
    std::atomic<size_t> m_oldest{0}; // the position being taken, or to be taken next
    std::atomic<size_t> m_heldBytes{0};
    std::atomic<bool> m_stop{false};

    // Sleeping: threads waiting for room, and the taker waiting for its file.
    std::mutex m_sleepMutex;
    std::condition_variable m_threadsWake;
    // Threads waiting for the budget to have room: a piece given lets one go on.
    std::condition_variable m_roomWake;
    std::atomic<int> m_roomSleeping{0};
    std::condition_variable m_takerWake;
    std::atomic<int> m_threadsSleeping{0};
    std::atomic<bool> m_takerSleeping{false};
    std::atomic<size_t> m_takerWaitsFor{0};

    std::mutex m_spareMutex;
    std::vector<CFileRecord::Piece> m_spare;
};
