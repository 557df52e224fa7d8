#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>

#include <wx/file.h>
#include <wx/string.h>
#include <wx/wfstream.h>

// Replaces a file's whole content so that at every moment the file holds either its complete old
// or its complete new content. The new content goes to a sibling temporary file in the target's
// folder; Commit() gives it the original's mode (and owner when possible), syncs it and renames
// it over the target. A symlink is resolved first: the link stays and its target is replaced. A
// file with several hard links, or one whose owner could not be kept, is rewritten in place, but
// only once the complete new content exists. On any failure the original stays as it was.
//
//     SafeReplace out(path);
//     if (!out.IsOpened() || !out.Write(data, size) || !out.Commit()) report(out.GetError());
class SafeReplace {
public:
    SafeReplace() = default;
    explicit SafeReplace(const wxString& target) { Open(target); }
    ~SafeReplace(); // discards whatever was not committed
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // Opens the sibling temporary file for target. The target need not exist yet (it is then
    // created with the default mode at Commit); a dangling symlink is refused.
    bool Open(const wxString& target);
    bool IsOpened() const { return m_fd >= 0; }

    bool Write(const void* data, size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Appends what is left of an open file, from its read position to its end; the kernel copies
    // it when the two file systems allow.
    bool WriteFrom(int fd);
    // A stream over the temporary file for callers that write through wx streams; valid while
    // opened. Its errors count at Commit.
    wxOutputStream& GetStream();

    // Puts the new content in place. On failure the target is unchanged; when the failure came
    // after the new content was complete (the rename or the in-place copy), the temporary file
    // stays at GetTempPath() until Discard() or destruction, and DetachTemp() keeps it for good.
    bool Commit();
    void Discard();
    // Gives up the temporary file: it is closed and no longer deleted. Returns its path.
    wxString DetachTemp();

    // The resolved path that is replaced (a symlink's target).
    const wxString& GetRealPath() const { return m_realPath; }
    const wxString& GetTempPath() const { return m_tempPath; }
    // errno of the first failure, 0 when none.
    int GetError() const { return m_error; }

private:
    bool Fail(int error);
    bool CopyInPlace(const struct stat& target);
    void CloseTemp();

    int m_fd = -1;
    int m_error = 0;
    bool m_writeFailed = false;
    bool m_keepTemp = false;
    wxString m_realPath;
    wxString m_tempPath;
    wxFile m_file;
    std::unique_ptr<wxFileOutputStream> m_stream;
};

// A test seam for failure injection: when a hook is set, each write, sync and rename of a
// replace (and of the callers that ask CheckFileStep) asks it first; a nonzero result fails that
// step with the returned errno. Null (the default) lets every step through.
enum class FileStep { Write, Sync, Rename };
using FileStepHook = int (*)(FileStep step);
void SetFileStepHook(FileStepHook hook);
// 0, or the errno the hook injects for this step.
int CheckFileStep(FileStep step);

// Replaces target's whole content by source's content (the safe way above). False with the
// target unchanged on failure; errno tells why.
bool ReplaceFileContentFrom(const wxString& target, const wxString& source);
