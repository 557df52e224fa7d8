/*
 * Compiles a search pattern into a linked chain of nodes for a matcher. BuildChain calls Parse in
 * a loop, and each call takes the front of the text, fills one node and hands back the remainder.
 * Operators stand before what they repeat, so Parse reads the operator and its count first and
 * leaves the set or group behind it to ParseOperand. Folding must come after parsing and before
 * BuildMembers, because the lookup tables are made from the folded operand. Errors go out through
 * SetParseError, and a chain is still returned.
 */
#include "search/GrepExpression.h"

#include <algorithm>

#include "filemodel/Escapes.h"
#include "filemodel/StringHelpers.h"
#include "platform/AnsiCodePage.h"
#include "platform/CaseMap.h"
#include "platform/Utf.h"

namespace {

// One past the last Unicode code point, so kNoChar plus a byte value can never equal a real
// character.
constexpr char32_t kNoChar = 0x110000;

void Decode(std::string& s) { DecodeEscapes(s); }
void Decode(std::u16string& s) { DecodeEscapesWide(s); }

template <class Ch>
std::basic_string<Ch> Decoded(std::basic_string<Ch> s)
{
    Decode(s);
    return s;
}

template <class Ch>
uint32_t UnitValue(Ch c)
{
    // The cast through the unsigned type prevents sign extension: byte 0xE9 in a signed char would
    // otherwise become 0xFFFFFFE9 and index far outside the member bitmap.
    return sizeof(Ch) == 1 ? uint32_t(uint8_t(c)) : uint32_t(uint16_t(c));
}

wxString ErrorText(const std::string& s, bool utf8)
{
    return utf8 ? Utf8ToWx(s.data(), s.size()) : AnsiCodePage::Current().DecodeBytes(s.data(), s.size());
}
wxString ErrorText(const std::u16string& s, bool) { return Utf16ToWx(s); }

template <class Ch>
const Ch* Specials()
{
    static const Ch set[] = {'?', '*', '+', '$', '^', '[', '(', 0};
    return set;
}

// Length in raw pattern units of the one escape at s[j] (a backslash): the longest prefix of at
// most five units that still decodes to a single unit.
template <class Ch>
size_t EscapeLength(const std::basic_string<Ch>& s, size_t j)
{
    size_t best = 1;
    // A backslash as the second unit is allowed, since it is the escaped character itself; only
    // from the third unit on can it begin another escape.
    for (size_t k = 2; k <= 5 && j + k <= s.size(); ++k) {
        // A prefix ending in the backslash of the next escape only looks like one unit because
        // a trailing backslash decodes to nothing.
        if (k > 2 && s[j + k - 1] == Ch('\\')) break;
        if (Decoded(s.substr(j, k)).size() == 1) best = k;
    }
    return best;
}

// A UTF-8 character at p: its length (1 for a byte that starts no valid sequence) and its code
// point (kNoChar + byte for such a byte).
size_t Utf8CharAt(const char* p, size_t avail, char32_t* c)
{
    const size_t n = ValidUtf8SequenceLength(p, avail);
    if (n == 0) {
        *c = kNoChar + uint8_t(*p);
        return 1;
    }
    size_t len;
    *c = DecodeUtf8Char(p, n, &len);
    return n;
}

}  // namespace

// Links backwards only. Whoever creates the node has to set prev->next, which is also what passes
// on ownership.
template <class Ch>
TExpression<Ch>::TExpression(TExpression* prev, bool isUtf8) : utf8(isUtf8), previous(prev)
{
}

template <class Ch>
TExpression<Ch>::~TExpression()
{
    TExpression* a = alternatives;
    alternatives = nullptr;
    while (a) {
        TExpression* following = a->alternatives;
        a->alternatives = nullptr;
        // An alternative only borrows its group's neighbours, so its next is cleared before the
        // delete; otherwise the nodes after the group would be deleted here and again below.
        a->next = nullptr;
        a->previous = nullptr;
        delete a;
        a = following;
    }
    TExpression* n = next;
    next = nullptr;
    while (n) {
        TExpression* following = n->next;
        // Detaching each node first keeps its own destructor from walking the remainder, so the
        // depth of calls does not grow with the chain.
        n->next = nullptr;
        delete n;
        n = following;
    }
}

