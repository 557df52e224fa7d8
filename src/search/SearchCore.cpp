#include "search/SearchCore.h"

#include <algorithm>
#include <cstring>
#include <set>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "filemodel/StringHelpers.h"
#include "platform/CaseMap.h"
#include "platform/Utf.h"

namespace {

constexpr uint32_t kCR = '\r';
constexpr uint32_t kLF = '\n';
// Estimates grow fast through groups (each alternative's chain runs on through the rest of the
// pattern); they saturate here, far above any window or overlap they can decide.
constexpr int64_t kEstimateCap = int64_t(1) << 40;

int64_t SatAdd(int64_t a, int64_t b) { return std::min(a + b, kEstimateCap); }
int64_t SatMul(int64_t a, int64_t b)
{
    if (a == 0 || b == 0) return 0;
    return a > kEstimateCap / b ? kEstimateCap : std::min(a * b, kEstimateCap);
}

template <class Ch>
uint32_t UnitValue(Ch c)
{
    return sizeof(Ch) == 1 ? uint32_t(uint8_t(c)) : uint32_t(uint16_t(c));
}

uint32_t AsciiUpper(uint32_t b) { return b >= 'a' && b <= 'z' ? b - 32 : b; }

// A UTF-8 character: its length and code point; a byte that starts no valid sequence is one
// unit that equals no character.
size_t Utf8CharAt(const uint8_t* p, size_t avail, char32_t* c)
{
    const char* s = reinterpret_cast<const char*>(p);
    const size_t n = ValidUtf8SequenceLength(s, avail);
    if (n == 0) {
        *c = 0x110000 + *p;
        return 1;
    }
    size_t len;
    *c = DecodeUtf8Char(s, n, &len);
    return n;
}

// Set bits of a 16-bit mask, without the library call the compiler makes for a CPU without
// a population-count instruction.
inline int Popcount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return int((x + (x >> 8)) & 0x1Fu);
}

// Line feeds, and carriage returns not followed by a line feed, in d[from, to), and where the
// last of them is (-1: none); the byte after the last may be looked at while it lies before
// dataLength.
int64_t CountByteLineBreaks(const uint8_t* d, int64_t from, int64_t to, int64_t dataLength, int64_t* lastBreak)
{
    int64_t n = 0;
    int64_t i = from;
    *lastBreak = -1;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Line breaks of one chunk of sixteen bytes as a mask: a carriage return is one unless the
    // byte after it, inside the chunk or just past it, is a line feed.
    auto breaksAt = [&](int64_t at, __m128i* isLf) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        *isLf = _mm_cmpeq_epi8(v, lf);
        const unsigned lfMask = unsigned(_mm_movemask_epi8(*isLf));
        const unsigned crMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if (!crMask) return lfMask;
        const bool lfAfter = at + 16 < dataLength && d[at + 16] == kLF;
        const unsigned following = (lfMask >> 1) | (lfAfter ? 0x8000u : 0u);
        return lfMask | (crMask & ~following & 0xFFFFu);
    };
    int64_t lastChunk = -1;
    unsigned lastMask = 0;
    if (to - from > 64) {
        // Whole chunks: line feeds add up in byte lanes, emptied before they can overflow, and
        // only the carriage returns that count are added one by one.
        const __m128i zero = _mm_setzero_si128();
        __m128i lanes = zero, sums = zero;
        int rounds = 0;
        for (; i + 16 <= to; i += 16) {
            __m128i isLf;
            const unsigned breaks = breaksAt(i, &isLf);
            lanes = _mm_sub_epi8(lanes, isLf);
            if (breaks) {
                n += Popcount16(breaks & ~unsigned(_mm_movemask_epi8(isLf)));
                lastChunk = i;
                lastMask = breaks;
            }
            if (++rounds == 255) {
                sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
                lanes = zero;
                rounds = 0;
            }
        }
        sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
        n += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
    // A short stretch (the gap between two close hits, or the rest of a long one): chunks read
    // whole while inside the data, each counted by its mask, the last cut to the stretch's end.
    for (; i < to && i + 16 <= dataLength; i += 16) {
        __m128i isLf;
        unsigned breaks = breaksAt(i, &isLf);
        if (to - i < 16) breaks &= (1u << (to - i)) - 1u;
        if (breaks) {
            n += Popcount16(breaks);
            lastChunk = i;
            lastMask = breaks;
        }
    }
    i = std::min(i, to);
    if (lastMask) *lastBreak = lastChunk + 31 - __builtin_clz(lastMask);
#endif
    for (; i < to; ++i) {
        if (d[i] == kLF || (d[i] == kCR && (i + 1 >= dataLength || d[i + 1] != kLF))) {
            ++n;
            *lastBreak = i;
        }
    }
    return n;
}

#ifdef __SSE2__
// The first position in [i, end) whose byte lies in one of N ranges, looking at whole chunks of
// sixteen only: where fewer are left, the position the caller goes on from. Each range is two
// vectors, its low end and its span, repeated in every lane.
template <int N>
int64_t ScanByteRanges(const uint8_t* d, int64_t i, int64_t end, const uint8_t (*ranges)[16])
{
    __m128i low[N], span[N];
    for (int k = 0; k < N; ++k) {
        low[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ranges[2 * k]));
        span[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ranges[2 * k + 1]));
    }
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // In a range when the distance above its low end, saturated past its span, is 0.
        __m128i hit = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, low[0]), span[0]), zero);
        for (int k = 1; k < N; ++k)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, low[k]), span[k]), zero));
        const unsigned mask = unsigned(_mm_movemask_epi8(hit));
        if (mask) return i + __builtin_ctz(mask);
    }
    return i;
}
#endif

}  // namespace

template <class Ch>
TSearcherCore<Ch>::TSearcherCore(bool utf8, bool matchCase) : utf8_(sizeof(Ch) == 1 && utf8), matchCase_(matchCase)
{
}

template <class Ch>
TSearcherCore<Ch>::~TSearcherCore()
{
    if (head_) {
        Node::LinkAlternatives(head_, true);
        delete head_;
    }
}

// ---------------------------------------------------------------------------------------------
// Building

template <class Ch>
void TSearcherCore<Ch>::Compile(const Str& pattern)
{
    SetExpression(pattern);
    SetEndNodes();
}

template <class Ch>
void TSearcherCore<Ch>::SetExpression(const Str& pattern)
{
    Str main = pattern;
    exclusions_.clear();
    SplitExclusions(main);
    mainPattern_ = main;
    if (head_) {
        Node::LinkAlternatives(head_, true);
        delete head_;
        head_ = nullptr;
    }
    // Nothing may point into the old chain until SetEndNodes has seen the new one.
    nodes_.clear();
    first_ = last_ = nullptr;
    singleSet_ = false;
    if (main.empty()) return;
    head_ = Node::BuildChain(main, nullptr, utf8_, matchCase_);
    Node::LinkAlternatives(head_, false);
}

template <class Ch>
void TSearcherCore<Ch>::AddExclusion(const Str& pattern, bool mustMatchFlag)
{
    auto sub = std::make_unique<TSearcherCore>(utf8_, matchCase_);
    sub->mustMatch = mustMatchFlag;
    sub->Compile(pattern);
    sub->SetBigEndian(bigEndian_);
    exclusions_.push_back(std::move(sub));
}

template <class Ch>
void TSearcherCore<Ch>::SplitExclusions(Str& pattern)
{
    const Ch opener[] = {Ch('!'), Ch('('), 0};
    const size_t firstAt = pattern.find(opener);
    // Nothing before the first "!(" means no main pattern: the whole text is ordinary pattern.
    if (firstAt == Str::npos || firstAt == 0) return;
    Str main;
    bool haveMain = false;
    Str rest = pattern;
    for (;;) {
        const size_t at = rest.find(opener);
        if (at == Str::npos) break;
        const Str before = rest.substr(0, at);
        if (!before.empty()) {
            if (!haveMain) {
                main = before;
                haveMain = true;
            } else {
                AddExclusion(before, true);
            }
        }
        rest = rest.substr(at + 1);
        int64_t first = -1, end = -1;
        FindBracketPair(rest, Ch('('), Ch(')'), &first, &end);
        if (end < 0) {
            // An exclusion that never closes takes the rest of the pattern.
            const Str inner = rest.substr(1);
            if (haveMain) AddExclusion(inner, false);
            Str shown;
            shown += opener;
            shown += inner;
            if constexpr (sizeof(Ch) == 1)
                SetParseError(utf8_ ? Utf8ToWx(shown.data(), shown.size()) : StringToWide(shown, TextFormAnsi));
            else
                SetParseError(Utf16ToWx(shown));
            rest.clear();
            break;
        }
        if (haveMain) AddExclusion(rest.substr(1, size_t(end) - 2), false);
        rest = rest.substr(size_t(end));
    }
    if (haveMain) {
        pattern = main;
        if (!rest.empty() && !exclusions_.empty()) AddExclusion(rest, true);
    }
}

