/*
 * Copies bytes between two descriptors, at first with copy_file_range and, once that fails or
 * gives nothing, through a 64 KiB buffer for the rest of the call. Both ways share the same count
 * and offset bookkeeping, so the buffer resumes exactly where the kernel stopped.
 */
#include "platform/FileCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that accepts nothing sets no errno, so EIO is put there for callers who read
            // it; going on instead could loop forever.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

int64_t CopyFileBytes(int in, int64_t* offset, int out, int64_t count)
{
    constexpr int64_t kKernelStep = int64_t(1) << 30;
    char buf[65536];
    bool inKernel = true;
    int64_t copied = 0;
    while (count < 0 || copied < count) {
        const int64_t want = count < 0 ? kKernelStep : std::min(count - copied, kKernelStep);
        ssize_t n;
        if (inKernel) {
            // The kernel call advances this local copy; *offset itself moves only below, in one
            // place for both ways of copying.
            loff_t from = offset ? loff_t(*offset) : 0;
            n = ::copy_file_range(in, offset ? &from : nullptr, out, nullptr, size_t(want), 0);
            // Not every pair of file systems can copy in the kernel, and some copy nothing instead
            // of failing: the buffer then copies on, and a real error or the end shows there.
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                inKernel = false;
                continue;
            }
        } else {
            const size_t chunk = size_t(std::min<int64_t>(want, int64_t(sizeof buf)));
            n = offset ? ::pread(in, buf, chunk, off_t(*offset)) : ::read(in, buf, chunk);
            if (n > 0 && !WriteAll(out, buf, size_t(n)))
                return -1;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        copied += n;
        if (offset)
            *offset += n;
    }
    return copied;
}
