#pragma once
#include <cstdint>

// The byte form of a text: it selects the searcher and the conversion of every byte-level helper.
enum TextForm : int32_t {
    TextFormAnsi = 0,
    TextFormUtf16LE = 1,
    TextFormUtf16BE = 2,
    TextFormUtf8 = 3,
    TextFormBinary = 4,
};

// Any value other than the UTF forms behaves like ANSI.
TextForm NormalizeTextForm(int32_t form);
inline bool IsUtf16Form(int32_t form) { return form == TextFormUtf16LE || form == TextFormUtf16BE; }
