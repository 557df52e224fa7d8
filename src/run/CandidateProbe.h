#pragma once
#include <cstdint>

// The vector part of the literal prefilter: finds the first position p in [*from, last] (on the
// unit grid of *from) where bytes[p] is one of first[0..1] and bytes[p + k] one of end[0..1].
// Returns it, or -1 with *from moved to where the vector scan stopped (the caller checks the
// few positions left one by one). bytes[last + k] must be readable.
int64_t FindProbeCandidate(const uint8_t* bytes, int64_t* from, int64_t last, int64_t k, const uint8_t first[2],
                           const uint8_t end[2], int64_t unit);