template <class Ch>
void TSearcherCore<Ch>::SetEndNodes()
{
    nodes_.clear();
    for (Node* n = head_; n; n = n->next) {
        n->index = int64_t(nodes_.size());
        nodes_.push_back(n);
    }
    if (!head_) return;
    BuildMatchOrder();
    last_ = nodes_.back();
    if (head_->kind == '^' || head_->kind == '$') head_->maximum = kMaxRepeatCount;
}

template <class Ch>
void TSearcherCore<Ch>::SetBigEndian(bool bigEndian)
{
    bigEndian_ = sizeof(Ch) == 2 && bigEndian;
    for (Node* n : nodes_) {
        n->bigEndian = bigEndian_;
        for (Node* a = n->alternatives; a; a = a->alternatives) a->bigEndian = bigEndian_;
    }
    for (auto& sub : exclusions_) sub->SetBigEndian(bigEndian);
}

template <class Ch>
void TSearcherCore<Ch>::ClearNode(Node* n)
{
    n->count = 0;
    n->matched.clear();
    n->start = n->end = -1;
}

template <class Ch>
void TSearcherCore<Ch>::Touch(Node* n)
{
    touched_.push_back(n);
}

// Only the nodes an attempt touched can hold a state, so clearing costs what the attempt did.
template <class Ch>
void TSearcherCore<Ch>::ClearStates()
{
    for (Node* n : touched_) {
        ClearNode(n);
        placedBits_[size_t(n->index) >> 6] &= ~(uint64_t(1) << (n->index & 63));
    }
    touched_.clear();
    changedUpTo_ = -1;
    validFrom_ = 0;
    stateReset_ = true;
}

template <class Ch>
void TSearcherCore<Ch>::ClearAllStates()
{
    for (Node* n : nodes_) {
        ClearNode(n);
        for (Node* a = n->alternatives; a; a = a->alternatives) ClearNode(a);
    }
    touched_.clear();
    placedBits_.assign((nodes_.size() + 63) / 64, 0);
    changedUpTo_ = -1;
    validFrom_ = 0;
    stateReset_ = true;
}

// Literals first, left to right, each fixed-count node as soon as a neighbour is placed, then
// the single-step nodes, the "+" nodes and the rest: always the first node in chain order that
// the earliest of these rules admits.
template <class Ch>
void TSearcherCore<Ch>::BuildMatchOrder()
{
    ClearAllStates();
    const size_t count = nodes_.size();
    std::vector<char> placed(count, 0);
    std::set<size_t> candidates;  // literals, and fixed-count nodes next to a placed node
    for (size_t i = 0; i < count; ++i)
        if (nodes_[i]->op == 0) candidates.insert(i);
    size_t single = 0, plus = 0, any = 0;
    first_ = nullptr;
    Node* previousPick = nullptr;
    for (size_t k = 0; k < count; ++k) {
        size_t pick;
        if (!candidates.empty()) {
            pick = *candidates.begin();
            candidates.erase(candidates.begin());
        } else {
            while (single < count && (placed[single] || nodes_[single]->op != '?')) ++single;
            while (plus < count && (placed[plus] || nodes_[plus]->op != '+')) ++plus;
            while (any < count && placed[any]) ++any;
            pick = single < count ? single : plus < count ? plus : any;
        }
        placed[pick] = 1;
        Node* n = nodes_[pick];
        n->nextInOrder = nullptr;
        if (previousPick)
            previousPick->nextInOrder = n;
        else
            first_ = n;
        previousPick = n;
        for (size_t j : {pick - 1, pick + 1}) {
            if (j < count && !placed[j] && nodes_[j]->minimum == nodes_[j]->maximum) candidates.insert(j);
        }
    }
    if (head_) {
        orderOp_ = head_->op;
        orderMinimum_ = head_->minimum;
        orderMaximum_ = head_->maximum;
    }
    ComputeStaticEstimates();
}

template <class Ch>
void TSearcherCore<Ch>::RebuildIfFormChanged()
{
    if (head_->op != orderOp_ || head_->minimum != orderMinimum_ || head_->maximum != orderMaximum_) BuildMatchOrder();
}

template <class Ch>
void TSearcherCore<Ch>::ResetHeadAnchor()
{
    if (head_ && head_->kind == '^') head_->op = '*';
}

template <class Ch>
void TSearcherCore<Ch>::ComputeStaticEstimates()
{
    const size_t count = nodes_.size();
    maxSuffix_.assign(count + 1, 0);
    baseOwn_.assign(count, 0);
    baseSuffix_.assign(count + 1, 0);
    curOwn_.assign(count, 0);
    curSuffix_.assign(count + 1, 0);
    for (size_t i = count; i-- > 0;) {
        const Node* n = nodes_[i];
        maxSuffix_[i] = SatAdd(RaisedEstimate(n, OwnEstimate(n, false), maxSuffix_[i + 1], false), maxSuffix_[i + 1]);
        baseOwn_[i] = RaisedEstimate(n, OwnEstimate(n, true), baseSuffix_[i + 1], true);
        baseSuffix_[i] = SatAdd(baseOwn_[i], baseSuffix_[i + 1]);
    }
    byteTables_.assign(count, {});
    if constexpr (sizeof(Ch) == 1) {
        for (size_t i = 0; i < count; ++i) {
            const Node* n = nodes_[i];
            if (!n->set) continue;
            auto& table = byteTables_[i];
            table.assign(256, 0);
            for (uint32_t b = 0; b < 256; ++b) {
                if (utf8_ && b >= 0x80)
                    table[b] = 2;
                else if (n->anyChar)
                    table[b] = !(n->stopAtLineBreaks && (b == kCR || b == kLF));
                else
                    table[b] = n->HasMember(Fold(b));
            }
        }
    }
    PrepareSingleSet();
}

