#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/RewriteIntent.h"

// A rewrite of a file in place (a file with other hard links, or one whose owner a new file
// could not be given) that survives the death of the process at any moment. The complete new
// content is first made durable in the replace journal; then a durable intent record names the
// target (path, device, inode), that content (its name, length and checksum), the mode to
// restore, and what the file looked like right before (RewriteState.h); only then is the target
// changed. The record goes once the target is synced. A copy that fails part way keeps its
// record, so the file is completed later; a process that finds a record whose lock is free
// finishes the copy (RecoverUnfinishedRewrites), but only on a file the copy left as it was.

enum class ApplyOutcome { Done, TargetChanged, Failed };
// Copies intent.length bytes of contentFd into the target, which must still be the file of
// (dev, inode) and in a state the copy of intent could have left it in (the old content's sums
// read from recordFd at sumsAt); lengthens it first, cuts it to the new length, restores the
// mode and syncs it. A file of ours that cannot be written gets the owner's write bit for the
// copy. With undoIfNoRoom, a disk found full before the first byte gives the file its old size
// back. *touched tells whether the target may have changed; errno is set unless Done.
ApplyOutcome ApplyRewrite(int contentFd, int recordFd, off_t sumsAt, const RewriteIntent& intent,
                          bool undoIfNoRoom, bool* touched);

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
    // False with Error() set. When the target had been touched by then, its record and the
    // complete new content stay in the journal (LeftIncomplete), for the next recovery to
    // complete the file.
    bool Apply(const std::string& target, const struct stat& st);
    void Discard();

    int Error() const { return m_error; }
    bool LeftIncomplete() const { return m_incomplete; }

private:
    bool Fail(int error);
    bool WriteRecord(const RewriteIntent& intent, const std::string& sums);
    void DropRecord();

    std::string m_dir;
    std::string m_id;
    int m_fd = -1;
    int m_recordFd = -1;
    off_t m_sumsAt = 0;
    int m_error = 0;
    bool m_incomplete = false;
};
