#include "platform/RewriteRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <wx/intl.h>

#include "platform/FileInfo.h"
#include "platform/InPlaceRewrite.h"
#include "platform/ReplaceJournal.h"
#include "platform/TempDir.h"

namespace {

// A record settled becomes a note of its outcome: "<id>" + one of these.
constexpr char kDoneNote[] = ".done";
constexpr char kStaleNote[] = ".stale";
constexpr char kDamagedNote[] = ".damaged";

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

std::vector<std::string> ListNames(int dirfd)
{
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(dirfd))) {
        while (const dirent* e = readdir(d))
            names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The notes this process holds, locked, until their report is written; each with the journal
// files that go with it.
struct HeldNote {
    int fd = -1;
    std::vector<std::string> paths;
};
struct HeldNotes {
    std::mutex lock;
    pid_t pid = 0;
    std::vector<HeldNote> notes;
    bool exitHandler = false;
};

HeldNotes& Held()
{
    static HeldNotes* held = new HeldNotes; // used until the very end
    return *held;
}

// A process that ends normally has written its reports.
void ForgetAtExit()
{
    ForgetReportedRecoveries();
}

void Hold(int fd, std::vector<std::string> paths)
{
    HeldNotes& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (held.pid != getpid()) {
        // A forked child: the notes it inherited are its parent's to remove.
        held.notes.clear();
        held.pid = getpid();
    }
    held.notes.push_back({fd, std::move(paths)});
    if (!held.exitHandler) {
        held.exitHandler = true;
        std::atexit(ForgetAtExit);
    }
}

class Recovery {
public:
    Recovery(const std::string& dir, int dirfd) : m_dir(dir), m_dirfd(dirfd) {}

    void Record(const std::string& name, std::vector<RecoveredRewrite>& out)
    {
        const int fd = OpenUnlockedFile(m_dirfd, name, O_RDONLY);
        if (fd < 0)
            return; // its process is still at it, or another one just finished it
        RecoveredRewrite item;
        if (Handle(fd, name.substr(0, name.size() - 4), item))
            out.push_back(item);
        else
            close(fd);
    }

    // A note a process left that died before its report was written: reported now.
    void Note(const std::string& name, const char* kind, std::vector<RecoveredRewrite>& out)
    {
        const int fd = OpenUnlockedFile(m_dirfd, name, O_RDONLY);
        if (fd < 0)
            return;
        const std::string id = name.substr(0, name.size() - std::strlen(kind));
        RecoveredRewrite item;
        RewriteIntent intent;
        off_t sumsAt = 0;
        item.path =
            PathFromBytes(ReadRewriteIntent(fd, intent, &sumsAt) ? intent.target : m_dir + "/" + id + ".rec");
        if (std::strcmp(kind, kDoneNote) == 0) {
            item.outcome = RecoveredRewrite::Recovered;
        } else if (std::strcmp(kind, kStaleNote) == 0) {
            item.outcome = RecoveredRewrite::TargetChanged;
            item.keptPath = PathFromBytes(KeptPath(id));
        } else {
            item.outcome = RecoveredRewrite::ContentDamaged;
        }
        // Its content was still to be removed, or (a stale one) is kept by its other name.
        Remove(id + ".new");
        Hold(fd, {m_dir + "/" + name});
        out.push_back(item);
    }

    // A content file without a record, or a record never completed: the target was never
    // touched, so they are only clutter.
    void Abandoned(const std::string& name)
    {
        const int fd = OpenUnlockedFile(m_dirfd, name, O_RDONLY);
        if (fd < 0)
            return;
        const std::string record = name.substr(0, name.size() - 4) + ".rec";
        if (!EndsWith(name, ".new") || faccessat(m_dirfd, record.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0)
            unlinkat(m_dirfd, name.c_str(), 0);
        close(fd);
    }

private:
    std::string KeptPath(const std::string& id) const { return m_dir + "/jx-kept-" + id; }

    // The record becomes a note of its outcome, held until reported.
    bool Settle(int fd, const std::string& id, const char* kind)
    {
        const std::string note = id + kind;
        if (renameat(m_dirfd, (id + ".rec").c_str(), m_dirfd, note.c_str()) != 0)
            return false;
        SyncFolder(m_dir);
        Hold(fd, {m_dir + "/" + note});
        return true;
    }

    // Keeps the content for the user as "jx-kept-<id>", and settles the record as stale.
    bool KeepAside(int fd, const std::string& id, int content, const std::string& contentName)
    {
        const std::string kept = "jx-kept-" + id;
        if (linkat(m_dirfd, contentName.c_str(), m_dirfd, kept.c_str(), 0) != 0) {
            // An earlier recovery that died here made it already.
            struct stat mine, there;
            if (errno != EEXIST || fstat(content, &mine) != 0 ||
                fstatat(m_dirfd, kept.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                mine.st_ino != there.st_ino || mine.st_dev != there.st_dev)
                return false;
        }
        if (!Settle(fd, id, kStaleNote)) {
            const int error = errno;
            unlinkat(m_dirfd, kept.c_str(), 0);
            errno = error;
            return false;
        }
        Remove(contentName);
        return true;
    }

    // False when the record is left for another process that holds its content. Otherwise the
    // record's fd is closed or held.
    bool Handle(int fd, const std::string& id, RecoveredRewrite& item)
    {
        RewriteIntent intent;
        off_t sumsAt = 0;
        if (!ReadRewriteIntent(fd, intent, &sumsAt)) {
            item.path = PathFromBytes(m_dir + "/" + id + ".rec");
            item.outcome = RecoveredRewrite::ContentDamaged;
            Damaged(fd, id, id + ".new");
            return true;
        }
        item.path = PathFromBytes(intent.target);
        const int content = OpenUnlockedFile(m_dirfd, intent.content, O_RDONLY);
        if (content < 0 && errno == EWOULDBLOCK)
            return false;
        if (content < 0) {
            item.outcome = RecoveredRewrite::ContentDamaged;
            Damaged(fd, id, intent.content);
            return true;
        }
        uint64_t length = 0, checksum = 0;
        if (!ChecksumContent(content, &length, &checksum)) {
            item.outcome = RecoveredRewrite::Failed;
            item.error = errno;
            close(fd);
        } else if (length != intent.length || checksum != intent.checksum) {
            item.outcome = RecoveredRewrite::ContentDamaged;
            Damaged(fd, id, intent.content);
        } else {
            bool touched = false;
            switch (ApplyRewrite(content, fd, sumsAt, intent, false, &touched)) {
            case ApplyOutcome::Done:
                item.outcome = RecoveredRewrite::Recovered;
                if (Settle(fd, id, kDoneNote)) {
                    Remove(intent.content);
                } else {
                    // The record itself stands for the note: the file holds its new content,
                    // so a later recovery that finds it only says so again.
                    Hold(fd, {m_dir + "/" + id + ".rec", m_dir + "/" + intent.content});
                }
                break;
            case ApplyOutcome::TargetChanged:
                if (KeepAside(fd, id, content, intent.content)) {
                    item.outcome = RecoveredRewrite::TargetChanged;
                    item.keptPath = PathFromBytes(KeptPath(id));
                } else {
                    item.outcome = RecoveredRewrite::Failed;
                    item.error = errno ? errno : EIO;
                    close(fd);
                }
                break;
            case ApplyOutcome::Failed:
                item.outcome = RecoveredRewrite::Failed;
                item.error = errno ? errno : EIO;
                close(fd);
                break;
            }
        }
        close(content);
        SyncFolder(m_dir);
        return true;
    }

    void Damaged(int fd, const std::string& id, const std::string& contentName)
    {
        if (!Settle(fd, id, kDamagedNote)) {
            Remove(id + ".rec");
            close(fd);
        }
        Remove(contentName);
    }

    void Remove(const std::string& name) { unlinkat(m_dirfd, name.c_str(), 0); }

    std::string m_dir;
    int m_dirfd;
};

} // namespace

std::vector<RecoveredRewrite> RecoverUnfinishedRewrites()
{
    std::vector<RecoveredRewrite> out;
    RemoveStaleTempFolders();
    RemoveOrphanedSiblingTemps();
    const std::string dir = GetReplaceJournalDir(false);
    if (dir.empty())
        return out;
    const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return out;
    Recovery recovery(dir, dirfd);
    const std::vector<std::string> names = ListNames(dirfd);
    for (const std::string& name : names) {
        if (EndsWith(name, ".rec"))
            recovery.Record(name, out);
    }
    for (const std::string& name : names) {
        for (const char* kind : {kDoneNote, kStaleNote, kDamagedNote}) {
            if (EndsWith(name, kind))
                recovery.Note(name, kind, out);
        }
    }
    for (const std::string& name : names) {
        if (EndsWith(name, ".new") || EndsWith(name, ".part"))
            recovery.Abandoned(name);
    }
    close(dirfd);
    return out;
}

void ForgetReportedRecoveries()
{
    HeldNotes& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (held.pid != getpid()) {
        held.notes.clear();
        return;
    }
    std::string folder;
    for (HeldNote& note : held.notes) {
        // Removed while still held, so that no other process takes them for left behind.
        for (const std::string& path : note.paths) {
            unlink(path.c_str());
            folder = FolderOfPath(path);
        }
        close(note.fd);
    }
    held.notes.clear();
    if (!folder.empty())
        SyncFolder(folder);
}

wxString DescribeRecoveredRewrite(const RecoveredRewrite& item)
{
    switch (item.outcome) {
    case RecoveredRewrite::Recovered:
        return wxString::Format(_("Recovered an interrupted replace of %s"), item.path);
    case RecoveredRewrite::TargetChanged:
        return wxString::Format(
            _("An interrupted replace of %s was not completed: the file was changed, replaced or "
              "removed since. The new content is kept in %s"),
            item.path, item.keptPath);
    case RecoveredRewrite::ContentDamaged:
        return wxString::Format(
            _("An interrupted replace of %s could not be completed: its saved new content is "
              "missing or damaged, and the file may hold part of it"),
            item.path);
    case RecoveredRewrite::Failed:
        break;
    }
    return wxString::Format(
        _("Could not complete an interrupted replace of %s (%s); it is tried again next time"), item.path,
        wxString(std::strerror(item.error)));
}
