#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Finds CR and LF units in raw blocks of 8-bit or UTF-16 text without converting them.
class CLineEndingScanner {
public:
    explicit CLineEndingScanner(int encoding = 0) { SetEncoding(encoding); }

    // Encodings 1 and 2 scan 16-bit units in their byte order; every other value scans bytes.
    void SetEncoding(int encoding);

    // Adds the block's CR and LF units to the counters; a CR LF pair counts once in each.
    void Scan(const char* block, size_t length, uint64_t& crCount, uint64_t& lfCount);
    // Offset just past the first line end in the block, 0 when there is none. A CR as the
    // block's last unit is not one: its LF may follow in the next block.
    uint64_t FirstLineLength(const char* block, size_t length) const;

    bool IsCR(const char* unit) const;
    bool IsLF(const char* unit) const;

    uint64_t firstLineEnd = 0;
    const char* crPattern = nullptr;
    const char* lfPattern = nullptr;
    int unit = 1;
    int encoding = 0;
};

// A run of CR and LF units that may continue into the next block: its line ends are decided
// only once the run is complete, so where a block boundary falls never changes the result.
struct CLineEndingRun {
    uint64_t crCount = 0;
    uint64_t lfCount = 0;
    uint64_t units = 0;
    bool matchesNewEnding = true; // the run so far is a repetition of the new ending

    bool IsPending() const { return units != 0; }
};

// Appends the block with every complete run of line ends replaced by `newEnding` to `out`. A
// run of CRs and LFs stands for as many line ends as it holds LFs, or CRs when it holds no LF.
// A run reaching the end of the block stays pending in `run` unless `lastBlock` is set.
// Returns the number of line ends whose bytes changed.
uint64_t ConvertLineEndingsBlock(const CLineEndingScanner& scanner, std::string& out, const char* block,
                                 size_t length, const std::string& newEnding, CLineEndingRun& run,
                                 bool lastBlock);
