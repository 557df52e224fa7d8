/*
 * Finds and converts CR and LF in text of one-byte or two-byte units. SetEncoding picks the unit
 * size and the patterns that IsCR and IsLF compare with; Scan and FirstLineLength measure a block
 * with them. ConvertLineEndingsBlock gathers neighbouring CR and LF units in the caller's
 * CLineEndingRun, and FlushRun writes the new endings once the run is over. Blocks must therefore
 * come in file order with the same run.
 */
#include "filemodel/LineEndingScanner.h"

#include <cstring>

namespace {
const char kCR8[] = "\r";
const char kLF8[] = "\n";
const char kCR16LE[] = {'\r', '\0'};
const char kLF16LE[] = {'\n', '\0'};
const char kCR16BE[] = {'\0', '\r'};
const char kLF16BE[] = {'\0', '\n'};
} // namespace

void CLineEndingScanner::SetEncoding(int newEncoding)
{
    encoding = newEncoding;
    firstLineEnd = 0;
    if (encoding == 1) {
        unit = 2;
        crPattern = kCR16LE;
        lfPattern = kLF16LE;
    } else if (encoding == 2) {
        unit = 2;
        crPattern = kCR16BE;
        lfPattern = kLF16BE;
    } else {
        unit = 1;
        crPattern = kCR8;
        lfPattern = kLF8;
    }
}

// In UTF-16 both bytes must match: little-endian 0D 01 is the letter U+010D, not a CR.
bool CLineEndingScanner::IsCR(const char* p) const
{
    return unit == 1 ? *p == *crPattern : p[0] == crPattern[0] && p[1] == crPattern[1];
}

bool CLineEndingScanner::IsLF(const char* p) const
{
    return unit == 1 ? *p == *lfPattern : p[0] == lfPattern[0] && p[1] == lfPattern[1];
}

void CLineEndingScanner::Scan(const char* block, size_t length, uint64_t& crCount, uint64_t& lfCount)
{
    const size_t step = size_t(unit);
    // An odd last byte is left out, so that a two-byte compare stays inside the block.
    const size_t whole = length - length % step;
    for (size_t i = 0; i < whole; i += step) {
        const char* p = block + i;
        if (IsCR(p)) {
            ++crCount;
            // A CR before an LF leaves the offset to that LF, so "ab\r\n" gives 4. A CR as the
            // block's last unit sets nothing, as its LF may come next.
            if (firstLineEnd == 0 && i + step < whole && !IsLF(p + step))
                firstLineEnd = i + step;
        } else if (IsLF(p)) {
            ++lfCount;
            if (firstLineEnd == 0)
                firstLineEnd = i + step;
        }
    }
}

uint64_t CLineEndingScanner::FirstLineLength(const char* block, size_t length) const
{
    const size_t step = size_t(unit);
    const size_t whole = length - length % step;
    for (size_t i = 0; i < whole; i += step) {
        const char* p = block + i;
        if (IsLF(p))
            return i + step;
        if (IsCR(p) && i + step < whole && !IsLF(p + step))
            return i + step;
    }
    return 0;
}

namespace {

uint64_t FlushRun(CLineEndingRun& run, std::string& out, const std::string& newEnding, size_t newUnits)
{
    // Once the run has an LF, only the LFs count: CR CR LF is one ending, while CR CR is two.
    const uint64_t endings = run.lfCount > 0 ? run.lfCount : run.crCount;
    // The match alone is not enough: CR LF CR follows the CR LF pattern, but has 3 units against 1
    // * 2 and so counts as changed.
    const bool unchanged = run.matchesNewEnding && run.units == endings * newUnits;
    for (uint64_t k = 0; k < endings; ++k)
        out += newEnding;
    run = CLineEndingRun();
    return unchanged ? 0 : endings;
}

} // namespace

uint64_t ConvertLineEndingsBlock(const CLineEndingScanner& scanner, std::string& out, const char* block,
                                 size_t length, const std::string& newEnding, CLineEndingRun& run,
                                 bool lastBlock)
{
    const size_t step = size_t(scanner.unit);
    const size_t newUnits = newEnding.size() / step;
    const size_t whole = length - length % step;
    uint64_t changed = 0;
    size_t segment = 0;
    for (size_t i = 0; i < whole; i += step) {
        const char* p = block + i;
        const bool cr = scanner.IsCR(p);
        if (cr || scanner.IsLF(p)) {
            if (!run.IsPending())
                out.append(block + segment, i - segment);
            // The modulo repeats the new ending along the run: with CR LF, the third unit is
            // compared with CR again.
            if (run.matchesNewEnding &&
                std::memcmp(p, newEnding.data() + (run.units % newUnits) * step, step) != 0)
                run.matchesNewEnding = false;
            (cr ? run.crCount : run.lfCount) += 1;
            run.units += 1;
        } else if (run.IsPending()) {
            changed += FlushRun(run, out, newEnding, newUnits);
            segment = i;
        }
    }
    if (!run.IsPending()) {
        // Copies up to length, not whole, so an odd last byte is kept.
        out.append(block + segment, length - segment);
        return changed;
    }
    // A partial unit at the very end of a UTF-16 file is text, and it ends the run before it.
    if (lastBlock || whole < length) {
        changed += FlushRun(run, out, newEnding, newUnits);
        out.append(block + whole, length - whole);
    }
    return changed;
}