template <class Ch>
void TSearcherCore<Ch>::PrepareSingleSet()
{
    singleSet_ = nodes_.size() == 1 && head_->set && head_->kind != '^' && head_->kind != '$';
    rangeCount_ = 0;
    if (!singleSet_) return;
    const Node* p = head_;
    for (uint32_t u = 0; u < 256; ++u) {
        if (utf8_ && u >= 0x80) {
            unitClass_[u] = 2;
        } else if (p->anyChar) {
            unitClass_[u] = p->stopAtLineBreaks && (u == kCR || u == kLF || (sizeof(Ch) == 2 && u < 9)) ? 0 : 1;
        } else {
            unitClass_[u] = p->HasMember(Fold(u)) ? 1 : 0;
        }
    }
    if constexpr (sizeof(Ch) == 1) {
        for (uint32_t u = 0; u < 256;) {
            if (!unitClass_[u]) {
                ++u;
                continue;
            }
            const uint32_t low = u;
            while (u < 256 && unitClass_[u]) ++u;
            if (rangeCount_ == kMaxRanges) {
                rangeCount_ = 0;  // too many for the vector scan: the table scan serves
                break;
            }
            std::memset(rangeVectors_[2 * rangeCount_], int(low), 16);
            std::memset(rangeVectors_[2 * rangeCount_ + 1], int(u - 1 - low), 16);
            ++rangeCount_;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the buffer

template <class Ch>
uint32_t TSearcherCore<Ch>::At(int64_t i) const
{
    engine_stats::Add(1);
    if constexpr (sizeof(Ch) == 1) {
        return data_[i];
    } else {
        const uint8_t* p = data_ + 2 * i;
        return bigEndian_ ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
    }
}

template <class Ch>
uint32_t TSearcherCore<Ch>::Fold(uint32_t unit) const
{
    if (matchCase_) return unit;
    if constexpr (sizeof(Ch) == 1)
        return utf8_ ? AsciiUpper(unit) : UpperAnsiByte(uint8_t(unit));
    else
        return ToUpperUnit(char16_t(unit));
}

template <class Ch>
bool TSearcherCore<Ch>::CompareAt(const Str& op, int64_t pos) const
{
    const size_t n = op.size();
    if (matchCase_) {
        for (size_t k = 0; k < n; ++k)
            if (At(pos + int64_t(k)) != UnitValue(op[k])) return false;
        return true;
    }
    if (!utf8_) {
        for (size_t k = 0; k < n; ++k)
            if (Fold(At(pos + int64_t(k))) != UnitValue(op[k])) return false;
        return true;
    }
    const uint8_t* text = data_ + pos;
    const uint8_t* pat = reinterpret_cast<const uint8_t*>(op.data());
    engine_stats::Add(n);
    for (size_t k = 0; k < n;) {
        if (text[k] < 0x80) {
            if (AsciiUpper(text[k]) != pat[k]) return false;
            ++k;
            continue;
        }
        char32_t tc, pc;
        const size_t tn = Utf8CharAt(text + k, n - k, &tc);
        if (tn == 1) {
            if (text[k] != pat[k]) return false;
            ++k;
            continue;
        }
        const size_t pn = Utf8CharAt(pat + k, n - k, &pc);
        if (pn != tn || FoldUtf8Char(tc) != pc) return false;
        k += tn;
    }
    return true;
}

template <class Ch>
int TSearcherCore<Ch>::Utf8LengthAt(int64_t i, int64_t limit) const
{
    const size_t n = ValidUtf8SequenceLength(reinterpret_cast<const char*>(data_ + i), size_t(length_ - i));
    if (n == 0) return 1;
    return i + int64_t(n) > limit ? 0 : int(n);
}

template <class Ch>
int64_t TSearcherCore<Ch>::CountStarts(int64_t from, int64_t to) const
{
    int64_t n = 0;
    for (int64_t i = from; i < to; ++i)
        if (!InsideUtf8Char(i)) ++n;
    return n;
}

template <class Ch>
bool TSearcherCore<Ch>::InsideUtf8Char(int64_t i) const
{
    engine_stats::Add(1);
    if (!utf8_ || i <= 0 || i >= length_ || (data_[i] & 0xC0) != 0x80) return false;
    for (int64_t s = i - 1; s >= 0 && s >= i - 3; --s) {
        if ((data_[s] & 0xC0) != 0x80)
            return int64_t(ValidUtf8SequenceLength(reinterpret_cast<const char*>(data_ + s), size_t(length_ - s))) >
                   i - s;
    }
    return false;
}

// Units the set takes at i (0: none), never reaching limit.
template <class Ch>
int TSearcherCore<Ch>::SetCharAt(const Node* p, int64_t i, int64_t limit) const
{
    if (i >= limit) return 0;
    const uint32_t u = At(i);
    if (p->anyChar) {
        if (p->stopAtLineBreaks && (u == kCR || u == kLF || (sizeof(Ch) == 2 && u < 9))) return 0;
        return utf8_ ? Utf8LengthAt(i, limit) : 1;
    }
    if (utf8_ && u >= 0x80) {
        const int n = Utf8LengthAt(i, limit);
        if (n == 0) return 0;
        if (n == 1) return p->HasMember(u) ? 1 : 0;
        char32_t c;
        Utf8CharAt(data_ + i, size_t(n), &c);
        if (!matchCase_) c = FoldUtf8Char(c);
        return p->HasWideMember(c) ? n : 0;
    }
    return p->HasMember(Fold(u)) ? 1 : 0;
}

// Units of the character that ends at i and that the set takes (0: none); the character starts
// at lowest or later.
template <class Ch>
int TSearcherCore<Ch>::SetCharEndingAt(const Node* p, int64_t i, int64_t lowest) const
{
    const uint32_t u = At(i);
    if (utf8_ && u >= 0x80) {
        int n = 1;
        char32_t c = 0;
        for (int64_t s = i - 1; s >= 0 && s >= i - 3; --s) {
            if ((data_[s] & 0xC0) == 0x80) continue;
            const size_t len = ValidUtf8SequenceLength(reinterpret_cast<const char*>(data_ + s), size_t(length_ - s));
            if (int64_t(len) == i - s + 1) {
                n = int(len);
                Utf8CharAt(data_ + s, len, &c);
            } else if (int64_t(len) > i - s + 1) {
                return 0;  // i lies inside a longer character
            }
            break;
        }
        if (i - n + 1 < lowest) return 0;
        if (p->anyChar) return n;
        if (n == 1) return p->HasMember(u) ? 1 : 0;
        if (!matchCase_) c = FoldUtf8Char(c);
        return p->HasWideMember(c) ? n : 0;
    }
    if (p->anyChar) {
        if (p->stopAtLineBreaks && (u == kCR || u == kLF || (sizeof(Ch) == 2 && u < 9))) return 0;
        return 1;
    }
    return p->HasMember(Fold(u)) ? 1 : 0;
}

template <class Ch>
void TSearcherCore<Ch>::AppendText(Node* p, int64_t from, int64_t to) const
{
    if (to <= from) return;
    if constexpr (sizeof(Ch) == 1) {
        engine_stats::Add(uint64_t(to - from));
        p->matched.append(reinterpret_cast<const char*>(data_ + from), size_t(to - from));
    } else {
        p->matched.reserve(p->matched.size() + size_t(to - from));
        for (int64_t i = from; i < to; ++i) p->matched += Ch(At(i));
    }
}

template <class Ch>
void TSearcherCore<Ch>::PrependText(Node* p, int64_t from, int64_t to) const
{
    if (to <= from) return;
    if constexpr (sizeof(Ch) == 1) {
        engine_stats::Add(uint64_t(to - from));
        p->matched.insert(0, reinterpret_cast<const char*>(data_ + from), size_t(to - from));
    } else {
        Str t;
        t.reserve(size_t(to - from));
        for (int64_t i = from; i < to; ++i) t += Ch(At(i));
        p->matched.insert(0, t);
    }
}

// ---------------------------------------------------------------------------------------------
// Estimates

template <class Ch>
int64_t TSearcherCore<Ch>::OwnEstimate(const Node* n, bool current) const
{
    if (current && n->start >= 0) return int64_t(n->matched.size());
    if (n->set) return SatMul(n->maximum, n->unitsPerChar);
    const int64_t length = int64_t(n->operand.size());
    if (current || n->maximum >= 3) return SatMul(n->maximum, length);
    return SatMul(n->maximum + 1, length);
}

// A group's estimate is raised to its alternatives' chain estimate, which runs on through the
// rest of the pattern (rest).
template <class Ch>
int64_t TSearcherCore<Ch>::RaisedEstimate(const Node* n, int64_t own, int64_t rest, bool current) const
{
    if (!n->alternatives) return own;
    const Node* alts[64];
    std::vector<const Node*> many;
    size_t count = 0;
    for (const Node* a = n->alternatives; a; a = a->alternatives) {
        if (count < 64)
            alts[count] = a;
        else
            many.push_back(a);
        ++count;
    }
    auto at = [&](size_t k) { return k < 64 ? alts[k] : many[k - 64]; };
    int64_t altOwn = OwnEstimate(at(count - 1), current);
    for (size_t k = count - 1; k-- > 0;) altOwn = std::max(OwnEstimate(at(k), current), SatAdd(altOwn, rest));
    return std::max(own, SatAdd(altOwn, rest));
}

template <class Ch>
void TSearcherCore<Ch>::EstimateChanged(int64_t i)
{
    if (i > changedUpTo_) {
        changedUpTo_ = i;
        validFrom_ = i + 1;
    } else {
        validFrom_ = std::max(validFrom_, i + 1);
    }
}

template <class Ch>
void TSearcherCore<Ch>::RecomputeCurrent(int64_t down)
{
    for (int64_t j = validFrom_ - 1; j >= down; --j) {
        const size_t k = size_t(j);
        const int64_t rest = j + 1 > changedUpTo_ ? baseSuffix_[k + 1] : curSuffix_[k + 1];
        const Node* n = nodes_[k];
        curOwn_[k] = RaisedEstimate(n, OwnEstimate(n, true), rest, true);
        curSuffix_[k] = SatAdd(curOwn_[k], rest);
    }
    validFrom_ = std::min(validFrom_, down);
}

template <class Ch>
int64_t TSearcherCore<Ch>::CurrentOwn(int64_t i)
{
    if (i > changedUpTo_) return baseOwn_[size_t(i)];
    if (i < validFrom_) RecomputeCurrent(i);
    return curOwn_[size_t(i)];
}

template <class Ch>
int64_t TSearcherCore<Ch>::CurrentSuffix(int64_t i)
{
    if (i >= int64_t(nodes_.size())) return 0;
    if (i > changedUpTo_) return baseSuffix_[size_t(i)];
    if (i < validFrom_) RecomputeCurrent(i);
    return curSuffix_[size_t(i)];
}

template <class Ch>
int64_t TSearcherCore<Ch>::MaxMatchUnits() const
{
    if (!head_) return 0;
    int64_t total = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) total = SatAdd(total, maxSuffix_[i]);
    return total;
}

// ---------------------------------------------------------------------------------------------
// Finding things fast

template <class Ch>
typename TSearcherCore<Ch>::Node* TSearcherCore<Ch>::PreviousPlaced(const Node* p) const
{
    int64_t i = p->index - 1;
    while (i >= 0) {
        const uint64_t word = placedBits_[size_t(i) >> 6] & (~uint64_t(0) >> (63 - (i & 63)));
        if (word) return nodes_[size_t((i & ~int64_t(63)) + 63 - __builtin_clzll(word))];
        i = (i & ~int64_t(63)) - 1;
    }
    return nullptr;
}

template <class Ch>
typename TSearcherCore<Ch>::Node* TSearcherCore<Ch>::NextPlaced(const Node* p) const
{
    const int64_t count = int64_t(nodes_.size());
    int64_t i = p->index + 1;
    while (i < count) {
        const uint64_t word = placedBits_[size_t(i) >> 6] & (~uint64_t(0) << (i & 63));
        if (word) return nodes_[size_t((i & ~int64_t(63)) + __builtin_ctzll(word))];
        i = (i & ~int64_t(63)) + 64;
    }
    return nullptr;
}

// The first start at or after from where the literal's text lies wholly inside the data.
template <class Ch>
int64_t TSearcherCore<Ch>::NextOccurrence(Node* literal, int64_t from)
{
    if (literal->scanEpoch == epoch_ && from >= literal->scanFrom &&
        (literal->occurrence < 0 || from <= literal->occurrence))
        return literal->occurrence;
    const int64_t queryFrom = from;
    const Str& op = literal->operand;
    const int64_t length = int64_t(op.size());
    int64_t found = -1;
    if (length == 0) {
        found = from <= length_ ? from : -1;
    } else if (from + length <= length_) {
        const int64_t lastStart = length_ - length;
        if constexpr (sizeof(Ch) == 1) {
            if (!literal->firstBytesReady) {
                literal->firstBytesReady = true;
                auto bytesFolding = [&](uint32_t unit, std::vector<uint8_t>& out) {
                    out.clear();
                    if (matchCase_) {
                        out.push_back(uint8_t(unit));
                    } else if (!utf8_ || unit < 0x80) {
                        for (uint32_t b = 0; b < 256; ++b)
                            if ((utf8_ ? AsciiUpper(b) : Fold(b)) == unit) out.push_back(uint8_t(b));
                        if (out.size() > 4) out.clear();
                    }
                };
                bytesFolding(UnitValue(op[0]), literal->firstBytes);
                if (length > 1) bytesFolding(UnitValue(op[1]), literal->secondBytes);
            }
#ifdef __SSE2__
            // Case folded: the first two units together rule out almost every position.
            int64_t vectorEnd = from;
            if (!matchCase_ && !literal->firstBytes.empty() && !literal->secondBytes.empty()) {
                // Up to four bytes per unit; unused slots repeat the first, which changes nothing.
                __m128i first[4], second[4];
                for (size_t k = 0; k < 4; ++k) {
                    const auto& f = literal->firstBytes;
                    const auto& g = literal->secondBytes;
                    first[k] = _mm_set1_epi8(char(f[k < f.size() ? k : 0]));
                    second[k] = _mm_set1_epi8(char(g[k < g.size() ? k : 0]));
                }
                int64_t i = from;
                for (; i + 16 <= lastStart + 1 && i + 17 <= length_ && found < 0; i += 16) {
                    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i));
                    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i + 1));
                    const __m128i m0 = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v0, first[0]), _mm_cmpeq_epi8(v0, first[1])),
                                                    _mm_or_si128(_mm_cmpeq_epi8(v0, first[2]), _mm_cmpeq_epi8(v0, first[3])));
                    const __m128i m1 =
                        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v1, second[0]), _mm_cmpeq_epi8(v1, second[1])),
                                     _mm_or_si128(_mm_cmpeq_epi8(v1, second[2]), _mm_cmpeq_epi8(v1, second[3])));
                    unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(m0, m1)));
                    while (mask) {
                        const int64_t c = i + __builtin_ctz(mask);
                        if (CompareAt(op, c)) {
                            found = c;
                            break;
                        }
                        mask &= mask - 1;
                    }
                }
                engine_stats::Add(uint64_t(i - from));
                vectorEnd = found < 0 ? i : from;
                if (found >= 0) {
                    literal->scanEpoch = epoch_;
                    literal->scanFrom = queryFrom;
                    literal->occurrence = found;
                    return found;
                }
            }
            from = std::max(from, vectorEnd);
