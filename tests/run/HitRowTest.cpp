/*
 * Compares the rows a real search produces with rows built by a slow, simple reference. A random
 * body is written to a file after its byte-order mark, RunSearchDirect searches it, and
 * RecordingGui keeps the rows. Occurrences or SetHits finds the expected hits in the same body,
 * and ReferenceRow turns each into text. Rows and hits are paired by index, so their order and
 * number must agree. Positions and lengths are in bytes and count from the start of the body,
 * without the mark.
 */
#include <gtest/gtest.h>

#include <random>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "filemodel/StringHelpers.h"
#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"

namespace {

// Bytes from 0x80 up do not count as controls here, while ReferenceRow blanks UTF-16 units from
// 127 to 160 as well.
bool IsControlByte(uint8_t b) { return b < 32 || b == 127; }

// Reads one unit as a number: a byte, or two bytes in the form's order, so 00 0A in big-endian and
// 0A 00 in little-endian are both 10. A missing second byte reads as 0.
uint32_t UnitOf(const std::string& block, int64_t at, int form)
{
    const auto b0 = uint8_t(block[size_t(at)]);
    if (!IsUtf16Form(form)) return b0;
    const uint8_t b1 = size_t(at) + 1 < block.size() ? uint8_t(block[size_t(at) + 1]) : 0;
    return form == TextFormUtf16BE ? uint32_t(b0) << 8 | b1 : uint32_t(b1) << 8 | b0;
}

// The row of a hit at block[d, d + matchLength) built the plain way: every shown unit copied
// into a byte string with the markers' bytes, the whole string decoded one character at a time.
wxString ReferenceRow(const std::string& block, int64_t d, int64_t matchLength, int form,
                      int64_t maxDisplayChars)
{
    // The display limit is applied in bytes, at least two units and a whole number of them. A
    // limit of 7 stays 7 bytes in 8-bit forms but becomes 6 bytes, three units, in UTF-16.
    const bool wide = IsUtf16Form(form);
    const bool binary = form == TextFormBinary;
    const int64_t unit = wide ? 2 : 1;
    const int64_t length = int64_t(block.size());
    int64_t maxBytes = std::max<int64_t>(maxDisplayChars, 2 * unit);
    maxBytes -= maxBytes % unit;
    // Text lines end at CR or LF only; in a binary file any control byte ends the shown stretch.
    auto isBreak = [&](int64_t at) {
        const uint32_t v = UnitOf(block, at, form);
        return binary ? IsControlByte(uint8_t(v)) : v == 13 || v == 10;
    };
    // Walks back from the hit over at most about half the window, stopping early at a break.
    int64_t q = d;
    while (q > d - maxBytes / 2 && q > 0 && !isBreak(q)) q -= unit;
    // The unit where the walk stopped is left out, be it a break or the window's limit. With 16
    // bytes and a hit at 100, q stops at 92 and the row starts at 93; a break at 95 makes it start
    // at 96.
    int64_t start = q > 0 && q < d ? q + unit : q == d ? d : 0;
    // The walk stops at 0 without testing that unit, so a break there has to be skipped
    // separately.
    if (start == 0 && d > 0 && isBreak(0)) start = unit;
    if (form == TextFormUtf8) start += SkipToUtf8Sequence(block.data() + start, d - start);
    // The window is measured from start, so a hit near the beginning of its line leaves more room
    // for the text after it.
    int64_t end = std::min(length, start + maxBytes);
    if (form == TextFormUtf8 && end > d + matchLength) {
        // Keeps the window from cutting a UTF-8 sequence after the hit. The walk goes back over at
        // most three continuation bytes to a lead byte, whose value tells the sequence's length.
        // If end falls after E2 82 of E2 82 AC, lead is end - 2 and 3 bytes are announced, so end
        // moves back to the E2.
        int64_t lead = end - 1;
        while (lead > d + matchLength && end - lead < 4 && (uint8_t(block[size_t(lead)]) & 0xC0) == 0x80)
            --lead;
        const auto b = uint8_t(block[size_t(lead)]);
        const int64_t announced = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (lead + announced > end) end = lead;
    }
    // Drops half a unit left at the end of a block with an odd number of bytes.
    end -= (end - start) % unit;

    // The markers are encoded in the row's own form because they are decoded together with the
    // text around them.
    const std::string startMarker = MarkerBytes(kHitStartMarker, form);
    const std::string endMarker = MarkerBytes(kHitEndMarker, form);
    std::string out;
    bool endIn = false;
    int64_t p = start;
    for (; p < end; p += unit) {
        if (p == d) out += startMarker;
        if (p == d + matchLength && !endIn) {
            out += endMarker;
            endIn = true;
        }
        // Tested after the end marker is added, so a hit right before a line break still gets its
        // marker. Breaks stop the copy only once the hit has been passed.
        if (endIn && isBreak(p)) break;
        if (wide) {
            const uint32_t v = UnitOf(block, p, form);
            // A blanked unit becomes a space of the same width, in the form's byte order, so the
            // string stays on the two-byte grid.
            if (v < 32 || (v >= 127 && v <= 160)) {
                out += form == TextFormUtf16BE ? std::string("\0 ", 2) : std::string(" \0", 2);
            } else {
                out.append(block, size_t(p), 2);
            }
        } else {
            const auto b = uint8_t(block[size_t(p)]);
            out += IsControlByte(b) ? ' ' : char(b);
        }
    }
    // If the window ends where the hit begins, the loop does not visit d and the start marker is
    // still due.
    if (p == d && d >= end) out += startMarker;
    // The window or the block may end before the loop gets past the hit. In ANSI text with a limit
    // of 5, a ten-digit run after a space shows the space and four digits, then the end marker.
    if (!endIn) out += endMarker;

    std::wstring w;
    if (wide) {
        std::u16string units;
        // The units are put together first so that surrogate pairs can be decoded as one
        // character.
        for (size_t i = 0; i + 1 < out.size(); i += 2) units += char16_t(UnitOf(out, int64_t(i), form));
        for (size_t i = 0; i < units.size();) {
            size_t len;
            w += wchar_t(DecodeUtf16Char(units.data() + i, units.size() - i, &len));
            i += len;
        }
    } else if (form == TextFormUtf8) {
        for (size_t i = 0; i < out.size();) {
            size_t len;
            w += wchar_t(DecodeUtf8Char(out.data() + i, out.size() - i, &len));
            i += len;
        }
    } else {
        // The expected text uses the current code page, so it follows the setting of the machine
        // that runs the test.
        for (char c : out) w += wchar_t(AnsiCodePage::Current().Decode(uint8_t(c)));
    }
    return wxString(w);
}

// The size is written by hand and must equal the literal's length. One too many would append the
// closing NUL, which changes what the body holds.
struct Piece {
    const char* bytes;
    size_t size;
};

// Pieces of UTF-8 text: ASCII, sequences of every length, invalid and cut sequences, controls.
const Piece kUtf8Pieces[] = {
    {"ab", 2},
    {"a", 1},
    {"b", 1},
    {"xyzwvuts", 8},
    {" ", 1},
    {"\n", 1},
    {"\r", 1},
    {"\t", 1},
    {"\x7f", 1},
    {"\xC3\xA9", 2},
    {"\xE2\x82\xAC", 3},
    {"\xF0\x9F\x98\x80", 4},
    {"\xC3", 1},
    {"\x80", 1},
    {"\xE2\x82", 2},
    {"\xFF", 1},
    {"\xED\xA0\x80", 3},
    {"\xC2\x85", 2},
};

// Pieces of 8-bit text for the ANSI and binary forms.
const Piece kBytePieces[] = {
    {"ab", 2}, {"a", 1},  {"b", 1},  {"klmnopqr", 8}, {" ", 1},
    {"\n", 1}, {"\r", 1}, {"\t", 1}, {"\xE9", 1},     {"\xFF", 1},
};

// Here count is the size of the table, which must not be 0, and pieceCount is the number of picks,
// not of bytes. One generator serves a whole test, so an added round or form changes the bodies
// after it.
std::string RandomBody(std::mt19937& rng, const Piece* pieces, size_t count, size_t pieceCount)
{
    std::uniform_int_distribution<size_t> pick(0, count - 1);
    std::string body;
    for (size_t i = 0; i < pieceCount; ++i) {
        const Piece& piece = pieces[pick(rng)];
        body.append(piece.bytes, piece.size);
    }
    return body;
}

// Leftmost non-overlapping occurrences of the needle on the unit grid.
std::vector<int64_t> Occurrences(const std::string& body, const std::string& needle, int64_t unit)
{
    // The needle must not be empty, or p would stay in place after a match.
    std::vector<int64_t> at;
    for (size_t p = 0; p + needle.size() <= body.size();) {
        if (body.compare(p, needle.size(), needle) == 0) {
            at.push_back(int64_t(p));
            p += needle.size();
        } else {
            // Stepping by whole units keeps a UTF-16 match from starting at the second byte of a
            // unit.
            p += size_t(unit);
        }
    }
    return at;
}

struct FormCase {
    const char* name;
    int form;
    std::string mark;  // the byte-order mark written before the body
};

TEST(HitRow, RowsEqualThePlainConversionInEveryForm)
{
    const FormCase forms[] = {
        {"utf8", TextFormUtf8, "\xEF\xBB\xBF"},   {"ansi", TextFormAnsi, ""},
        {"binary", TextFormBinary, ""},           {"utf16le", TextFormUtf16LE, "\xFF\xFE"},
        {"utf16be", TextFormUtf16BE, "\xFE\xFF"},
    };
    // Small widths put the window's edges close to the hit, and the odd ones, 7 and 33, exercise
    // the rounding to whole UTF-16 units.
    const int64_t widths[] = {7, 16, 33, 512};
    std::mt19937 rng(20261217);
    for (const FormCase& fc : forms) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(fc.name) + " round " + std::to_string(round));
            std::string body;
            if (fc.form == TextFormUtf8) {
                body = RandomBody(rng, kUtf8Pieces, std::size(kUtf8Pieces), 300);
            } else if (IsUtf16Form(fc.form)) {
                // UTF-16 text from the UTF-8 pieces: lone surrogates and pairs, cut at any place.
                const std::string utf8 = RandomBody(rng, kUtf8Pieces, std::size(kUtf8Pieces), 300);
                std::u16string units = Utf8ToUtf16(utf8.data(), utf8.size());
                // A lone high surrogate goes into the middle in every third round. It may split a
                // pair or an "ab"; the hits are looked for afterwards, so they stay right.
                if (round % 3 == 0) units.insert(units.begin() + units.size() / 2, char16_t(0xD83D));
                AppendUtf16Bytes(body, units.data(), units.size(), fc.form == TextFormUtf16BE);
            } else {
                body = RandomBody(rng, kBytePieces, std::size(kBytePieces), 300);
                // NUL bytes make the file binary; without them it is 8-bit text.
                if (fc.form == TextFormBinary) body.insert(body.size() / 3, std::string("\0\x01\0", 3));
            }
            std::string needle = "ab";
            if (IsUtf16Form(fc.form)) {
                const std::u16string u = u"ab";
                // The needle is compared as bytes, so it needs the body's byte order; its size, 2
                // or 4, is also the match length given to ReferenceRow.
                needle.clear();
                AppendUtf16Bytes(needle, u.data(), u.size(), fc.form == TextFormUtf16BE);
            }
            TempFolder dir;
            WriteBytes(dir.File("f.txt"), fc.mark + body);
            const std::vector<int64_t> hits = Occurrences(body, needle, IsUtf16Form(fc.form) ? 2 : 1);
            // Without a hit the loops below would compare nothing and the round would pass.
            ASSERT_FALSE(hits.empty());
            for (int64_t width : widths) {
                SCOPED_TRACE(width);
                CFileArray files;
                AddFiles(files, dir.Path(), {"f.txt"});
                CSearchOptions options;
                options.maxDisplayChars = int32_t(width);
                // Only the ANSI case turns this off, as its bytes from 0x80 up are meant to be
                // read through the code page.
                options.textAsUtf8 = fc.form != TextFormAnsi;
                options.linePrefix = "%ld:";
                options.offsetPrefix = "%lx:";
                auto pair = MakePair("ab");
                RecordingGui gui;
                RunSearchDirect(files, {pair.get()}, options, gui);
                const auto rows = gui.HitRows();
                ASSERT_EQ(rows.size(), hits.size());
                for (size_t i = 0; i < rows.size(); ++i) {
                    // Checked before the text, since ReferenceRow would cut and decode by another
                    // form's rules if the two differed.
                    ASSERT_EQ(rows[i]->record.textForm, fc.form);
                    const long long number =
                        fc.form == TextFormBinary ? rows[i]->record.offset : rows[i]->record.line;
                    const wxString prefix =
                        wxString::Format(fc.form == TextFormBinary ? "%llx:" : "%lld:", number);
                    const wxString expected =
                        prefix + ReferenceRow(body, hits[i], int64_t(needle.size()), fc.form, width);
                    ASSERT_EQ(rows[i]->text, expected) << "hit " << i << " at " << hits[i];
                }
            }
        }
    }
}

