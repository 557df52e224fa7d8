#include "platform/InPlaceRewrite.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ReplaceJournal.h"
#include "platform/RewriteState.h"
#include "platform/SafeReplace.h"

namespace {

constexpr size_t kChunk = 65536;

bool SameFile(const struct stat& a, dev_t dev, ino_t ino)
{
    return S_ISREG(a.st_mode) && a.st_dev == dev && a.st_ino == ino;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The copy itself, on an open target of the given size. *touched turns true before the target
// may change. undoIfNoRoom: when the disk is full before the first byte, the file gets its old
// size back and counts as untouched.
bool CopyInto(int out, int contentFd, const RewriteIntent& intent, uint64_t size, bool undoIfNoRoom,
              bool* touched)
{
    const uint64_t length = intent.length;
    const uint64_t extended = ExtendedSize(intent.oldSize, length);
    // Before its first byte changes, the file tells by its size that the copy has begun: a file
    // restored to its old content later is known from one the copy has not reached yet. Nothing
    // before this may change its time of last write (room is reserved after it), or a file the
    // copy had not reached would pass for one restored.
    const auto lengthen = [&] {
        if (size == extended)
            return true;
        if (const int injected = CheckFileStep(FileStep::Truncate)) {
            errno = injected;
            return false;
        }
        const uint64_t was = size;
        if (ftruncate(out, off_t(extended)) != 0)
            return false; // a failed ftruncate changes nothing
        *touched = true;
        size = extended;
        // Room for the rest, so that a full disk shows before the first byte is overwritten.
        if (length > was && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) != 0 && errno == ENOSPC) {
            if (undoIfNoRoom && ftruncate(out, off_t(was)) == 0)
                *touched = false;
            errno = ENOSPC;
            return false;
        }
        return true;
    };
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
        if (!lengthen())
            return false;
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
    if (!lengthen())
        return false;
    *touched = true;
    if (const int injected = CheckFileStep(FileStep::Truncate)) {
        errno = injected;
        return false;
    }
    return ftruncate(out, off_t(length)) == 0;
}

// Whether the target (st: its status) may be written by the copy of intent: false with
// *outcome set when not.
bool MayCopyOver(const RewriteIntent& intent, int contentFd, int recordFd, off_t sumsAt, struct stat& st,
                 ApplyOutcome* outcome)
{
    if (IsUntouched(st, intent))
        return true;
    const int in = open(intent.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        // The copy read it right before it began: a file it cannot read now was changed since.
        *outcome = errno == EACCES ? ApplyOutcome::TargetChanged : ApplyOutcome::Failed;
        if (errno == EACCES)
            errno = ESTALE;
        return false;
    }
    struct stat now;
    bool ours = false;
    bool read = false;
    if (fstat(in, &now) == 0 && SameFile(now, intent.dev, intent.ino))
        read = IsRewriteState(in, now, intent, contentFd, recordFd, sumsAt, &ours);
    else
        read = true; // ours stays false: another file stands there now
    const int error = errno;
    close(in);
    if (!read) {
        errno = error;
        *outcome = ApplyOutcome::Failed;
        return false;
    }
    if (!ours) {
        errno = ESTALE;
        *outcome = ApplyOutcome::TargetChanged;
        return false;
    }
    st = now;
    return true;
}

// What the file looks like right before its rewrite, into intent: its size, its times, and the
// sums of its old content (into sums); a record applies to nothing else. Room for the new content
// is reserved first where the file can be written as it is, so that a full disk shows before
// anything changes, and the time of last write the reservation may set is the one recorded.
// False with errno set.
bool TakeOldState(const std::string& target, const struct stat& st, RewriteIntent& intent, std::string& sums)
{
    bool writable = true;
    int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        writable = false;
        fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat now;
    bool ok = fstat(fd, &now) == 0;
    if (ok && !SameFile(now, st.st_dev, st.st_ino)) {
        errno = EAGAIN;
        ok = false;
    }
    if (ok && writable && intent.length > uint64_t(now.st_size) &&
        fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(intent.length)) != 0 && errno == ENOSPC)
        ok = false;
    ok = ok && fstat(fd, &now) == 0 && SumOldSegments(fd, uint64_t(now.st_size), intent.length, sums);
    const int error = errno;
    close(fd);
    if (!ok) {
        errno = error;
        return false;
    }
    intent.oldSize = uint64_t(now.st_size);
    intent.oldWriteTime = now.st_mtim;
    intent.oldChangeTime = now.st_ctim;
    intent.sumCount = sums.size() / 8;
    intent.sumsChecksum = ChecksumBytes(sums.data(), sums.size());
    return true;
}

} // namespace

ApplyOutcome ApplyRewrite(int contentFd, int recordFd, off_t sumsAt, const RewriteIntent& intent,
                          bool undoIfNoRoom, bool* touched)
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
    ApplyOutcome refused = ApplyOutcome::Failed;
    if (!MayCopyOver(intent, contentFd, recordFd, sumsAt, st, &refused)) {
        // Written since, so not the copy's to finish; but the owner's write bit the copy gave a
        // read-only file is still the copy's to take back.
        const int error = errno;
        if (refused == ApplyOutcome::TargetChanged && (wanted & S_IWUSR) == 0 && st.st_uid == geteuid() &&
            (st.st_mode & 07777) == (wanted | S_IWUSR))
            (void)chmod(target, wanted);
        errno = error;
        return refused;
    }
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
    // Still the file that was checked: nobody wrote it in between (the write bit aside).
    struct stat opened;
    if (fstat(out, &opened) != 0 || !SameFile(opened, intent.dev, intent.ino) ||
        opened.st_size != st.st_size || !SameTime(opened.st_mtim, st.st_mtim) ||
        (!madeWritable && !SameTime(opened.st_ctim, st.st_ctim))) {
        if (madeWritable)
            (void)fchmod(out, wanted);
        close(out);
        errno = ESTALE;
        return ApplyOutcome::TargetChanged;
    }
    bool ok = CopyInto(out, contentFd, intent, uint64_t(opened.st_size), undoIfNoRoom, touched);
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
    m_incomplete = false;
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

bool InPlaceRewrite::WriteRecord(const RewriteIntent& intent, const std::string& sums)
{
    const std::string part = m_dir + "/" + m_id + ".part";
    const std::string record = m_dir + "/" + m_id + ".rec";
    m_recordFd = CreateLockedFile(m_dir, m_id + ".part");
    if (m_recordFd < 0)
        return false;
    const std::string text = FormatRewriteIntent(intent);
    m_sumsAt = off_t(text.size());
    const std::string whole = text + sums;
    // Whole and durable under its final name, or not there at all.
    if (WriteFully(m_recordFd, whole.data(), whole.size()) && SyncFile(m_recordFd) == 0 &&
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
    if (!ChecksumContent(m_fd, &intent.length, &intent.checksum))
        return Fail(errno);
    std::string sums;
    if (!TakeOldState(target, st, intent, sums))
        return Fail(errno);
    if (!WriteRecord(intent, sums))
        return Fail(errno);
    bool touched = false;
    const ApplyOutcome outcome = ApplyRewrite(m_fd, m_recordFd, m_sumsAt, intent, true, &touched);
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
        // The file holds part of the new content. Record and content stay, free for the next
        // recovery, which completes the file unless somebody writes it first.
        close(m_recordFd);
        close(m_fd);
        m_recordFd = m_fd = -1;
        m_incomplete = true;
        return Fail(error);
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