template <class Ch>
TExpression<Ch>* TExpression<Ch>::BuildChain(const Str& text, TExpression* previous, bool isUtf8, bool matchCase)
{
    TExpression* head = nullptr;
    TExpression* prev = previous;
    Str rest = text;
    int64_t index = previous ? previous->index + 1 : 0;
    // The body runs at least once, so an empty pattern still yields one node, an empty literal,
    // and the returned head is not null.
    do {
        auto* node = new TExpression(prev, isUtf8);
        node->index = index++;
        if (prev) prev->next = node;
        if (!head) head = node;
        rest = node->Parse(rest);
        if (!matchCase) node->FoldOperand();
        node->BuildMembers();
        for (TExpression* a = node->alternatives; a; a = a->alternatives) {
            if (!matchCase) a->FoldOperand();
            a->BuildMembers();
        }
        prev = node;
    } while (!rest.empty());
    return head;
}

template <class Ch>
typename TExpression<Ch>::Str TExpression<Ch>::Parse(const Str& text)
{
    const int64_t p = FindFirstUnescapedOf(text, Specials<Ch>());
    Str rest;
    if (p < 0) {
        source = text;
        ParseOperand(text);
    } else if (p > 0) {
        source = text.substr(0, size_t(p));
        ParseOperand(source);
        rest = text.substr(size_t(p));
    } else if (text[0] == Ch('(') || text[0] == Ch('[')) {
        rest = ParseOperand(text);
    } else {
        const Ch c = text[0];
        op = kind = char(c);
        size_t i = 1;
        if (c == Ch('^') || c == Ch('$')) {
            // An anchor is a set of CR and LF matched one or two times, so a CR LF pair fits in
            // one node. kind keeps the anchor character, which is why the bounds survive the reset
            // to 1 further down.
            op = '?';
            minimum = 1;
            maximum = 2;
            const Ch breaks[] = {Ch('['), Ch('\r'), Ch('\n'), Ch(']'), 0};
            ParseOperand(Str(breaks));
            if (text.size() > 1 && text[1] == c) i = 2;
            // Assigned after ParseOperand, which has appended the helper set's text to source.
            source = text.substr(0, i);
            rest = text.substr(i);
        } else {
            if (c == Ch('+')) {
                minimum = 1;
                // Reads digits at i and moves i past them, or returns false and leaves i alone.
                // The running value is capped at every digit, so a long number cannot overflow,
                // and the result is at least 1: "+0" means one.
                auto readNumber = [&](int64_t* value) {
                    size_t j = i;
                    int64_t v = 0;
                    while (j < text.size() && text[j] >= Ch('0') && text[j] <= Ch('9')) {
                        v = std::min<int64_t>(v * 10 + (text[j] - Ch('0')), 1000000);
                        ++j;
                    }
                    if (j == i) return false;
                    i = j;
                    *value = std::clamp<int64_t>(v, 1, kMaxRepeatCount);
                    return true;
                };
                // The forms are "+-5" for 1 to 5, "+3+" for 3 or more, "+3-5" for 3 to 5 and "+3"
                // for exactly 3. With "+5-3" the larger number wins and gives exactly 5. A plain
                // "+" keeps the default maximum.
                int64_t n = 0;
                if (i < text.size() && text[i] == Ch('-')) {
                    ++i;
                    maximum = readNumber(&n) ? int(n) : 1;
                } else if (readNumber(&n)) {
                    if (i < text.size() && text[i] == Ch('+')) {
                        ++i;
                        minimum = int(n);
                    } else if (i < text.size() && text[i] == Ch('-')) {
                        ++i;
                        int64_t m = 0;
                        minimum = int(n);
                        // "+n-" without a second number is taken as exactly n.
                        maximum = readNumber(&m) ? int(std::max(m, n)) : int(n);
                    } else {
                        minimum = maximum = int(n);
                    }
                }
            } else if (c == Ch('*')) {
                minimum = 0;
            }
            source = text.substr(0, i);
            // A bracket directly after the operator is its operand. With anything else the
            // operator applies to the any-character operand, so in "*c" the "c" becomes a literal
            // node of its own.
            if (text.size() > i && (text[i] == Ch('(') || text[i] == Ch('['))) {
                rest = ParseOperand(text.substr(i));
            } else {
                ParseOperand(Str());
                rest = text.substr(i);
            }
        }
    }
    if (kind == '?' || op == 0) minimum = maximum = 1;
    if (op == '*') {
        minimum = 0;
        maximum = kMaxRepeatCount;
    }
    IsNumericSet();
    return rest;
}

