// One copy, move or delete of a list of files: the preview, the overwrite questions, a progress
// dialog, one result line per source and, when any failed, the list of errors beside their files.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

class wxProgressDialogEx;
class wxWindow;

class CFileOperationJob {
public:
    enum Operation { kCopy = 1, kMove = 2, kDelete = 3 };

    CFileOperationJob() = default;
    ~CFileOperationJob();

    // Copy and move add both paths, delete only the source; a null pointer adds nothing.
    void AddFile(const wchar_t* source, const wchar_t* target);
    void SetShowProgress(bool show) { m_noProgress = !show; }
    bool WasAborted() const { return m_aborted; }

    // False when the job is refused, declined at the delete question or cancelled at its preview;
    // true otherwise, also when single files failed or the user stopped the loop.
    bool Run(int operation, wxWindow* owner, bool prompt, bool preview);

    // One line per source, in order; empty for a source that was not reached or needs no line.
    const wxArrayString& GetResultLines() const { return m_results; }
    const wxArrayString& GetSources() const { return m_sources; }
    const wxArrayString& GetTargets() const { return m_targets; }

    // Runs once the progress dialog exists, before the first file (tests drive its clock and Cancel).
    void SetProgressHook(std::function<void(wxProgressDialogEx&)> hook) { m_progressHook = std::move(hook); }

private:
    enum class Ask { Go, Stop };
    struct Questions {
        bool overwriteOn = false;
        bool readOnlyOn = false;
        bool overwrite = true;
        bool readOnly = true;
    };

    Ask AskQuestions(size_t i, wxWindow* owner, Questions& q);
    // Performs one source's operation; returns its result line and sets isError for an error line.
    wxString Perform(int operation, size_t i, const Questions& q, wxProgressDialogEx* progress,
                     bool& isError);

    wxArrayString m_sources;
    wxArrayString m_targets;
    wxArrayString m_results;
    bool m_noProgress = false;
    bool m_aborted = false;
    std::function<void(wxProgressDialogEx&)> m_progressHook;
};

// Copies source to target keeping its modification time and mode (a creation time cannot be set on
// Linux). With a progress dialog it moves from base to base + 100 as the bytes go, and Cancel stops
// the copy. Non-zero on success; otherwise *error holds the reason.
int CopyFileKeepCreationTime(const wxString& source, const wxString& target, bool overwrite,
                             wxProgressDialogEx* progress, int base, wxString* error);
