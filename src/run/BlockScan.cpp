/*
 * Scans a file block by block for the current search pair and, in a writing pass, copies it to a
 * temporary file with the accepted hits replaced. ProcessBlock runs the literal or the pattern
 * scan, and both hand their hits to one routine that reports, asks and writes. Positions are
 * offsets into the block; adding m_bytesDone makes them file offsets. m_writePos marks how far the
 * block has been dealt with, and m_nextStart where the next block must begin, so a hit cut by the
 * block's end is found again. The literal probe has to be built for the pair before its scan.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wx/intl.h>

#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"
#include "platform/SafeReplace.h"
#include "platform/Utf.h"
#include "run/CandidateProbe.h"
#include "run/HitLocation.h"
#include "run/LineBreakCount.h"
#include "run/MatchCapitalization.h"
#include "run/Placeholders.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"
#include "search/Searcher.h"

namespace {

constexpr uint32_t kLF = 0x0A;
constexpr uint32_t kCR = 0x0D;
constexpr uint32_t kFF = 0x0C;
constexpr int64_t kOutputBufferSize = 64 * 1024;

// A failure is the caller's to report, as a row.
bool WriteAll(int fd, const char* data, int64_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, size_t(count));
        // A signal before any byte was written is no failure. A short write continues with the
        // rest, while a result of 0 counts as failure, so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= n;
    }
    return true;
}

}  // namespace

// Bytes to keep in front of a block so that the whole-word test can see the character before its
// first hit. Four hold the longest UTF-8 sequence or a surrogate pair; single-byte text needs one.
int64_t CSearchReplaceRun::LookBehind() const
{
    if (!m_currentPair || m_currentPair->usePatternEngine || !m_currentPair->wholeWord) return 0;
    return m_textForm == TextFormUtf8 || IsUtf16Form(m_textForm) ? 4 : 1;
}

// Reads one code unit in the text's byte order. A UTF-16 file with an odd length has no second
// byte at its end, and 0 stands in for it.
uint32_t CSearchReplaceRun::UnitAt(const char* data, int64_t at, int64_t length) const
{
    const auto b0 = uint8_t(data[at]);
    if (!IsUtf16Form(m_textForm)) return b0;
    const uint8_t b1 = at + 1 < length ? uint8_t(data[at + 1]) : 0;
    return m_textForm == TextFormUtf16BE ? uint32_t(b0) << 8 | b1 : uint32_t(b1) << 8 | b0;
}

// Moves the line and page counts over the bytes from "from" up to "to". Line feeds and form feeds
// count, a lone carriage return does not, and binary text counts nothing.
void CSearchReplaceRun::CountBreaks(const char* data, int64_t from, int64_t to, int64_t length)
{
    if (m_textForm == TextFormBinary) return;
    to = std::min(to, length);
    if (from >= to) return;
    const int64_t unit = UnitSize();

    // The slow path, for a range that starts at or before a break already counted. With
    // m_bytesDone 1000 and the last line break at 1040, a range from 30 skips the line feed at 40
    // but counts one at 50.
    if (m_lastLinePos >= m_bytesDone + from || m_lastPagePos >= m_bytesDone + from) {
        // Bytes read again (overlap, a failed partial match) never count a line or page twice.
        for (int64_t p = from; p < to; p += unit) {
            const uint32_t v = UnitAt(data, p, length);
            const int64_t offset = m_bytesDone + p;
            if (v == kLF && offset > m_lastLinePos) {
                m_lastLinePos = offset;
                ++m_lineCount;
            } else if (v == kFF && offset > m_lastPagePos) {
                m_lastPagePos = offset;
                ++m_pageCount;
            }
        }
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (unit == 1) {
        const BreakCount count = CountLineAndPageBytes(bytes + from, to - from);
        if (count.lines > 0) {
            // The counting routine gives no positions, so a search from the end finds the last
            // break, which the repeat test above needs next time.
            const auto* last = static_cast<const uint8_t*>(memrchr(bytes + from, int(kLF), size_t(to - from)));
            m_lastLinePos = m_bytesDone + (last - bytes);
            m_lineCount += count.lines;
        }
        if (count.pages > 0) {
            const auto* last = static_cast<const uint8_t*>(memrchr(bytes + from, int(kFF), size_t(to - from)));
            m_lastPagePos = m_bytesDone + (last - bytes);
            m_pageCount += count.pages;
        }
        return;
    }
    const bool bigEndian = m_textForm == TextFormUtf16BE;
    for (int64_t p = from; p < to; p += 2) {
        const uint8_t b0 = bytes[p];
        const uint8_t b1 = p + 1 < length ? bytes[p + 1] : 0;
        const uint8_t high = bigEndian ? b0 : b1;
        // A UTF-16 break has a zero high byte. U+010A also contains the byte 0x0A and must not
        // count as a line.
        if (high != 0) continue;
        const uint8_t low = bigEndian ? b1 : b0;
        if (low == kLF) {
            m_lastLinePos = m_bytesDone + p;
            ++m_lineCount;
        } else if (low == kFF) {
            m_lastPagePos = m_bytesDone + p;
            ++m_pageCount;
        }
    }
}

// Prepares two tables of the byte values a match may have at the pattern's first and last byte.
// They may let wrong positions through, since LiteralMatchAt decides. A caseless search in UTF-8
// or single-byte text reads m_foldedSearch, which must already belong to this pair.
void CSearchReplaceRun::BuildLiteralProbe(const CStringPair* pair, int form)
{
    const std::string& pattern = pair->searchBytes;
    std::fill(std::begin(m_probeFirst), std::end(m_probeFirst), false);
    std::fill(std::begin(m_probeEnd), std::end(m_probeEnd), false);
    m_probeVector = false;
    m_probeLast = pattern.empty() ? 0 : int64_t(pattern.size()) - 1;
    if (pattern.empty()) return;
    auto fill = [&](size_t i, bool* table) {
        const auto exact = uint8_t(pattern[i]);
        if (pair->caseSensitive) {
            table[exact] = true;
        } else if (IsUtf16Form(form)) {
            std::fill(table, table + 256, true);
        } else if (form == TextFormUtf8) {
            // An ASCII byte of the folded pattern only ever meets an ASCII byte of the text.
            const auto folded = uint8_t(m_foldedSearch[i]);
            if (folded >= 0x80) {
                std::fill(table, table + 256, true);
                return;
            }
            // Folds ASCII to upper case, so a folded "K" marks both "K" and "k".
            for (int b = 0; b < 0x80; ++b) {
                const int f = b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b;
                if (f == folded) table[b] = true;
            }
        } else {
            const auto folded = uint8_t(m_foldedSearch[i]);
            for (int b = 0; b < 256; ++b) {
                if (b == exact || UpperAnsiByte(uint8_t(b)) == folded) table[b] = true;
            }
        }
    };
    fill(0, m_probeFirst);
    fill(size_t(m_probeLast), m_probeEnd);
    // Lists the marked bytes if there are at most two. A single one is stored twice, so that both
    // slots are filled.
    auto values = [](const bool* table, uint8_t* out) {
        int n = 0;
        for (int b = 0; b < 256; ++b) {
            if (!table[b]) continue;
            if (n == 2) return false;
            out[n++] = uint8_t(b);
        }
        if (n == 1) out[1] = out[0];
        return n > 0;
    };
    // The vector search needs at most two values at each end, as a case-sensitive pattern has.
    // Caseless UTF-16 marks all 256 and goes through the table loop instead.
    m_probeVector = values(m_probeFirst, m_probeFirstValues) && values(m_probeEnd, m_probeEndValues);
}

// Returns the first position up to last where both probe bytes fit, or -1. last must leave room
// for the whole pattern, because the byte at p + k is read. The vector search advances p, and the
// plain loop takes over from there.
int64_t CSearchReplaceRun::NextCandidate(const char* data, int64_t from, int64_t last) const
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const int64_t unit = UnitSize();
    const int64_t k = m_probeLast;
    int64_t p = from;
    if (m_probeVector) {
        const int64_t candidate = FindProbeCandidate(bytes, &p, last, k, m_probeFirstValues, m_probeEndValues, unit);
        if (candidate >= 0) return candidate;
    }
    for (; p <= last; p += unit) {
        if (m_probeFirst[bytes[p]] && m_probeEnd[bytes[p + k]]) return p;
    }
    return -1;
}

// The pattern must not be empty and its full length must lie inside the block; ScanLiteral ensures
// both. Lengths are in bytes, so UTF-16 text compares half as many units.
bool CSearchReplaceRun::LiteralMatchAt(const char* text) const
{
    const std::string& pattern = m_currentPair->searchBytes;
    const size_t length = pattern.size();
    if (m_currentPair->caseSensitive) return text[0] == pattern[0] && std::memcmp(text, pattern.data(), length) == 0;
    switch (m_textForm) {
    case TextFormUtf8:
        return CompareUtf8Folded(m_foldedSearch, text, length);
    case TextFormUtf16LE:
    case TextFormUtf16BE:
        return CompareFoldedWide(m_foldedSearch16, reinterpret_cast<const unsigned char*>(text), length / 2,
                                 m_textForm == TextFormUtf16BE);
    default:
        for (size_t i = 0; i < length; ++i) {
            const auto t = uint8_t(text[i]);
            if (t != uint8_t(pattern[i]) && UpperAnsiByte(t) != uint8_t(m_foldedSearch[i])) return false;
        }
        return true;
    }
}

// Gives 1 for a word character and 0 for anything else, including no character at all and
// malformed UTF-8.
int CSearchReplaceRun::WordCharBefore(const char* data, int64_t at) const
{
    if (at <= 0) return 0;
    char32_t c = 0;
    if (IsUtf16Form(m_textForm)) {
        if (at < 2) return 0;
        c = UnitAt(data, at - 2, at);
        if (IsLowSurrogate(c) && at >= 4) {
            const uint32_t high = UnitAt(data, at - 4, at);
            // A surrogate pair is joined into one character: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            if (IsHighSurrogate(high)) c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
        }
    } else if (m_textForm == TextFormUtf8) {
        int64_t lead = at - 1;
        while (lead > 0 && at - lead < 4 && (uint8_t(data[lead]) & 0xC0) == 0x80) --lead;
        size_t length = 0;
        // The bytes stepped over must form exactly one sequence. After "a" and a stray 0x80 the
        // span is 2 bytes but the valid sequence is 1, so this is no word character.
        if (ValidUtf8SequenceLength(data + lead, size_t(at - lead)) != size_t(at - lead)) return 0;
        c = DecodeUtf8Char(data + lead, size_t(at - lead), &length);
    } else {
        c = AnsiCodePage::Current().Decode(uint8_t(data[at - 1]));
    }
    return IsWordChar(c) ? 1 : 0;
}

// Besides 1 and 0 there is -1 for "not known yet", when the character lies wholly or partly beyond
// a full block. At the end of the file the answer is 0, so a word may end there.
int CSearchReplaceRun::WordCharAfter(const char* data, int64_t at, int64_t length) const
{
    // What follows the end of a full block is read with the next one.
    const int unknown = m_blockFull ? -1 : 0;
    if (at >= length) return unknown;
    char32_t c = 0;
    if (IsUtf16Form(m_textForm)) {
        if (at + 2 > length) return unknown;
        c = UnitAt(data, at, length);
        if (IsHighSurrogate(c)) {
            if (at + 4 > length) return unknown;
            const uint32_t low = UnitAt(data, at + 2, length);
            if (IsLowSurrogate(low)) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    } else if (m_textForm == TextFormUtf8) {
        const auto lead = uint8_t(data[at]);
        // The lead byte tells how many bytes to expect. With 0xE2 and just two bytes left in a
        // full block, the answer has to wait for the third.
        const int64_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + announced > length) return unknown;
        const size_t n = ValidUtf8SequenceLength(data + at, size_t(length - at));
        if (n == 0) return 0;
        size_t used = 0;
        c = DecodeUtf8Char(data + at, n, &used);
    } else {
        c = AnsiCodePage::Current().Decode(uint8_t(data[at]));
    }
    return IsWordChar(c) ? 1 : 0;
}

// Returns the hits found and sets the replacements made. Whatever the scan leaves untouched, or
// the whole block for another operation, is copied as it is in a writing pass.
int64_t CSearchReplaceRun::ProcessBlock(int64_t length, char* data, int64_t* replacements)
{
    *replacements = 0;
    ForgetBlockMemos();
    m_writePos = m_context;
    m_nextStart = length;
    int64_t hits = 0;
    if (m_currentPair->operation == ReplaceHits) {
        hits = m_currentPair->usePatternEngine ? ScanPattern(length, data, replacements)
                                               : ScanLiteral(length, data, replacements);
    }
    if (m_stop) return hits;
    if (m_blockFull) {
        // Every block moves on by at least half its length, so no setting can stall a pass.
        const int64_t unit = UnitSize();
        // The minimum advance is kept on a unit boundary. A 10-byte UTF-16 block with 4 bytes of
        // context gives 5, rounded to 6, which also equals the context plus one unit.
        int64_t floor = (length + 1) / 2;
        floor += floor % unit;
        floor = std::max(floor, m_context + unit);
        const int64_t scanned = m_nextStart;
        // Starting before m_writePos would handle finished bytes twice, so that is the lower bound
        // even when the scan asked for less.
        m_nextStart = std::clamp(std::max(m_nextStart, floor), m_writePos, length);
        // Bytes passed over this way are never scanned, but their line breaks still count.
        if (m_nextStart > scanned) CountBreaks(data, scanned, m_nextStart, length);
    }
    if (m_passWrites) {
        // A full block is written up to the next block's start and no further, since the bytes
        // after it come again with that block. The last block is written to its end.
        const int64_t end = m_blockFull ? m_nextStart : length;
        if ((end > m_writePos && !WriteUnchanged(data + m_writePos, end - m_writePos)) || !FlushOutput()) {
            ReportError(_("Error writing replace string to temp file"));
            m_stop = true;
        }
        m_writePos = std::max(m_writePos, end);
    }
    return hits;
}

int64_t CSearchReplaceRun::ScanLiteral(int64_t length, char* data, int64_t* replacements)
{
    const int64_t patternLength = int64_t(m_currentPair->searchBytes.size());
    const int64_t unit = UnitSize();
    int64_t hits = 0;
    // A pattern that cannot occur in this text form leaves m_nextStart at the block's end, as
    // ProcessBlock set it.
    if (patternLength == 0 || !m_searchEncodable || patternLength % unit != 0) return 0;
    int64_t r = m_context;
    const int64_t last = length - patternLength;
    // Breaks are counted only as far as a hit or the next block needs them: the bytes before
    // counted are done.
    int64_t counted = r;
    while (r <= last) {
        const int64_t candidate = NextCandidate(data, r, last);
        if (candidate < 0) {
            // Moves r to the first unit past last. With length 10, a 3-byte pattern and unit 1,
            // last is 7 and r becomes 8: bytes 8 and 9 may begin a hit and are read again.
            r += ((last - r) / unit + 1) * unit;
            break;
        }
        r = candidate;
        if (LiteralMatchAt(data + r)) {
            bool accept = true;
            if (m_currentPair->wholeWord) {
                if (WordCharBefore(data, r) == 1) {
                    accept = false;
                } else {
                    const int after = WordCharAfter(data, r + patternLength, length);
                    if (after < 0) {
                        CountBreaks(data, counted, r, length);
                        // The following character is unknown, so the hit is neither counted nor
                        // handled now. The next block begins with it and decides.
                        m_nextStart = r;
                        return hits;
                    }
                    accept = after == 0;
                }
            }
            if (accept) {
                CountBreaks(data, counted, r, length);
                // Counts are saved before the hit's own breaks are added, so a hit that spans
                // lines is placed on the line where it begins.
                m_lineCountAtHit = m_lineCount;
                m_pageCountAtHit = m_pageCount;
                m_lastLinePosAtHit = m_lastLinePos;
                CountBreaks(data, r, r + patternLength, length);
                counted = r + patternLength;
                if (!HandleHit(data, length, r, patternLength, replacements, &hits)) return hits;
                // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2. A rejected position
                // moves on by a single unit instead.
                r += patternLength;
                continue;
            }
        }
        r += unit;
    }
    // After a file's last block nothing reads the counts again.
    if (m_blockFull) CountBreaks(data, counted, r, length);
    m_nextStart = std::max(r, m_writePos);
    return hits;
}

// Works like the literal scan, but the length of a match is not known beforehand, so the tail of a
// full block is held back by the longest possible match.
int64_t CSearchReplaceRun::ScanPattern(int64_t length, char* data, int64_t* replacements)
{
    CSearcher* searcher = m_currentPair->GetSearcher(m_textForm);
    const int64_t unit = UnitSize();
    // A leading "^" takes its form from where each search starts, and the longest match with
    // it: asked before the block's first search, the answer would be the one left by the last
    // search, perhaps of another file, so a file's blocks would depend on the files before it.
    int64_t keep = -1;
    auto keepBack = [&] {
        if (keep < 0) {
            keep = searcher->GetMaxMatchLength();
            // Rounded up to whole units, so a limit of 7 bytes becomes 8 in UTF-16.
            keep += keep % unit;
        }
        return keep;
    };
    const int64_t half = (length + 1) / 2;
    int64_t hits = 0;
    int64_t r = m_context;
    while (r < length) {
        const int64_t end = searcher->Search(data + r, length - r, length, m_bytesDone, r, &m_lastLinePos, &m_lineCount,
                                             !m_blockFull);
        if (end < 0) break;
        const int64_t matchLength = searcher->GetMatchLength();
        // The search result is the match's end counted from r: with r 100, end 12 and a match of 5
        // bytes, the match starts at 107.
        const int64_t at = std::max(r + end - matchLength, r);
        if (m_blockFull && length - at < keepBack()) {
            // The block's end may have cut this match short: the next block starts with it, and
            // with the line break before it, which a leading "^" matched but the match leaves
            // out: without it the next block would not find the match again.
            int64_t from = at;
            // Goes back two units at most, enough for a CR LF pair, and never before r.
            while (from - unit >= r && from > at - 2 * unit) {
                const uint32_t before = UnitAt(data, from - unit, length);
                if (before != kCR && before != kLF) break;
                from -= unit;
            }
            // Holding back a match from the first half would gain nothing, because ProcessBlock
            // moves the next start to the half at least and would pass over it. Such a match is
            // taken as it stands.
            if (from >= half) {
                m_nextStart = from;
                return hits;
            }
        }
        m_lineCountAtHit = m_lineCount;
        m_pageCountAtHit = m_pageCount;
        m_lastLinePosAtHit = m_lastLinePos;
        if (MayHoldBreak(data, at, at + matchLength)) CountBreaks(data, at, at + matchLength, length);
        if (!HandleHit(data, length, at, matchLength, replacements, &hits)) return hits;
        // An empty match is never reported twice: the scan moves on one unit.
        r = matchLength == 0 ? at + unit : at + matchLength;
    }
    // With length 1000 and 50 bytes kept back, the next block starts at 950, or later if r or
    // m_writePos is already beyond that.
    m_nextStart = std::max({r, length - keepBack(), m_writePos});
    return hits;
}

// Returns whether the scan may go on. In a writing pass the bytes since m_writePos go out first,
// followed by the replacement or the hit's own bytes. m_writePos then stands behind the hit, so
// nothing is lost or written twice.
bool CSearchReplaceRun::HandleHit(char* data, int64_t length, int64_t at, int64_t matchLength, int64_t* replacements,
                                  int64_t* hits)
{
    ++*hits;
    // Prompt modes 1 and 2 replace at once and mode 0 asks; with another value, or once the rest
    // of the file is skipped, the hit stays as it is.
    const bool withoutAsking = (options.promptMode == 1 || options.promptMode == 2) && !m_skipRestOfFile;
    CRowText& row = m_hitRow;
    row.Clear();
    CHitLocation location;
    if (!m_skipRestOfFile) {
        DescribeHit(data, length, at, matchLength, row, location);
        if (options.showHitRows) ReportHit(row, location);
    }

    const bool replacing = m_passWrites;
    bool replaceIt = false;
    if (replacing) {
        GetReplaceText(data + at, matchLength);
        if (withoutAsking) {
            replaceIt = true;
        } else if (options.promptMode == 0 && !m_skipRestOfFile) {
            replaceIt = m_replaceRestOfFile || m_replaceAllRemaining || ConfirmReplace(row.ToString(), location);
        }
    } else if (options.showReplaceText) {
        GetReplaceText(data + at, matchLength);
    }
    // The run may have been stopped while this hit was reported or confirmed; then nothing of it
    // is written.
    if (m_stop) return false;

    if (replacing) {
        if (replaceIt) {
            if (options.showReplaceText) ReportInfo(m_currentReplaceText);
            // A replacement makes the pass file even when it removes the hit and adds nothing.
            if (!WriteUnchanged(data + m_writePos, at - m_writePos) || !EnsurePassFile() ||
                !WriteOutput(m_hitReplaceBytes.data(), int64_t(m_hitReplaceBytes.size()))) {
                ReportError(_("Error writing to temp file"));
                m_stop = true;
                return false;
            }
            // Counts the net shrinkage, so it can go negative: 3 bytes replaced by 5 add -2.
            m_bytesRemoved += matchLength - int64_t(m_hitReplaceBytes.size());
            ++*replacements;
            // The scan goes on after the one replacement, and later hits are copied unchanged.
            if (options.oneHit) m_skipRestOfFile = true;
        } else if (!WriteUnchanged(data + m_writePos, at + matchLength - m_writePos)) {
            ReportError(_("Error writing to temp file"));
            m_stop = true;
            return false;
        }
        m_writePos = at + matchLength;
        return true;
    }
    if (options.showReplaceText) ReportInfo(m_currentReplaceText);
    m_writePos = at + matchLength;
    return !options.oneHit;
}

// Builds the text to show and the bytes to write. Case is adjusted first, then file placeholders
// are expanded, and the found text goes in last, so it is neither recapitalised nor searched for
// file placeholders.
void CSearchReplaceRun::GetReplaceText(const char* found, int64_t foundLength)
{
    std::string base;
    if (m_currentPair->usePatternEngine && !m_skipRestOfFile) {
        // The replacement belongs to the searcher's latest match, so it has to be fetched before
        // the next search.
        m_currentPair->GetSearcher(m_textForm)->GetReplacement(base);
    } else {
        base = m_currentPair->replaceBytes;
    }
    // Each hit's replacement starts from the pass's replace bytes, which never change, so one
    // hit's expansion or capitalisation never leaks into the next.
    wxString text = StringToWide(base, m_textForm);
    bool changed = false;
    if (options.replaceProcessing == 1) {
        CapitalizeWords(text, true, false);
        changed = true;
    } else if (options.replaceProcessing == 2) {
        MatchCapitalization(StringToWide(std::string(found, size_t(foundLength)), m_textForm), text);
        changed = true;
    }
    if (m_currentFile && ExpandPlaceholders(text, m_currentFile->GetFullPath())) changed = true;
    const int64_t foundCount = IsUtf16Form(m_textForm) ? foundLength / 2 : foundLength;
    if (ExpandFoundPlaceholder(text, found, foundCount, m_textForm) > 0) changed = true;
    m_currentReplaceText = text;
    // Unchanged text uses the original bytes, because a trip through wide characters could alter
    // bytes that do not convert.
    if (changed) {
        WideToBytes(text, m_hitReplaceBytes, m_textForm);
    } else {
        m_hitReplaceBytes = base;
    }
}

bool CSearchReplaceRun::WriteOutput(const char* data, int64_t count)
{
    if (count <= 0) return true;
    if (CheckFileStep(FileStep::Write) != 0 || !m_outputTemp) return false;
    // Many hits come as two small pieces each: gathered, they take one system call per block.
    if (int64_t(m_outputBuffer.size()) + count > kOutputBufferSize && !FlushOutput()) return false;
    // Large pieces bypass the buffer. Order is kept, because with anything buffered the check
    // above has already flushed it.
    if (count >= kOutputBufferSize) return WriteAll(m_outputTemp->fd(), data, count);
    m_outputBuffer.append(data, size_t(count));
    return true;
}

bool CSearchReplaceRun::FlushOutput()
{
    if (m_outputBuffer.empty()) return true;
    const bool written =
        m_outputTemp && WriteAll(m_outputTemp->fd(), m_outputBuffer.data(), int64_t(m_outputBuffer.size()));
    // Cleared even after a failure, so the same bytes are not sent twice; the caller must end the
    // pass when this returns false.
    m_outputBuffer.clear();
    return written;
}
