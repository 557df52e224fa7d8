// The four matching modes of a pair exclude each other: Regular Expression, Ignore Whitespace and
// HTML Mode each block the other two, and any of them blocks Whole Word, while Whole Word blocks
// none of them. The pair editor's check boxes and the main window's Flags menu both follow this.
#pragma once

enum class MatchMode { WholeWord, RegularExpression, IgnoreWhitespace, HtmlMode };

struct MatchModes {
    bool wholeWord = false;
    bool regularExpression = false;
    bool ignoreWhitespace = false;
    bool htmlMode = false;
};

// True when another mode that is on keeps `mode` from being on (its own state does not count).
bool IsMatchModeBlocked(MatchMode mode, const MatchModes& on);
