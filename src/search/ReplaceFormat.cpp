/*
 * Turns one number into text through a printf-style format and reads numbers back from text.
 * FindFormatConversion scans a format for its first usable conversion and records its position,
 * its value type and a rebuilt spec; RenderFormat then walks the same format, copies the literal
 * parts and prints the value where the conversion stood. The two calls must get the same format,
 * since the conversion holds offsets into it. Printing goes through a fixed buffer under a
 * temporary "C" locale, and the finished text is cut to a length bound without splitting a
 * character.
 */
#include "search/ReplaceFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "platform/Utf.h"

namespace {

// Larger counts in a format are read no further, so a long digit run cannot overflow.
constexpr int kCountReadLimit = 1000000;

// The "C" locale for numbers, made once; null if the C library cannot make one (then the
// thread's own locale is used, which is still safe, only perhaps with another decimal point).
locale_t NumericCLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Switches the calling thread to the "C" locale for one scope; other threads keep theirs. A null
// m_old means nothing was switched, so the destructor has nothing to restore.
class ScopedCLocale {
public:
    ScopedCLocale() : m_old(NumericCLocale() ? uselocale(NumericCLocale()) : locale_t(0)) {}
    ~ScopedCLocale()
    {
        if (m_old)
            uselocale(m_old);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

template <class Ch> bool IsOneOf(Ch c, const char* set)
{
    // Zero and units above 127 match no set, so a caller may narrow a matched UTF-16 unit to char
    // without loss.
    const uint32_t v = uint32_t(c);
    if (v == 0 || v > 127)
        return false;
    for (; *set; ++set)
        if (uint32_t(uint8_t(*set)) == v)
            return true;
    return false;
}

template <class Ch> bool IsDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

template <class Ch> bool StartsWith(std::basic_string_view<Ch> f, size_t i, const char* prefix)
{
    for (; *prefix; ++prefix, ++i)
        if (i >= f.size() || f[i] != Ch(*prefix))
            return false;
    return true;
}

// Reads a count (width or precision) at f[*i]; -1 when there are no digits.
template <class Ch> int ReadCount(std::basic_string_view<Ch> f, size_t* i)
{
    if (*i >= f.size() || !IsDigit(f[*i]))
        return -1;
    int value = 0;
    while (*i < f.size() && IsDigit(f[*i])) {
        // Clamping at each digit keeps value * 10 + 9 within int, while the loop still consumes
        // the whole digit run.
        value = std::min(value * 10 + int(f[*i] - Ch('0')), kCountReadLimit);
        ++*i;
    }
    return value;
}

// Parses "%[flags][width][.precision][size]letter" at f[at]; false when it is no conversion.
// A "*" width or precision would take a second value, so it is dropped.
template <class Ch> bool ParseConversionAt(std::basic_string_view<Ch> f, size_t at, FormatConversion* out)
{
    size_t i = at + 1;
    std::string flags;
    while (i < f.size() && IsOneOf(f[i], "-+ #0")) {
        // A repeated flag is kept once, so the rebuilt spec carries at most five flags however
        // long the run is.
        if (flags.find(char(f[i])) == std::string::npos)
            flags += char(f[i]);
        ++i;
    }
    int width = -1;
    if (i < f.size() && f[i] == Ch('*'))
        ++i;
    else
        width = ReadCount(f, &i);
    int precision = -1;
    if (i < f.size() && f[i] == Ch('.')) {
        ++i;
        // A point without digits means precision 0, as in printf: ReadCount's -1 is raised to 0.
        // After "*" the precision stays -1 and is left out of the spec.
        if (i < f.size() && f[i] == Ch('*'))
            ++i;
        else
            precision = std::max(ReadCount(f, &i), 0);
    }
    bool wide64 = false;
    const char* small = ""; // "h" or "hh": still passed an int, printed narrowed
    // The two-letter sizes must be tested before "h" and "l", or the second letter would be taken
    // for the conversion letter and refused.
    if (StartsWith(f, i, "I64")) {
        wide64 = true;
        i += 3;
    } else if (StartsWith(f, i, "ll")) {
        wide64 = true;
        i += 2;
    } else if (StartsWith(f, i, "hh")) {
        small = "hh";
        i += 2;
    } else if (StartsWith(f, i, "h")) {
        small = "h";
        ++i;
    } else if (StartsWith(f, i, "l") || StartsWith(f, i, "L")) {
        // "l" is a 32-bit long where these formats come from; "L" would want a long double.
        ++i;
    }
    // Nothing has been written to out yet, so after a refusal the caller can go on scanning with
    // the same object.
    if (i >= f.size() || !IsOneOf(f[i], "diouxXeEfFgGaAcCsSnp"))
        return false;
    const char letter = char(f[i]);
    out->begin = at;
    out->end = i + 1;

    width = std::min(width, kFormatExtraChars);
    precision = std::min(precision, kFormatExtraChars);
    std::string spec = "%" + flags;
    if (width >= 0)
        spec += std::to_string(width);
    if (precision >= 0)
        spec += "." + std::to_string(precision);

    if (IsOneOf(letter, "sSnp")) {
        // Text, pointer and store-count conversions print the number instead.
        out->type = FormatValueType::Int32;
        // Flags, width and precision are dropped here: "%-10s" prints as plain "%d".
        out->spec = "%d";
    } else if (IsOneOf(letter, "cC")) {
        out->type = FormatValueType::Char;
        out->leftAlign = flags.find('-') != std::string::npos;
        // An absent width is -1 and must become 0, because RenderFormat converts it to size_t,
        // where -1 would be a huge padding.
        out->width = std::max(width, 0);
    } else if (IsOneOf(letter, "eEfFgGaA")) {
        out->type = FormatValueType::Double;
        out->spec = spec + letter;
    } else {
        out->type = wide64 ? FormatValueType::Int64 : FormatValueType::Int32;
        out->isUnsigned = letter != 'd' && letter != 'i';
        // The size is rewritten to match the argument PrintValue passes: "%05I64d" becomes
        // "%05lld", and "%ld" becomes "%d".
        out->spec = spec + (wide64 ? "ll" : small) + letter;
    }
    return true;
}

// printf into a fixed buffer: the widest possible output (a 309-digit double with clamped width
// and precision) fits, and snprintf never writes beyond the buffer in any case.
template <class T> std::string Print(const std::string& spec, T value)
{
    std::array<char, 1024> buffer;
    int n;
    {
        ScopedCLocale c;
        n = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    }
    if (n < 0)
        return std::string();
    // snprintf returns the length the full output would have had, so it is limited to the
    // characters stored, without the terminating null.
    return std::string(buffer.data(), std::min<size_t>(size_t(n), buffer.size() - 1));
}

std::string PrintValue(const FormatConversion& c, const FormatValue& v)
{
    switch (c.type) {
    case FormatValueType::Double:
        return Print(c.spec, v.real);
    case FormatValueType::Int64:
        if (c.isUnsigned)
            return Print(c.spec, static_cast<unsigned long long>(v.integer));
        return Print(c.spec, static_cast<long long>(v.integer));
    case FormatValueType::Int32: {
        // Only the low 32 bits count: 4294967295 prints as -1 through "%d" and as 4294967295
        // through "%u".
        const uint32_t bits = uint32_t(uint64_t(v.integer));
        if (c.isUnsigned)
            return Print(c.spec, static_cast<unsigned int>(bits));
        return Print(c.spec, static_cast<int>(int32_t(bits)));
    }
    default:
        return std::string();
    }
}

template <class Ch> std::basic_string<Ch> CharacterOf(int64_t value)
{
    std::basic_string<Ch> out;
    if constexpr (sizeof(Ch) == 1) {
        out += Ch(uint8_t(uint64_t(value)));
    } else {
        // Values above the 16-bit range become a surrogate pair; values outside Unicode keep their
        // low 16 bits, so 0x110041 gives "A".
        if (value >= 0x10000 && value <= 0x10FFFF)
            AppendUtf16(out, char32_t(value));
        else
            out += char16_t(uint16_t(uint64_t(value)));
    }
    return out;
}

} // namespace

template <class Ch> FormatConversion FindFormatConversion(std::basic_string_view<Ch> format)
{
    FormatConversion conversion;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != Ch('%'))
            continue;
        // Both percent signs are stepped over, so the second cannot start a conversion: "%%d" has
        // none.
        if (i + 1 < format.size() && format[i + 1] == Ch('%')) {
            ++i;
            continue;
        }
        // A failed parse moves on by one unit only, so in "%5%d" the conversion is found at index
        // 2.
        if (ParseConversionAt(format, i, &conversion))
            return conversion;
    }
    return FormatConversion();
}

