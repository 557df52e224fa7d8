#include <algorithm>
#include <string>

#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"
#include "platform/Utf.h"
#include "run/HitLocation.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"

namespace {

constexpr uint32_t kLF = 0x0A;
constexpr uint32_t kCR = 0x0D;

bool IsControl8(uint8_t b) { return b < 32 || b == 127; }

}  // namespace

void CSearchReplaceRun::DescribeHit(const char* data, int64_t length, int64_t at, int64_t matchLength, wxString& row,
                                    CHitLocation& location)
{
    int64_t number = 0;
    const char* first = RecordHit(data, data + at, length, matchLength, &number, row);
    location.column = GetWideLength(first, data + at - first, m_textForm);
    if (m_textForm == TextFormBinary) {
        location.byteOffset = number;
    } else if (m_hasContentPath) {
        location.page = number;
    } else {
        location.line = number;
    }
    location.lineOffset = m_textForm == TextFormBinary ? 0 : LineOffsetOf(data, first - data, length);
    location.bytes.assign(data + at, size_t(matchLength));
    location.textForm = m_textForm;
}

const char* CSearchReplaceRun::RecordHit(const char* blockStart, const char* hitStart, int64_t blockLength,
                                         int64_t matchLength, int64_t* number, wxString& row)
{
    const int64_t d = hitStart - blockStart;
    const int64_t unit = UnitSize();
    const int form = m_textForm;
    const bool binary = form == TextFormBinary;
    int64_t maxBytes = std::max<int64_t>(options.maxDisplayChars, 2 * unit);
    maxBytes -= maxBytes % unit;

    auto isBreak = [&](int64_t at) {
        const uint32_t v = UnitAt(blockStart, at, blockLength);
        return binary ? IsControl8(uint8_t(v)) : v == kCR || v == kLF;
    };

    if (binary) {
        *number = m_bytesDone + d;
    } else {
        const uint32_t firstUnit = UnitAt(blockStart, d, blockLength);
        *number = (m_hasContentPath ? m_pageCountAtHit : m_lineCountAtHit) + 1 +
                  (firstUnit == kCR || firstUnit == kLF ? 1 : 0);
    }

    int64_t q = d;
    const int64_t lowest = d - maxBytes / 2;
    while (q > lowest && q > 0 && !isBreak(q)) q -= unit;
    int64_t start = q > 0 && q < d ? q + unit : q == d ? d : 0;
    // A block that begins with the previous line's break shows the hit's line only.
    if (start == 0 && d > 0 && isBreak(0)) start = unit;
    if (form == TextFormUtf8) start += SkipToUtf8Sequence(blockStart + start, d - start);

    int64_t end = std::min(blockLength, start + maxBytes);
    if (form == TextFormUtf8 && end > d + matchLength) {
        // Never show part of a character, also where the block's end cuts one.
        int64_t lead = end - 1;
        while (lead > d + matchLength && end - lead < 4 && (uint8_t(blockStart[lead]) & 0xC0) == 0x80) --lead;
        const auto b = uint8_t(blockStart[lead]);
        const int64_t announced = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (lead + announced > end) end = lead;
    }
    end -= (end - start) % unit;

    const std::string startMarker = MarkerBytes(kHitStartMarker, form);
    const std::string endMarker = MarkerBytes(kHitEndMarker, form);
    std::string out;
    out.reserve(size_t(std::max<int64_t>(end - start, 0)) + 2 * startMarker.size() + 2 * endMarker.size());
    bool endIn = false;
    int64_t p = start;
    for (; p < end; p += unit) {
        if (p == d) out += startMarker;
        if (p == d + matchLength && !endIn) {
            out += endMarker;
            endIn = true;
        }
        if (endIn && isBreak(p)) break;
        if (IsUtf16Form(form)) {
            // Controls (and the C1 range) are shown as blanks, so no character of the file can
            // pass for a marker.
            const uint32_t v = UnitAt(blockStart, p, blockLength);
            if (v < 32 || (v >= 127 && v <= 160)) {
                out += form == TextFormUtf16BE ? std::string("\0 ", 2) : std::string(" \0", 2);
            } else {
                out.append(blockStart + p, 2);
            }
        } else {
            const auto b = uint8_t(blockStart[p]);
            out += IsControl8(b) ? ' ' : char(b);
        }
    }
    if (p == d && d >= end) out += startMarker;
    if (!endIn) out += endMarker;
    StringToWide(out, row, form);
    return blockStart + start;
}

int64_t CSearchReplaceRun::LineOffsetOf(const char* blockStart, int64_t shownStart, int64_t blockLength) const
{
    (void)blockLength;
    const int64_t unit = UnitSize();
    const int64_t lineStart = m_lastLinePosAtHit < 0 ? 0 : m_lastLinePosAtHit + unit;
    const int64_t shown = m_bytesDone + shownStart;
    if (shown <= lineStart) return 0;
    if (lineStart >= m_bytesDone)
        return GetWideLength(blockStart + (lineStart - m_bytesDone), shown - lineStart, m_textForm);
    return m_lineCharsBeforeBlock + GetWideLength(blockStart, shownStart, m_textForm);
}

void CSearchReplaceRun::ReportHit(const wxString& row, const CHitLocation& location)
{
    if (!m_reporter) return;
    m_reporter->FileHeader(m_currentFile, false);
    m_reporter->AddHit(row, location, m_currentFile->GetDisplayName(), options.maxDisplayChars);
}
