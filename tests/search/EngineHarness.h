#pragma once
// Runs a pattern over a text in each text form the engine serves, the way the run does: one
// block, each search starting where the previous match ended, in a buffer of exactly the data
// plus the two spare bytes, so AddressSanitizer sees any byte touched beyond them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filemodel/StringHelpers.h"
#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"
#include "search/AsciiSearcher.h"
#include "search/EngineState.h"
#include "search/UnicodeSearcher.h"

namespace engine_test {

enum class Form { Ansi, Utf8, Utf16LE, Utf16BE };
inline const char* FormName(Form f)
{
    switch (f) {
    case Form::Ansi: return "ANSI";
    case Form::Utf8: return "UTF-8";
    case Form::Utf16LE: return "UTF-16LE";
    default: return "UTF-16BE";
    }
}
inline std::vector<Form> AllForms() { return {Form::Ansi, Form::Utf8, Form::Utf16LE, Form::Utf16BE}; }
inline int UnitBytes(Form f) { return f == Form::Utf16LE || f == Form::Utf16BE ? 2 : 1; }

// A hit in characters, so one expectation holds for every form.
struct Hit {
    int64_t start;
    std::string text;  // UTF-8
    bool operator==(const Hit& o) const { return start == o.start && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    std::string shown;
    for (char c : h.text) {
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else shown += c;
    }
    return os << "{" << h.start << ", \"" << shown << "\"}";
}

// UTF-8 source text in the form's bytes.
inline std::string Encode(const std::string& utf8, Form f)
{
    switch (f) {
    case Form::Ansi: {
        std::string out;
        AnsiCodePage::Current().EncodeLenient(Utf8ToWx(utf8.data(), utf8.size()), out);
        return out;
    }
    case Form::Utf8: return utf8;
    default: {
        const std::u16string u = Utf8ToUtf16(utf8.data(), utf8.size());
        std::string out;
        AppendUtf16Bytes(out, u.data(), u.size(), f == Form::Utf16BE);
        return out;
    }
    }
}

inline std::string Decode(const std::string& bytes, Form f)
{
    switch (f) {
    case Form::Ansi: return WxToUtf8(AnsiCodePage::Current().DecodeBytes(bytes.data(), bytes.size()));
    case Form::Utf8: return bytes;
    default: {
        const std::u16string u = BytesToUtf16(bytes.data(), bytes.size(), f == Form::Utf16BE);
        return Utf16ToUtf8(u.data(), u.size());
    }
    }
}

// Characters in the first n bytes of the form's text.
inline int64_t CharCount(const std::string& bytes, int64_t n, Form f)
{
    if (f == Form::Utf8) return int64_t(CountUtf8Chars(bytes.data(), size_t(n)));
    return n / UnitBytes(f);
}

inline std::unique_ptr<CSearcher> MakeSearcher(const std::string& pattern, Form f, bool matchCase,
                                               const std::string* replace = nullptr)
{
    SetMatchCase(matchCase);
    if (f == Form::Ansi || f == Form::Utf8) {
        const std::string p = Encode(pattern, f);
        std::string r;
        if (replace) r = Encode(*replace, f);
        return std::make_unique<CAsciiSearcher>(&p, replace ? &r : nullptr, f == Form::Utf8);
    }
    const std::u16string p = Utf8ToUtf16(pattern.data(), pattern.size());
    std::u16string r;
    if (replace) r = Utf8ToUtf16(replace->data(), replace->size());
    auto s = std::make_unique<CUnicodeSearcher>(&p, replace ? &r : nullptr);
    if (f == Form::Utf16BE) s->SwapNodeBytes();
    return s;
}

struct RunResult {
    std::vector<Hit> hits;
    std::vector<int64_t> lines;  // the line count at each hit
    std::vector<int64_t> linePositions;  // the offset of the last line break counted, at each hit
    int64_t finalLines = 0;
    int64_t finalLinePosition = -1;
};

// Every hit the run would find in one block that is the whole file (or, with lastBlock false, a
// block that the file continues after). Checks on the way that each match lies inside the data
// and equals the buffer's bytes there.
inline RunResult RunSearcher(CSearcher& s, const std::string& bytes, Form f, bool lastBlock = true,
                             int64_t fileOffset = 0)
{
    RunResult result;
    const int64_t unit = UnitBytes(f);
    const int64_t length = int64_t(bytes.size());
    std::unique_ptr<char[]> buffer(new char[size_t(length) + 2]);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    int64_t lastLine = -1, lines = 0;
    int64_t u = 0;
    while (u < length) {
        const int64_t r = s.Search(buffer.get() + u, length - u, length, fileOffset, u, &lastLine, &lines, lastBlock);
        if (r < 0) break;
        std::string match;
        s.GetMatch(match);
        const int64_t end = u + r;
        const int64_t start = end - int64_t(match.size());
        EXPECT_LE(end, length) << FormName(f);
        EXPECT_GE(start, u) << FormName(f);
        EXPECT_EQ(start % unit, 0) << FormName(f);
        if (start < u || end > length) break;
        EXPECT_EQ(match, bytes.substr(size_t(start), match.size())) << FormName(f);
        if (f == Form::Utf8) {
            // No hit begins or ends inside a character.
            auto inside = [&](int64_t i) {
                if (i <= 0 || i >= length || (uint8_t(bytes[size_t(i)]) & 0xC0) != 0x80) return false;
                for (int64_t s0 = i - 1; s0 >= 0 && s0 >= i - 3; --s0)
                    if ((uint8_t(bytes[size_t(s0)]) & 0xC0) != 0x80)
                        return int64_t(ValidUtf8SequenceLength(bytes.data() + s0, size_t(length - s0))) > i - s0;
                return false;
            };
            EXPECT_FALSE(inside(start)) << "hit starts inside a character";
            EXPECT_FALSE(inside(end)) << "hit ends inside a character";
        }
        result.hits.push_back({CharCount(bytes, start, f), Decode(match, f)});
        result.lines.push_back(lines);
        result.linePositions.push_back(lastLine);
        u = match.empty() ? end + unit : end;
        if (result.hits.size() > 10000) break;
    }
    result.finalLines = lines;
    result.finalLinePosition = lastLine;
    return result;
}

inline RunResult RunPattern(const std::string& pattern, const std::string& text, Form f, bool matchCase = true,
                     bool lastBlock = true, int64_t fileOffset = 0)
{
    auto s = MakeSearcher(pattern, f, matchCase);
    return RunSearcher(*s, Encode(text, f), f, lastBlock, fileOffset);
}

}  // namespace engine_test
