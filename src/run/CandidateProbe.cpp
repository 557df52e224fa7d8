/*
 * Tests 32 or 16 positions at a time for a byte pair lying k apart, using the widest vector
 * instructions the processor offers. The AVX2 scan hands its remainder to the SSE2 scan, which
 * leaves fewer than 16 positions to the caller. Both share the position in *from and return the
 * first hit without moving it.
 */
#include "run/CandidateProbe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_PROBE_X86 1
#endif

namespace {

#ifdef QM_PROBE_X86

// In UTF-16 only the positions on the unit grid of the scan's start count.
inline unsigned GridMask16(int64_t offset) { return (offset & 1) != 0 ? 0xAAAAu : 0x5555u; }

int64_t ScanSse2(const uint8_t* bytes, int64_t* from, int64_t last, int64_t k, const uint8_t first[2],
                 const uint8_t end[2], int64_t unit, int64_t start)
{
    const __m128i first0 = _mm_set1_epi8(char(first[0]));
    const __m128i first1 = _mm_set1_epi8(char(first[1]));
    const __m128i end0 = _mm_set1_epi8(char(end[0]));
    const __m128i end1 = _mm_set1_epi8(char(end[1]));
    int64_t p = *from;
    // A block is loaded only when its 16 positions all lie at or before last, so the second load
    // never reads beyond bytes[last + k].
    for (; p + 16 <= last + 1; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p + k));
        // Either first byte may pair with either end byte, so first[0] with end[1] also counts: a
        // hit is a candidate, not a proven match.
        const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, first0), _mm_cmpeq_epi8(a, first1)),
                                          _mm_or_si128(_mm_cmpeq_epi8(b, end0), _mm_cmpeq_epi8(b, end1)));
        auto mask = unsigned(_mm_movemask_epi8(hit));
        if (unit == 2) mask &= GridMask16(p - start);
        // The lowest set bit is the earliest position: mask 0x0500 at p = 32 gives 40.
        if (mask != 0) return p + __builtin_ctz(mask);
    }
    *from = p;
    return -1;
}

// Only this function is built with AVX2, so it may run only after kHasAvx2 has been checked.
__attribute__((target("avx2"))) int64_t ScanAvx2(const uint8_t* bytes, int64_t* from, int64_t last, int64_t k,
                                                 const uint8_t first[2], const uint8_t end[2], int64_t unit)
{
    const __m256i first0 = _mm256_set1_epi8(char(first[0]));
    const __m256i first1 = _mm256_set1_epi8(char(first[1]));
    const __m256i end0 = _mm256_set1_epi8(char(end[0]));
    const __m256i end1 = _mm256_set1_epi8(char(end[1]));
    const int64_t start = *from;
    // For unit 2 this is 0x55555555, which keeps the even offsets.
    const uint32_t grid = unit == 2 ? ((GridMask16(0) << 16) | GridMask16(0)) : 0xFFFFFFFFu;
    int64_t p = start;
    for (; p + 32 <= last + 1; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p + k));
        const __m256i hit =
            _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, first0), _mm256_cmpeq_epi8(a, first1)),
                             _mm256_or_si256(_mm256_cmpeq_epi8(b, end0), _mm256_cmpeq_epi8(b, end1)));
        // p - start stays even, so the grid bits never shift.
        const uint32_t mask = uint32_t(_mm256_movemask_epi8(hit)) & grid;
        if (mask != 0) return p + __builtin_ctz(mask);
    }
    *from = p;
    // With *from 0 and last 49, AVX2 covers 0 to 31 and SSE2 32 to 47, leaving 48 and 49. The
    // original start keeps the grid.
    return ScanSse2(bytes, from, last, k, first, end, unit, start);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

}  // namespace

int64_t FindProbeCandidate(const uint8_t* bytes, int64_t* from, int64_t last, int64_t k, const uint8_t first[2],
                           const uint8_t end[2], int64_t unit)
{
#ifdef QM_PROBE_X86
    if (kHasAvx2) return ScanAvx2(bytes, from, last, k, first, end, unit);
    return ScanSse2(bytes, from, last, k, first, end, unit, *from);
#else
    (void)bytes, (void)last, (void)k, (void)first, (void)end, (void)unit;
    // Without vector code *from stays put, so the caller checks every position.
    return -1;
#endif
}
