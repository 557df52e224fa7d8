// Comparing the server's version file with the installed version, and the arrays both sides see.
#include "updater/VersionCompare.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Parts = std::array<int, 4>;

struct Case {
    const char* available;
    const char* installed;
    int result;
    Parts availableParts; // element 3 first, as the arrays hold them: {e0, e1, e2, e3}
    Parts installedParts;
};

} // namespace

TEST(UpdateVersions, CompareTable)
{
    const Case cases[] = {
        {"2.5", "2.4.9.9", 1, {0, 0, 5, 2}, {9, 9, 4, 2}},
        {"1.0.1.1\r\n", "1.0.1.1", 0, {1, 1, 0, 1}, {1, 1, 0, 1}},
        {"1.0.1.0", "1.0.1.1", -1, {0, 1, 0, 1}, {1, 1, 0, 1}},
        {"3", "2.9.9.9", 1, {0, 0, 0, 3}, {9, 9, 9, 2}},
        {"2.4.9.10", "2.4.9.9", 1, {10, 9, 4, 2}, {9, 9, 4, 2}},
        {"2.4.10", "2.4.9.9", 1, {0, 10, 4, 2}, {9, 9, 4, 2}},
        // Text after the digits of a piece counts for nothing; empty pieces are skipped.
        {"2.5beta", "2.4.0.0", 1, {0, 0, 5, 2}, {0, 0, 4, 2}},
        {"2..5.", "2.4.0.0", 1, {0, 0, 5, 2}, {0, 0, 4, 2}},
        {"2.5\nnotes", "2.4.0.0", 1, {0, 0, 5, 2}, {0, 0, 4, 2}},
        // Rejected version files keep what was parsed before the rejection.
        {"1.0.2.0.7", "1.0.1.1", kBadAvailableVersion, {0, 2, 0, 1}, {0, 0, 0, 0}},
        {" 2.5", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"\xEF\xBB\xBF"
         "2.5",
         "1.0.0.0",
         kBadAvailableVersion,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"v2.5", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"2.x5", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 2}, {0, 0, 0, 0}},
        {"", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"...", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"<html>404</html>", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // A number too large for an int is no version, never an overflow.
        {"2.99999999999999999999", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 2}, {0, 0, 0, 0}},
        {"2147483647", "1.0.0.0", 1, {0, 0, 0, 2147483647}, {0, 0, 0, 1}},
        {"2147483648", "1.0.0.0", kBadAvailableVersion, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // The installed text must be digits only.
        {"2.5", "2.4.9.9x", kBadInstalledVersion, {0, 0, 5, 2}, {0, 9, 4, 2}},
        {"2.5", "", kBadInstalledVersion, {0, 0, 5, 2}, {0, 0, 0, 0}},
        {"2.5", "1.2.3.4.5", kBadInstalledVersion, {0, 0, 5, 2}, {4, 3, 2, 1}},
        {"2.5", "4294967295.0.0.0", kBadInstalledVersion, {0, 0, 5, 2}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Parts installed = {-1, -1, -1, -1}, available = {-1, -1, -1, -1};
        EXPECT_EQ(CompareVersions(c.available, c.installed, installed.data(), available.data()), c.result)
            << c.available << " / " << c.installed;
        EXPECT_EQ(available, c.availableParts) << c.available;
        EXPECT_EQ(installed, c.installedParts) << c.installed;
    }
}

// The version file is read as C text: a NUL byte ends it.
TEST(UpdateVersions, NulInsideTheVersionFileEndsIt)
{
    Parts installed{}, available{};
    EXPECT_EQ(
        CompareVersions(std::string("2.5\0.1.2.3.4", 12), "2.4.0.0", installed.data(), available.data()), 1);
    EXPECT_EQ(available, (Parts{0, 0, 5, 2}));
}
