#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "search/EngineState.h"

// One node of a compiled pattern: a literal, a character set (a bracket set, the any-character
// operand or an anchor's line-break set) or a group of literal alternatives, with its repeat
// bounds and its match state. Ch is char for 8-bit text (ANSI, binary, UTF-8) and char16_t for
// UTF-16; node texts are always in native unit order, the searcher knows the buffer's byte order.
//
// A chain is owned by its head: a node deletes the nodes after it and its alternatives. The
// alternatives of a group share the group's previous and next node (LinkAlternatives), and never
// own them. Chains are built and destroyed with loops, so a pattern of many thousands of nodes
// needs no deep stack.
template <class Ch>
class TExpression {
public:
    using Str = std::basic_string<Ch>;

    // The marker of an unset counter field of a replace node.
    static constexpr int kCounterUnset = -200686256;

    TExpression(TExpression* previous, bool utf8);
    virtual ~TExpression();
    TExpression(const TExpression&) = delete;
    TExpression& operator=(const TExpression&) = delete;

    // Compiles text into a chain after previous (may be null) and returns its head. The operands
    // are upper-cased when matchCase is false. Parse errors end in the parse-error text.
    static TExpression* BuildChain(const Str& text, TExpression* previous, bool utf8, bool matchCase);

    // Compiles the front of text into this node; returns the text left for the next node.
    virtual Str Parse(const Str& text);
    // Compiles this node's operand (a literal, a set or a group, or the any-character operand
    // for an empty text); returns the text left after a set or group.
    virtual Str ParseOperand(const Str& text);

    void ParseCharSet(const Str& inner);
    void AddRange(uint32_t lo, uint32_t hi);
    void IsNumericSet();

    // Case folding of the operand, then the membership tables the matcher consults.
    void FoldOperand();
    void BuildMembers();

    // Alternatives share the neighbours of their group; unlink clears those links.
    static void LinkAlternatives(TExpression* node, bool unlink);

    bool HasMember(uint32_t unit) const { return (members[unit >> 6] >> (unit & 63)) & 1; }
    bool HasWideMember(char32_t c) const;

    // ---- the node, as the parser leaves it ----
    Str operand;             // literal text, or the members of a set (folded when case is ignored)
    bool set = false;
    char op = 0;             // '?', '*', '+', or 0 for a literal without operator
    char kind = 0;           // '?', '*', '+', '^', '$', or 0 for a literal
    int minimum = 1;
    int maximum = kMaxRepeatCount;
    int numeric = 0;         // search nodes: all members are of "0123456789-+."
    Str source;              // the pattern text this node came from ("^^" for a file anchor)
    bool anyChar = false;
    bool stopAtLineBreaks = false;
    bool utf8 = false;
    bool bigEndian = false;  // set by SwapNodeBytes; the searcher reads the buffer in that order

    // Replace nodes only: counter and formatting state.
    int counterValue = kCounterUnset;
    int counterStart = kCounterUnset;
    bool counterMayRestart = true;
    int16_t zeroPadWidth = 0;

    // Search nodes: the next alternative of a group (owned). A replace node uses it for the
    // search node it refers to and must clear it before this destructor runs.
    TExpression* alternatives = nullptr;
    TExpression* next = nullptr;       // owned
    TExpression* previous = nullptr;
    TExpression* nextInOrder = nullptr;

    // ---- match state of the current attempt ----
    int64_t count = 0;
    Str matched;
    int64_t start = -1;  // first matched unit; -1 not matched, -2 matched empty
    int64_t end = -1;    // last matched unit, inclusive

    // ---- compiled for the matcher ----
    int64_t index = 0;            // position in the chain
    int unitsPerChar = 1;         // UTF-8 sets: the longest member, in bytes
    std::vector<uint64_t> members;     // bitmap of single-unit members (folded)
    std::vector<char32_t> wideMembers;  // UTF-8 sets: multi-byte members as folded code points, sorted

    // The matcher's memory of where this literal occurs next in the current search: from
    // scanFrom on, the first occurrence is at occurrence (-1: none before the data's end).
    uint64_t scanEpoch = 0;
    int64_t scanFrom = -1;
    int64_t occurrence = -1;
    // The bytes whose fold equals this literal's first unit (8-bit text), when few enough to
    // look for with memchr; empty when every position has to be compared.
    std::vector<uint8_t> firstBytes;
    std::vector<uint8_t> secondBytes;  // the same for the second unit
    // Sets: in the current search, the members ending at runEnd reach back to runStart (cut
    // at the set's maximum), so the next end needs one more test rather than a whole run.
    // runChars counts the characters of that run (UTF-8: fewer than its units).
    uint64_t runEpoch = 0;
    int64_t runEnd = -1;
    int64_t runStart = 0;
    int64_t runChars = 0;
    // Sets placed forward: in the current search every start in [failFrom, failTo) failed with
    // the room ending at failLimit. UTF-8, a set ending the chain: failStarts of those positions
    // are not inside a character, failCursorStarts of them lie before failCursor.
    uint64_t failEpoch = 0;
    int64_t failFrom = 0, failTo = 0, failLimit = -1;
    int64_t failStarts = 0, failCursor = 0, failCursorStarts = 0;
    bool firstBytesReady = false;

private:
    void AddMembers(const Str& decoded);
    bool rangeSeen_ = false;
};

using CGrepExpression = TExpression<char>;
using CUnicodeExpression = TExpression<char16_t>;

extern template class TExpression<char>;
extern template class TExpression<char16_t>;
