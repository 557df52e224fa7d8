#pragma once
#include <cstdint>

struct BreakCount {
    int64_t lines = 0;
    int64_t pages = 0;
};

// The line feeds and form feeds among n bytes.
BreakCount CountLineAndPageBytes(const uint8_t* p, int64_t n);
