#pragma once
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// What the line-ending repair needs of a progress dialog. The window side implements it over its
// own progress dialog (with the parent window it was made for); the repair itself never touches
// a window.
class CLineEndingProgress {
public:
    virtual ~CLineEndingProgress() = default;
    // Shows the dialog: can-abort, application-modal, with the elapsed time, range 0..maximum.
    virtual void Begin(const wxString& title, const wxString& message, int maximum) = 0;
    // False when the user asked to stop.
    virtual bool Update(int value) = 0;
    // Hides and destroys the dialog.
    virtual void End() = 0;
};

enum FixLineEndingsResult {
    FixLineEndingsChanged,   // the file was rewritten
    FixLineEndingsUnchanged, // empty, no line end to change
    FixLineEndingsRefusedUtf32,
    FixLineEndingsOpenFailed, // unreadable, or no temporary file beside it
    FixLineEndingsReadFailed,
    FixLineEndingsCancelled,
    FixLineEndingsWriteFailed, // the new content could not be written or put in place
};

enum LineEndingStyle { LineEndingLF = 1, LineEndingCRLF = 2, LineEndingCR = 3 };

constexpr size_t kLineEndingBlockSize = 32768;
// Above this many blocks the repair shows its progress.
constexpr uint64_t kLineEndingQuietBlocks = 20;

// Rewrites the file so that every line ends in the style (1 LF, 2 CR LF, 3 CR), UTF-16 files
// (with a mark) in their own units. True only when line ends changed and the new content is in
// place; on every other outcome the file is byte for byte as it was. A symlink's target is
// rewritten and the link stays. progress may be null.
bool FixLineEndings(const wxString& path, int style, CLineEndingProgress* progress,
                    FixLineEndingsResult* result = nullptr);
