/*
 * Turns the intent record of a rewrite into text and back, and computes the checksums that show
 * whether saved data is whole. ParseRewriteIntent accepts just the lines FormatRewriteIntent
 * writes, in that order; ReadRewriteIntent uses it on a file and then checks the binary sums
 * behind the text. All checksums start from kChecksumStart, run through MixIn and end by mixing in
 * the byte length, so a file and the same bytes in memory agree. ReadFully reads by offset and
 * leaves the descriptor's position alone.
 */
#include "platform/RewriteIntent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kRecordHeader[] = "quillmark-rewrite 2";
constexpr size_t kChunk = 65536;
// The text part names one path; anything longer is not a record of ours.
constexpr size_t kMaxTextSize = 65536;

// In the order FormatRewriteIntent writes them. ParseRewriteIntent picks values by index, so a
// change here must be made in both.
const char* const kKeys[] = {"target",   "dev",  "ino",    "content", "length",
                             "checksum", "mode", "before", "sums"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Each step can be undone, so two different words never mix to the same value.
uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

constexpr uint64_t kChecksumStart = 0x6a09e667f3bcc909ULL;

// Adds whole 8-byte words of data, and a last short one.
uint64_t MixIn(uint64_t h, const char* data, size_t size)
{
    // memcpy allows data at any alignment; words are taken in the machine's own byte order. Calls
    // can be chained only if each but the last gets a multiple of 8 bytes.
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        h = Mix(h ^ word);
    }
    if (at < size) {
        // The missing bytes count as zero, and 0xff sets the result apart from a full word that
        // really ends in zeros. With 11 bytes, one word is mixed above and 3 bytes here.
        uint64_t word = 0;
        std::memcpy(&word, data + at, size - at);
        h = Mix(h ^ word ^ 0xff);
    }
    return h;
}

// A path may hold line breaks or bytes of no valid encoding; as hex it stays one plain line. "/a"
// becomes "2f61".
std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes lower case only, as ToHex writes it. For "2f" the value is 2 * 16 + 15 = 47, the slash.
bool FromHex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        out += char(value);
    }
    return true;
}

bool ParseUnsigned(const std::string& text, int base, uint64_t& out)
{
    // The largest 64-bit value has 20 decimal digits. Overflow within that length is caught
    // through errno.
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, base);
    // strtoull would take a sign and turn "-1" into the largest value, so the first character is
    // checked too.
    if (errno != 0 || *end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    out = value;
    return true;
}

std::string FormatTime(const timespec& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ".%09ld", int64_t(t.tv_sec), long(t.tv_nsec));
    return text;
}

// The fraction must have nine digits, as FormatTime pads it: 5 ns after second 12 is
// "12.000000005". The sign belongs to the seconds alone, so "-1.500000000" gives -1 and 500000000.
bool ParseTime(const std::string& text, timespec& t)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || text.size() - dot - 1 != 9)
        return false;
    const bool negative = text[0] == '-';
    uint64_t seconds, nanoseconds;
    if (!ParseUnsigned(text.substr(negative ? 1 : 0, dot - (negative ? 1 : 0)), 10, seconds) ||
        !ParseUnsigned(text.substr(dot + 1), 10, nanoseconds) || seconds > uint64_t(INT64_MAX))
        return false;
    t.tv_sec = time_t(negative ? -int64_t(seconds) : int64_t(seconds));
    t.tv_nsec = long(nanoseconds);
    return true;
}

// Two spaces in a row, or one at the end, give an empty word, which the number parsers then
// refuse.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

} // namespace

std::string FormatRewriteIntent(const RewriteIntent& intent)
{
    // Room to spare: two numbers of 20 digits with their keys and line ends take 50 characters.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "dev %" PRIu64 "\nino %" PRIu64 "\n", uint64_t(intent.dev),
                  uint64_t(intent.ino));
    char tail[160];
    std::snprintf(tail, sizeof tail, "length %" PRIu64 "\nchecksum %016" PRIx64 "\nmode %o\n", intent.length,
                  intent.checksum, unsigned(intent.mode & 07777));
    char sums[96];
    std::snprintf(sums, sizeof sums, "sums %" PRIu64 " %016" PRIx64 "\nend\n", intent.sumCount,
                  intent.sumsChecksum);
    return std::string(kRecordHeader) + "\ntarget " + ToHex(intent.target) + "\n" + numbers + "content " +
           intent.content + "\n" + tail + "before " + std::to_string(intent.oldSize) + " " +
           FormatTime(intent.oldWriteTime) + " " + FormatTime(intent.oldChangeTime) + "\n" + sums;
}

