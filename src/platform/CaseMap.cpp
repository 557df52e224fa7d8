/*
 * Folds case and classifies characters through ICU's single-character functions, with ASCII
 * answered first by plain range checks. The unit functions widen a UTF-16 unit, call the code
 * point functions and narrow the result back.
 */
#include "platform/CaseMap.h"

#include <unicode/uchar.h>

char32_t ToUpperChar(char32_t c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    if (c > 0x10FFFF) return c;
    return char32_t(u_toupper(UChar32(c)));
}

char32_t ToLowerChar(char32_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    if (c > 0x10FFFF) return c;
    return char32_t(u_tolower(UChar32(c)));
}

static bool IsSurrogateUnit(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

char16_t ToUpperUnit(char16_t unit)
{
    if (IsSurrogateUnit(unit)) return unit;
    const char32_t c = ToUpperChar(unit);
    // A BMP character whose upper case lies outside the BMP cannot be written as one unit.
    return c <= 0xFFFF ? char16_t(c) : unit;
}

char16_t ToLowerUnit(char16_t unit)
{
    if (IsSurrogateUnit(unit)) return unit;
    const char32_t c = ToLowerChar(unit);
    return c <= 0xFFFF ? char16_t(c) : unit;
}

bool IsAlnumChar(char32_t c)
{
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so one range test covers both cases.
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    if (c > 0x10FFFF) return false;
    return u_isalnum(UChar32(c));
}
