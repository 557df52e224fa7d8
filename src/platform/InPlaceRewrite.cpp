#include "platform/InPlaceRewrite.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ReplaceJournal.h"
#include "platform/SafeReplace.h"

namespace {

constexpr char kRecordHeader[] = "quillmark-rewrite 1";
constexpr size_t kChunk = 65536;

uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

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
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    out = value;
    return true;
}

// Reads up to size bytes at offset, fewer only at the end of the file.
ssize_t ReadFully(int fd, char* buf, size_t size, off_t offset)
{
    size_t done = 0;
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

bool SameFile(const struct stat& a, dev_t dev, ino_t ino)
{
    return S_ISREG(a.st_mode) && a.st_dev == dev && a.st_ino == ino;
}

// The copy itself, on an open target. *touched turns true before the first byte may change.
bool CopyInto(int out, int contentFd, uint64_t length, off_t targetSize, bool* touched)
{
    // Room first, so that a full disk shows before the first byte is overwritten.
    if (off_t(length) > targetSize && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) != 0 &&
        errno == ENOSPC)
        return false;
    std::vector<char> buf(kChunk);
    for (uint64_t offset = 0; offset < length;) {
        const ssize_t n = ReadFully(contentFd, buf.data(),
                                    size_t(std::min<uint64_t>(kChunk, length - offset)), off_t(offset));
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO; // the content is shorter than its record says
            return false;
        }
        if (const int injected = CheckFileStep(FileStep::Write)) {
            errno = injected;
            return false;
        }
        *touched = true;
        const char* p = buf.data();
        for (size_t left = size_t(n); left > 0;) {
            const ssize_t w = pwrite(out, p, left, off_t(offset));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = EIO;
                return false;
            }
            p += w;
            left -= size_t(w);
            offset += uint64_t(w);
        }
    }
    *touched = true;
    return ftruncate(out, off_t(length)) == 0;
}

} // namespace

std::string FormatRewriteIntent(const RewriteIntent& intent)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "dev %" PRIu64 "\nino %" PRIu64 "\n", uint64_t(intent.dev),
                  uint64_t(intent.ino));
    char tail[160];
    std::snprintf(tail, sizeof tail, "length %" PRIu64 "\nchecksum %016" PRIx64 "\nmode %o\nend\n",
                  intent.length, intent.checksum, unsigned(intent.mode & 07777));
    return std::string(kRecordHeader) + "\ntarget " + ToHex(intent.target) + "\n" + numbers + "content " +
           intent.content + "\n" + tail;
}

bool ParseRewriteIntent(const std::string& text, RewriteIntent& intent)
{
    static const char* const keys[] = {"target", "dev", "ino", "content", "length", "checksum", "mode"};
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false; // cut short
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 9 || lines[0] != kRecordHeader || lines[8] != "end")
        return false;
    std::string values[7];
    for (size_t i = 0; i < 7; ++i) {
        const std::string key = std::string(keys[i]) + " ";
        if (lines[i + 1].compare(0, key.size(), key) != 0)
            return false;
        values[i] = lines[i + 1].substr(key.size());
    }
    uint64_t dev, ino, length, checksum, mode;
    if (!FromHex(values[0], intent.target) || intent.target.empty() || intent.target[0] != '/' ||
        intent.target.find('\0') != std::string::npos || !ParseUnsigned(values[1], 10, dev) ||
        !ParseUnsigned(values[2], 10, ino) || !ParseUnsigned(values[4], 10, length) ||
        !ParseUnsigned(values[5], 16, checksum) || !ParseUnsigned(values[6], 8, mode) || mode > 07777)
        return false;
    // Only a name of the journal folder itself.
    const std::string& content = values[3];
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

bool ChecksumContent(int fd, uint64_t* length, uint64_t* checksum)
{
    std::vector<char> buf(kChunk);
    uint64_t h = 0x6a09e667f3bcc909ULL;
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ReadFully(fd, buf.data(), buf.size(), off_t(total));
        if (n < 0)
            return false;
        size_t at = 0;
        for (; at + 8 <= size_t(n); at += 8) {
            uint64_t word;
            std::memcpy(&word, buf.data() + at, 8);
            h = Mix(h ^ word);
        }
        if (at < size_t(n)) {
            uint64_t word = 0;
            std::memcpy(&word, buf.data() + at, size_t(n) - at);
            h = Mix(h ^ word ^ 0xff);
        }
        total += uint64_t(n);
        if (size_t(n) < buf.size())
            break;
    }
    *length = total;
    *checksum = Mix(h ^ total);
    return true;
}

