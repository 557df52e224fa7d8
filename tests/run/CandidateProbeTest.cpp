#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "run/CandidateProbe.h"

namespace {

// The first position the scalar check accepts, from the same start, on the same grid.
int64_t ScalarCandidate(const std::vector<uint8_t>& bytes, int64_t from, int64_t last, int64_t k, const uint8_t first[2],
                        const uint8_t end[2], int64_t unit)
{
    for (int64_t p = from; p <= last; p += unit) {
        const bool a = bytes[p] == first[0] || bytes[p] == first[1];
        const bool b = bytes[p + k] == end[0] || bytes[p + k] == end[1];
        if (a && b) return p;
    }
    return -1;
}

}  // namespace

// The vector scan either finds exactly the scalar check's first candidate, or stops early
// enough that the scalar check finds it; it never skips one or leaves the grid.
TEST(CandidateProbe, AgreesWithTheScalarCheckEverywhere)
{
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        const int64_t size = 1 + int64_t(random() % 200);
        // Few distinct bytes, so candidates are neither everywhere nor nowhere.
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        for (auto& b : bytes) b = uint8_t('a' + random() % 6);
        const int64_t unit = 1 + int64_t(random() % 2);
        const int64_t k = int64_t(random() % std::min<int64_t>(size, 12));
        const int64_t last = size - 1 - k;
        const int64_t from = int64_t(random() % (last + 1));
        const uint8_t first[2] = {uint8_t('a' + random() % 6), uint8_t('a' + random() % 6)};
        const uint8_t end[2] = {uint8_t('a' + random() % 6), uint8_t('a' + random() % 6)};

        const int64_t expected = ScalarCandidate(bytes, from, last, k, first, end, unit);
        int64_t stopped = from;
        int64_t found = FindProbeCandidate(bytes.data(), &stopped, last, k, first, end, unit);
        if (found < 0) {
            ASSERT_GE(stopped, from);
            ASSERT_EQ((stopped - from) % unit, 0);
            found = ScalarCandidate(bytes, stopped, last, k, first, end, unit);
        }
        ASSERT_EQ(found, expected) << "round " << round << " size " << size << " unit " << unit << " from " << from;
    }
}
