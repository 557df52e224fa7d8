#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "run/LineBreakCount.h"

// Lengths around the vector widths and past the 255 rounds a byte counter can hold, at every
// alignment, against a plain count.
TEST(LineBreakCount, AgreesWithAPlainCount)
{
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(40000);
    for (auto& b : bytes) b = uint8_t(random() % 4 == 0 ? (random() % 2 ? 0x0A : 0x0C) : 'a' + random() % 26);
    // A long stretch of nothing but line feeds fills every byte counter.
    std::fill(bytes.begin() + 20000, bytes.begin() + 30000, uint8_t(0x0A));
    for (const int64_t n : {0, 1, 15, 16, 17, 31, 32, 33, 255 * 16, 255 * 32 + 7, 9000, 30000, 39900}) {
        for (int64_t offset : {0, 1, 13}) {
            int64_t lines = 0, pages = 0;
            for (int64_t i = 0; i < n; ++i) {
                lines += bytes[size_t(offset + i)] == 0x0A;
                pages += bytes[size_t(offset + i)] == 0x0C;
            }
            const BreakCount count = CountLineAndPageBytes(bytes.data() + offset, n);
            EXPECT_EQ(count.lines, lines) << n << " bytes at " << offset;
            EXPECT_EQ(count.pages, pages) << n << " bytes at " << offset;
        }
    }
}
