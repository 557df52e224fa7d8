/*
 * Holds the marker texts, turns them into the bytes of a text form, and measures a match in
 * characters.
 */
#include "run/HitLocation.h"

#include <climits>

#include "filemodel/StringHelpers.h"

const wchar_t kFileRowMarker[] = L"\x01\x01";
const wchar_t kHitStartMarker[] = L"\x01\x02";
const wchar_t kHitEndMarker[] = L"\x01\x03";

std::string MarkerBytes(const wchar_t* marker, int32_t form)
{
    std::string out;
    for (; *marker; ++marker) {
        // Markers are ASCII, so one byte holds each character: kHitStartMarker becomes 01 00 02 00
        // in UTF-16LE.
        const char c = char(*marker);
        if (form == TextFormUtf16LE) {
            out += c;
            out += '\0';
        } else if (form == TextFormUtf16BE) {
            out += '\0';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

int CHitLocation::GetCharLength() const
{
    const int64_t n = GetWideLength(bytes.data(), int64_t(bytes.size()), textForm);
    return n > INT_MAX ? INT_MAX : int(n);
}
