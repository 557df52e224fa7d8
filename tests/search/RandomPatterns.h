/*
 * Builds random patterns as text and, in step with it, a list of nodes saying what that text may
 * match, so a hit can be judged without the engine's own parser. PatternGenerator draws patterns
 * and texts from one seeded generator, so the same seed and order of calls give the same data.
 * Checker then tests a span of UTF-32 text against the nodes by memoized recursion. Anchors at the
 * pattern's ends are kept as flags beside the nodes, so Checker doesn't see them and its caller
 * has to test them.
 */
#pragma once
// Random patterns drawn from the language's grammar, each together with an independent
// description that a small backtracking checker can match, and random texts over a small
// alphabet with line breaks and a non-ASCII letter.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/CaseMap.h"
#include "platform/Utf.h"

namespace engine_test {

// The kind decides which field counts: literal, alternatives for Group, members for Set. The other
// kinds use only the bounds, which are inclusive. Any refuses CR and LF, while AnyAll takes them.
struct CheckNode {
    enum Kind { Literal, Any, AnyAll, Set, Group, Break } kind;
    std::u32string literal;
    std::vector<std::u32string> alternatives;
    std::u32string members;
    int minimum = 1;
    int maximum = 1;
};

struct RandomPattern {
    std::string text;  // UTF-8
    std::vector<CheckNode> nodes;
    bool leadingAnchor = false, fileStart = false;
    bool trailingAnchor = false, fileEnd = false;
    // Cleared by a literal or by a piece that must occur at least once. A line break between
    // pieces doesn't clear it, so true means only that no such piece was drawn.
    bool canBeEmpty = true;
};

inline std::string ToUtf8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

// One element per character lets the character offsets of a Hit index the result directly. The
// loop advances by the length the decoder reports, so that must be at least 1.
inline std::u32string ToUtf32(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        size_t n;
        out += DecodeUtf8Char(s.data() + i, s.size() - i, &n);
        i += n;
    }
    return out;
}

class PatternGenerator {
public:
    explicit PatternGenerator(uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1; n must be positive. Plain modulo keeps a seed's results the same with
    // every standard library, which std::uniform_int_distribution doesn't promise.
    int Pick(int n) { return int(rng_() % uint32_t(n)); }

    char32_t Letter()
    {
        static const char32_t letters[] = {U'a', U'b', U'0', U'1', U'\u00E9'};
        return letters[Pick(5)];
    }

    std::string Text(int maxLength)
    {
        static const char32_t alphabet[] = {U'a', U'b', U'0', U'1', U'\n', U'\u00E9', U'a', U'b', U'\r', U' '};
        std::u32string t;
        const int n = Pick(maxLength + 1);
        for (int i = 0; i < n; ++i) t += alphabet[Pick(10)];
        return ToUtf8(t);
    }

    RandomPattern Pattern()
    {
        RandomPattern p;
        if (Pick(5) == 0) {
            p.leadingAnchor = true;
            p.fileStart = Pick(4) == 0;
            p.text += p.fileStart ? "^^" : "^";
        }
        const int pieces = 1 + Pick(4);
        // The flag is set only for pieces with a neighbour on both sides, so of four pieces the
        // second and third. At either end a single ^ or $ would be an anchor and not a line break
        // to match.
        for (int i = 0; i < pieces; ++i) Piece(p, i > 0 && i + 1 < pieces);
        // An any-character operator can be followed only by a literal, so a pattern ending in one
        // gets no anchor. The node list is never empty here, as the first piece always adds a
        // node.
        if (Pick(5) == 0 && p.nodes.back().kind != CheckNode::Any) {
            p.trailingAnchor = true;
            p.fileEnd = Pick(4) == 0;
            p.text += p.fileEnd ? "$$" : "$";
        }
        return p;
    }

private:
    // Operator text and bounds; with none the piece is matched once.
    std::string Operator(CheckNode& n, bool allowNone)
    {
        // Without an operator an any-character piece would add no text at all, so it leaves out
        // the sixth choice.
        switch (Pick(allowNone ? 6 : 5)) {
        case 0: n.minimum = n.maximum = 1; return "?";
        case 1: n.minimum = 0; n.maximum = 32767; return "*";
        case 2: n.minimum = 1; n.maximum = 32767; return "+";
        case 3: n.minimum = n.maximum = 1 + Pick(3); return "+" + std::to_string(n.minimum);
        case 4:
            n.minimum = 1 + Pick(2);
            n.maximum = n.minimum + Pick(3);
            return "+" + std::to_string(n.minimum) + "-" + std::to_string(n.maximum);
        default: n.minimum = n.maximum = 1; return "";
        }
    }

    void Piece(RandomPattern& p, bool middle)
    {
        CheckNode n;
        // After an any-character operator only a literal that does not begin with a digit can
        // follow: a digit would extend its count, a bracket would become its operand.
        const bool afterAny = !p.nodes.empty() && p.nodes.back().kind == CheckNode::Any;
        // Two breaks in a row could be written as ^^ or $$, which are the file anchors, so the
        // piece after a break is never another one.
        const bool afterBreak = !p.nodes.empty() && p.nodes.back().kind == CheckNode::Break;
        const int choice = afterAny ? 0 : Pick(middle && !afterBreak ? 6 : 5);
        switch (choice) {
        case 0: {
            n.kind = CheckNode::Literal;
            const int len = 1 + Pick(3);
            for (int i = 0; i < len; ++i) {
                char32_t c = Letter();
                if (i == 0 && afterAny && (c == U'0' || c == U'1')) c = U'b';
                n.literal += c;
            }
            p.text += ToUtf8(n.literal);
            // Cleared here because a literal merged into the previous node returns before the
            // general test at the end.
            p.canBeEmpty = false;
            // Two literals in a row are one node.
            if (!p.nodes.empty() && p.nodes.back().kind == CheckNode::Literal) {
                p.nodes.back().literal += n.literal;
                return;
            }
            break;
        }
        case 1:
            n.kind = CheckNode::Any;
            p.text += Operator(n, false);
            break;
        case 2: {
            n.kind = Pick(6) == 0 ? CheckNode::AnyAll : CheckNode::Set;
            const std::string op = Operator(n, true);
            std::string body;
            if (n.kind == CheckNode::Set) {
                const int count = 1 + Pick(3);
                for (int i = 0; i < count; ++i) {
                    if (Pick(4) == 0) {
                        body += "0-1";
                        n.members += U"01";
                    } else {
                        const char32_t c = Letter();
                        n.members += c;
                        body += ToUtf8(std::u32string(1, c));
                    }
                }
            }
            p.text += op + "[" + body + "]";
            break;
        }
        case 3:
        case 4: {
            n.kind = CheckNode::Group;
            const std::string op = Operator(n, true);
            const int count = 1 + Pick(3);
            std::string body;
            for (int i = 0; i < count; ++i) {
                std::u32string alt;
                const int len = 1 + Pick(2);
                for (int k = 0; k < len; ++k) alt += Letter();
                n.alternatives.push_back(alt);
                if (i) body += "|";
                body += ToUtf8(alt);
            }
            p.text += op + "(" + body + ")";
            break;
        }
        default:
            n.kind = CheckNode::Break;
            // Each repetition takes a single CR or LF, so a CR LF pair needs two. In a$b over
            // "a\r\nb" the node takes both characters.
            n.minimum = 1;
            n.maximum = 2;
            p.text += Pick(2) ? "$" : "^";
            break;
        }
        if (n.minimum > 0 && n.kind != CheckNode::Break) p.canBeEmpty = false;
        p.nodes.push_back(n);
    }

    std::mt19937 rng_;
};

// Does text[from, to) match the nodes in sequence, exactly as the language describes them?
class Checker {
public:
    // Both the nodes and the text are held by reference and must outlive the checker; a temporary
    // passed as the text would dangle.
    Checker(const std::vector<CheckNode>& nodes, const std::u32string& text, bool matchCase)
        : nodes_(nodes), text_(text), matchCase_(matchCase)
    {
    }

