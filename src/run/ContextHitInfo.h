#pragma once
#include <cstdint>

#include "run/SharedPath.h"

// The record attached to a hit row: enough to show the hit in its file. Once handed to the
// window with its row it belongs to the results list.
class CContextHitInfo {
public:
    void Reset()
    {
        offset = 0;
        line = 0;
        page = 0;
        path.clear();
        matchLength = 0;
        textForm = 0;
    }

    // With a line number: the hit's character position in its line; otherwise its byte offset.
    int64_t offset = 0;
    int64_t line = 0;  // from 1; 0 when the hit has none
    int64_t page = 0;  // PDF text only
    // The file's display name, shared with every other hit of the same file.
    CSharedPath path;
    int64_t matchLength = 0;  // characters
    int32_t textForm = 0;
};