#endif
            if (matchCase_) {
                const void* hit = memmem(data_ + from, size_t(length_ - from), op.data(), size_t(length));
                found = hit ? static_cast<const uint8_t*>(hit) - data_ : -1;
                engine_stats::Add(uint64_t((found < 0 ? length_ : found) - from));
            } else if (!literal->firstBytes.empty()) {
                // Where each candidate byte occurs next; a byte is looked for again only once
                // the scan has passed its last position.
                int64_t nextOf[4];
                const size_t candidates = literal->firstBytes.size();
                constexpr int64_t kUnknown = -2;  // -1: the byte does not occur again
                for (size_t k = 0; k < candidates; ++k) nextOf[k] = kUnknown;
                int64_t pos = from;
                while (pos <= lastStart) {
                    int64_t next = -1;
                    for (size_t k = 0; k < candidates; ++k) {
                        if (nextOf[k] != -1 && nextOf[k] < pos) {
                            const void* hit = memchr(data_ + pos, literal->firstBytes[k], size_t(lastStart + 1 - pos));
                            engine_stats::Add(uint64_t((hit ? static_cast<const uint8_t*>(hit) - data_ : lastStart + 1) - pos));
                            nextOf[k] = hit ? static_cast<const uint8_t*>(hit) - data_ : -1;
                        }
                        if (nextOf[k] >= 0 && (next < 0 || nextOf[k] < next)) next = nextOf[k];
                    }
                    if (next < 0) break;
                    if (CompareAt(op, next)) {
                        found = next;
                        break;
                    }
                    pos = next + 1;
                }
            } else {
                for (int64_t c = from; c <= lastStart; ++c) {
                    if (CompareAt(op, c)) {
                        found = c;
                        break;
                    }
                }
            }
        } else if (matchCase_) {
            // The units in the buffer's byte order, found at an even byte offset.
            std::string bytes;
            AppendUtf16Bytes(bytes, reinterpret_cast<const char16_t*>(op.data()), op.size(), bigEndian_);
            const uint8_t* base = data_;
            const uint8_t* p = data_ + 2 * from;
            const uint8_t* end = data_ + 2 * length_;
            while (p < end) {
                const void* hit = memmem(p, size_t(end - p), bytes.data(), bytes.size());
                if (!hit) break;
                const int64_t at = static_cast<const uint8_t*>(hit) - base;
                if (at % 2 == 0) {
                    found = at / 2;
                    break;
                }
                p = static_cast<const uint8_t*>(hit) + 1;
            }
            engine_stats::Add(uint64_t((found < 0 ? length_ : found) - from));
        } else {
            const uint32_t first = UnitValue(op[0]);
            for (int64_t c = from; c <= lastStart; ++c) {
                if (Fold(At(c)) == first && CompareAt(op, c)) {
                    found = c;
                    break;
                }
            }
        }
    }
    literal->scanEpoch = epoch_;
    literal->scanFrom = queryFrom;
    literal->occurrence = found;
    return found;
}

