#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <wx/file.h>
#include <wx/string.h>
#include <wx/wfstream.h>

class InPlaceRewrite;

// Replaces a file's whole content so that at every moment, whenever the process dies, the file
// holds either its complete old or its complete new content, with its own mode and owner.
//
// Mostly the new content goes to an unnamed temporary file in the target's folder, gets the
// original's mode and owner, is synced, and is linked in under a temporary name and renamed over
// the target; where the file system has no unnamed files, a named hidden temporary held under a
// lock stands in, which a later process removes should this one die. A symlink is resolved
// first: the link stays and its target is replaced.
//
// A file with several hard links, or one whose owner a new file could not be given, is rewritten
// in place instead: the complete new content is made durable in the replace journal and a
// durable intent record written before the first byte of the file changes, so that the next
// process finishes the copy should this one die (RecoverUnfinishedRewrites). On any failure the
// original stays as it was, but for a rewrite in place that fails once it has begun: that file
// is left incomplete, and its record stays so that the next recovery completes it (IsIncomplete).
//
//     SafeReplace out(path);
//     if (!out.IsOpened() || !out.Write(data, size) || !out.Commit()) report(out.GetError());
class SafeReplace {
public:
    SafeReplace();
    explicit SafeReplace(const wxString& target);
    ~SafeReplace(); // discards whatever was not committed
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // Opens the temporary file for target. The target need not exist yet (it is then created
    // with the default mode, the umask applying); a dangling symlink is refused.
    bool Open(const wxString& target);
    bool IsOpened() const { return m_fd >= 0; }

    bool Write(const void* data, size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Appends what is left of an open file, from its read position to its end; the kernel copies
    // it when the two file systems allow.
    bool WriteFrom(int fd);
    // A stream over the temporary file for callers that write through wx streams; valid while
    // opened. Its errors count at Prepare.
    wxOutputStream& GetStream();

    // Commit in two steps, for callers that have other work to do between them. Prepare checks
    // that the new content is complete, gives it the original's mode and owner and syncs it;
    // Finish puts it in place. On failure the new content is discarded and the target left as
    // it was, unless a rewrite in place failed part way (IsIncomplete).
    //
    // For callers that commit many files together: Prepare(false) leaves the sync of content
    // that goes in by rename to SyncContent (a rewrite in place is synced at Prepare all the
    // same), and no Finish puts content in place that was never synced. SyncContent and
    // FinishInBatch may run for several replaces on several threads at once, which lets the file
    // system make them durable together. Neither asks the failure seam (the caller asks it for
    // each file, FileStep::Sync and FileStep::Rename, in its own order), and FinishInBatch leaves
    // the sync of the folder the rename changed (GetRealFolder) to the caller, who syncs each
    // folder once for all its files. False with GetError set.
    bool Prepare(bool syncContent = true);
    bool SyncContent();
    bool Finish() { return FinishCommit(true); }
    bool FinishInBatch() { return FinishCommit(false); }
    bool Commit() { return Prepare() && Finish(); }
    void Discard();

    // The time of last write the file is to keep. Content that goes in by rename takes it
    // before its sync, so that it is durable with it; a rewrite in place gives it to the file
    // after the rewrite. WriteTimeKept is false when that failed.
    void KeepWriteTime(const timespec& time);
    bool WriteTimeKept() const { return m_timeKept; }

    // The new content's own file while opened; once renamed into place it is the file.
    int GetContentFd() const { return m_fd; }
    // The resolved path that is replaced (a symlink's target), and its folder (raw bytes).
    const wxString& GetRealPath() const { return m_realPath; }
    std::string GetRealFolder() const;
    // Whether the content goes in by a rewrite in place (decided at Open, settled at Prepare).
    bool IsInPlace() const { return m_inPlace != nullptr; }
    // A rewrite in place failed part way: the file holds part of the new content, and the
    // record that completes it at the next recovery stays in the journal.
    bool IsIncomplete() const { return m_incomplete; }
    // errno of the first failure, 0 when none.
    int GetError() const { return m_error; }

private:
    bool Fail(int error);
    bool FailAndDiscard(int error);
    bool OpenSibling(const std::string& folder, mode_t mode);
    bool StartInPlace();
    bool MoveContentInPlace();
    bool LinkSibling();
    void CloseSibling();
    // whole: asks the failure seam and syncs the folder.
    bool FinishCommit(bool whole);

    int m_fd = -1; // the new content: the sibling temporary, or the in-place rewrite's file
    int m_error = 0;
    bool m_writeFailed = false;
    bool m_prepared = false;
    bool m_synced = false;
    bool m_targetExisted = false;
    std::optional<timespec> m_keepTime;
    bool m_timeKept = true;
    struct stat m_preparedStat {};
    std::string m_real;     // raw bytes
    std::string m_tempName; // the sibling temporary's name, while it has one
    wxString m_realPath;
    bool m_incomplete = false;
    std::unique_ptr<InPlaceRewrite> m_inPlace;
    wxFile m_file;
    std::unique_ptr<wxFileOutputStream> m_stream;
};

// A test seam for failure injection: when a hook is set, each write, sync and rename of a
// replace, each change of a rewritten file's size (Truncate), and the steps of the callers that
// ask CheckFileStep, such as the run's block reads and seeks and the walk's reading of an entry's
// information (Stat), ask it first; a nonzero result fails that step with the returned errno.
// Null (the default) lets every step through.
enum class FileStep { Write, Sync, Rename, Read, Seek, Truncate, Stat };
using FileStepHook = int (*)(FileStep step);
void SetFileStepHook(FileStepHook hook);
// 0, or the errno the hook injects for this step.
int CheckFileStep(FileStep step);
// Whether a hook is set: its answers may depend on the order of the steps it is asked about.
bool HasFileStepHook();

// A test seam: behave as on a file system without unnamed temporary files, so that every
// replace by rename goes through a named temporary.
void SetNamedSiblingTempsOnly(bool named);

// Whether target's content can be replaced the way SafeReplace would: by a rename, which needs
// its folder writable, or in place, which needs the file writable (a file of the caller's own
// that is not gets the owner's write bit for the rewrite, and its mode back after). The file's
// own mode is never changed for a rename. False with errno set.
bool CanReplaceFileContent(const wxString& target);

// Replaces target's whole content by source's content (the safe way above). False on failure,
// errno telling why, with the target unchanged unless it is left incomplete (IsIncomplete).
bool ReplaceFileContentFrom(const wxString& target, const wxString& source);
