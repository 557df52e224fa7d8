/*
 * Decides whether a file on disk can be what an interrupted in-place copy left, by comparing it
 * piece by piece with the old and the new content. Before the rewrite, the old bytes are reduced
 * to one checksum per segment; afterwards the same segments are walked again and each must match
 * its checksum or the new bytes. Both walks take their boundaries from one function and go
 * strictly forward, so the checksums need no index: the order alone pairs them with segments.
 */
#include "platform/RewriteState.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Reads are this long: whole segments, as a segment never spans a multiple of kStateSegment.
constexpr size_t kReadChunk = 1 << 20;
// Otherwise a segment could run on past the bytes held in the read buffer.
static_assert(kReadChunk % kStateSegment == 0, "whole segments per read");

// Needs at < limit. With oldSize 5000, newLength 6000 and limit 6000, the segments from 0 end at
// 4096, 5000 and 6000. Changing these cuts would make sums already recorded useless.
uint64_t SegmentEnd(uint64_t at, uint64_t oldSize, uint64_t newLength, uint64_t limit)
{
    uint64_t end = (at / kStateSegment + 1) * kStateSegment;
    for (const uint64_t cut : {oldSize, newLength, limit}) {
        if (at < cut && cut < end)
            end = cut;
    }
    return end;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool AllZero(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// The record's sums, one after the other.
class SumReader {
public:
    SumReader(int fd, off_t at, uint64_t count) : m_fd(fd), m_at(at), m_left(count) {}

    bool Next(uint64_t* sum)
    {
        // Refilled at most 8192 words (64 KiB) at a time, so a large file's sums are never all in
        // memory.
        if (m_next == m_words.size()) {
            if (m_left == 0) {
                // The record holds fewer sums than the file has old segments.
                errno = EINVAL;
                return false;
            }
            m_words.resize(size_t(std::min<uint64_t>(m_left, 8192)));
            const size_t bytes = m_words.size() * 8;
            const ssize_t n = ReadFully(m_fd, reinterpret_cast<char*>(m_words.data()), bytes, m_at);
            if (n != ssize_t(bytes)) {
                // A short read sets no errno, so one is given here.
                if (n >= 0)
                    errno = EINVAL;
                return false;
            }
            m_at += off_t(bytes);
            m_left -= m_words.size();
            m_next = 0;
        }
        *sum = m_words[m_next++];
        return true;
    }

private:
    int m_fd;
    off_t m_at;
    // Words not yet loaded; those waiting in m_words are already taken off.
    uint64_t m_left;
    std::vector<uint64_t> m_words;
    size_t m_next = 0;
};

} // namespace

uint64_t ExtendedSize(uint64_t oldSize, uint64_t newLength)
{
    // The + 1 matters when the new content is no longer than the old: 10000 to 6000 gives 10001,
    // while 10000 to 12000 gives 12000.
    return std::max(oldSize + 1, newLength);
}

bool SumOldSegments(int fd, uint64_t oldSize, uint64_t newLength, std::string& sums)
{
    std::vector<char> buf(kReadChunk);
    for (uint64_t base = 0; base < oldSize; base += kReadChunk) {
        const size_t want = size_t(std::min<uint64_t>(kReadChunk, oldSize - base));
        const ssize_t n = ReadFully(fd, buf.data(), want, off_t(base));
        if (n < 0)
            return false;
        if (size_t(n) != want) {
            errno = EAGAIN; // it changed while being read
            return false;
        }
        for (uint64_t at = base; at < base + want;) {
            // For 10000 old and 6000 new bytes the ends are 4096, 6000, 8192 and 10000: four sums.
            // An empty old file yields none.
            const uint64_t end = SegmentEnd(at, oldSize, newLength, oldSize);
            const uint64_t sum = ChecksumBytes(buf.data() + (at - base), size_t(end - at));
            sums.append(reinterpret_cast<const char*>(&sum), 8);
            at = end;
        }
    }
    return true;
}

bool IsUntouched(const struct stat& now, const RewriteIntent& intent)
{
    // Setting a file's write time back still moves its change time, so both are compared.
    return uint64_t(now.st_size) == intent.oldSize && SameTime(now.st_mtim, intent.oldWriteTime) &&
           SameTime(now.st_ctim, intent.oldChangeTime);
}

bool IsRewriteState(int fd, const struct stat& now, const RewriteIntent& intent, int contentFd, int recordFd,
                    off_t sumsAt, bool* ours)
{
    *ours = false;
    if (IsUntouched(now, intent)) {
        *ours = true;
        return true;
    }
    const uint64_t size = uint64_t(now.st_size);
    if (size != intent.oldSize && size != ExtendedSize(intent.oldSize, intent.length) &&
        size != intent.length)
        return true;
    SumReader sums(recordFd, sumsAt, intent.sumCount);
    std::vector<char> file(kReadChunk), fresh(kReadChunk);
    bool allOld = true, allNew = true;
    for (uint64_t base = 0; base < size; base += kReadChunk) {
        const size_t want = size_t(std::min<uint64_t>(kReadChunk, size - base));
        const ssize_t got = ReadFully(fd, file.data(), want, off_t(base));
        if (got < 0)
            return false;
        if (size_t(got) != want)
            return true; // shorter than its status said: somebody is at it
        // The new bytes here, zeros past the new length.
        std::fill(fresh.begin(), fresh.begin() + std::ptrdiff_t(want), 0);
        if (base < intent.length) {
            const size_t have = size_t(std::min<uint64_t>(want, intent.length - base));
            const ssize_t read = ReadFully(contentFd, fresh.data(), have, off_t(base));
            if (read != ssize_t(have)) {
                // The saved content ended early: an error for the caller, not a verdict on the
                // file.
                if (read >= 0)
                    errno = EIO;
                return false;
            }
        }
        for (uint64_t at = base; at < base + want;) {
            const uint64_t end = SegmentEnd(at, intent.oldSize, intent.length, size);
            const char* bytes = file.data() + (at - base);
            const size_t n = size_t(end - at);
            const bool isNew = std::memcmp(bytes, fresh.data() + (at - base), n) == 0;
            bool isOld;
            if (at < intent.oldSize) {
                uint64_t sum;
                // Taken even when the bytes already match the new content; skipping one would pair
                // every later segment with the wrong sum.
                if (!sums.Next(&sum))
                    return false;
                isOld = ChecksumBytes(bytes, n) == sum;
            } else {
                // Past the old end the lengthened file reads as zeros until the copy gets there.
                isOld = AllZero(bytes, n);
            }
            if (!isNew && !isOld)
                return true;
            allOld = allOld && isOld;
            allNew = allNew && isNew;
            at = end;
        }
    }
    // Tested first, so that a file whose old and new content are equal counts as finished whatever
    // its times say.
    if (allNew && size == intent.length) {
        *ours = true;
    } else if (allOld && size == intent.oldSize) {
        // The old content with other times: written since, unless the copy's own write bit is
        // all that changed.
        const mode_t mode = now.st_mode & 07777;
        *ours = SameTime(now.st_mtim, intent.oldWriteTime) && (intent.mode & S_IWUSR) == 0 &&
                mode == ((intent.mode & 07777) | S_IWUSR);
    } else {
        *ours = true;
    }
    return true;
}
