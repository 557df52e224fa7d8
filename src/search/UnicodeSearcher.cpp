/*
 * Searches UTF-16 text for one compiled pattern, turning the byte offsets of the CSearcher
 * interface into the 16-bit units m_core works in, and back. Both constructors end in Init, which
 * stores the replacement, compiles the pattern and builds the replace chain on the pattern's
 * nodes. Search leaves its match in m_core, where the match getters read it, so they belong after
 * a successful Search.
 */
#include "search/UnicodeSearcher.h"

#include "platform/Utf.h"

namespace {
std::u16string LittleEndianText(const std::string& bytes) { return BytesToUtf16(bytes.data(), bytes.size(), false); }
}  // namespace

CUnicodeSearcher::CUnicodeSearcher(const std::string* searchBytes, const std::string* replaceBytes)
    : m_core(false, GetMatchCase())
{
    std::u16string search, replace;
    if (searchBytes) search = LittleEndianText(*searchBytes);
    if (replaceBytes) replace = LittleEndianText(*replaceBytes);
    Init(searchBytes ? &search : nullptr, replaceBytes ? &replace : nullptr);
}

CUnicodeSearcher::CUnicodeSearcher(const std::u16string* search, const std::u16string* replace)
    : m_core(false, GetMatchCase())
{
    Init(search, replace);
}

void CUnicodeSearcher::Init(const std::u16string* search, const std::u16string* replace)
{
    ClearParseError();
    if (replace) {
        m_hasReplace = true;
        m_replace = *replace;
    }
    // The replacement is already stored here, so a searcher made without a pattern still has it
    // when SetExpression compiles one later.
    if (!search || search->empty()) return;
    m_core.Compile(*search);
    BuildReplaceChain();
}

void CUnicodeSearcher::BuildReplaceChain()
{
    m_replaceHead.reset();
    if (m_core.HasPattern())
        m_replaceHead =
            CUnicodeReplaceExpression::BuildReplaceChain(m_hasReplace ? &m_replace : nullptr, m_core.GetHead(), false);
}

void CUnicodeSearcher::SetExpression(const std::u16string& pattern)
{
    // The chain goes first because it refers to nodes that Compile is about to replace.
    m_replaceHead.reset();
    // The byte order is carried across Compile by hand, so a big-endian searcher stays one
    // whatever Compile does to the flag.
    const bool bigEndian = m_core.IsBigEndian();
    m_core.Compile(pattern);
    m_core.SetBigEndian(bigEndian);
    BuildReplaceChain();
}

void CUnicodeSearcher::SwapNodeBytes() { m_core.SetBigEndian(true); }

void CUnicodeSearcher::GetMatch(std::string& out) const { m_core.MatchBytesTo(out); }

int64_t CUnicodeSearcher::GetMatchLength() const { return m_core.MatchByteLength(); }

void CUnicodeSearcher::GetMatchString(std::u16string& out) const { out = m_core.MatchText(); }

void CUnicodeSearcher::GetReplacementString(std::u16string& out)
{
    if (m_replaceHead)
        out = m_replaceHead->BuildReplacement();
    else
        out.clear();
}

void CUnicodeSearcher::GetReplacement(std::string& out)
{
    // Written in the buffer's byte order, so a big-endian file gets big-endian replacements.
    if (m_replaceHead)
        out = m_replaceHead->BuildReplacementBytes(m_core.IsBigEndian());
    else
        out.clear();
}

int64_t CUnicodeSearcher::Search(char* data, int64_t length, int64_t, int64_t fileOffset1, int64_t fileOffset2,
                                 int64_t* lastLinePos, int64_t* lineCount, bool lastBlock)
{
    if (!m_core.HasPattern() || length < 0) return -1;
    // Lengths are halved into units while the file offset stays in bytes. An odd last byte is left
    // out: 7 bytes are searched as 3 units, and a match ending at unit 3 is returned as 6.
    const int64_t end = m_core.Search(reinterpret_cast<uint8_t*>(data), length / 2, lastBlock,
                                      fileOffset1 + fileOffset2, lastLinePos, lineCount);
    return end < 0 ? -1 : end * 2;
}

void CUnicodeSearcher::Reset(bool restartCounters)
{
    if (m_replaceHead) CUnicodeReplaceExpression::ResetCounters(m_replaceHead.get(), restartCounters);
    m_core.ResetHeadAnchor();
}

int64_t CUnicodeSearcher::GetMaxMatchLength() const
{
    const int64_t units = m_core.MaxMatchUnits();
    // The cap is tested before doubling, so a huge unit count cannot overflow int64_t.
    return units >= kMaxMatchLengthCap ? kMaxMatchLengthCap : std::min(units * 2, kMaxMatchLengthCap);
}
