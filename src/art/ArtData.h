#pragma once

#include <cstddef>

// The SVG texts compiled into the program; the table is generated at build time from src/art/*.svg.
namespace qmart {

struct ArtEntry {
    const char* stem; // file name without ".svg"
    int size;         // the width and height the drawing is made for, in pixels
    const char* svg;
};

extern const ArtEntry kArtEntries[]; // sorted by stem
extern const std::size_t kArtEntryCount;

} // namespace qmart
