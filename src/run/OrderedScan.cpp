#include "run/OrderedScan.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

COrderedScan::COrderedScan(std::vector<size_t> indices, size_t window, size_t recordLimit, size_t budget,
                           size_t largestBudget)
    : m_indices(std::move(indices)), m_window(std::max<size_t>(window, 4)), m_recordLimit(recordLimit),
      m_budget(budget), m_largestBudget(std::max(budget, largestBudget)), m_slots(new Slot[m_window])
{
}

COrderedScan::~COrderedScan()
{
    Stop();
    for (std::thread& thread : m_threads)
        thread.join();
}

size_t COrderedScan::Start(size_t threads, ThreadFunction begin, ScanFunction scan, ThreadFunction end)
{
    m_begin = std::move(begin);
    m_scan = std::move(scan);
    m_end = std::move(end);
    for (size_t t = 0; t < threads; ++t) {
        try {
            m_threads.emplace_back(&COrderedScan::ThreadLoop, this, t);
        } catch (const std::system_error&) {
            // The threads that started do the work; the run goes on with fewer.
            break;
        }
    }
    return m_threads.size();
}

void COrderedScan::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_stop = true;
    }
    m_threadsWake.notify_all();
    m_roomWake.notify_all();
    m_takerWake.notify_all();
}

namespace {

constexpr size_t kKeptOps = 16;
constexpr size_t kKeptText = 256;
constexpr size_t kCountedBytes = 4096;
// Places of the window whose lines the taker asks for ahead.
constexpr size_t kPrefetched = 2;

} // namespace

CFileRecord::Piece COrderedScan::TakeSpare()
{
    std::lock_guard<std::mutex> lock(m_spareMutex);
    if (m_spare.empty())
        return CFileRecord::Piece();
    CFileRecord::Piece piece = std::move(m_spare.back());
    m_spare.pop_back();
    return piece;
}

void COrderedScan::KeepSpare(CFileRecord::Piece piece)
{
    piece.Clear();
    std::lock_guard<std::mutex> lock(m_spareMutex);
    // Enough for every thread to go on while the pieces before are given.
    if (m_spare.size() < m_threads.size() + 2)
        m_spare.push_back(std::move(piece));
}

void COrderedScan::WakeThreads()
{
    // A sleeper counts itself under the lock before it looks at what it waits for, so either it
    // sees the change or it is counted here.
    if (m_threadsSleeping.load() > 0) {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_threadsWake.notify_all();
    }
}

void COrderedScan::WakeAllForRoom()
{
    if (m_roomSleeping.load() > 0) {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_roomWake.notify_all();
    }
}

void COrderedScan::WakeOneForRoom()
{
    if (m_roomSleeping.load() > 0) {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_roomWake.notify_one();
    }
}

void COrderedScan::WakeTaker(size_t position)
{
    if (m_takerSleeping.load() && m_takerWaitsFor.load() == position) {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_takerWake.notify_one();
    }
}

void COrderedScan::GrowBudget()
{
    const size_t budget = m_budget.load();
    if (budget >= m_largestBudget)
        return;
    // Only the taker changes the budget.
    m_budget.store(std::min(m_largestBudget, budget * 2));
    WakeAllForRoom();
    WakeThreads();
}

bool COrderedScan::MayBegin(size_t position) const
{
    const size_t oldest = m_oldest.load();
    // The oldest file is always begun: the files kept are later ones, waiting for it.
    return position < oldest + m_window && (position == oldest || m_heldBytes.load() <= m_budget);
}

void COrderedScan::ThreadLoop(size_t thread)
{
    // Known as such in a debugger and a profiler.
    pthread_setname_np(pthread_self(), "qm-scan");
    m_begin(thread);
    while (!m_stop.load()) {
        const size_t position = m_next.fetch_add(1);
        if (position >= m_indices.size())
            break;
        if (!MayBegin(position)) {
            std::unique_lock<std::mutex> lock(m_sleepMutex);
            m_threadsSleeping.fetch_add(1);
            m_threadsWake.wait(lock, [&] { return m_stop.load() || MayBegin(position); });
            m_threadsSleeping.fetch_sub(1);
        }
        // Stopped: the taker takes no file any more.
        if (m_stop.load())
            break;
        Slot& slot = SlotOf(position);
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.position = position;
            slot.begun = true;
            slot.done = false;
        }
        // The slot's record is this thread's until the file is done: the taker has given the
        // previous file's and takes nothing of it before.
        CFileRecord& record = slot.record;
        record.SetFullHandler(m_recordLimit, [this, position](CFileRecord& full) {
            // The budget bounds the memory the records hold, whatever part of it they fill.
            const size_t bytes = full.HeldBytes();
            Publish(position, full.TakePiece(TakeSpare()), bytes);
        });
        m_scan(thread, m_indices[position], record);
        record.SetFullHandler(0, nullptr);
        // The records of quiet files are small and bounded by the window: only a record of some
        // size counts against the budget, which spares the count shared by every thread.
        const size_t held = record.HeldBytes();
        const size_t bytes = held >= kCountedBytes ? held : 0;
        if (bytes)
            m_heldBytes.fetch_add(bytes);
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.pieceBytes += bytes;
            slot.done = true;
        }
        WakeTaker(position);
    }
    m_end(thread);
}

