#include "app/RowBatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/StopSwitch.h"
#include "platform/Utf.h"
#include "run/ContextHitInfo.h"
#include "run/HitRows.h"

namespace {

// The worker hands its batch over at least this often, so rows reach the window while they come.
constexpr auto kHandOverInterval = std::chrono::milliseconds(20);
// ... and when it holds this many entries, so one batch never grows without end.
constexpr size_t kHandOverEntries = 8192;
// The clock is read once every so many entries: rows come far faster than the interval.
constexpr unsigned kClockEvery = 16;

} // namespace

// ---- CRunBatch

namespace {

// As AppendUtf8 over wide characters writes them (surrogates as their own sequences, values above
// U+10FFFF as U+FFFD), with runs of plain ASCII copied eight at a time. out has room for 4 bytes a
// character; returns the end of what was written.
char* EncodeUtf8(const wchar_t* text, size_t n, char* out)
{
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint32_t any = 0;
            for (size_t k = 0; k < 8; ++k)
                any |= uint32_t(text[i + k]);
            if (any < 0x80) {
                for (size_t k = 0; k < 8; ++k)
                    out[k] = char(text[i + k]);
                out += 8;
                i += 8;
                continue;
            }
        }
        char32_t c = char32_t(text[i++]);
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// The same for characters of one byte each (every one below 256), as they are widened.
char* EncodeUtf8(const unsigned char* text, size_t n, char* out)
{
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64_t eight;
            std::memcpy(&eight, text + i, 8);
            if (!(eight & 0x8080808080808080u)) {
                std::memcpy(out, &eight, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char c = text[i++];
        if (c < 0x80) {
            *out++ = char(c);
        } else {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

void CRunBatch::GetText(const CRunEntry& entry, wxString& out) const
{
    // Decoded into storage kept by the thread, then copied once into out.
    thread_local std::wstring wide;
    wide.resize(entry.length);
    const size_t count = DecodeUtf8(GetBytes(entry), entry.length, &wide[0]);
    out.assign(wide.data(), count);
}

char* CRunBatch::ReserveText(size_t more)
{
    if (m_textCapacity - m_textSize < more) {
        const size_t capacity = std::max({m_textCapacity * 2, m_textSize + more, size_t(4096)});
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (m_textSize)
            std::memcpy(grown.get(), m_text.get(), m_textSize);
        m_text = std::move(grown);
        m_textCapacity = capacity;
    }
    return m_text.get() + m_textSize;
}

size_t CRunBatch::Push(CRunEntry entry, const char* end)
{
    entry.offset = m_textSize;
    entry.length = uint32_t(end - (m_text.get() + m_textSize));
    m_textSize += entry.length;
    m_entries.push_back(entry);
    return m_entries.size() - 1;
}

size_t CRunBatch::Add(CRunEntry::Kind kind, int32_t value, const wxString& text, CContextHitInfo* record)
{
    CRunEntry entry;
    entry.kind = kind;
    entry.value = value;
    if (record) {
        // The run made the record for the window; its content travels in the batch, and the
        // allocation goes back at once on the thread that made it, ready for the next hit.
        entry.record = uint32_t(m_records.size());
        m_records.push_back(std::move(*record));
        delete record;
    }
    const size_t length = text.length();
    return Push(entry, EncodeUtf8(text.wx_str(), length, ReserveText(length * 4)));
}

size_t CRunBatch::AddHit(int32_t level, const CHitRows& rows, size_t i)
{
    CRunEntry entry;
    entry.kind = CRunEntry::HitLine;
    entry.value = level;
    entry.record = uint32_t(m_records.size());
    rows.FillRecord(i, m_records.emplace_back());
    // Straight from the run's own texts: no string is made of the row only to be encoded.
    const size_t length = rows.Length(i);
    if (rows.Narrow(i)) {
        const auto* text = reinterpret_cast<const unsigned char*>(rows.NarrowText(i));
        return Push(entry, EncodeUtf8(text, length, ReserveText(length * 2)));
    }
    return Push(entry, EncodeUtf8(rows.WideText(i), length, ReserveText(length * 4)));
}

void CRunBatch::Append(CRunBatch& other)
{
    if (m_entries.empty()) {
        Clear();
        Swap(other);
        return;
    }
    const uint64_t base = m_textSize;
    const uint32_t recordBase = uint32_t(m_records.size());
    for (CRunEntry entry : other.m_entries) {
        entry.offset += base;
        if (entry.record != CRunEntry::kNoRecord)
            entry.record += recordBase;
        m_entries.push_back(entry);
    }
    if (other.m_textSize) {
        std::memcpy(ReserveText(other.m_textSize), other.m_text.get(), other.m_textSize);
        m_textSize += other.m_textSize;
    }
    for (CContextHitInfo& record : other.m_records)
        m_records.push_back(std::move(record));
    other.Clear();
}

void CRunBatch::Swap(CRunBatch& other) noexcept
{
    m_entries.swap(other.m_entries);
    m_text.swap(other.m_text);
    std::swap(m_textSize, other.m_textSize);
    std::swap(m_textCapacity, other.m_textCapacity);
    m_records.swap(other.m_records);
}

void CRunBatch::Clear()
{
    m_entries.clear();
    m_textSize = 0;
    m_records.clear();
}

void CRunBatch::Shrink()
{
    Clear();
    std::vector<CRunEntry>().swap(m_entries);
    m_text.reset();
    m_textCapacity = 0;
    std::vector<CContextHitInfo>().swap(m_records);
}

// ---- CRowBatcher

CRowBatcher::CRowBatcher(size_t capacity) : m_capacity(capacity ? capacity : 1) {}

CRowBatcher::~CRowBatcher() = default;

void CRowBatcher::Added()
{
    if (m_stop)
        m_stop->Reassert();
    if (m_filling.size() >= std::min(kHandOverEntries, m_capacity.load())) {
        HandOver();
        return;
    }
    if (++m_sinceClock < kClockEvery)
        return;
    m_sinceClock = 0;
    if (std::chrono::steady_clock::now() - m_lastHandOver >= kHandOverInterval)
        HandOver();
}

void CRowBatcher::HandOver()
{
    m_lastHandOver = std::chrono::steady_clock::now();
    m_sinceClock = 0;
    if (m_filling.empty())
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto space = [this] { return m_released || m_readyEntries < m_capacity.load(); };
        if (!space() && m_onFull) {
            lock.unlock();
            m_onFull();
            lock.lock();
        }
        m_space.wait(lock, space);
        // The batch goes over as it is; the worker goes on in one the window gave back.
        m_readyEntries += m_filling.size();
        m_ready.push_back(std::move(m_filling));
        if (!m_spare.empty()) {
            m_filling.Swap(m_spare.back());
            m_spare.pop_back();
        }
    }
    // Merging works within the batch being filled.
    m_mergeableProgress = npos;
    std::fill(std::begin(m_lastStatus), std::end(m_lastStatus), npos);
}

void CRowBatcher::Flush()
{
    HandOver();
}

void CRowBatcher::BeginRun(bool)
{
    m_mergeableProgress = npos;
    m_totalReached = false;
    m_filling.Add(CRunEntry::Begin, 0);
    Added();
}

void CRowBatcher::EndRun(bool)
{
    m_mergeableProgress = npos;
    m_filling.Add(CRunEntry::End, 0);
    // The end of a run reaches the window without waiting for the next hand-over.
    HandOver();
}

void CRowBatcher::AddLine(const wxString& text, int level)
{
    m_filling.Add(CRunEntry::Line, level, text);
    Added();
}

void CRowBatcher::AddHitLine(const wxString& text, CContextHitInfo* record, int level)
{
    m_filling.Add(CRunEntry::HitLine, level, text, record);
    Added();
}

void CRowBatcher::AddHitLines(const CHitRows& rows, int level)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        m_filling.AddHit(level, rows, i);
        Added();
    }
}

void CRowBatcher::SetStatus(const wxString& text, int field)
{
    if (field >= 0 && field < int(std::size(m_lastStatus))) {
        size_t& last = m_lastStatus[field];
        if (last != npos)
            m_filling[last].kind = CRunEntry::None;
        last = m_filling.Add(CRunEntry::Status, field, text);
    } else {
        m_filling.Add(CRunEntry::Status, field, text);
    }
    Added();
}

void CRowBatcher::Begin(int maximum)
{
    // The run's total: it gives the gauge its range and is never merged away.
    m_total = maximum;
    m_totalReached = false;
    m_mergeableProgress = npos;
    m_filling.Add(CRunEntry::Total, maximum);
    Added();
}

void CRowBatcher::AddProgress(int value)
{
    // A value that only moved the gauge, with only rows after it, is replaced: the gauge ends where
    // it would have after both.
    if (m_mergeableProgress != npos && !m_totalReached)
        m_filling[m_mergeableProgress].kind = CRunEntry::None;
    m_mergeableProgress = npos;
    if (!m_totalReached && value < m_total) {
        m_mergeableProgress = m_filling.Add(CRunEntry::Progress, value);
    } else {
        m_totalReached = true;
        m_filling.Add(CRunEntry::Progress, value);
    }
    Added();
}

bool CRowBatcher::Update(int value, const wxString&)
{
    AddProgress(value);
    return true;
}

bool CRowBatcher::Take(CRunBatch& out)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ready.empty())
            return false;
        ++m_batches;
        for (CRunBatch& batch : m_ready)
            out.Append(batch);
        m_ready.clear();
        m_readyEntries = 0;
    }
    m_space.notify_all();
    return true;
}

