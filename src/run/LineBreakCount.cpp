/*
 * Counts line feeds and form feeds in one pass, using the widest vectors the processor offers.
 * Each vector routine adds to the shared count and returns how many bytes it consumed, so the
 * next, narrower step carries on from there. With AVX2, 120 bytes split into 96, then 16 by SSE2,
 * then 8 one at a time.
 */
#include "run/LineBreakCount.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_COUNT_X86 1
#endif

#include <algorithm>

namespace {

constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kFF = 0x0C;

#ifdef QM_COUNT_X86

int64_t CountSse2(const uint8_t* p, int64_t n, BreakCount& count)
{
    const __m128i lf = _mm_set1_epi8(char(kLF));
    const __m128i ff = _mm_set1_epi8(char(kFF));
    const __m128i zero = _mm_setzero_si128();
    int64_t i = 0;
    while (i + 16 <= n) {
        // Byte counters overflow after 255 rounds, so they are summed up in chunks.
        __m128i lines = zero;
        __m128i pages = zero;
        const int64_t rounds = std::min<int64_t>((n - i) / 16, 255);
        for (int64_t r = 0; r < rounds; ++r, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A matching byte compares as 0xFF, which is -1, so subtracting the mask adds one to
            // that byte's counter.
            lines = _mm_sub_epi8(lines, _mm_cmpeq_epi8(v, lf));
            pages = _mm_sub_epi8(pages, _mm_cmpeq_epi8(v, ff));
        }
        const __m128i ls = _mm_sad_epu8(lines, zero);
        const __m128i ps = _mm_sad_epu8(pages, zero);
        // The sum of each 8-byte half is at most 8 * 255 = 2040, so the low 16-bit word of the
        // upper half holds all of it.
        count.lines += _mm_cvtsi128_si32(ls) + _mm_extract_epi16(ls, 4);
        count.pages += _mm_cvtsi128_si32(ps) + _mm_extract_epi16(ps, 4);
    }
    return i;
}

// Only this function is compiled for AVX2, so it may be called only after kHasAvx2 has been
// checked.
__attribute__((target("avx2"))) int64_t CountAvx2(const uint8_t* p, int64_t n, BreakCount& count)
{
    const __m256i lf = _mm256_set1_epi8(char(kLF));
    const __m256i ff = _mm256_set1_epi8(char(kFF));
    const __m256i zero = _mm256_setzero_si256();
    int64_t i = 0;
    while (i + 32 <= n) {
        __m256i lines = zero;
        __m256i pages = zero;
        const int64_t rounds = std::min<int64_t>((n - i) / 32, 255);
        for (int64_t r = 0; r < rounds; ++r, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            lines = _mm256_sub_epi8(lines, _mm256_cmpeq_epi8(v, lf));
            pages = _mm256_sub_epi8(pages, _mm256_cmpeq_epi8(v, ff));
        }
        const __m256i ls = _mm256_sad_epu8(lines, zero);
        const __m256i ps = _mm256_sad_epu8(pages, zero);
        count.lines += _mm256_extract_epi64(ls, 0) + _mm256_extract_epi64(ls, 1) + _mm256_extract_epi64(ls, 2) +
                       _mm256_extract_epi64(ls, 3);
        count.pages += _mm256_extract_epi64(ps, 0) + _mm256_extract_epi64(ps, 1) + _mm256_extract_epi64(ps, 2) +
                       _mm256_extract_epi64(ps, 3);
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

}  // namespace

BreakCount CountLineAndPageBytes(const uint8_t* p, int64_t n)
{
    BreakCount count;
    int64_t i = 0;
#ifdef QM_COUNT_X86
    i = kHasAvx2 ? CountAvx2(p, n, count) : 0;
    i += CountSse2(p + i, n - i, count);
#endif
    // Takes the last 15 bytes or fewer after the vector steps, or the whole input on other
    // processors.
    for (; i < n; ++i) {
        count.lines += p[i] == kLF;
        count.pages += p[i] == kFF;
    }
    return count;
}