// The first start at or after from where the literal or one of its alternatives fits before
// limit; -1 when none does.
template <class Ch>
int64_t TSearcherCore<Ch>::NextCandidate(Node* p, int64_t from, int64_t limit)
{
    int64_t best = -1;
    const int64_t d = NextOccurrence(p, from);
    if (d >= 0 && d + int64_t(p->operand.size()) <= limit) best = d;
    for (Node* a = p->alternatives; a; a = a->alternatives) {
        const int64_t da = NextOccurrence(a, from);
        if (da >= 0 && da + int64_t(a->operand.size()) <= limit && (best < 0 || da < best)) best = da;
    }
    return best;
}

// The first position in [from, end) where the set can take a character; end when none.
template <class Ch>
int64_t TSearcherCore<Ch>::NextSetCandidate(const Node* p, int64_t from, int64_t end) const
{
    int64_t i = from;
    if constexpr (sizeof(Ch) == 1) {
        for (;;) {
            i = NextSetStop(p, i, end);
            // In UTF-8 a byte from 0x80 up only stops the table scan: its character decides.
            if (i >= end || data_[i] < 0x80 || !utf8_) return i;
            if (!InsideUtf8Char(i) && SetCharAt(p, i, length_) > 0) return i;
            ++i;
        }
    }
    while (i < end && SetCharAt(p, i, length_) == 0) ++i;
    return i;
}

// 8-bit text: the first position in [from, end) that the set's table does not rule out, that
// is a member byte or, in UTF-8, a byte from 0x80 up. Every position passed over is an ASCII
// byte, a whole character the set does not take.
template <class Ch>
int64_t TSearcherCore<Ch>::NextSetStop(const Node* p, int64_t from, int64_t end) const
{
    int64_t i = from;
    if constexpr (sizeof(Ch) == 1) {
        const uint8_t* table = byteTables_[size_t(p->index)].data();
        while (i < end && !table[data_[i]]) ++i;
        engine_stats::Add(uint64_t(i - from));
    }
    return i;
}

// ---------------------------------------------------------------------------------------------
// Matching one node

template <class Ch>
int64_t TSearcherCore<Ch>::MatchSetForward(Node* p, int64_t limit, int64_t pos, int64_t* chars)
{
    int64_t i = pos, n = 0;
    while (n < p->maximum && i < limit) {
        const int k = SetCharAt(p, i, limit);
        if (k == 0) break;
        i += k;
        ++n;
    }
    *chars = n;
    if (n == 0) return -1;
    AppendText(p, pos, i);
    return i - 1;
}

template <class Ch>
int64_t TSearcherCore<Ch>::MatchForward(Node* p, int64_t limit, int64_t pos, int64_t* chars)
{
    if (const Node* q = NextPlaced(p)) limit = q->start;
    *chars = 1;
    if (p->set) return MatchSetForward(p, limit, pos, chars);
    int64_t result = -1;
    const int64_t length = int64_t(p->operand.size());
    if (pos + length <= limit && CompareAt(p->operand, pos)) {
        AppendText(p, pos, pos + length);
        result = pos + length - 1;
    } else {
        for (Node* a = p->alternatives; a; a = a->alternatives) {
            const int64_t altLength = int64_t(a->operand.size());
            if (pos + altLength <= limit && CompareAt(a->operand, pos)) {
                AppendText(p, pos, pos + altLength);
                result = pos + altLength - 1;
                break;
            }
        }
    }
    p->end = result;
    if (result < 0) p->start = -1;
    return result;
}

template <class Ch>
int64_t TSearcherCore<Ch>::MatchSetBackward(Node* p, int64_t lowest, int64_t endPos, int64_t* chars)
{
    *chars = 0;
    if (lowest >= endPos && lowest >= 1) return -1;
    const int64_t floor = std::max<int64_t>(lowest, 0);
    if (!utf8_) {
        // One unit is one character: the run ending here is the run ending one unit before,
        // one longer, when this unit is a member.
        const int64_t cut = std::max<int64_t>(0, endPos - p->maximum + 1);
        int64_t runStart;
        if (p->runEpoch == epoch_ && p->runEnd == endPos) {
            runStart = p->runStart;
        } else if (p->runEpoch == epoch_ && p->runEnd == endPos - 1) {
            runStart = SetCharEndingAt(p, endPos, 0) > 0 ? std::max(p->runStart, cut) : endPos + 1;
        } else {
            int64_t i = endPos;
            while (i >= cut && SetCharEndingAt(p, i, 0) > 0) --i;
            runStart = i + 1;
        }
        p->runEpoch = epoch_;
        p->runEnd = endPos;
        p->runStart = runStart;
        const int64_t start = std::max(runStart, floor);
        if (start > endPos) return -1;
        *chars = endPos - start + 1;
        // Too short a run is refused by the caller; its text is never looked at.
        if (*chars >= p->minimum) PrependText(p, start, endPos + 1);
        return start;
    }
    // UTF-8: the same run counted in characters. One more character at the end adds one to
    // the count, and past the maximum the run gives up its first character.
    int64_t runStart, runChars;
    if (p->runEpoch == epoch_ && p->runEnd == endPos) {
        runStart = p->runStart;
        runChars = p->runChars;
    } else {
        const bool follows = p->runEpoch == epoch_ && p->runEnd < endPos;
        const int k = follows ? SetCharEndingAt(p, endPos, 0) : 0;
        if (follows && k == 0) {
            runStart = endPos + 1;
            runChars = 0;
        } else if (follows && endPos - k == p->runEnd) {
            runStart = p->runStart;
            runChars = p->runChars + 1;
            if (runChars > p->maximum) {
                // The run's characters were told apart walking backward; walking forward from
                // one of their starts gives the same lengths.
                engine_stats::Add(1);
                const size_t first =
                    ValidUtf8SequenceLength(reinterpret_cast<const char*>(data_ + runStart), size_t(length_ - runStart));
                runStart += first == 0 ? 1 : int64_t(first);
                --runChars;
            }
        } else {
            int64_t i = endPos, n = 0;
            while (n < p->maximum && i >= 0) {
                const int c = SetCharEndingAt(p, i, 0);
                if (c == 0) break;
                i -= c;
                ++n;
            }
            runStart = i + 1;
            runChars = n;
        }
    }
    p->runEpoch = epoch_;
    p->runEnd = endPos;
    p->runStart = runStart;
    p->runChars = runChars;
    int64_t start = runStart, n = runChars;
    if (floor > runStart && n > 0) {
        // The lowest allowed start cuts the run: only the characters that start at it or later.
        int64_t i = endPos;
        n = 0;
        while (n < p->maximum && i >= floor) {
            const int c = SetCharEndingAt(p, i, floor);
            if (c == 0) break;
            i -= c;
            ++n;
        }
        start = i + 1;
    }
    *chars = n;
    if (n == 0) return -1;
    // Too short a run is refused by the caller; its text is never looked at.
    if (n >= p->minimum) PrependText(p, start, endPos + 1);
    return start;
}

