#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"

// Replaced files whose new content is ready, committed together rather than one at a time. One
// by one, each file costs a sync of its content and a sync of its folder after the rename, each
// waiting for the device in turn. Together, the contents are synced at the same time from
// several threads, so that the file system writes them out together; then each file that is
// still as the run read it is renamed into place; then every folder whose entries changed is
// synced once. Only then are the files handed back as committed, so nothing counts or reports a
// file as replaced before its new content and its new name are durable. A process that dies
// before leaves every file with its old content: the new contents are unnamed (or named
// temporaries that a later process removes).
//
// A full batch is committed on a thread of its own while the run reads the next files; the next
// batch waits for it. Each sync and rename asks the failure seam on the calling thread, in the
// order the files were added, when their batch is started.
class CCommitBatch {
public:
    struct Entry {
        enum Result { Committed, ChangedSinceRead, Failed };

        size_t index = 0;                 // the file's place in the run's list
        std::string path;                 // the name the run read it under (raw bytes)
        std::unique_ptr<SafeReplace> out; // prepared (Prepare(false)): content not yet synced
        FileInfo readInfo;                // the file as the run read it
        int64_t bytesRemoved = 0;
        int64_t replacements = 0;
        // Filled in when committed.
        Result result = Failed;
        int error = 0; // errno of a failed commit
        // Set when the batch is started: the failure seam's answers for the sync and the rename.
        int injectedSync = 0;
        int injectedRename = 0;
    };

    // A batch is full at this many files, or at this many bytes of new content.
    static constexpr size_t kMaxFiles = 64;
    static constexpr uint64_t kMaxBytes = uint64_t(64) << 20;

    CCommitBatch() = default;
    ~CCommitBatch();
    CCommitBatch(const CCommitBatch&) = delete;
    CCommitBatch& operator=(const CCommitBatch&) = delete;

    // No file added and none being committed.
    bool Empty() const { return m_entries.empty() && !m_committer.joinable(); }
    // The files added since the last start.
    size_t Size() const { return m_entries.size(); }
    bool Full() const { return m_entries.size() >= kMaxFiles || m_bytes >= kMaxBytes; }
    // bytes: the size of the new content.
    void Add(Entry entry, uint64_t bytes);

    // Starts committing the files added so far on a thread of its own, once the batch before
    // them is done; returns that batch's files, each with its result, in the order added. Where
    // no thread can be started, the files are committed at once and returned after those.
    std::vector<Entry> Start();
    // The files of the batch being committed, once it is done (without waiting); else none.
    std::vector<Entry> TakeDone();
    // Commits every file: waits for the batch being committed, then commits the files added
    // since. Returns all of them, each with its result, in the order added.
    std::vector<Entry> Flush();
    // Waits for the batch being committed and drops every file not yet committed; those keep
    // their old content.
    void Discard();

private:
    // The failure seam's answers, in the order added, on the calling thread.
    static void AskSeam(std::vector<Entry>& entries);
    // The syncs, renames and folder syncs; the entries get their results.
    static void Commit(std::vector<Entry>& entries);
    std::vector<Entry> WaitForCommitter();

    std::vector<Entry> m_entries;
    uint64_t m_bytes = 0;
    // The batch being committed, by m_committer; m_committed tells when it is done.
    std::vector<Entry> m_running;
    std::thread m_committer;
    std::atomic<bool> m_committed{false};
};

// Whether the file at path (raw bytes) is no longer the one read: its size, identity or time of
// last write differs, or it cannot be read. Committing over another program's edit would throw
// that edit away.
bool FileChangedSinceRead(const std::string& path, const FileInfo& read);
