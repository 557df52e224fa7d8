#pragma once
#include <string>

#include <memory>

#include "search/ReplaceExpression.h"
#include "search/SearchCore.h"
#include "search/Searcher.h"

// The searcher for 8-bit text: ANSI, binary, and UTF-8 when utf8 is set (then characters of
// two to four bytes are handled whole).
class CAsciiSearcher : public CSearcher {
public:
    // Either text may be absent (null). Clears the parse-error text and copies the match-case
    // flag; a searcher without a search text finds nothing.
    CAsciiSearcher(const std::string* search, const std::string* replace, bool utf8);

    void GetMatch(std::string& out) const override;
    int64_t GetMatchLength() const override;
    void GetMatchString(std::u16string& out) const override;
    void GetReplacement(std::string& out) override;
    void GetReplacementString(std::u16string& out) override;
    int64_t Search(char* data, int64_t length, int64_t blockLength, int64_t fileOffset1, int64_t fileOffset2,
                   int64_t* lastLinePos, int64_t* lineCount, bool lastBlock) override;
    void Reset(bool restartCounters) override;
    int64_t GetMaxMatchLength() const override;

    // Compiles a pattern text in place of the current one (exclusions split off) with its match
    // order; the replace text stays as it is.
    virtual void SetExpression(const std::string& pattern);

    bool IsUtf8() const { return m_utf8; }
    const std::string& GetMainPattern() const { return m_core.GetMainPattern(); }
    const CGrepExpression* GetHead() const { return m_core.GetHead(); }
    // After a failed attempt inside the last search: how far it advanced; after a match: where
    // the match starts.
    int64_t GetMatchStart() const { return m_core.GetMatchStart(); }

private:
    void BuildReplaceChain();

    bool m_utf8;
    TSearcherCore<char> m_core;
    bool m_hasReplace = false;
    std::string m_replace;
    // Refers to nodes of m_core's chain, so it is rebuilt whenever that chain is.
    std::unique_ptr<CReplaceExpression> m_replaceHead;
};
