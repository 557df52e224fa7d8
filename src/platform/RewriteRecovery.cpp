#include "platform/RewriteRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <wx/intl.h>

#include "platform/FileInfo.h"
#include "platform/InPlaceRewrite.h"
#include "platform/ReplaceJournal.h"
#include "platform/TempDir.h"

namespace {

constexpr size_t kMaxRecordSize = 1 << 20;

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

bool ReadSmallFile(int fd, std::string& text)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buf, size_t(n));
        if (text.size() > kMaxRecordSize)
            return false;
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
        if (Handle(fd, name, item))
            out.push_back(item);
        close(fd);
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
    // False when the record is left for another process that holds its content.
    bool Handle(int fd, const std::string& name, RecoveredRewrite& item)
    {
        std::string text;
        RewriteIntent intent;
        if (!ReadSmallFile(fd, text) || !ParseRewriteIntent(text, intent)) {
            item.path = PathFromBytes(m_dir + "/" + name);
            item.outcome = RecoveredRewrite::ContentDamaged;
            Remove(name.substr(0, name.size() - 4) + ".new");
            Remove(name);
            return true;
        }
        item.path = PathFromBytes(intent.target);
        const int content = OpenUnlockedFile(m_dirfd, intent.content, O_RDONLY);
        if (content < 0 && errno == EWOULDBLOCK)
            return false;
        if (content < 0) {
            item.outcome = RecoveredRewrite::ContentDamaged;
            Remove(name);
            return true;
        }
        uint64_t length = 0, checksum = 0;
        if (!ChecksumContent(content, &length, &checksum)) {
            item.outcome = RecoveredRewrite::Failed;
            item.error = errno;
        } else if (length != intent.length || checksum != intent.checksum) {
            item.outcome = RecoveredRewrite::ContentDamaged;
            Remove(name);
            Remove(intent.content);
        } else {
            bool touched = false;
            switch (ApplyRewrite(content, intent, &touched)) {
            case ApplyOutcome::Done:
                item.outcome = RecoveredRewrite::Recovered;
                Remove(name);
                Remove(intent.content);
                break;
            case ApplyOutcome::TargetChanged: {
                const std::string kept = KeepContentAside(m_dir, intent.content);
                if (kept.empty()) {
                    item.outcome = RecoveredRewrite::Failed;
                    item.error = errno ? errno : EIO;
                } else {
                    item.outcome = RecoveredRewrite::TargetChanged;
                    item.keptPath = PathFromBytes(kept);
                    Remove(name);
                }
                break;
            }
            case ApplyOutcome::Failed:
                item.outcome = RecoveredRewrite::Failed;
                item.error = errno ? errno : EIO;
                break;
            }
        }
        close(content);
        SyncFolder(m_dir);
        return true;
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
        if (EndsWith(name, ".new") || EndsWith(name, ".part"))
            recovery.Abandoned(name);
    }
    close(dirfd);
    return out;
}

wxString DescribeRecoveredRewrite(const RecoveredRewrite& item)
{
    switch (item.outcome) {
    case RecoveredRewrite::Recovered:
        return wxString::Format(_("Recovered an interrupted replace of %s"), item.path);
    case RecoveredRewrite::TargetChanged:
        return wxString::Format(
            _("An interrupted replace of %s was not completed: the file was replaced or removed "
              "since. The new content is kept in %s"),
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
