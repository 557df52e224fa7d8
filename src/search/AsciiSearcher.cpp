/*
 * Runs a compiled pattern over blocks of 8-bit text and gives the match and its replacement as
 * bytes or as UTF-16. The matching is left to m_core; this class adds the replace chain, which is
 * built from the compiled pattern's nodes and so comes after Compile. The UTF-16 getters first
 * fetch the bytes and then decode them as UTF-8 or ANSI, as m_utf8 says.
 */
#include "search/AsciiSearcher.h"

#include "filemodel/StringHelpers.h"
#include "platform/Utf.h"

CAsciiSearcher::CAsciiSearcher(const std::string* search, const std::string* replace, bool utf8)
    : m_utf8(utf8), m_core(utf8, GetMatchCase())
{
    ClearParseError();
    if (replace) {
        m_hasReplace = true;
        m_replace = *replace;
    }
    if (search && !search->empty()) {
        m_core.Compile(*search);
        BuildReplaceChain();
    }
}

void CAsciiSearcher::BuildReplaceChain()
{
    m_replaceHead.reset();
    // Without a pattern the chain stays null, and GetReplacement then gives an empty text. An
    // absent replace text goes in as null, which keeps it distinct from an empty one.
    if (m_core.HasPattern())
        m_replaceHead = CReplaceExpression::BuildReplaceChain(m_hasReplace ? &m_replace : nullptr, m_core.GetHead(), m_utf8);
}

void CAsciiSearcher::SetExpression(const std::string& pattern)
{
    // Dropped before Compile, because the old chain refers to nodes that Compile replaces.
    m_replaceHead.reset();
    m_core.Compile(pattern);
    BuildReplaceChain();
}

void CAsciiSearcher::GetMatch(std::string& out) const { m_core.MatchBytesTo(out); }

int64_t CAsciiSearcher::GetMatchLength() const { return m_core.MatchByteLength(); }

void CAsciiSearcher::GetMatchString(std::u16string& out) const
{
    const std::string bytes = m_core.MatchBytes();
    if (m_utf8)
        out = Utf8ToUtf16(bytes.data(), bytes.size());
    else
        out = WxToUtf16(StringToWide(bytes, TextFormAnsi));
}

void CAsciiSearcher::GetReplacement(std::string& out)
{
    if (m_replaceHead)
        out = m_replaceHead->BuildReplacementBytes(false);
    else
        out.clear();
}

void CAsciiSearcher::GetReplacementString(std::u16string& out)
{
    std::string bytes;
    GetReplacement(bytes);
    if (m_utf8)
        out = Utf8ToUtf16(bytes.data(), bytes.size());
    else
        out = WxToUtf16(StringToWide(bytes, TextFormAnsi));
}

int64_t CAsciiSearcher::Search(char* data, int64_t length, int64_t, int64_t fileOffset1, int64_t fileOffset2,
                               int64_t* lastLinePos, int64_t* lineCount, bool lastBlock)
{
    if (!m_core.HasPattern() || length < 0) return -1;
    return m_core.Search(reinterpret_cast<uint8_t*>(data), length, lastBlock, fileOffset1 + fileOffset2, lastLinePos,
                         lineCount);
}

void CAsciiSearcher::Reset(bool restartCounters)
{
    if (m_replaceHead) CReplaceExpression::ResetCounters(m_replaceHead.get(), restartCounters);
    m_core.ResetHeadAnchor();
}

int64_t CAsciiSearcher::GetMaxMatchLength() const
{
    return std::min(m_core.MaxMatchUnits(), kMaxMatchLengthCap);
}
