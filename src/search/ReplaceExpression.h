#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/Calculator.h"
#include "search/GrepExpression.h"
#include "search/ReplaceFormat.h"

// No replacement grows beyond this many bytes: a fill over a long match, or many references to
// it, is cut here instead of exhausting memory.
constexpr int64_t kMaxReplacementBytes = int64_t(16) << 20;

// One node of a compiled replace text: literal text, or a reference "%k" to a node of the search
// chain, which may upper- or lower-case the matched text, replace it by a fill text, count, or
// print the matched number through a format with an optional expression. Ch is char for 8-bit
// text and char16_t for UTF-16; all texts, the search nodes' matched texts included, are in
// native unit order, and only BuildReplacementBytes writes the buffer's byte order.
//
// The base's alternatives field holds the referenced search node, which belongs to the search
// chain; numeric holds the counter direction (0 none, 1 up, 2 down). The chain is owned by its
// head, like a search chain.
template <class Ch> class TReplaceExpression : public TExpression<Ch> {
public:
    using Base = TExpression<Ch>;
    using Str = typename Base::Str;
    using View = std::basic_string_view<Ch>;

    enum CaseMode { kCaseNone = 0, kCaseUpper = 1, kCaseLower = 2, kCaseFill = 3 };

    // Builds this node after previous (may be null) and, when text is given, compiles it, adding
    // further nodes for the rest of the text. References resolve against searchHead's chain,
    // which must outlive the replace chain.
    TReplaceExpression(Base* searchHead, const Str* text, TReplaceExpression* previous, bool utf8);
    ~TReplaceExpression() override;

    // The replace chain of a searcher: without a replace text an empty literal node, so a
    // searcher always has one.
    static std::unique_ptr<TReplaceExpression> BuildReplaceChain(const Str* text, Base* searchHead,
                                                                 bool utf8);

    // Compiles the front of text into this node; returns the text for the next node.
    Str Parse(const Str& text) override;

    // The replacement for the search chain's current match, in native unit order. Every call
    // steps the chain's counters.
    Str BuildReplacement();
    // The same as bytes in the buffer's byte order: 8-bit text as it is, UTF-16 high byte first
    // when bigEndian.
    std::string BuildReplacementBytes(bool bigEndian);

    // Turns the matched text of the referenced node into this node's output.
    void FormatReference(Str& text);

    // Counting nodes from node on go back to their start value (or to unset, so they seed from
    // their next match) when restart is true and they may restart.
    static void ResetCounters(TReplaceExpression* node, bool restart);

    const Base* GetReference() const { return this->alternatives; }
    TReplaceExpression* GetNext() const { return static_cast<TReplaceExpression*>(this->next); }

    Base* searchHead = nullptr;
    int caseMode = kCaseNone;
    Str format; // the printf format, or the fill text in fill mode
    std::unique_ptr<CCalcNode> calculator;

    // 64-bit counters: they step with wrap-around and can never collide with an unset marker.
    std::optional<int64_t> counter;
    std::optional<int64_t> counterStartValue;

private:
    // Parse on a view of the rest of the text: returns the units it took.
    size_t ParseFront(View text);
    void MakeLiteral(View text);
    Base* FindReference(Ch k) const;
    size_t ParseStartValue(View text, size_t i, Ch closer);
    size_t ParseFormat(View text, size_t i);
    size_t ParseFill(View text, size_t i);
    void ApplyFormat(Str& text);
    void StepCounter(Str& text);
    void ChangeCase(Str& text) const;
    void Fill(Str& text) const;

    FormatConversion m_conversion;
    // The calculator's E1 is bound to these for good.
    double m_boundDouble = 0;
    int m_boundInt = 0;
    int64_t m_boundInt64 = 0;
};

using CReplaceExpression = TReplaceExpression<char>;
using CUnicodeReplaceExpression = TReplaceExpression<char16_t>;

extern template class TReplaceExpression<char>;
extern template class TReplaceExpression<char16_t>;