void COrderedScan::Publish(size_t position, CFileRecord::Piece piece, size_t bytes)
{
    Slot& slot = SlotOf(position);
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.pieces.push_back(std::move(piece));
        slot.pieceBytes += bytes;
    }
    m_heldBytes.fetch_add(bytes);
    WakeTaker(position);
    auto mayGoOn = [&] {
        return m_stop.load() || position == m_oldest.load() || m_heldBytes.load() <= m_budget;
    };
    if (!mayGoOn()) {
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.waitingForRoom = true;
        }
        {
            std::unique_lock<std::mutex> lock(m_sleepMutex);
            m_roomSleeping.fetch_add(1);
            m_roomWake.wait(lock, mayGoOn);
            m_roomSleeping.fetch_sub(1);
        }
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.waitingForRoom = false;
    }
}

void COrderedScan::Take(size_t position, const std::function<void(const CFileRecord::Piece&)>& give,
                        const std::function<void()>& poll,
                        const std::function<void(const CFileRecord&)>& finish)
{
    // The taker took position - 1 last: m_oldest is position already. Every so often the window has moved on
    // far enough to wake the threads waiting for room; whenever the taker is about to wait, they are woken at
    // once.
    if (position % std::max<size_t>(m_window / 8, 1) == 0)
        WakeThreads();
    // The places of the next files were written on other processors: their lines are asked for
    // now, while this file is given, rather than one after another when each is taken.
    for (size_t ahead = 1; ahead <= kPrefetched && position + ahead < m_indices.size(); ++ahead) {
        const Slot& next = SlotOf(position + ahead);
        const char* bytes = reinterpret_cast<const char*>(&next);
        for (size_t at = 0; at < sizeof(Slot); at += 64)
            __builtin_prefetch(bytes + at);
    }
    Slot& slot = SlotOf(position);
    auto ready = [&] {
        std::lock_guard<std::mutex> lock(slot.mutex);
        return slot.begun && slot.position == position && (!slot.pieces.empty() || slot.done);
    };
    for (;;) {
        std::vector<CFileRecord::Piece> pieces;
        bool done = false;
        bool wakeForRoom = false;
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            if (slot.begun && slot.position == position) {
                pieces.swap(slot.pieces);
                done = slot.done;
                if (slot.pieceBytes) {
                    const size_t before = m_heldBytes.fetch_sub(slot.pieceBytes);
                    // Room again for the threads that wait with full records.
                    const size_t budget = m_budget.load();
                    if (before > budget && before - slot.pieceBytes <= budget)
                        wakeForRoom = true;
                }
                slot.pieceBytes = 0;
            }
        }
        if (wakeForRoom) {
            WakeOneForRoom();
            // Threads that wait to begin a file may begin again too.
            WakeThreads();
        }
        for (CFileRecord::Piece& piece : pieces) {
            give(piece);
            KeepSpare(std::move(piece));
        }
        if (done) {
            // The file's thread is done with the record: its last ops are given where they are.
            CFileRecord& record = slot.record;
            give(record.GetPiece());
            finish(record);
            record.Reset();
            // A place of the window keeps the room its ops took, but not the room of a file
            // with many reports.
            CFileRecord::Piece& kept = record.GetPiece();
            if (kept.ops.capacity() > kKeptOps)
                std::vector<CFileRecord::Op>().swap(kept.ops);
            if (kept.texts.capacity() > kKeptText)
                std::wstring().swap(kept.texts);
            if (kept.narrowTexts.capacity() > kKeptText * sizeof(wchar_t))
                std::string().swap(kept.narrowTexts);
            {
                std::lock_guard<std::mutex> lock(slot.mutex);
                slot.begun = false;
            }
            m_oldest.store(position + 1);
            return;
        }
        if (!pieces.empty())
            continue;
        // Before the taker waits, whoever the file waits for is woken: the thread that took it
        // but waits for room to begin it, or the one that waits with a full record for its turn.
        bool begun, waiting;
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            begun = slot.begun && slot.position == position;
            waiting = begun && slot.waitingForRoom;
        }
        if (!begun)
            WakeThreads();
        else if (waiting)
            WakeAllForRoom();
        else if (m_heldBytes.load() > m_budget.load())
            GrowBudget();
        {
            std::unique_lock<std::mutex> lock(m_sleepMutex);
            m_takerWaitsFor.store(position);
            m_takerSleeping.store(true);
            if (!ready())
                m_takerWake.wait_for(lock, std::chrono::milliseconds(10));
            m_takerSleeping.store(false);
        }
        poll();
    }
}
