#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/GrepExpression.h"

// The matcher shared by both searcher families: Ch is char for 8-bit text and char16_t for
// UTF-16. Everything inside works in unit indices; the searchers convert to byte offsets at
// their interface. UTF-16 buffers are read with explicit little- or big-endian loads, so node
// texts stay in native order and the buffer never has to be aligned.
template <class Ch>
class TSearcherCore {
public:
    using Str = std::basic_string<Ch>;
    using Node = TExpression<Ch>;

    TSearcherCore(bool utf8, bool matchCase);
    ~TSearcherCore();
    TSearcherCore(const TSearcherCore&) = delete;
    TSearcherCore& operator=(const TSearcherCore&) = delete;

    // Splits off the exclusions, compiles what is left and prepares the match order.
    void Compile(const Str& pattern);
    // Splits off the exclusions and compiles the main pattern, without the match order.
    void SetExpression(const Str& pattern);
    void SetEndNodes();
    // The buffer's byte order for UTF-16 (this searcher and its exclusions).
    void SetBigEndian(bool bigEndian);

    // Finds the next match in data[0, units). Returns the unit index just past it, or -1.
    // May write one line feed at data[units] (the caller keeps two spare bytes there).
    // fileOffset is in bytes, as are the line positions.
    int64_t Search(uint8_t* data, int64_t units, bool lastBlock, int64_t fileOffset, int64_t* lastLinePos,
                   int64_t* lineCount);

    // The match of the last successful search: node texts in chain order.
    Str MatchText() const;
    // The same as bytes in the buffer's byte order.
    std::string MatchBytes() const;
    // The same, into out (its storage is kept).
    void MatchBytesTo(std::string& out) const;
    // The size of MatchBytes.
    int64_t MatchByteLength() const;
    // The saturated sum the overlap is taken from, in units, not yet capped.
    int64_t MaxMatchUnits() const;
    // A head "^" goes back to "*" until the next search sets the form it needs.
    void ResetHeadAnchor();

    Node* GetHead() const { return head_; }
    bool HasPattern() const { return head_ != nullptr; }
    bool IsBigEndian() const { return bigEndian_; }
    int64_t GetMatchStart() const { return matchStart_; }
    const Str& GetMainPattern() const { return mainPattern_; }

    bool mustMatch = true;

private:
    void SplitExclusions(Str& pattern);
    void AddExclusion(const Str& pattern, bool mustMatch);
    void BuildMatchOrder();
    void RebuildIfFormChanged();
    void ComputeStaticEstimates();
    void ClearStates();
    void ClearAllStates();
    static void ClearNode(Node* n);
    void Touch(Node* n);

    uint32_t At(int64_t i) const;
    uint32_t Fold(uint32_t unit) const;
    bool CompareAt(const Str& op, int64_t pos) const;
    int SetCharAt(const Node* p, int64_t i, int64_t limit) const;
    int SetCharEndingAt(const Node* p, int64_t i, int64_t lowest) const;
    int Utf8LengthAt(int64_t i, int64_t limit) const;
    bool InsideUtf8Char(int64_t i) const;
    // Positions in [from, to) that do not lie inside a UTF-8 character.
    int64_t CountStarts(int64_t from, int64_t to) const;
    void AppendText(Node* p, int64_t from, int64_t to) const;
    void PrependText(Node* p, int64_t from, int64_t to) const;
    int64_t NextSetCandidate(const Node* p, int64_t from, int64_t end) const;
    int64_t NextSetStop(const Node* p, int64_t from, int64_t end) const;

    // Where the nearest placed node before or after p is (null: none).
    Node* PreviousPlaced(const Node* p) const;
    Node* NextPlaced(const Node* p) const;
    int64_t NextOccurrence(Node* literal, int64_t from);
    int64_t NextCandidate(Node* p, int64_t from, int64_t limit);

