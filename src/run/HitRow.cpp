#include <algorithm>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"
#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"
#include "run/HitLocation.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"

namespace {

constexpr uint32_t kLF = 0x0A;
constexpr uint32_t kCR = 0x0D;

bool IsControl8(uint8_t b) { return b < 32 || b == 127; }

// Widens the bytes from p up to the first one above 0x7F (at most n), controls as blanks;
// returns how many it took.
size_t WidenShownAscii(const char* p, size_t n, wchar_t* out)
{
    size_t i = 0;
#ifdef __SSE2__
    static_assert(sizeof(wchar_t) == 4, "wide characters of 32 bits");
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i del = _mm_set1_epi8(127);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v)) break;
        // Every byte is below 0x80 here, so the signed comparison finds the controls.
        const __m128i control = _mm_or_si128(_mm_cmplt_epi8(v, blank), _mm_cmpeq_epi8(v, del));
        v = _mm_or_si128(_mm_andnot_si128(control, v), _mm_and_si128(control, blank));
        const __m128i low = _mm_unpacklo_epi8(v, zero);
        const __m128i high = _mm_unpackhi_epi8(v, zero);
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; i < n; ++i) {
        const auto b = uint8_t(p[i]);
        if (b >= 0x80) break;
        out[i] = IsControl8(b) ? L' ' : wchar_t(b);
    }
    return i;
}

// The first line break (CR or LF) in p[0, n), or n.
int64_t FirstLineBreak(const char* p, int64_t n)
{
    if (n <= 16) {
        int64_t i = 0;
        while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
        return i;
    }
    const void* lf = std::memchr(p, '\n', size_t(n));
    const int64_t lfAt = lf ? static_cast<const char*>(lf) - p : n;
    const void* cr = std::memchr(p, '\r', size_t(lfAt));
    return cr ? static_cast<const char*>(cr) - p : lfAt;
}

// The last line break in p[0, n), or -1.
int64_t LastLineBreak(const char* p, int64_t n)
{
    if (n <= 16) {
        int64_t i = n - 1;
        while (i >= 0 && p[i] != '\n' && p[i] != '\r') --i;
        return i;
    }
    const void* lf = memrchr(p, '\n', size_t(n));
    const int64_t lfAt = lf ? static_cast<const char*>(lf) - p : -1;
    const void* cr = memrchr(p + lfAt + 1, '\r', size_t(n - lfAt - 1));
    return cr ? static_cast<const char*>(cr) - p : lfAt;
}

}  // namespace