ApplyOutcome ApplyRewrite(int contentFd, const RewriteIntent& intent, bool* touched)
{
    *touched = false;
    const char* target = intent.target.c_str();
    struct stat st;
    if (lstat(target, &st) != 0 || !SameFile(st, intent.dev, intent.ino)) {
        // A file system that is not mounted now (a removable drive) is not a file that changed:
        // the copy waits for it.
        struct stat folder;
        if (stat(FolderOfPath(intent.target).c_str(), &folder) != 0 || folder.st_dev != intent.dev) {
            errno = ENODEV;
            return ApplyOutcome::Failed;
        }
        errno = ESTALE;
        return ApplyOutcome::TargetChanged;
    }
    const mode_t wanted = intent.mode & 07777;
    bool madeWritable = false;
    // Not blocking: whatever stands there now is checked once it is open.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int out = open(target, flags);
    if (out < 0 && errno == EACCES && st.st_uid == geteuid()) {
        // A read-only file of ours: writable for the copy; the record brings the mode back.
        if (chmod(target, (st.st_mode & 07777) | S_IWUSR) == 0) {
            madeWritable = true;
            out = open(target, flags);
        }
    }
    if (out < 0) {
        const int error = errno;
        if (madeWritable)
            (void)chmod(target, wanted);
        errno = error;
        return ApplyOutcome::Failed;
    }
    struct stat opened;
    if (fstat(out, &opened) != 0 || !SameFile(opened, intent.dev, intent.ino)) {
        close(out);
        errno = ESTALE;
        return ApplyOutcome::TargetChanged;
    }
    bool ok = CopyInto(out, contentFd, intent.length, opened.st_size, touched);
    int error = ok ? 0 : errno;
    // Writing may have cleared the set-id bits, and the copy may have needed the write bit.
    struct stat now;
    if (fstat(out, &now) == 0 && (now.st_mode & 07777) != wanted && fchmod(out, wanted) != 0 && ok &&
        madeWritable) {
        ok = false;
        error = errno;
    }
    if (ok && SyncFile(out) != 0) {
        ok = false;
        error = errno;
    }
    if (close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok ? ApplyOutcome::Done : ApplyOutcome::Failed;
}

std::string KeepContentAside(const std::string& dir, const std::string& name)
{
    const std::string from = dir + "/" + name;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string kept = dir + "/jx-kept-" + RandomNamePart(8);
        if (link(from.c_str(), kept.c_str()) == 0) {
            unlink(from.c_str());
            SyncFolder(dir);
            return kept;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

bool InPlaceRewrite::Fail(int error)
{
    if (m_error == 0)
        m_error = error ? error : EIO;
    return false;
}

bool InPlaceRewrite::Create()
{
    Discard();
    m_error = 0;
    m_kept.clear();
    m_dir = GetReplaceJournalDir();
    if (m_dir.empty())
        return Fail(errno);
    for (int attempt = 0; attempt < 20 && m_fd < 0; ++attempt) {
        m_id = RandomNamePart(12);
        m_fd = CreateLockedFile(m_dir, m_id + ".new");
        if (m_fd < 0 && errno != EEXIST && errno != EAGAIN)
            return Fail(errno);
    }
    return m_fd >= 0 || Fail(EEXIST);
}

bool InPlaceRewrite::Sync()
{
    if (m_fd < 0)
        return Fail(EBADF);
    return SyncFile(m_fd) == 0 || Fail(errno);
}

bool InPlaceRewrite::WriteRecord(const RewriteIntent& intent)
{
    const std::string part = m_dir + "/" + m_id + ".part";
    const std::string record = m_dir + "/" + m_id + ".rec";
    m_recordFd = CreateLockedFile(m_dir, m_id + ".part");
    if (m_recordFd < 0)
        return false;
    const std::string text = FormatRewriteIntent(intent);
    // Whole and durable under its final name, or not there at all.
    if (WriteFully(m_recordFd, text.data(), text.size()) && SyncFile(m_recordFd) == 0 &&
        rename(part.c_str(), record.c_str()) == 0 && SyncFolder(m_dir))
        return true;
    const int error = errno;
    unlink(part.c_str());
    unlink(record.c_str());
    close(m_recordFd);
    m_recordFd = -1;
    errno = error;
    return false;
}

void InPlaceRewrite::DropRecord()
{
    if (m_recordFd < 0)
        return;
    unlink((m_dir + "/" + m_id + ".rec").c_str());
    // A record that came back after a crash would overwrite the file again later.
    SyncFolder(m_dir);
    close(m_recordFd);
    m_recordFd = -1;
}

bool InPlaceRewrite::Apply(const std::string& target, const struct stat& st)
{
    if (m_fd < 0)
        return Fail(EBADF);
    RewriteIntent intent;
    intent.target = target;
    intent.dev = st.st_dev;
    intent.ino = st.st_ino;
    intent.content = m_id + ".new";
    intent.mode = st.st_mode & 07777;
    if (!ChecksumContent(m_fd, &intent.length, &intent.checksum) || !WriteRecord(intent))
        return Fail(errno);
    bool touched = false;
    const ApplyOutcome outcome = ApplyRewrite(m_fd, intent, &touched);
    const int error = outcome == ApplyOutcome::TargetChanged ? EAGAIN : errno;
    if (outcome == ApplyOutcome::Done) {
        // The record first: content without a record is only clutter, a record without its
        // content a false alarm.
        DropRecord();
        unlink((m_dir + "/" + intent.content).c_str());
        close(m_fd);
        m_fd = -1;
        return true;
    }
    if (touched) {
        m_kept = KeepContentAside(m_dir, intent.content);
        if (m_kept.empty()) {
            // Nowhere else to keep it: the record stays, and the next process finishes the copy.
            close(m_recordFd);
            close(m_fd);
            m_recordFd = m_fd = -1;
            return Fail(error);
        }
    }
    DropRecord();
    Discard();
    return Fail(error);
}

void InPlaceRewrite::Discard()
{
    if (m_recordFd >= 0) {
        unlink((m_dir + "/" + m_id + ".rec").c_str());
        unlink((m_dir + "/" + m_id + ".part").c_str());
        close(m_recordFd);
        m_recordFd = -1;
    }
    if (m_fd >= 0) {
        unlink((m_dir + "/" + m_id + ".new").c_str());
        close(m_fd);
        m_fd = -1;
    }
}
