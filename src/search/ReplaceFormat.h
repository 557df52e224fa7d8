#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The printf layer of replacement formats such as "%05.1f" or "%I64d items". Replace texts come
// from script files, favorites and the command line, so a format is never handed to printf as
// written: it is parsed by hand, its one conversion is rebuilt from known parts and printed with
// exactly one value of the type that conversion takes. No format can make printf read a missing
// or wrongly typed argument, store through "%n" or print an unbounded field. Numbers are read and
// printed with the "C" decimal point whatever locale the process runs in.

// A formatted value adds at most this many characters to the length of its format; a counter's
// text is at most this long.
constexpr int kFormatExtraChars = 80;

enum class FormatValueType {
    None,   // the format has no conversion: it prints as literal text
    Int32,  // d i o u x X without a 64-bit size; also s S n p, which print as "%d"
    Int64,  // d i o u x X with "ll" or "I64"
    Double, // e E f F g G a A
    Char,   // c C: the low byte of the value in 8-bit text, the character in UTF-16
};

// The one conversion of a format: the first "%" sequence that forms a valid conversion ("%%" is a
// percent sign, not a conversion). Any later conversion is printed as it is written.
struct FormatConversion {
    FormatValueType type = FormatValueType::None;
    size_t begin = 0; // the units of the format it takes: [begin, end)
    size_t end = 0;
    std::string spec; // the rebuilt printf spec for one value of type (unused for Char)
    bool isUnsigned = false;
    bool leftAlign = false; // Char: "-" flag
    int width = 0;          // Char: field width, clamped
};

template <class Ch> FormatConversion FindFormatConversion(std::basic_string_view<Ch> format);

struct FormatValue {
    int64_t integer = 0; // Int32 (only its low 32 bits are used), Int64 and Char
    double real = 0;     // Double
};

// The format printed with the value: text around the conversion is copied ("%%" becoming "%"),
// the result is at most format.size() + kFormatExtraChars units, cut so that no UTF-8 sequence
// (utf8) or surrogate pair is split.
template <class Ch>
std::basic_string<Ch> RenderFormat(std::basic_string_view<Ch> format, const FormatConversion& conversion,
                                   const FormatValue& value, bool utf8);

// A counter's text: the value in decimal, zero-padded to padWidth (at most kFormatExtraChars)
// when padWidth is above 1.
std::string FormatCounter(int64_t value, int padWidth);

// Decimal numbers as the C library's strtol and strtod read them in the "C" locale: leading white
// space, a sign, then digits (a decimal point and exponent for doubles); text without a number
// reads 0. Integers saturate at their type's range. *used receives the characters read (0 when
// there is no number).
int64_t ReadInt64(std::string_view text, size_t* used = nullptr);
int32_t ReadInt32(std::string_view text);
double ReadDouble(std::string_view text);

// Shortens text to at most units, backing off so that it does not end inside a UTF-8 sequence
// (utf8, 8-bit text) or between the two units of a surrogate pair.
void CutToLength(std::string& text, size_t units, bool utf8);
void CutToLength(std::u16string& text, size_t units, bool utf8);

extern template FormatConversion FindFormatConversion<char>(std::string_view);
extern template FormatConversion FindFormatConversion<char16_t>(std::u16string_view);
extern template std::string RenderFormat<char>(std::string_view, const FormatConversion&, const FormatValue&,
                                               bool);
extern template std::u16string RenderFormat<char16_t>(std::u16string_view, const FormatConversion&,
                                                      const FormatValue&, bool);