template <class Ch>
std::basic_string<Ch> RenderFormat(std::basic_string_view<Ch> format, const FormatConversion& conversion,
                                   const FormatValue& value, bool utf8)
{
    std::basic_string<Ch> out;
    for (size_t i = 0; i < format.size();) {
        if (conversion.type != FormatValueType::None && i == conversion.begin) {
            if (conversion.type == FormatValueType::Char) {
                const std::basic_string<Ch> c = CharacterOf<Ch>(value.integer);
                // Padding counts units, so a surrogate pair fills two places of the width.
                const size_t pad =
                    size_t(conversion.width) > c.size() ? size_t(conversion.width) - c.size() : 0;
                if (!conversion.leftAlign)
                    out.append(pad, Ch(' '));
                out += c;
                if (conversion.leftAlign)
                    out.append(pad, Ch(' '));
            } else {
                for (char b : PrintValue(conversion, value))
                    out += Ch(uint8_t(b));
            }
            i = conversion.end;
            continue;
        }
        out += format[i];
        // A doubled percent sign yields one and skips two units. A lone one is copied, so the
        // second conversion of "%d %d" appears as written.
        i += format[i] == Ch('%') && i + 1 < format.size() && format[i + 1] == Ch('%') ? 2 : 1;
    }
    // The bound covers the whole result: "%f" with 1e308 prints over 300 characters and is cut to
    // 82 units.
    CutToLength(out, format.size() + size_t(kFormatExtraChars), utf8);
    return out;
}

