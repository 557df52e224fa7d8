// A job started with the quiet switch ("-u") has nobody to answer a box. What would have been one
// goes to standard error instead, one line each, and whether any of it told of a failure decides
// the program's exit status. One report for the whole process: lines may come from the worker too.
#pragma once

#include <functional>
#include <mutex>

#include <wx/log.h>
#include <wx/string.h>

// The exit statuses of the program: the job was done; the job was done but something failed that
// the user must see (a file that could not be read or replaced, a pattern error, a folder that is
// not there, a question nobody could answer); the command line was not understood.
enum ProgramExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
};

class CUnattendedReport {
public:
    using Output = std::function<void(const wxString& line)>;

    static CUnattendedReport& Get();

    // A notice: told; the status stays as it is.
    void Note(const wxString& text);
    // A failure: told, and the exit status says so.
    void Error(const wxString& text);

    bool HasErrors() const;
    ProgramExitStatus GetExitStatus() const { return HasErrors() ? kExitFailed : kExitDone; }

    // Where the lines go; an empty one is standard error. Tests read the lines this way.
    void SetOutput(Output output);
    // Forgets the errors and the last line told.
    void Reset();

    // The text on one line: its lines joined, a break after a line that ends a sentence by a
    // blank, any other break by ": ", and blanks at the ends of each line dropped.
    static wxString OneLine(const wxString& text);

private:
    void Tell(const wxString& text);

    mutable std::mutex m_mutex;
    Output m_output;
    bool m_errors = false;
    wxString m_last; // the same line twice in a row (a pattern error per file) is told once
};

// The toolkit's log while a job runs unattended: what its own log target would show in a box (an
// error, a warning, a message) goes to the report, errors and warnings as failures. Debug, trace,
// status and verbose texts are dropped, as the toolkit's own target drops them without a box.
class CUnattendedLog : public wxLog {
public:
    // While one lives, the log's errors and warnings are notices: a configuration the toolkit
    // cannot read fully, or cannot write, is told, but the job's status is its own.
    class NoticesOnly {
    public:
        NoticesOnly();
        ~NoticesOnly();
        NoticesOnly(const NoticesOnly&) = delete;
        NoticesOnly& operator=(const NoticesOnly&) = delete;
    };

protected:
    // The record itself, without the time and level the base would put before it.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;
};

// Makes the toolkit's log, message output and assertion reports go to the report for the rest of
// the process: nothing of the toolkit's can open a box any more.
void BeginUnattendedToolkit();
