#include "run/CommitBatch.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <system_error>

#include "platform/ReplaceJournal.h"

namespace {

// Syncs waiting at the same time let the file system and the device write them out together;
// beyond a few the device is the limit.
constexpr size_t kThreads = 8;

// Runs work(0) .. work(n - 1), up to kThreads at a time; the calling thread takes part, so the
// work gets done even when no thread can be started.
void RunTogether(size_t n, const std::function<void(size_t)>& work)
{
    if (n == 0)
        return;
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < n;)
            work(i);
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min(n, kThreads) - 1;
    helpers.reserve(wanted);
    for (size_t t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

bool FileChangedSinceRead(const std::string& path, const FileInfo& read)
{
    FileInfo now;
    if (path.empty() || !GetFileInfoAt(AT_FDCWD, path.c_str(), now))
        return true;
    return now.size != read.size || now.ino != read.ino || now.dev != read.dev ||
           now.writeTime.tv_sec != read.writeTime.tv_sec || now.writeTime.tv_nsec != read.writeTime.tv_nsec;
}

CCommitBatch::~CCommitBatch()
{
    Discard();
}

void CCommitBatch::Add(Entry entry, uint64_t bytes)
{
    m_entries.push_back(std::move(entry));
    m_bytes += bytes;
}

void CCommitBatch::AskSeam(std::vector<Entry>& entries)
{
    for (Entry& entry : entries) {
        entry.result = Entry::Failed;
        entry.error = 0;
        entry.injectedSync = CheckFileStep(FileStep::Sync);
        entry.injectedRename = entry.injectedSync ? 0 : CheckFileStep(FileStep::Rename);
    }
}

void CCommitBatch::Commit(std::vector<Entry>& entries)
{
    // The contents, all at once.
    RunTogether(entries.size(), [&](size_t i) {
        Entry& entry = entries[i];
        if (entry.injectedSync)
            entry.error = entry.injectedSync;
        else if (!entry.out->SyncContent())
            entry.error = entry.out->GetError() ? entry.out->GetError() : EIO;
        if (entry.error == 0 && entry.injectedRename)
            entry.error = entry.injectedRename;
        if (entry.error != 0)
            entry.out->Discard();
    });

    // The renames, together too: each also frees the old content, which takes the file system a
    // while. Every content is durable before the first of them.
    RunTogether(entries.size(), [&](size_t i) {
        Entry& entry = entries[i];
        if (entry.error != 0)
            return;
        if (FileChangedSinceRead(entry.path, entry.readInfo)) {
            entry.out->Discard();
            entry.result = Entry::ChangedSinceRead;
        } else if (entry.out->FinishInBatch()) {
            entry.result = Entry::Committed;
        } else {
            entry.error = entry.out->GetError() ? entry.out->GetError() : EIO;
        }
    });

    // Each folder once: the new names last from here on.
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        if (entry.result != Entry::Committed)
            continue;
        std::string folder = entry.out->GetRealFolder();
        if (seen.insert(folder).second)
            folders.push_back(std::move(folder));
    }
    RunTogether(folders.size(), [&](size_t i) { SyncFolder(folders[i]); });
}

std::vector<CCommitBatch::Entry> CCommitBatch::WaitForCommitter()
{
    std::vector<Entry> done;
    if (m_committer.joinable()) {
        m_committer.join();
        done.swap(m_running);
        m_committed = false;
    }
    return done;
}

std::vector<CCommitBatch::Entry> CCommitBatch::Start()
{
    std::vector<Entry> done = WaitForCommitter();
    if (m_entries.empty())
        return done;
    AskSeam(m_entries);
    m_running.swap(m_entries);
    m_entries.clear();
    m_bytes = 0;
    try {
        m_committer = std::thread([this] {
            Commit(m_running);
            m_committed = true;
        });
    } catch (const std::system_error&) {
        Commit(m_running);
        for (Entry& entry : m_running)
            done.push_back(std::move(entry));
        m_running.clear();
    }
    return done;
}

std::vector<CCommitBatch::Entry> CCommitBatch::TakeDone()
{
    if (!m_committed)
        return {};
    return WaitForCommitter();
}

std::vector<CCommitBatch::Entry> CCommitBatch::Flush()
{
    std::vector<Entry> done = WaitForCommitter();
    if (m_entries.empty())
        return done;
    std::vector<Entry> now;
    now.swap(m_entries);
    m_bytes = 0;
    AskSeam(now);
    Commit(now);
    for (Entry& entry : now)
        done.push_back(std::move(entry));
    return done;
}

void CCommitBatch::Discard()
{
    WaitForCommitter();
    m_entries.clear(); // each SafeReplace drops its content
    m_bytes = 0;
}
