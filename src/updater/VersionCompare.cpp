/*
 * Parses two dotted version texts into four numbers each and compares them from the most
 * significant down. The server's text is parsed first, so it decides the error code when both are
 * bad, and the installed parts then stay 0.
 */
#include "updater/VersionCompare.h"

#include <climits>
#include <vector>

namespace {

// Empty pieces are dropped: "1..2." gives "1" and "2".
std::vector<std::string> SplitNonEmpty(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        if (dot > start)
            pieces.push_back(text.substr(start, dot - start));
        // After the last piece this is one past the text's size, which ends the loop.
        start = dot + 1;
    }
    return pieces;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at the start of piece; with wholePiece nothing may follow it.
bool ParseLeadingNumber(const std::string& piece, bool wholePiece, int& value)
{
    if (piece.empty() || !IsDigit(piece[0]))
        return false;
    long long number = 0;
    size_t i = 0;
    for (; i < piece.size() && IsDigit(piece[i]); ++i) {
        number = number * 10 + (piece[i] - '0');
        // Testing after each digit keeps number small enough that the next multiplication cannot
        // overflow.
        if (number > INT_MAX)
            return false;
    }
    if (wholePiece && i != piece.size())
        return false;
    value = int(number);
    return true;
}

bool ParseVersion(const std::string& text, bool strict, int parts[4])
{
    const std::vector<std::string> pieces = SplitNonEmpty(text);
    if (pieces.empty())
        return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // "2.5" sets element 3 to 2 and element 2 to 5; the others keep their 0, so it equals
        // 2.5.0.0. A fifth piece is refused before its index would leave the array.
        if (i == 4 || !ParseLeadingNumber(pieces[i], strict, parts[3 - i]))
            return false;
    }
    return true;
}

} // namespace

int CompareVersions(const std::string& available, const std::string& installed, int installedParts[4],
                    int availableParts[4])
{
    for (int i = 0; i < 4; ++i)
        installedParts[i] = availableParts[i] = 0;
    // The version file is read as C text: it ends at its first NUL byte.
    if (!ParseVersion(available.substr(0, available.find('\0')), false, availableParts))
        return kBadAvailableVersion;
    if (!ParseVersion(installed, true, installedParts))
        return kBadInstalledVersion;
    // The first difference decides: 1.10 against an installed 1.9 gives 1, since 10 > 9 at element
    // 2.
    for (int i = 3; i >= 0; --i) {
        if (availableParts[i] != installedParts[i])
            return availableParts[i] > installedParts[i] ? 1 : -1;
    }
    return 0;
}
