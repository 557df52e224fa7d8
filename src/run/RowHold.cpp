/*
 * Keeps rows in a queue of files, with a map from each file's key to its place. Places count
 * upwards and are not renumbered: a file's index in the queue is its place less m_first, so
 * dropping files from the front leaves the other entries valid.
 */
#include "run/RowHold.h"

namespace {

size_t RowBytes(const CRowHold::Row& row)
{
    // A record's file name is shared with the file's other records: it is not counted per row.
    size_t bytes = sizeof(CRowHold::Row) + row.text.length() * sizeof(wxChar);
    if (row.record)
        bytes += sizeof(CContextHitInfo);
    return bytes;
}

} // namespace

CRowHold::File* CRowHold::Find(const void* file)
{
    const auto it = file ? m_places.find(file) : m_places.end();
    if (it == m_places.end())
        return nullptr;
    return &m_files[size_t(it->second - m_first)];
}

void CRowHold::BeginFile(const void* file)
{
    if (!m_files.empty() && m_files.back().key == file)
        return;
    m_places[file] = m_first + m_files.size();
    m_files.emplace_back();
    m_files.back().key = file;
}

bool CRowHold::IsEarlierFile(const void* file) const
{
    if (m_files.empty() || m_files.back().key == file)
        return false;
    return file && m_places.count(file) != 0;
}

void CRowHold::Add(const void* file, Row row)
{
    if (m_files.empty())
        return;
    File* target = Find(file);
    if (!target)
        target = &m_files.back();
    m_bytes += RowBytes(row);
    target->rows.push_back(std::move(row));
}

int64_t* CRowHold::Tally(const void* file)
{
    File* found = Find(file);
    return found ? &found->tally : nullptr;
}

void CRowHold::Release(const void* upTo, const Sink& sink)
{
    const File* last = Find(upTo);
    const size_t count = last ? size_t(m_places[upTo] - m_first) + 1 : m_files.size();
    for (size_t i = 0; i < count; ++i) {
        File& file = m_files.front();
        for (Row& row : file.rows) {
            // Taken off before sink runs: once sink has moved the record out, RowBytes would give
            // less.
            m_bytes -= RowBytes(row);
            sink(row);
        }
        // A file begun twice has its later place in the map. With A, B, A at 0, 1, 2, dropping the
        // first A finds 2 and keeps the entry.
        const auto place = m_places.find(file.key);
        if (place != m_places.end() && place->second == m_first)
            m_places.erase(place);
        m_files.pop_front();
        ++m_first;
    }
    if (m_files.empty())
        m_bytes = 0;
}

void CRowHold::Clear()
{
    // m_first stays: BeginFile counts from it, whatever it is.
    m_files.clear();
    m_places.clear();
    m_bytes = 0;
}
