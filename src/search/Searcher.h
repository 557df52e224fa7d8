#pragma once
#include <cstdint>
#include <string>

// One compiled search pattern with its compiled replacement, for one text form. The run hands
// it blocks of a file's bytes and asks for the next match, the matched bytes and the
// replacement bytes; nothing outside the engine sees a pattern node.
//
// Searchers are neither shared between threads nor used concurrently; the state they share
// with their builder (match-case flag, parse-error text) is per thread (search/EngineState.h).
class CSearcher {
public:
    virtual ~CSearcher() = default;

    // The matched bytes of the last successful search, in the buffer's text form and byte order
    // (the line breaks taken by a leading or trailing anchor are not part of it).
    virtual void GetMatch(std::string& out) const = 0;
    // The size in bytes of what GetMatch gives, without making it.
    virtual int64_t GetMatchLength() const = 0;
    // The same match as UTF-16 text.
    virtual void GetMatchString(std::u16string& out) const = 0;
    // The replacement for the last match in the text form's bytes (byte order of the buffer).
    // Each call steps the replace chain's counters.
    virtual void GetReplacement(std::string& out) = 0;
    virtual void GetReplacementString(std::u16string& out) = 0;

    // Finds the next match in data[0, length) and returns the offset just past it, or -1.
    // Offsets and lengths are bytes (always even for UTF-16). fileOffset1 + fileOffset2 is the
    // file offset of data[0]; lastBlock tells whether the file ends at data + length, which is
    // where "$" and "$$" may take the end of the file for a line end. The search may write two
    // bytes at data[length] and data[length + 1]: every buffer keeps two spare bytes there.
    // lastLinePos and lineCount are the caller's line counters (file offsets in bytes); every
    // line break the scan passes whose offset lies beyond lastLinePos is counted. Start each
    // file with lastLinePos = -1, so that a line break at offset 0 counts like any other.
    // The match starts at the returned end minus the size of GetMatch.
    virtual int64_t Search(char* data, int64_t length, int64_t blockLength, int64_t fileOffset1,
                           int64_t fileOffset2, int64_t* lastLinePos, int64_t* lineCount, bool lastBlock) = 0;

    // Called where the run restarts a pair: counters go back to their start values when
    // restartCounters is true, and a leading "^" drops the form the last search gave it.
    virtual void Reset(bool restartCounters) = 0;

    // How many bytes of the previous block the run keeps in front of the next one: an upper
    // bound of a match's length, at most 10240.
    virtual int64_t GetMaxMatchLength() const = 0;
};