    // True means the language allows the span, not that the search returns it. For x(ab|a)b over
    // "xab" this accepts 0 to 3 by trying the second alternative, while the engine doesn't retry
    // and is expected to find nothing. The end is exclusive and must not exceed the text's length.
    bool Matches(size_t from, size_t to)
    {
        end_ = to;
        // Stored answers depend on the end of the span, so they can't be kept for a call with
        // another end.
        memo_.clear();
        return Match(0, from, 0);
    }

private:
    char32_t Fold(char32_t c) const { return matchCase_ ? c : ToUpperChar(c); }

    // The lengths one repetition of node can take at pos.
    std::vector<size_t> Steps(const CheckNode& n, size_t pos) const
    {
        std::vector<size_t> out;
        auto literalAt = [&](const std::u32string& lit) {
            if (pos + lit.size() > end_) return false;
            for (size_t k = 0; k < lit.size(); ++k)
                if (Fold(text_[pos + k]) != Fold(lit[k])) return false;
            return true;
        };
        switch (n.kind) {
        case CheckNode::Literal:
            if (literalAt(n.literal)) out.push_back(n.literal.size());
            break;
        case CheckNode::Group:
            for (const auto& a : n.alternatives)
                if (literalAt(a)) out.push_back(a.size());
            break;
        case CheckNode::Any:
            if (pos < end_ && text_[pos] != U'\r' && text_[pos] != U'\n') out.push_back(1);
            break;
        case CheckNode::AnyAll:
            if (pos < end_) out.push_back(1);
            break;
        case CheckNode::Set:
            if (pos < end_)
                for (char32_t m : n.members)
                    if (Fold(m) == Fold(text_[pos])) {
                        out.push_back(1);
                        break;
                    }
            break;
        case CheckNode::Break:
            if (pos < end_ && (text_[pos] == U'\r' || text_[pos] == U'\n')) out.push_back(1);
            break;
        }
        return out;
    }

    // Decides whether the rest of the nodes can fill the span exactly, with reps repetitions of
    // this node already taken. It first tries to move on, then one more repetition. For a*c over
    // "abc", the star first takes nothing and c fails at b; then it takes b, c fits, and the
    // position is 3, the end.
    bool Match(size_t node, size_t pos, int reps)
    {
        if (node == nodes_.size()) return pos == end_;
        // The node sits above bit 48, the position in the 32 bits below and the repetitions in the
        // low 16. Repetitions stop at the node's maximum, at most 32767 from the generator, so the
        // cap doesn't merge different states.
        const uint64_t key = (uint64_t(node) << 48) | (uint64_t(pos) << 16) | uint64_t(std::min(reps, 65535));
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        const CheckNode& n = nodes_[node];
        bool ok = false;
        if (reps >= n.minimum && Match(node + 1, pos, 0)) ok = true;
        if (!ok && reps < n.maximum)
            for (size_t step : Steps(n, pos))
                if (step > 0 && Match(node, pos + step, reps + 1)) {
                    ok = true;
                    break;
                }
        memo_[key] = ok;
        return ok;
    }

    const std::vector<CheckNode>& nodes_;
    const std::u32string& text_;
    bool matchCase_;
    size_t end_ = 0;
    std::map<uint64_t, bool> memo_;
};

}  // namespace engine_test