    // Estimates, in units. Maximum estimates never change between builds; current estimates
    // follow the nodes placed in the current attempt and are recomputed lazily from the end.
    int64_t OwnEstimate(const Node* n, bool current) const;
    int64_t RaisedEstimate(const Node* n, int64_t own, int64_t rest, bool current) const;
    int64_t CurrentOwn(int64_t i);
    int64_t CurrentSuffix(int64_t i);
    void RecomputeCurrent(int64_t down);
    void EstimateChanged(int64_t i);

    bool MatchNodeChain(Node* p, int64_t lower, int64_t upper);
    void PlaceBackward(Node* p, int64_t to);
    bool PlaceForward(Node* p, int64_t from, int64_t to);
    int64_t MatchForward(Node* p, int64_t limit, int64_t pos, int64_t* chars);
    int64_t MatchSetForward(Node* p, int64_t limit, int64_t pos, int64_t* chars);
    int64_t MatchBackward(Node* p, int64_t lowest, int64_t endPos, int64_t* chars);
    int64_t MatchSetBackward(Node* p, int64_t lowest, int64_t endPos, int64_t* chars);
    int64_t Verify();
    int64_t GetSkipLength();
    void CountLines(int64_t from, int64_t to);

    // A pattern that is one set and nothing else: the whole search is finding the first start
    // whose run is long enough, so it goes straight there.
    void PrepareSingleSet();
    int64_t SearchSingleSet();
    int64_t NextSingleSetStart(int64_t from) const;
    // The end (exclusive) of the run of the single set's characters from c; chars counts them.
    int64_t SingleSetRun(const Node* p, int64_t c, int64_t* chars) const;

    bool utf8_;
    bool matchCase_;
    bool bigEndian_ = false;

    Node* head_ = nullptr;  // owned
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::vector<Node*> nodes_;  // the chain in order
    std::vector<std::unique_ptr<TSearcherCore>> exclusions_;
    Str mainPattern_;
    // The form of a leading "^" the match order was last built for.
    char orderOp_ = 0;
    int orderMinimum_ = -1, orderMaximum_ = -1;

    std::vector<int64_t> maxSuffix_;                 // maximum chain estimates
    std::vector<int64_t> baseOwn_, baseSuffix_;      // current estimates with nothing placed
    std::vector<int64_t> curOwn_, curSuffix_;        // valid from validFrom_ to changedUpTo_
    int64_t changedUpTo_ = -1;                       // highest node placed in this attempt
    int64_t validFrom_ = 0;
    // 8-bit sets: the folded membership of every byte value, per node index; in UTF-8 the bytes
    // from 0x80 up are 2 (their character decides).
    std::vector<std::vector<uint8_t>> byteTables_;
    // The single set: per unit value below 256, 0 when it is no member as a whole character, 1
    // when it is one, 2 when the character it starts must be decoded. Units from 256 up are 2.
    bool singleSet_ = false;
    uint8_t unitClass_[256] = {};
    // The units of class 1 or 2 as at most kMaxRanges byte ranges, for a vector scan (8-bit):
    // per range its low end, then its span (high less low), each in sixteen bytes.
    static constexpr int kMaxRanges = 4;
    int rangeCount_ = 0;
    uint8_t rangeVectors_[2 * kMaxRanges][16] = {};

    std::vector<Node*> touched_;      // nodes whose state this attempt changed
    std::vector<uint64_t> placedBits_;  // the nodes placed in this attempt, by index

    // The current search.
    uint8_t* data_ = nullptr;
    int64_t length_ = 0;      // units, the stored line feed included
    int64_t dataLength_ = 0;  // units the caller handed over
    int64_t fileOffset_ = 0;
    int64_t* lastLinePos_ = nullptr;
    int64_t* lineCount_ = nullptr;
    bool lineCounted_ = false;
    int64_t matchStart_ = 0;
    bool stateReset_ = true;
    uint64_t epoch_ = 0;
    // Set by PlaceForward: the loop tried every start up to its end without placing the node.
    bool placementExhausted_ = false;
    int64_t placementEnd_ = 0;
};

extern template class TSearcherCore<char>;
extern template class TSearcherCore<char16_t>;
