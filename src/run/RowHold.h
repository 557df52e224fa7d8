#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "run/ContextHitInfo.h"

// Rows kept back, file by file, while files before them wait for their commit: the window and
// the output file then receive every file's rows in list order, and a waiting file's own late
// rows (what became of its commit) after its other rows and before the next file's.
class CRowHold {
public:
    enum class Target { Line, HitLine, Output };
    struct Row {
        Target target = Target::Line;
        int level = 0;
        wxString text;
        std::unique_ptr<CContextHitInfo> record;
    };
    using Sink = std::function<void(Row& row)>;

    CRowHold() = default;
    CRowHold(const CRowHold&) = delete;
    CRowHold& operator=(const CRowHold&) = delete;

    bool IsHolding() const { return !m_files.empty(); }
    // From now on rows are kept, as file's: a file after every one kept so far. Nothing changes
    // when file is the last one already.
    void BeginFile(const void* file);
    const void* LastFile() const { return m_files.empty() ? nullptr : m_files.back().key; }
    // Whether rows of file are kept and so are a later file's: a row for file now goes before
    // rows already kept.
    bool IsEarlierFile(const void* file) const;
    // Keeps row after file's rows so far; after the last file's when file is null or not kept.
    void Add(const void* file, Row row);
    // A number kept with each file for the keeper's own use; null when file is not kept.
    int64_t* Tally(const void* file);
    // Hands the rows of every file up to and including upTo (of every file when upTo is null or
    // not kept) to sink, in order, and forgets those files. Holding ends with the last file.
    void Release(const void* upTo, const Sink& sink);
    void Clear();
    // About how much memory the kept rows take.
    size_t HeldBytes() const { return m_bytes; }

private:
    struct File {
        const void* key = nullptr;
        int64_t tally = 0;
        std::vector<Row> rows;
    };
    File* Find(const void* file);

    std::deque<File> m_files;
    // Each file's place, counted from the first file ever kept; m_first is the front's.
    std::unordered_map<const void*, uint64_t> m_places;
    uint64_t m_first = 0;
    size_t m_bytes = 0;
};