template <class Ch>
int64_t TSearcherCore<Ch>::MatchBackward(Node* p, int64_t lowest, int64_t endPos, int64_t* chars)
{
    *chars = 1;
    int64_t result = -1;
    if (p->set) {
        result = MatchSetBackward(p, lowest, endPos, chars);
    } else {
        const int64_t floor = std::max<int64_t>(lowest, 0);
        const int64_t length = int64_t(p->operand.size());
        if (endPos - length + 1 >= floor && CompareAt(p->operand, endPos - length + 1)) {
            result = endPos - length + 1;
        } else {
            for (Node* a = p->alternatives; a; a = a->alternatives) {
                const int64_t altLength = int64_t(a->operand.size());
                if (endPos - altLength + 1 >= floor && CompareAt(a->operand, endPos - altLength + 1)) {
                    result = endPos - altLength + 1;
                    break;
                }
            }
        }
        if (result >= 0) PrependText(p, result, endPos + 1);
    }
    p->start = result;
    p->end = result >= 0 ? endPos : -1;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Placing the nodes of one attempt

template <class Ch>
void TSearcherCore<Ch>::PlaceBackward(Node* p, int64_t to)
{
    int64_t lowest;
    if (const Node* q = PreviousPlaced(p))
        lowest = q->end;
    else
        lowest = std::max<int64_t>(-1, to - CurrentOwn(p->index) - 1);
    int64_t count = 0, firstStart = -1;
    int64_t endPos = to - 1;
    while (endPos >= 0) {
        int64_t chars = 0;
        const int64_t s = MatchBackward(p, lowest, endPos, &chars);
        if (s < 0) break;
        count += chars;
        firstStart = s;
        // A repetition that took nothing gives the same again until the maximum.
        if (s == endPos + 1) count = std::max<int64_t>(count, p->maximum);
        endPos = s - 1;
        // A counted repeat never takes more than its maximum.
        if (p->set || count >= p->maximum) break;
    }
    if (count == 0 || count < p->minimum || count > p->maximum) {
        p->matched.clear();
        p->count = 0;
        p->start = p->end = -1;
        return;
    }
    p->count = count;
    p->start = firstStart;
    p->end = to - 1;
}

// Returns true when the start loop ran out (every start up to its end failed).
template <class Ch>
bool TSearcherCore<Ch>::PlaceForward(Node* p, int64_t from, int64_t to)
{
    const bool lastSet = p->set && !p->next;
    // Starts where the node takes nothing have no effect but to move on (and, for a set at the
    // chain's end, to widen the room by one), so they may be passed over in one step.
    const bool skipEmpty = !(p->minimum == 0 && !p->next && p->previous) && p->kind != '^' && p->kind != '$';
    int64_t limit = length_;
    if (const Node* q = NextPlaced(p)) limit = q->start;
    bool exhausted = true;
    // Whether a set succeeds at a start depends only on the start and the room's end (with a
    // minimum above 0), so starts that failed before fail again. A set at the chain's end widens
    // its room by one per start tried, and in UTF-8 a position inside a character is not tried.
    const bool remember = p->set && p->minimum > 0 && p->kind != '^' && p->kind != '$';
    const bool known = remember && p->failEpoch == epoch_ && p->failLimit == limit;
    const bool countStarts = utf8_ && lastSet;
    int64_t c = from;
    for (; c < to; ++c) {
        bool pass = known && c >= p->failFrom && c < p->failTo;
        if (pass && countStarts) {
            // The starts before c are counted on from where the previous skip counted to.
            if (p->failCursor > c || p->failCursor < p->failFrom) {
                p->failCursor = p->failFrom;
                p->failCursorStarts = 0;
            }
            p->failCursorStarts += CountStarts(p->failCursor, c);
            p->failCursor = c;
            const int64_t starts = p->failStarts - p->failCursorStarts;
            // Positions inside characters pass without widening the room, so taking the starts
            // one by one may find the room ended before the stretch does (the last check falls
            // on its last position). Nothing is placed then either: every start there failed.
            const int64_t inside = (p->failTo - c) - starts - (InsideUtf8Char(p->failTo - 1) ? 1 : 0);
            if (c + inside >= to) break;
            to = std::min(to + starts, length_);
        } else if (pass && lastSet) {
            to = std::min(to + (p->failTo - c), length_);
        }
        if (pass) {
            c = p->failTo;
            if (c >= to) break;
        }
        if (skipEmpty) {
            if (!p->set) {
                const int64_t d = NextCandidate(p, c, limit);
                if (d < 0 || d >= to) {
                    c = to;
                    break;
                }
                c = d;
            } else if (sizeof(Ch) == 1) {
                // Each start passed over takes nothing, and none lies inside a character.
                const int64_t bound = std::min(lastSet ? length_ : to, limit);
                const int64_t d = NextSetStop(p, c, bound);
                if (d > c) {
                    if (lastSet) to = std::min(to + (d - c), length_);
                    c = d;
                    if (c >= to) break;
                }
            }
        }
        if (p->set && InsideUtf8Char(c)) continue;
        p->matched.clear();
        int64_t count = 0, lastEnd = -1, pos = c;
        bool endPlacement = false;
        for (;;) {
            int64_t chars = 0;
            const int64_t e = MatchForward(p, length_, pos, &chars);
            if (e < 0) {
                if (p->previous) {
                    const Node* q = p->previous;
                    while (q && q->start == -2) q = q->previous;
                    if (q && q->start >= 0 && p->minimum == 0 && !p->next) {
                        if (count > 0 && count <= p->maximum) {
                            p->start = c;
                            p->end = lastEnd;
                            p->count = count;
                        }
                        endPlacement = true;
                    }
                }
                if (lastSet) to = std::min(to + 1, length_);
                break;
            }
            count += chars;
            if (e == pos - 1) count = std::max<int64_t>(count, p->maximum);
            lastEnd = e;
            pos = e + 1;
            if (p->set || count >= p->maximum) break;
        }
        if (endPlacement) {
            exhausted = false;
            break;
        }
        if (count == 0) {
            if (p->kind == '^' && p->op == '*') {
                exhausted = false;
                break;
            }
            continue;
        }
        if (count >= p->minimum && count <= p->maximum) {
            p->start = c;
            p->end = lastEnd;
            p->count = count;
            exhausted = false;
            break;
        }
        p->matched.clear();
        p->count = 0;
        p->start = p->end = -1;
        if (lastSet) to = std::min(to + 1, length_);
        if (p->set && count < p->minimum) {
            // Every later start inside this run takes less of it and fails the same way.
            if (lastSet) to = std::min(to + (count - 1), length_);
            c = lastEnd;
        }
    }
    if (p->start < 0) {
        p->matched.clear();
        p->count = 0;
    }
    if (remember) {
        // Every start from from up to where the loop stopped failed (the last one succeeded
        // when the node was placed).
        const int64_t failedTo = p->start >= 0 ? p->start : std::min(c, to);
        if (failedTo > from) {
            if (known && from <= p->failTo && failedTo >= p->failFrom) {
                if (countStarts) {
                    if (from < p->failFrom) {
                        p->failStarts += CountStarts(from, p->failFrom);
                        p->failCursor = from;
                        p->failCursorStarts = 0;
                    }
                    if (failedTo > p->failTo) p->failStarts += CountStarts(p->failTo, failedTo);
                }
                p->failFrom = std::min(p->failFrom, from);
                p->failTo = std::max(p->failTo, failedTo);
            } else {
                p->failEpoch = epoch_;
                p->failLimit = limit;
                p->failFrom = from;
                p->failTo = failedTo;
                if (countStarts) {
                    p->failStarts = CountStarts(from, failedTo);
                    p->failCursor = from;
                    p->failCursorStarts = 0;
                }
            }
        }
    }
    placementEnd_ = std::max(c, to);
    return exhausted;
}

template <class Ch>
bool TSearcherCore<Ch>::MatchNodeChain(Node* p, int64_t lower, int64_t upper)
{
    using engine_state::scanPosition;
    using engine_state::windowEnd;
    placementExhausted_ = false;
    for (;;) {
        Touch(p);
        int64_t from = scanPosition, to = windowEnd;
        if (const Node* q = PreviousPlaced(p)) from = q->end + 1;
        if (const Node* q = NextPlaced(p)) to = q->start;
        if (upper >= 0 && upper < to) to = upper;
        if (lower > from) from = lower;
        p->matched.clear();
        p->count = 0;

        // A leading anchor in front of a placed node sits on the last line break before it.
        if ((p->kind == '^' || p->kind == '$') && !p->previous && to < windowEnd) {
            if (from > lower && from == scanPosition) from = lower;
            from = std::max<int64_t>(from, 0);
            const int64_t low = from;
            for (int64_t i = to - 1; i > low; --i) {
                if (At(i) == kLF) {
                    from = i;
                    if (i - 1 > low && At(i - 1) == kCR) from = i - 1;
                    break;
                }
            }
        }

        const bool nextPlaced = p->next && p->next->start >= 0;
        const bool previousPlaced = p->previous && p->previous->start >= 0;
        bool exhausted = false;
        if (nextPlaced && !previousPlaced)
            PlaceBackward(p, to);
        else
            exhausted = PlaceForward(p, from, to);
        if (p == first_) placementExhausted_ = exhausted && p->start < 0;

        if (p->start == -1 && p->minimum == 0) p->start = p->end = -2;
        if (p->start == -1) return false;
        if (p->start >= 0) {
            placedBits_[size_t(p->index) >> 6] |= uint64_t(1) << (p->index & 63);
            EstimateChanged(p->index);
        }
        if (p->start > 0 && p->next && p->next->start > p->end + 1) {
            p->matched.clear();
            p->count = 0;
            EstimateChanged(p->index);
            return false;
        }
        Node* q = p->nextInOrder;
        if (!q) return true;

        if (p->start == -2) {
            lower = upper = -1;
        } else {
            if (q->previous && q->previous->start >= 0) {
                lower = q->previous->end + 1;
            } else {
                int64_t sum = 0;
                for (const Node* r = p->previous; r && r->start == -1; r = r->previous)
                    sum = SatAdd(sum, CurrentOwn(r->index));
                lower = std::max<int64_t>(0, p->start - sum);
                if (lower == p->start) lower = p->end + 1;
            }
            const int64_t after = p->next ? CurrentSuffix(p->next->index) : 0;
            upper = std::min(length_, SatAdd(SatAdd(p->end + 1, CurrentOwn(p->index)), after));
            if (upper > windowEnd) windowEnd = upper;
            if (q->index > p->index) lower = p->end + 1;
        }
        p = q;
    }
}

// ---------------------------------------------------------------------------------------------
// One attempt's result

template <class Ch>
int64_t TSearcherCore<Ch>::Verify()
{
    int64_t expected = -1, total = 0;
    for (const Node* n : nodes_) {
        if (n->start == -1) return -1;
        if (n->start == -2) continue;
        if (expected >= 0 && n->start != expected) return -1;
        if (!n->matched.empty()) expected = n->end + 1;
        total += int64_t(n->matched.size());
    }
    if (!(head_->start < expected) || total == 0) return -1;
    if (!exclusions_.empty()) {
        // The sub-searchers get a copy with the two spare bytes every search may write to.
        std::string text = MatchBytes();
        const int64_t units = int64_t(text.size() / sizeof(Ch));
        text.append(2, '\0');
        const int64_t savedScan = engine_state::scanPosition;
        const int64_t savedWindow = engine_state::windowEnd;
        bool accepted = true;
        for (auto& sub : exclusions_) {
            int64_t lastLine = -1, lines = 0;
            const bool found =
                sub->Search(reinterpret_cast<uint8_t*>(&text[0]), units, true, 0, &lastLine, &lines) >= 0;
            if (found != sub->mustMatch) {
                accepted = false;
                break;
            }
        }
        engine_state::scanPosition = savedScan;
        engine_state::windowEnd = savedWindow;
        if (!accepted) return -1;
    }
    return expected;
}

template <class Ch>
int64_t TSearcherCore<Ch>::GetSkipLength()
{
    using engine_state::scanPosition;
    using engine_state::windowEnd;
    const int64_t old = scanPosition;
    const Node* f = first_;
    int64_t next;
    if (f->start < 0) {
        if (f->set) {
            next = old + 1;
        } else {
            const int64_t e = CurrentOwn(f->index);
            next = old < windowEnd - e ? windowEnd - e : old + e;
            if (next < 0) next = windowEnd;
        }
    } else {
        next = (f->set ? f->end : f->start) + 1;
        if (f != head_ && head_->start >= 0 && head_->kind != '^' && head_->kind != '$') {
            const Node* before = head_;
            for (const Node* n = head_->next; n; n = n->next) {
                if (n->start == -2) continue;
                if (n->start == -1 || n == f) break;
                if (n->start != before->end + 1) {
                    next = (f->set ? before->end : before->start) + 1;
                    break;
                }
                before = n;
            }
        }
    }
    next = std::min(next, length_);
    // Every failed attempt moves on, whatever order the nodes were placed in.
    next = std::max(next, old + 1);
    scanPosition = next;
    matchStart_ = next - old;
    return matchStart_;
}

template <class Ch>
void TSearcherCore<Ch>::CountLines(int64_t from, int64_t to)
{
    from = std::max<int64_t>(from, 0);
    to = std::min(to, dataLength_);
    const int64_t unit = int64_t(sizeof(Ch));
    // Line breaks at or before the last line position were counted by an earlier call.
    if (*lastLinePos_ >= fileOffset_) from = std::max(from, (*lastLinePos_ - fileOffset_) / unit + 1);
    if (from >= to) return;
    engine_stats::Add(uint64_t(to - from));
    int64_t found = 0;
    int64_t lastBreak = -1;
    if constexpr (sizeof(Ch) == 1) {
        found = CountByteLineBreaks(data_, from, to, dataLength_, &lastBreak);
    } else {
        int64_t i = from;
#ifdef __SSE2__
        // Eight units at a time while the unit after them can be read; a unit is two mask bits.
        const __m128i lf = _mm_set1_epi16(short(bigEndian_ ? 0x0A00 : 0x000A));
        const __m128i cr = _mm_set1_epi16(short(bigEndian_ ? 0x0D00 : 0x000D));
        for (; i + 9 <= to || (i + 8 <= to && i + 8 < dataLength_); i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + 2 * i));
            const unsigned lfMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf)));
            const unsigned crMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, cr)));
            if (!(lfMask | crMask)) continue;
            const unsigned following = (lfMask >> 2) | (At(i + 8) == kLF ? 0xC000u : 0u);
            const unsigned breaks = lfMask | (crMask & ~following & 0xFFFFu);
            if (!breaks) continue;  // only CR LF pairs, counted at their LF
            found += Popcount16(breaks) / 2;
            lastBreak = i + (31 - __builtin_clz(breaks)) / 2;
        }