// Pieces for set patterns: runs of digits and letters of both cases next to line breaks,
// controls and characters beyond ASCII, so one line holds several hits and some lines none.
const Piece kSetUtf8Pieces[] = {
    {"12", 2},         {"7", 1},       {"ab", 2},       {"AB", 2},   {"x9y", 3},          {" ", 1},
    {"\n", 1},         {"\r", 1},      {"\r\n", 2},     {"\t", 1},   {"\x7f", 1},         {"4567890123", 10},
    {"\xC3\xA9", 2},   {"\xE2\x82\xAC", 3}, {"\xC3", 1}, {"\xFF", 1}, {"", 0},
};
const Piece kSetBytePieces[] = {
    {"12", 2}, {"7", 1},  {"ab", 2},   {"AB", 2},   {"x9y", 3},    {" ", 1},
    {"\n", 1}, {"\r", 1}, {"\r\n", 2}, {"\t", 1},   {"\x7f", 1},   {"4567890123", 10},
    {"\xE9", 1}, {"\xFF", 1},
};

// The pattern and flags drive the search, while member drives SetHits. They must describe the same
// set: "+[a-b]" without case sensitivity needs a member that also accepts A and B.
struct SetCase {
    const char* pattern;
    bool caseSensitive;
    bool repeated;  // "+": one hit is a whole run of members; else one member a hit
    bool (*member)(uint32_t unit);
};