void CSearchReplaceRun::DescribeHit(const char* data, int64_t length, int64_t at, int64_t matchLength, CRowText& row,
                                    CHitLocation& location)
{
    int64_t number = 0;
    int64_t column = 0;
    const char* first = RecordHit(data, data + at, length, matchLength, &number, &column, row);
    location.column = column;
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
                                         int64_t matchLength, int64_t* number, int64_t* column, CRowText& row)
{
    const int64_t d = hitStart - blockStart;
    const int64_t unit = UnitSize();
    const int form = m_textForm;
    const bool binary = form == TextFormBinary;
    const bool wide = IsUtf16Form(form);
    int64_t maxBytes = std::max<int64_t>(options.maxDisplayChars, 2 * unit);
    maxBytes -= maxBytes % unit;

    auto isBreak = [&](int64_t at) {
        if (!wide) {
            const auto b = uint8_t(blockStart[at]);
            return binary ? IsControl8(b) : b == kCR || b == kLF;
        }
        const uint32_t v = UnitAt(blockStart, at, blockLength);
        return v == kCR || v == kLF;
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
    if (wide || binary) {
        while (q > lowest && q > 0 && !isBreak(q)) q -= unit;
    } else {
        // The last break in (floor, d], else floor.
        const int64_t floor = std::max<int64_t>(lowest, 0);
        if (d > floor) {
            const int64_t found = LastBreakBefore(blockStart, floor + 1, d);
            q = found >= 0 ? found : floor;
        }
    }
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

    const size_t room = size_t(std::max<int64_t>(end - start, 0)) + 4;
    if (m_rowChars.size() < room) m_rowChars.resize(room);
    wchar_t* const chars = m_rowChars.data();
    size_t n = 0;
    auto mark = [&](const wchar_t* marker) {
        chars[n++] = marker[0];
        chars[n++] = marker[1];
    };

    if (wide) {
        bool endIn = false;
        int64_t p = start;
        for (; p < end; p += unit) {
            if (p == d) mark(kHitStartMarker);
            if (p == d + matchLength && !endIn) {
                mark(kHitEndMarker);
                endIn = true;
            }
            if (endIn && isBreak(p)) break;
            // Controls (and the C1 range) are shown as blanks, so no character of the file can
            // pass for a marker.
            const uint32_t v = UnitAt(blockStart, p, blockLength);
            chars[n++] = v < 32 || (v >= 127 && v <= 160) ? L' ' : wchar_t(v);
        }
        if (p == d && d >= end) mark(kHitStartMarker);
        if (!endIn) mark(kHitEndMarker);
        // Markers are no surrogates, so a pair is joined only where the file holds one.
        row.Add(chars, JoinUtf16Pairs(chars, n));
        *column = GetWideLength(blockStart + start, d - start, form);
        return blockStart + start;
    }

    // One byte a unit: the shown bytes before the hit, the start marker, the hit, the end
    // marker, and the rest of the hit's line. A marker is ASCII and so ends any UTF-8 sequence
    // before it: each stretch decodes on its own as it would in one piece.
    const int64_t hitEnd = d + matchLength;
    int64_t stop = end;
    if (hitEnd < end) {
        if (binary) {
            for (stop = hitEnd; stop < end && !isBreak(stop);) ++stop;
        } else {
            stop = FirstBreakFrom(blockStart, hitEnd, end);
        }
    }
    if (d <= end) {
        const int64_t shownHitEnd = std::min(hitEnd, end);
        const int64_t rowEnd = hitEnd < end ? stop : shownHitEnd;
        if (const wchar_t* line = WidenedStretch(blockStart, start, rowEnd)) {
            row.Add(line, size_t(d - start));
            row.Add(kHitStartMarker, 2);
            row.Add(line + (d - start), size_t(shownHitEnd - d));
            row.Add(kHitEndMarker, 2);
            if (hitEnd < end) row.Add(line + (hitEnd - start), size_t(stop - hitEnd));
            *column = d - start;
            return blockStart + start;
        }
    }
    auto put = [&](int64_t from, int64_t to) {
        if (from >= to) return size_t(0);
        const char* p = blockStart + from;
        const size_t count = size_t(to - from);
        wchar_t* out = chars + n;
        // Control bytes are shown as blanks, so no character of the file can pass for a marker.
        // Only ASCII decodes to ASCII (a code page maps one to one and reads ASCII as ASCII), so
        // the bytes above 0x7F need no such care.
        const bool utf8 = form == TextFormUtf8;
        // The code page is built on first use; UTF-8 text never needs it.
        const AnsiCodePage* page = utf8 ? nullptr : &AnsiCodePage::Current();
        size_t made = 0;
        for (size_t i = 0; i < count;) {
            const size_t ascii = WidenShownAscii(p + i, count - i, out + made);
            i += ascii;
            made += ascii;
            while (i < count && uint8_t(p[i]) >= 0x80) {
                if (utf8) {
                    size_t len;
                    out[made++] = wchar_t(DecodeUtf8Char(p + i, count - i, &len));
                    i += len;
                } else {
                    out[made++] = wchar_t(page->Decode(uint8_t(p[i++])));
                }
            }
        }
        n += made;
        return made;
    };
    const size_t before = put(start, std::min(d, end));
    if (d <= end) mark(kHitStartMarker);
    put(d, std::min(hitEnd, end));
    mark(kHitEndMarker);
    if (hitEnd < end) put(hitEnd, stop);
    *column = d <= end ? int64_t(before) : GetWideLength(blockStart + start, d - start, form);
    // Every code page decodes ASCII as ASCII and no other byte to NUL, so the row holds none.
    row.Add(chars, n);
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

void CSearchReplaceRun::ReportHit(const CRowText& row, const CHitLocation& location)
{
    if (!m_reporter) return;
    m_reporter->FileHeader(m_currentFile, false);
    if (!m_hitNameReady) {
        m_hitName = m_reporter->SharedName(m_currentDisplayName);
        m_hitNameReady = true;
    }
    m_reporter->AddHit(row, location, m_hitName, options.maxDisplayChars);
}

int64_t CSearchReplaceRun::LastBreakBefore(const char* blockStart, int64_t from, int64_t to)
{
    BreakMemo& memo = m_breakMemo;
    int64_t found = -1;
    int64_t unread = from;
    // Within one block hits come in order: what lies before the previous hit's range and after
    // its last break holds none, so only the stretch since it is read.
    if (memo.valid && memo.block == blockStart && from >= memo.from && to >= memo.to) {
        if (memo.found >= from) found = memo.found;
        unread = std::max(from, memo.to + 1);
    }
    if (to >= unread) {
        const int64_t last = LastLineBreak(blockStart + unread, to - unread + 1);
        if (last >= 0) found = unread + last;
    }
    memo.valid = true;
    memo.block = blockStart;
    memo.from = from;
    memo.to = to;
    memo.found = found;
    return found;
}

int64_t CSearchReplaceRun::FirstBreakFrom(const char* blockStart, int64_t from, int64_t to)
{
    BreakMemo& memo = m_nextBreakMemo;
    // The memo knows there is no break in [memo.from, memo.found) and, when memo.found is short
    // of memo.to, that one lies at memo.found.
    if (memo.valid && memo.block == blockStart && from >= memo.from && from <= memo.found) {
        if (memo.found < memo.to) return std::min(memo.found, to);
        if (to <= memo.to) return to;
    }
    const int64_t found = from + FirstLineBreak(blockStart + from, to - from);
    memo.valid = true;
    memo.block = blockStart;
    memo.from = from;
    memo.to = to;
    memo.found = found;
    return found;
}

const wchar_t* CSearchReplaceRun::WidenedStretch(const char* blockStart, int64_t from, int64_t to)
{
    if (m_stretchValid && m_stretchBlock == blockStart && from >= m_stretchFrom && to <= m_stretchTo)
        return m_stretchChars.data() + (from - m_stretchFrom);
    m_stretchValid = false;
    const size_t count = size_t(std::max<int64_t>(to - from, 0));
    if (m_stretchChars.size() < count + 1) m_stretchChars.resize(std::max(count + 1, m_stretchChars.size() * 2));
    wchar_t* out = m_stretchChars.data();
    const char* p = blockStart + from;
    const bool utf8 = m_textForm == TextFormUtf8;
    // Only ASCII decodes to ASCII, one character a byte; a code page also takes every other
    // byte as one character, UTF-8 does not.
    const AnsiCodePage* page = utf8 ? nullptr : &AnsiCodePage::Current();
    for (size_t i = 0; i < count;) {
        i += WidenShownAscii(p + i, count - i, out + i);
        for (; i < count && uint8_t(p[i]) >= 0x80; ++i) {
            if (utf8) return nullptr;
            out[i] = wchar_t(page->Decode(uint8_t(p[i])));
        }
    }
    m_stretchValid = true;
    m_stretchBlock = blockStart;
    m_stretchFrom = from;
    m_stretchTo = to;
    return out;
}