#endif
        for (; i < to; ++i) {
            const uint32_t u = At(i);
            if (u == kLF || (u == kCR && (i + 1 >= dataLength_ || At(i + 1) != kLF))) {
                ++found;
                lastBreak = i;
            }
        }
    }
    if (found > 0) {
        *lastLinePos_ = fileOffset_ + lastBreak * unit;
        *lineCount_ += found;
        lineCounted_ = true;
    }
}

template <class Ch>
int64_t TSearcherCore<Ch>::Search(uint8_t* data, int64_t units, bool lastBlock, int64_t fileOffset,
                                  int64_t* lastLinePos, int64_t* lineCount)
{
    using engine_state::scanPosition;
    using engine_state::windowEnd;
    data_ = data;
    length_ = dataLength_ = units;
    fileOffset_ = fileOffset;
    lastLinePos_ = lastLinePos;
    lineCount_ = lineCount;
    lineCounted_ = false;
    if (singleSet_) return SearchSingleSet();
    ClearStates();
    ++epoch_;
    if (!head_) return -1;

    if (!first_) return -1;
    bool fileStartMode = false;
    if (head_->kind == '^') {
        if (fileOffset == 0) {
            // The file start is a line start: the anchor may match nothing there.
            head_->op = '*';
            head_->minimum = 0;
            head_->maximum = kMaxRepeatCount;
            fileStartMode = true;
        } else {
            head_->op = '?';
            head_->minimum = head_->maximum = 1;
        }
        RebuildIfFormChanged();
    }
    if (lastBlock && last_->kind == '$') {
        // The end of the file ends the last line: a line feed past the data stands for it.
        if constexpr (sizeof(Ch) == 1) {
            data_[units] = '\n';
        } else {
            data_[2 * units] = bigEndian_ ? 0 : '\n';
            data_[2 * units + 1] = bigEndian_ ? '\n' : 0;
        }
        length_ = units + 1;
    }
    if (!first_) return -1;

    scanPosition = 0;
    int64_t window = maxSuffix_[0];
    if (window < kMaxRepeatCount) window *= 2;
    while (scanPosition < length_ && !engine_stats::OverBudget()) {
        windowEnd = std::min(SatAdd(scanPosition, window), length_);
        int64_t n = MatchNodeChain(first_, -1, -1) ? Verify() : -1;
        if (n >= 0) {
            int64_t h = windowEnd;
            if (head_->start >= 0) {
                h = head_->start;
            } else {
                for (const Node* q = head_->next; q; q = q->next) {
                    if (q->start >= 0) {
                        h = q->start;
                        break;
                    }
                }
            }
            bool refused = false;
            if (head_->kind == '^' && head_->source.size() == 2 && (h > 0 || fileOffset_ > 0)) refused = true;
            if (last_->kind == '$' && last_->source.size() == 2) {
                // The file ends here when only the stored line feed is left, or when the anchor
                // took a final CR LF and the stored line feed follows it.
                const bool crlf = last_->matched.size() == 2 && UnitValue(last_->matched[0]) == kCR &&
                                  UnitValue(last_->matched[1]) == kLF;
                const bool atEnd = lastBlock && (n == length_ || (n == length_ - 1 && crlf));
                if (!atEnd) refused = true;
            }
            if (fileStartMode && head_->start == -2 && h > 0) refused = true;
            if (!refused) {
                matchStart_ = h;
                if (head_->kind == '^' || head_->kind == '$') {
                    matchStart_ = h + int64_t(head_->matched.size());
                    head_->matched.clear();
                    head_->start = head_->end = -2;
                }
                if (last_->kind == '^' || last_->kind == '$') {
                    n -= int64_t(last_->matched.size());
                    last_->matched.clear();
                    last_->start = last_->end = -2;
                }
                // A lone anchor that took the stored line feed would end past the data.
                n = std::min(n, dataLength_);
                matchStart_ = std::min(matchStart_, n);
                CountLines(scanPosition, matchStart_);
                stateReset_ = false;
                return n;
            }
        }
        // The attempt failed at its first node (rather than after placing it, or it empty).
        const bool firstFailed = first_->start == -1;
        const bool exhausted = placementExhausted_;
        const int64_t attemptWindowEnd = windowEnd;
        const int64_t old = scanPosition;
        GetSkipLength();
        CountLines(old, scanPosition);
        const int64_t firstOwn = firstFailed ? CurrentOwn(first_->index) : 0;
        ClearStates();
        if (fileStartMode && lineCounted_) {
            head_->op = '?';
            head_->minimum = head_->maximum = 1;
            RebuildIfFormChanged();
            fileStartMode = false;
            continue;
        }
        if (!firstFailed || fileStartMode) continue;

        // The attempts that follow would fail at the first node as well: pass over them.
        int64_t target = scanPosition;
        if (!first_->set && first_->op == 0 && !first_->alternatives) {
            // A literal first node: each attempt whose window misses the next occurrence moves
            // on by the window less the literal's estimate.
            const int64_t step = window - firstOwn;
            if (step >= 1) {
                const int64_t d = NextOccurrence(first_, scanPosition);
                const int64_t m = d < 0 ? length_ - 1 : std::min(d, length_ - 1);
                if (m - window - scanPosition >= 0) {
                    target = scanPosition + ((m - window - scanPosition) / step + 1) * step;
                    matchStart_ = step;
                }
            }
        } else if (first_->set && exhausted) {
            if (placementEnd_ >= length_) {
                // Every start up to the end failed, and later attempts only try some of them.
                target = length_;
            } else if (first_->next && attemptWindowEnd == placementEnd_) {
                // A member must lie in the window before the first node can be placed.
                const int64_t d = NextSetCandidate(first_, placementEnd_, length_);
                if (d - window + 1 > target) {
                    target = d - window + 1;
                    matchStart_ = 1;
                }
            }
        }
        if (target > scanPosition) {
            CountLines(scanPosition, target);
            scanPosition = target;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// A pattern of one set
//
// Every attempt the general search makes fails at the set's first start that does not lie
// inside a character and whose run (to the data's end, at most the maximum) is long enough, or
// succeeds there; attempts move on one unit at a time, and an attempt refused by an exclusion
// moves on past the set's run. So the search is: the first such start, each refused one passed
// over. The line breaks before the match are all counted, as the attempts would count them.

template <class Ch>
int64_t TSearcherCore<Ch>::NextSingleSetStart(int64_t from) const
{
    int64_t i = from;
    if constexpr (sizeof(Ch) == 1) {
#ifdef __SSE2__
        switch (rangeCount_) {
        case 1: i = ScanByteRanges<1>(data_, i, length_, rangeVectors_); break;
        case 2: i = ScanByteRanges<2>(data_, i, length_, rangeVectors_); break;
        case 3: i = ScanByteRanges<3>(data_, i, length_, rangeVectors_); break;
        case 4: i = ScanByteRanges<4>(data_, i, length_, rangeVectors_); break;
        default: break;
        }
#endif
        while (i < length_ && !unitClass_[data_[i]]) ++i;
        engine_stats::Add(uint64_t(std::min(i + 1, length_) - from));
        return i;
    } else {
        for (; i < length_; ++i) {
            const uint32_t u = At(i);
            if (u >= 256 || unitClass_[u]) break;
        }
        return i;
    }
}

template <class Ch>
int64_t TSearcherCore<Ch>::SingleSetRun(const Node* p, int64_t c, int64_t* chars) const
{
    int64_t i = c, n = 0;
    const int64_t maximum = p->maximum;
    for (;;) {
        if constexpr (sizeof(Ch) == 1) {
            // Members of one byte each: one character per byte.
            const int64_t stop = std::min(length_, i + (maximum - n));
            const int64_t runFrom = i;
            while (i < stop && unitClass_[data_[i]] == 1) ++i;
            n += i - runFrom;
        }
        if (n >= maximum || i >= length_) break;
        const uint32_t u = sizeof(Ch) == 1 ? uint32_t(data_[i]) : At(i);
        const int cls = u < 256 ? unitClass_[u] : 2;
        if (cls == 0) break;
        if (cls == 1) {
            ++i;
        } else {
            const int k = SetCharAt(p, i, length_);
            if (k == 0) break;
            i += k;
        }
        ++n;
    }
    if constexpr (sizeof(Ch) == 1) engine_stats::Add(uint64_t(i - c) + 1);
    *chars = n;
    return i;
}

template <class Ch>
int64_t TSearcherCore<Ch>::SearchSingleSet()
{
    // Only this search ever changes the node's state, so nothing else needs clearing.
    Node* p = head_;
    ClearNode(p);
    const int64_t wanted = std::max(p->minimum, 1);
    int64_t c = 0;
    while (!engine_stats::OverBudget()) {
        c = NextSingleSetStart(c);
        if (c >= length_) break;
        if (utf8_ && data_[c] >= 0x80 && InsideUtf8Char(c)) {
            ++c;
            continue;
        }
        int64_t chars = 0;
        const int64_t e = SingleSetRun(p, c, &chars);
        if (chars == 0) {
            ++c;
            continue;
        }
        // Every later start inside a run too short is shorter still.
        if (chars < wanted) {
            c = e;
            continue;
        }
        p->start = c;
        p->end = e - 1;
        p->count = chars;
        AppendText(p, c, e);
        if (!exclusions_.empty() && Verify() < 0) {
            ClearNode(p);
            c = e;
            continue;
        }
        matchStart_ = c;
        CountLines(0, c);
        stateReset_ = false;
        return e;
    }
    CountLines(0, length_);
    matchStart_ = length_;
    return -1;
}

template <class Ch>
typename TSearcherCore<Ch>::Str TSearcherCore<Ch>::MatchText() const
{
    Str out;
    for (const Node* n : nodes_) out += n->matched;
    return out;
}

template <class Ch>
std::string TSearcherCore<Ch>::MatchBytes() const
{
    const Str text = MatchText();
    if constexpr (sizeof(Ch) == 1) {
        return text;
    } else {
        std::string out;
        AppendUtf16Bytes(out, text.data(), text.size(), bigEndian_);
        return out;
    }
}

template <class Ch>
void TSearcherCore<Ch>::MatchBytesTo(std::string& out) const
{
    out.clear();
    for (const Node* n : nodes_) {
        if constexpr (sizeof(Ch) == 1)
            out += n->matched;
        else
            AppendUtf16Bytes(out, n->matched.data(), n->matched.size(), bigEndian_);
    }
}

template <class Ch>
int64_t TSearcherCore<Ch>::MatchByteLength() const
{
    size_t units = 0;
    for (const Node* n : nodes_) units += n->matched.size();
    return int64_t(units * sizeof(Ch));
}

template class TSearcherCore<char>;
template class TSearcherCore<char16_t>;
