#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

// A rewrite of a file in place (a file with other hard links, or one whose owner a new file
// could not be given) that survives the death of the process at any moment. The complete new
// content is first made durable in the replace journal; then a durable intent record names the
// target (path, device, inode), that content (its name, length and checksum) and the mode to
// restore; only then is the target overwritten. The record goes once the target is synced. A
// process that finds a record whose lock is free finishes the copy (RecoverUnfinishedRewrites).

struct RewriteIntent {
    std::string target; // real path, raw bytes
    dev_t dev = 0;
    ino_t ino = 0;
    std::string content; // a name inside the journal folder
    uint64_t length = 0;
    uint64_t checksum = 0;
    mode_t mode = 0; // permission, set-id and sticky bits to restore
};

std::string FormatRewriteIntent(const RewriteIntent& intent);
// False for anything but a whole record of this form.
bool ParseRewriteIntent(const std::string& text, RewriteIntent& intent);

// Length and checksum of fd's whole content, read from its start. False with errno set.
bool ChecksumContent(int fd, uint64_t* length, uint64_t* checksum);

enum class ApplyOutcome { Done, TargetChanged, Failed };
// Copies intent.length bytes of contentFd into the target, which must still be the file of
// (dev, inode); cuts it to that length, restores the mode and syncs it. A file of ours that
// cannot be written gets the owner's write bit for the copy. *touched tells whether any byte of
// the target may have changed; errno is set unless Done.
ApplyOutcome ApplyRewrite(int contentFd, const RewriteIntent& intent, bool* touched);

class InPlaceRewrite {
public:
    InPlaceRewrite() = default;
    ~InPlaceRewrite() { Discard(); }
    InPlaceRewrite(const InPlaceRewrite&) = delete;
    InPlaceRewrite& operator=(const InPlaceRewrite&) = delete;

    // Makes the (locked) file for the new content in the journal; false with errno set.
    bool Create();
    // The new content is written here, from its start.
    int Fd() const { return m_fd; }
    // Makes the content durable (FileStep::Sync).
    bool Sync();
    // Puts the content in place of target (a real path) while it is the file st describes.
    // False with Error() set; when the target had been touched by then, the complete new content
    // is kept aside at KeptPath() for the user.
    bool Apply(const std::string& target, const struct stat& st);
    void Discard();

    int Error() const { return m_error; }
    const std::string& KeptPath() const { return m_kept; }

private:
    bool Fail(int error);
    bool WriteRecord(const RewriteIntent& intent);
    void DropRecord();

    std::string m_dir;
    std::string m_id;
    int m_fd = -1;
    int m_recordFd = -1;
    int m_error = 0;
    std::string m_kept;
};

// Moves the content file name inside the journal folder dir aside as "jx-kept-" + a random part
// for the user to take; returns the new path, empty when that failed.
std::string KeepContentAside(const std::string& dir, const std::string& name);