bool IsDigitUnit(uint32_t u) { return u >= '0' && u <= '9'; }
bool IsLowerUnit(uint32_t u) { return u >= 'a' && u <= 'z'; }
bool IsAbEitherCase(uint32_t u) { return u == 'a' || u == 'b' || u == 'A' || u == 'B'; }

// Hits of a set pattern the plain way: leftmost runs (or single units) of members, unit by unit.
// The sets hold ASCII only, so no byte of a longer character is ever a member.
std::vector<std::pair<int64_t, int64_t>> SetHits(const std::string& body, const SetCase& sc, int form)
{
    const int64_t unit = IsUtf16Form(form) ? 2 : 1;
    // An odd last byte is no whole UTF-16 unit and is left out.
    const int64_t length = int64_t(body.size()) - int64_t(body.size()) % unit;
    std::vector<std::pair<int64_t, int64_t>> hits;
    for (int64_t p = 0; p < length;) {
        if (!sc.member(UnitOf(body, p, form))) {
            p += unit;
            continue;
        }
        int64_t e = p + unit;
        // In "x12 7" a repeated digit set gives the hits (1, 2) and (4, 1), a single one gives (1,
        // 1), (2, 1) and (4, 1). Neighbouring pieces of the body can join into one longer run.
        if (sc.repeated)
            while (e < length && sc.member(UnitOf(body, e, form))) e += unit;
        hits.emplace_back(p, e - p);
        p = e;
    }
    return hits;
}