// When this returns false, some fields of intent may already be set, so the caller must not use
// them.
bool ParseRewriteIntent(const std::string& text, RewriteIntent& intent)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false; // cut short
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The header, nine keys and "end" make 11 lines; a missing, extra or repeated line is refused.
    if (lines.size() != kKeyCount + 2 || lines[0] != kRecordHeader || lines.back() != "end")
        return false;
    std::string values[kKeyCount];
    for (size_t i = 0; i < kKeyCount; ++i) {
        const std::string key = std::string(kKeys[i]) + " ";
        if (lines[i + 1].compare(0, key.size(), key) != 0)
            return false;
        values[i] = lines[i + 1].substr(key.size());
    }
    uint64_t dev, ino, length, checksum, mode;
    // A null byte is refused because system calls would end the path there and reach another file.
    if (!FromHex(values[0], intent.target) || intent.target.empty() || intent.target[0] != '/' ||
        intent.target.find('\0') != std::string::npos || !ParseUnsigned(values[1], 10, dev) ||
        !ParseUnsigned(values[2], 10, ino) || !ParseUnsigned(values[4], 10, length) ||
        !ParseUnsigned(values[5], 16, checksum) || !ParseUnsigned(values[6], 8, mode) || mode > 07777)
        return false;
    const std::vector<std::string> before = SplitWords(values[7]);
    const std::vector<std::string> sums = SplitWords(values[8]);
    if (before.size() != 3 || sums.size() != 2 || !ParseUnsigned(before[0], 10, intent.oldSize) ||
        !ParseTime(before[1], intent.oldWriteTime) || !ParseTime(before[2], intent.oldChangeTime) ||
        !ParseUnsigned(sums[0], 10, intent.sumCount) || !ParseUnsigned(sums[1], 16, intent.sumsChecksum))
        return false;
    // Only a name of the journal folder itself.
    const std::string& content = values[3];
    // No slash and no leading dot keep the name inside the folder when it is opened relative to
    // it.
    if (content.size() <= 4 || content.find('/') != std::string::npos || content[0] == '.' ||
        content.compare(content.size() - 4, 4, ".new") != 0)
        return false;
    intent.dev = dev_t(dev);
    intent.ino = ino_t(ino);
    intent.content = content;
    intent.length = length;
    intent.checksum = checksum;
    intent.mode = mode_t(mode);
    return true;
}

bool ReadRewriteIntent(int fd, RewriteIntent& intent, off_t* sumsAt)
{
    std::string text(kMaxTextSize, '\0');
    const ssize_t n = ReadFully(fd, &text[0], text.size(), 0);
    if (n < 0)
        return false;
    text.resize(size_t(n));
    // The block read may already hold some of the sums, whose bytes can be anything; the first
    // match is the end of the text, and the 5 added below is the length of this mark.
    const size_t end = text.find("\nend\n");
    struct stat st;
    if (end == std::string::npos || fstat(fd, &st) != 0) {
        errno = EINVAL;
        return false;
    }
    text.resize(end + 5);
    // The count is held against the file size before it is multiplied: a count of 2^61 times 8
    // would wrap to 0 and seem to fit.
    if (!ParseRewriteIntent(text, intent) || intent.sumCount > uint64_t(st.st_size) / 8 ||
        uint64_t(st.st_size) != text.size() + intent.sumCount * 8) {
        errno = EINVAL;
        return false;
    }
    // The sums are read as they are needed; here only whether they are the ones written.
    std::vector<char> buf(kChunk);
    uint64_t h = kChecksumStart;
    for (uint64_t done = 0, total = intent.sumCount * 8; done < total;) {
        const size_t want = size_t(std::min<uint64_t>(buf.size(), total - done));
        const ssize_t got = ReadFully(fd, buf.data(), want, off_t(text.size() + done));
        // A short read means the file ended early. ReadFully sets no errno for that, so it is set
        // here.
        if (got != ssize_t(want)) {
            if (got >= 0)
                errno = EINVAL;
            return false;
        }
        h = MixIn(h, buf.data(), want);
        done += want;
    }
    // The product binds before the xor, so this mixes in the length in bytes, just as
    // ChecksumBytes would over the same sums.
    if (Mix(h ^ intent.sumCount * 8) != intent.sumsChecksum) {
        errno = EINVAL;
        return false;
    }
    *sumsAt = off_t(text.size());
    return true;
}

bool ChecksumContent(int fd, uint64_t* length, uint64_t* checksum)
{
    // Whole words in every chunk but the last, so the sum is the one of the bytes in one piece.
    static_assert(kChunk % 8 == 0, "chunks of whole words");
    std::vector<char> buf(kChunk);
    uint64_t h = kChecksumStart;
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ReadFully(fd, buf.data(), buf.size(), off_t(total));
        if (n < 0)
            return false;
        h = MixIn(h, buf.data(), size_t(n));
        total += uint64_t(n);
        // ReadFully returns less than asked only at the end of the file. Content of exactly 131072
        // bytes takes a third read of 0 bytes, which leaves the sum as it is.
        if (size_t(n) < buf.size())
            break;
    }
    *length = total;
    *checksum = Mix(h ^ total);
    return true;
}

uint64_t ChecksumBytes(const char* data, size_t size)
{
    return Mix(MixIn(kChecksumStart, data, size) ^ uint64_t(size));
}

ssize_t ReadFully(int fd, char* buf, size_t size, off_t offset)
{
    size_t done = 0;
    // pread may return less than asked before the end, so it is repeated until size is reached or
    // it returns 0.
    while (done < size) {
        const ssize_t n = pread(fd, buf + done, size - done, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}
