// The four matching modes: which ones block which, over every combination of modes that are on.
#include "run/FlagExclusions.h"

#include <gtest/gtest.h>

#include <string>

TEST(FlagExclusions, BlockingTable)
{
    // For each combination (W whole word, R regular expression, I ignore whitespace, H HTML mode; "-"
    // for none), the blocked modes in the order W R I H: 'b' blocked, '.' free.
    const struct {
        const char* on;
        const char* blocked;
    } cases[] = {
        {"-", "...."},   {"W", "...."},   {"R", "b.bb"},   {"I", "bb.b"},    {"H", "bbb."},  {"WR", "b.bb"},
        {"WI", "bb.b"},  {"WH", "bbb."},  {"RI", "bbbb"},  {"RH", "bbbb"},   {"IH", "bbbb"}, {"WRI", "bbbb"},
        {"WRH", "bbbb"}, {"WIH", "bbbb"}, {"RIH", "bbbb"}, {"WRIH", "bbbb"},
    };
    for (const auto& c : cases) {
        const std::string on(c.on);
        MatchModes modes;
        modes.wholeWord = on.find('W') != std::string::npos;
        modes.regularExpression = on.find('R') != std::string::npos;
        modes.ignoreWhitespace = on.find('I') != std::string::npos;
        modes.htmlMode = on.find('H') != std::string::npos;
        std::string blocked;
        for (MatchMode mode : {MatchMode::WholeWord, MatchMode::RegularExpression,
                               MatchMode::IgnoreWhitespace, MatchMode::HtmlMode})
            blocked += IsMatchModeBlocked(mode, modes) ? 'b' : '.';
        EXPECT_EQ(blocked, c.blocked) << "on: " << c.on;
    }
}