// Rows of set-pattern hits are cut out of a line widened once for all its hits; each must read
// as the row built on its own from the bytes, in every form and display width.
TEST(HitRow, SetPatternRowsEqualThePlainConversionInEveryForm)
{
    const FormCase forms[] = {
        {"utf8", TextFormUtf8, "\xEF\xBB\xBF"},   {"ansi", TextFormAnsi, ""},
        {"binary", TextFormBinary, ""},           {"utf16le", TextFormUtf16LE, "\xFF\xFE"},
        {"utf16be", TextFormUtf16BE, "\xFE\xFF"},
    };
    const SetCase patterns[] = {
        {"+[0-9]", true, true, IsDigitUnit},
        {"[0-9]", true, false, IsDigitUnit},
        {"+[a-z]", true, true, IsLowerUnit},
        {"+[a-b]", false, true, IsAbEitherCase},
    };
    // Width 5 is shorter than the ten-digit piece, so some runs outgrow their rows. In UTF-16 it
    // leaves 4 bytes, just two units.
    const int64_t widths[] = {5, 16, 33, 512};
    std::mt19937 rng(20261218);
    for (const FormCase& fc : forms) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::string(fc.name) + " round " + std::to_string(round));
            std::string body;
            if (fc.form == TextFormUtf8) {
                body = RandomBody(rng, kSetUtf8Pieces, std::size(kSetUtf8Pieces), 250);
            } else if (IsUtf16Form(fc.form)) {
                const std::string utf8 = RandomBody(rng, kSetUtf8Pieces, std::size(kSetUtf8Pieces), 250);
                const std::u16string units = Utf8ToUtf16(utf8.data(), utf8.size());
                AppendUtf16Bytes(body, units.data(), units.size(), fc.form == TextFormUtf16BE);
            } else {
                body = RandomBody(rng, kSetBytePieces, std::size(kSetBytePieces), 250);
                if (fc.form == TextFormBinary) body.insert(body.size() / 3, std::string("\0\x01\0", 3));
            }
            // A hit as the file's very last bytes, with no line break after it.
            if (IsUtf16Form(fc.form)) {
                // Only the digit patterns hit this last unit, on its own or as the end of a longer
                // run.
                AppendUtf16Bytes(body, u"9", 1, fc.form == TextFormUtf16BE);
            } else {
                body += "9";
            }
            TempFolder dir;
            WriteBytes(dir.File("f.txt"), fc.mark + body);
            for (const SetCase& sc : patterns) {
                SCOPED_TRACE(sc.pattern);
                // The file is shared by all patterns of a round, but each pattern has its own list
                // of hits.
                const auto hits = SetHits(body, sc, fc.form);
                ASSERT_FALSE(hits.empty());
                for (int64_t width : widths) {
                    SCOPED_TRACE(width);
                    CFileArray files;
                    AddFiles(files, dir.Path(), {"f.txt"});
                    CSearchOptions options;
                    options.maxDisplayChars = int32_t(width);
                    options.textAsUtf8 = fc.form != TextFormAnsi;
                    options.linePrefix = "%ld:";
                    options.offsetPrefix = "%lx:";
                    auto pair = MakePair(sc.pattern, sc.caseSensitive, false, true);
                    RecordingGui gui;
                    RunSearchDirect(files, {pair.get()}, options, gui);
                    const auto rows = gui.HitRows();
                    // Must hold before the loop, which uses the row's index to read hits.
                    ASSERT_EQ(rows.size(), hits.size());
                    for (size_t i = 0; i < rows.size(); ++i) {
                        ASSERT_EQ(rows[i]->record.textForm, fc.form);
                        const long long number =
                            fc.form == TextFormBinary ? rows[i]->record.offset : rows[i]->record.line;
                        const wxString prefix =
                            wxString::Format(fc.form == TextFormBinary ? "%llx:" : "%lld:", number);
                        // The match length differs from hit to hit here. A line with several hits
                        // gives a row for each, with only that hit between markers: "ab 12 7"
                        // gives two rows for "+[0-9]".
                        const wxString expected =
                            prefix + ReferenceRow(body, hits[i].first, hits[i].second, fc.form, width);
                        ASSERT_EQ(rows[i]->text, expected) << "hit " << i << " at " << hits[i].first;
                    }
                }
            }
        }
    }
}

}  // namespace
