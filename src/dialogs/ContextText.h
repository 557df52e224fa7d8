// The text behind the view-context window, without the window: which hit rows there are, where a
// hit lies in the view's UTF-8 bytes, and how a file (or an 8 MiB window of a large one) is read
// into the view and written back without losing a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "filemodel/TextFileEncoding.h"
#include "run/ContextHitInfo.h"

class CLineEndingProgress;

// The results list as the view-context window reads it: rows, each with a hit record or none.
class ContextHitList {
public:
    virtual ~ContextHitList() = default;
    virtual int64_t GetRowCount() const = 0;
    // Null for a row without a record or out of range.
    virtual const CContextHitInfo* GetHit(int64_t row) const = 0;
};

// The first row after row with a hit record; -1 without a list, at the end, or for row -1.
int64_t FindNextHitRow(const ContextHitList* list, int64_t row);
// The nearest row before row with a hit record; -1 without a list, for a row past the end, or none.
int64_t FindPreviousHitRow(const ContextHitList* list, int64_t row);

struct ByteRange {
    size_t start = 0;
    size_t end = 0;
};

// Where a hit lies in a UTF-8 text, given the byte where its line starts: column characters into
// the line (never past its text, before its line end), then length characters on, through line
// ends into the following lines, never past the text's end. Characters are code points, as the
// hit records count them; an invalid byte counts as one.
ByteRange MapHitToBytes(const char* text, size_t size, size_t lineStart, int64_t column, int64_t length);

constexpr size_t kContextWindowSize = 8388608;
constexpr size_t kContextBlockSize = 32768;

enum class ContextLoadStatus {
    Loaded,
    Fixed,      // the line ends were rewritten on request: load again
    OpenFailed, // missing or unreadable
    ReadFailed,
};

// What a load put into the view and what a save needs to put it back.
struct ContextText {
    ContextLoadStatus status = ContextLoadStatus::OpenFailed;
    std::string utf8; // the view's text
    TextFileEncoding encoding = -1;
    uint64_t firstLine = 1;    // the file's line that is the view's first
    uint64_t lastLineEnds = 0; // 0 for a whole file; else line ends up to the end of the window examined
    uint64_t windowOffset = 0; // file offset of the first byte shown (after the mark for a whole file)
    uint64_t windowLength = 0; // file bytes shown
    // The text would not be written back as it was read (UTF-32, bytes invalid in their encoding):
    // it is shown, but never saved. note says why.
    bool readOnly = false;
    wxString note;
    int fixError = 0; // after Fixed: nonzero when the line ends could not be rewritten

    bool IsLoaded() const { return status == ContextLoadStatus::Loaded; }
    bool IsWhole() const { return lastLineEnds == 0; }
};

struct ContextLoadRequest {
    uint64_t wantedLine = 1;
    TextFileEncoding encoding = -1; // known already; -1 detects it
    bool utf8Hint = false;          // the hit came from a UTF-8 search: unmarked text is UTF-8
    // Asked at most once per load when the line ends are mixed: 0 leaves them, 1 LF, 2 CR LF,
    // 3 CR rewrite the file at once. Null never asks.
    std::function<int()> askLineEndingStyle;
    CLineEndingProgress* progress = nullptr;
};

class ContextTextLoader {
public:
    explicit ContextTextLoader(size_t windowSize = kContextWindowSize, size_t blockSize = kContextBlockSize)
        : m_windowSize(windowSize), m_blockSize(blockSize)
    {
    }
    // A file up to the window size is read whole; a larger one as the window holding the wanted
    // line, which starts at a line boundary and ends with the line that straddles its end.
    ContextText Load(const wxString& path, const ContextLoadRequest& request) const;

private:
    bool Decode(const std::string& bytes, ContextText& text) const;

    size_t m_windowSize;
    size_t m_blockSize;
};

enum class ContextSaveStatus {
    Saved,
    Refused,          // nothing loaded, or loaded read-only
    NotRepresentable, // the text has characters the file's encoding cannot hold
    ReadFailed,       // the bytes around the window could not be copied
    WriteFailed,
};

struct ContextSaveResult {
    ContextSaveStatus status = ContextSaveStatus::Refused;
    int error = 0; // errno where there is one
    bool Ok() const { return status == ContextSaveStatus::Saved; }
};

// Writes the view's text back in the file's own encoding and mark; for a window, every byte
// outside it is copied unchanged. The new content replaces the file only once complete and
// synced; on any failure the file stays byte for byte as it was.
class ContextTextSaver {
public:
    explicit ContextTextSaver(size_t blockSize = kContextBlockSize) : m_blockSize(blockSize) {}
    ContextSaveResult Save(const wxString& path, const ContextText& loaded, const char* utf8, size_t size) const;

private:
    size_t m_blockSize;
};
