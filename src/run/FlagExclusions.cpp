/*
 * Looks up, for one matching mode, whether the flags of its rivals rule it out; a value outside
 * the four modes counts as not blocked.
 */
#include "run/FlagExclusions.h"

bool IsMatchModeBlocked(MatchMode mode, const MatchModes& on)
{
    switch (mode) {
    case MatchMode::WholeWord:
        return on.regularExpression || on.ignoreWhitespace || on.htmlMode;
    case MatchMode::RegularExpression:
        return on.ignoreWhitespace || on.htmlMode;
    case MatchMode::IgnoreWhitespace:
        return on.regularExpression || on.htmlMode;
    case MatchMode::HtmlMode:
        return on.regularExpression || on.ignoreWhitespace;
    }
    return false;
}