bool CRowBatcher::Take(std::deque<CRunBatch>& out)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ready.empty())
            return false;
        ++m_batches;
        for (CRunBatch& batch : m_ready)
            out.push_back(std::move(batch));
        m_ready.clear();
        m_readyEntries = 0;
    }
    m_space.notify_all();
    return true;
}

void CRowBatcher::Recycle(CRunBatch&& batch)
{
    // A few are enough: the worker fills one while the window handles the others.
    constexpr size_t kSpares = 4;
    batch.Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_spare.size() < kSpares)
        m_spare.push_back(std::move(batch));
}

size_t CRowBatcher::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readyEntries;
}

uint64_t CRowBatcher::GetBatchCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batches;
}

void CRowBatcher::Reset()
{
    m_filling.Clear();
    m_mergeableProgress = npos;
    std::fill(std::begin(m_lastStatus), std::end(m_lastStatus), npos);
    m_total = 0;
    m_totalReached = false;
    m_lastHandOver = std::chrono::steady_clock::time_point();
    m_sinceClock = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready.clear();
    m_readyEntries = 0;
    m_released = false;
    m_batches = 0;
}

void CRowBatcher::Shrink()
{
    m_filling.Shrink();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready.clear();
    m_readyEntries = 0;
    m_spare.clear();
    m_spare.shrink_to_fit();
}

void CRowBatcher::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_space.notify_all();
}

void CRowBatcher::SetCapacity(size_t capacity)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_capacity.store(capacity ? capacity : 1);
    }
    m_space.notify_all();
}