std::string FormatCounter(int64_t value, int padWidth)
{
    // The sign counts toward the width: -42 padded to 5 gives "-0042".
    if (padWidth > 1)
        return Print("%0" + std::to_string(std::min(padWidth, kFormatExtraChars)) + "lld",
                     static_cast<long long>(value));
    return Print("%lld", static_cast<long long>(value));
}

int64_t ReadInt64(std::string_view text, size_t* used)
{
    size_t i = 0;
    while (i < text.size() && IsOneOf(text[i], " \t\n\v\f\r"))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const size_t digits = i;
    // Accumulated negatively, so the most negative value is reachable without overflow.
    int64_t value = 0;
    bool saturated = false;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int d = text[i] - '0';
        // Further digits are still consumed after saturation, so *used covers the whole number.
        if (saturated)
            continue;
        // Division truncates toward zero, which gives the smallest value that can still take digit
        // d. At -922337203685477580 an 8 reaches the minimum exactly, while a 9 saturates.
        if (value < (lowest + d) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - d;
    }
    // The count includes leading white space and the sign: " -12x" gives 4. A sign without digits
    // gives 0.
    if (used)
        *used = i > digits ? i : 0;
    if (i == digits)
        return 0;
    if (saturated)
        return negative ? lowest : std::numeric_limits<int64_t>::max();
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 reads as the maximum instead
    // of being negated.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t ReadInt32(std::string_view text)
{
    const int64_t v = ReadInt64(text);
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double ReadDouble(std::string_view text)
{
    // strtod needs a terminated string, which a view does not promise; the copy ends at the first
    // null character.
    const std::string s(text.substr(0, text.find('\0')));
    if (!NumericCLocale())
        return std::strtod(s.c_str(), nullptr);
    return strtod_l(s.c_str(), nullptr, NumericCLocale());
}

void CutToLength(std::string& text, size_t units, bool utf8)
{
    if (text.size() <= units)
        return;
    size_t n = units;
    if (utf8) {
        // Back off over continuation bytes to the lead byte, and drop that too.
        size_t k = n;
        while (k > 0 && n - k < 3 && (uint8_t(text[k]) & 0xC0) == 0x80)
            --k;
        // Only a cut inside a sequence moves back. With "a" and a three-byte character cut to 3
        // units, text[3] is a continuation byte and k stops at the lead byte 1, leaving "a". If no
        // lead byte is found within three steps, the cut stays at units.
        if ((uint8_t(text[n]) & 0xC0) == 0x80 && uint8_t(text[k]) >= 0xC0)
            n = k;
    }
    text.resize(n);
}

void CutToLength(std::u16string& text, size_t units, bool)
{
    if (text.size() <= units)
        return;
    size_t n = units;
    // text[n] exists because the text is longer than units.
    if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n]))
        --n;
    text.resize(n);
}

// The templates are defined in this source file, so other sources can link only against the
// character types instantiated here.
template FormatConversion FindFormatConversion<char>(std::string_view);
template FormatConversion FindFormatConversion<char16_t>(std::u16string_view);
template std::string RenderFormat<char>(std::string_view, const FormatConversion&, const FormatValue&, bool);
template std::u16string RenderFormat<char16_t>(std::u16string_view, const FormatConversion&,
                                               const FormatValue&, bool);