template <class Ch>
typename TExpression<Ch>::Str TExpression<Ch>::ParseOperand(const Str& text)
{
    static const Ch brackets[] = {Ch('('), Ch('['), 0};
    const int64_t q = FindFirstUnescapedOf(text, brackets);
    if (q < 0) {
        if (op != '?' && op != '*' && op != '+') {
            operand += Decoded(text);
            return Str();
        }
        // The any-character operand: the matcher tests it by its flags. The 8-bit member list
        // only keeps the node from counting as numeric.
        if (sizeof(Ch) == 1) {
            for (int b = 9; b < 256; ++b)
                if (b != '\n' && b != '\r') operand += Ch(b);
        }
        anyChar = stopAtLineBreaks = set = true;
        return Str();
    }
    const bool isSet = text[size_t(q)] == Ch('[');
    // The bracket at q decides the pair, so "[(]" is the set holding "(".
    int64_t first = -1, endPos = -1;
    FindBracketPair(text.substr(size_t(q)), isSet ? Ch('[') : Ch('('), isSet ? Ch(']') : Ch(')'), &first, &endPos);
    if (endPos < 0 || first != 0) {
        operand = Decoded(text.substr(size_t(q)));
        set = false;
        SetParseError(ErrorText(operand, utf8));
        return Str();
    }
    const size_t e = size_t(q + endPos);
    source += text.substr(size_t(q), e - size_t(q));
    Str rest = text.substr(e);
    // endPos lies just after the closing bracket. For "[abc]x" with q at 0, e is 5, inner is the
    // three units "abc" and rest is "x".
    Str inner = text.substr(size_t(q) + 1, e - size_t(q) - 2);
    if (isSet) {
        set = true;
        ParseCharSet(inner);
        if (op == 0) op = kind = '?';
        return rest;
    }
    // A group: its alternatives are literal texts, so every special character inside is escaped
    // before the split at "|".
    Str escaped;
    for (size_t i = 0; i < inner.size(); ++i) {
        const Ch c = inner[i];
        if (c == Ch('?') || c == Ch('*') || c == Ch('+') || c == Ch('$') || c == Ch('^') || c == Ch('[') ||
            c == Ch('(')) {
            // An escaped character is left as it is; a second backslash would turn "\*" into an
            // escaped backslash followed by a live "*".
            if (!text_units::IsEscaped(std::basic_string_view<Ch>(inner), i)) escaped += Ch('\\');
        }
        escaped += c;
    }
    static const Ch bar[] = {Ch('|'), 0};
    std::vector<Str> alts;
    for (;;) {
        const int64_t b = FindFirstUnescapedOf(escaped, bar);
        if (b < 0) {
            alts.push_back(escaped);
            break;
        }
        alts.push_back(escaped.substr(0, size_t(b)));
        escaped = escaped.substr(size_t(b) + 1);
    }
    // The group node itself holds the first alternative and the list holds the others: "(a|b|c)"
    // gives operand "a" and then the nodes "b" and "c".
    operand += Decoded(alts[0]);
    TExpression* last = this;
    for (size_t i = 1; i < alts.size(); ++i) {
        auto* alt = new TExpression(nullptr, utf8);
        alt->index = index;
        alt->Parse(alts[i]);
        last->alternatives = alt;
        last = alt;
    }
    // A group without an operator matches once. The non-zero op also lets a replace text refer to
    // a group such as "(abc)", which has no further alternatives to be recognized by.
    if (op == 0) op = kind = '?';
    if (op == '*') {
        minimum = 0;
        maximum = kMaxRepeatCount;
    }
    return rest;
}

template <class Ch>
void TExpression<Ch>::AddMembers(const Str& decoded)
{
    // UTF-8 text is appended whole, because AddRange drops units already present. After C3 A9, the
    // character C3 A8 would lose its lead byte and leave a stray A8.
    if (sizeof(Ch) == 1 && utf8) {
        operand += decoded;
        return;
    }
    for (Ch c : decoded) AddRange(UnitValue(c), UnitValue(c));
}

template <class Ch>
void TExpression<Ch>::ParseCharSet(const Str& inner)
{
    static const Ch dash[] = {Ch('-'), 0};
    set = true;
    Str s = inner;
    bool added = false;
    while (!s.empty()) {
        const int64_t i = FindFirstUnescapedOf(s, dash);
        if (i < 0 || size_t(i) + 1 == s.size()) {
            const Str all = Decoded(s);
            added = added || !all.empty();
            AddMembers(all);
            break;
        }
        // Only the last unit before the dash is the lower bound; those before it are plain
        // members. "abc-fxy" gives a, b, the range c to f, then x and y. In "a-c-e" the second
        // dash has nothing to its left, so it is a member.
        const Str left = Decoded(s.substr(0, size_t(i)));
        const size_t j = size_t(i) + 1;
        size_t k = 1;
        if (s[j] == Ch('\\'))
            k = EscapeLength(s, j);
        else if (sizeof(Ch) == 1 && utf8)
            k = std::max<size_t>(1, ValidUtf8SequenceLength(reinterpret_cast<const char*>(s.data()) + j, s.size() - j));
        const Str right = Decoded(s.substr(j, k));
        if (left.empty() || right.empty()) {
            // "[-a]" or a range whose upper bound decodes to nothing: the dash is a member.
            AddMembers(left + Ch('-'));
            added = true;
            s = s.substr(j);
            continue;
        }
        rangeSeen_ = true;
        AddMembers(left.substr(0, left.size() - 1));
        AddRange(UnitValue(left.back()), UnitValue(right.front()));
        added = true;
        s = s.substr(j + k);
    }
    // Only "[]" itself means any character; a set emptied by a reversed range matches nothing.
    if (!added && operand.empty() && !rangeSeen_) anyChar = true;
}

