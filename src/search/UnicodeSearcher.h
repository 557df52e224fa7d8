#pragma once
#include <string>

#include <memory>

#include "search/ReplaceExpression.h"
#include "search/SearchCore.h"
#include "search/Searcher.h"

// The searcher for UTF-16 text. Offsets and lengths at its interface are bytes; the buffer is
// little-endian unless SwapNodeBytes made this a big-endian searcher.
class CUnicodeSearcher : public CSearcher {
public:
    // From UTF-16LE bytes (the run's texts for the UTF-16 forms); either may be absent.
    CUnicodeSearcher(const std::string* searchBytes, const std::string* replaceBytes);
    // From UTF-16 texts.
    CUnicodeSearcher(const std::u16string* search, const std::u16string* replace);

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
    virtual void SetExpression(const std::u16string& pattern);

    // Makes this the searcher of big-endian text (its exclusions included): buffers are read,
    // and matches and replacements written, high byte first. Node texts stay as they are.
    void SwapNodeBytes();
    bool IsBigEndian() const { return m_core.IsBigEndian(); }

    const std::u16string& GetMainPattern() const { return m_core.GetMainPattern(); }
    const CUnicodeExpression* GetHead() const { return m_core.GetHead(); }
    int64_t GetMatchStart() const { return m_core.GetMatchStart() * 2; }

private:
    void Init(const std::u16string* search, const std::u16string* replace);

    void BuildReplaceChain();

    TSearcherCore<char16_t> m_core;
    bool m_hasReplace = false;
    std::u16string m_replace;
    // Refers to nodes of m_core's chain, so it is rebuilt whenever that chain is.
    std::unique_ptr<CUnicodeReplaceExpression> m_replaceHead;
};