template <class Ch>
void TExpression<Ch>::AddRange(uint32_t lo, uint32_t hi)
{
    // A reversed range such as "z-a" is reported and adds nothing, while the caller goes on with
    // the rest of the set.
    if (hi < lo) {
        Str text;
        text += Ch(lo);
        text += Ch('-');
        text += Ch(hi);
        SetParseError(ErrorText(text, false));
        return;
    }
    // One bit per unit value: 4 words for 256 bytes, 1024 words for 65536 units. "A" is 65, so it
    // sits in word 1, bit 1.
    if (members.empty()) members.assign(sizeof(Ch) == 1 ? 4 : 1024, 0);
    // v is wider than Ch so that a range ending at the highest unit value still terminates.
    for (uint32_t v = lo; v <= hi; ++v) {
        if (!HasMember(v)) {
            members[v >> 6] |= uint64_t(1) << (v & 63);
            operand += Ch(v);
        }
    }
}

// The result decides whether a replace reference such as "%1>" steps a number or changes case.
// Literals and groups are not sets and keep 0.
template <class Ch>
void TExpression<Ch>::IsNumericSet()
{
    if (!set) return;
    if (sizeof(Ch) == 2 && anyChar) return;
    numeric = 1;
    for (Ch c : operand) {
        const uint32_t v = UnitValue(c);
        if (v > 127 || !((v >= '0' && v <= '9') || v == '-' || v == '+' || v == '.')) {
            numeric = 0;
            return;
        }
    }
}

template <class Ch>
void TExpression<Ch>::FoldOperand()
{
    if constexpr (sizeof(Ch) == 1) {
        if (utf8)
            FoldUtf8InPlace(operand);
        else
            MakeUpperAnsi(operand);
    } else {
        for (Ch& c : operand) c = ToUpperUnit(c);
    }
}

template <class Ch>
void TExpression<Ch>::BuildMembers()
{
    // Starts afresh, since the bitmap left by AddRange holds the members before folding. Literals
    // get a zeroed bitmap too, so HasMember can index it for every compiled node.
    members.assign(sizeof(Ch) == 1 ? 4 : 1024, 0);
    wideMembers.clear();
    unitsPerChar = 1;
    if (!set) return;
    auto add = [this](uint32_t v) { members[v >> 6] |= uint64_t(1) << (v & 63); };
    if constexpr (sizeof(Ch) == 1) {
        if (utf8) {
            // No UTF-8 character is longer than four bytes.
            if (anyChar) unitsPerChar = 4;
            for (size_t i = 0; i < operand.size();) {
                char32_t c;
                const size_t n = Utf8CharAt(operand.data() + i, operand.size() - i, &c);
                // Single bytes, including those that begin no valid sequence, go into the bitmap;
                // longer characters go into the list by code point.
                if (n == 1)
                    add(uint8_t(operand[i]));
                else
                    wideMembers.push_back(c);
                unitsPerChar = std::max<int>(unitsPerChar, int(n));
                i += n;
            }
            std::sort(wideMembers.begin(), wideMembers.end());
            return;
        }
    }
    for (Ch c : operand) add(UnitValue(c));
}

// Relies on the sorted order left by BuildMembers. Single-byte characters are not in this list, so
// ask HasMember for them.
template <class Ch>
bool TExpression<Ch>::HasWideMember(char32_t c) const
{
    return std::binary_search(wideMembers.begin(), wideMembers.end(), c);
}

// BuildChain does not call this, so alternatives have null neighbours until a caller links them.
// The copies do not follow later changes to the group's own links.
template <class Ch>
void TExpression<Ch>::LinkAlternatives(TExpression* node, bool unlink)
{
    for (TExpression* n = node; n; n = n->next) {
        for (TExpression* a = n->alternatives; a; a = a->alternatives) {
            a->previous = unlink ? nullptr : n->previous;
            a->next = unlink ? nullptr : n->next;
        }
    }
}

// The member bodies are visible only here, so these two instantiations are the ones other sources
// can link to.
template class TExpression<char>;
template class TExpression<char16_t>;
