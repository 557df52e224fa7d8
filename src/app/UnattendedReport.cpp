/*
 * Turns messages, log records and failed assertions into single lines for a job that runs without
 * a user. The toolkit's log, message output and assertion handler, once BeginUnattendedToolkit has
 * installed them, all end in Note or Error of the one shared report. Both go through Tell, which
 * flattens the text, drops repeats and writes the line; Error also sets the flag behind the exit
 * status. The report's mutex guards that flag, the last line and the output.
 */
#include "app/UnattendedReport.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <wx/msgout.h>

namespace {

std::atomic<int> g_noticesOnly{0};

// The name the lines start with: the one a user typed to start the job.
const char kProgramName[] = "Quillmark64";

bool EndsSentence(const wxString& line)
{
    if (line.empty())
        return true;
    const wxUniChar last = line.Last();
    return last == '.' || last == '!' || last == '?' || last == ':';
}

class ReportMessageOutput : public wxMessageOutput {
public:
    void Output(const wxString& text) override { CUnattendedReport::Get().Note(text); }
};

void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg)
{
    // A slip of the program's own, not of the job: told, and the job goes on.
    CUnattendedReport::Get().Note(
        wxString::Format("assertion \"%s\" failed in %s (%s:%d) %s", cond, func, file, line, msg));
}

} // namespace

CUnattendedReport& CUnattendedReport::Get()
{
    static CUnattendedReport report;
    return report;
}

// Blank lines vanish, and the separator depends on how the text gathered so far ends:
// "Failed.\r\n\r\n a.txt \nRetry" becomes "Failed. a.txt: Retry".
wxString CUnattendedReport::OneLine(const wxString& text)
{
    wxString normal = text;
    normal.Replace("\r\n", "\n");
    normal.Replace("\r", "\n");
    wxString out;
    size_t start = 0;
    while (start <= normal.length()) {
        size_t end = normal.find('\n', start);
        if (end == wxString::npos)
            end = normal.length();
        const wxString line = normal.substr(start, end - start).Strip(wxString::both);
        if (!line.empty()) {
            if (!out.empty())
                out += EndsSentence(out) ? " " : ": ";
            out += line;
        }
        start = end + 1;
    }
    return out;
}

void CUnattendedReport::Note(const wxString& text)
{
    Tell(text);
}

void CUnattendedReport::Error(const wxString& text)
{
    {
        // The lock ends with this block because Tell takes the same mutex, which is not recursive.
        // The flag is set first, so a text that Tell drops as empty or repeated still counts as a
        // failure.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors = true;
    }
    Tell(text);
}

void CUnattendedReport::Tell(const wxString& text)
{
    const wxString line = OneLine(text);
    if (line.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (line == m_last)
        return;
    m_last = line;
    if (m_output) {
        // Called with the mutex held, which keeps lines from two threads apart; an output function
        // must therefore not call back into the report.
        m_output(line);
        return;
    }
    const std::string bytes = (wxString(kProgramName) + ": " + line + "\n").utf8_string();
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

bool CUnattendedReport::HasErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

void CUnattendedReport::SetOutput(Output output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_output = std::move(output);
}

// The output function stays in place; only the flag and the last line go, so the next line is told
// even if it equals the previous one.
void CUnattendedReport::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors = false;
    m_last.clear();
}

CUnattendedLog::NoticesOnly::NoticesOnly()
{
    // A count rather than a flag, so that nested or overlapping scopes keep the effect until the
    // last one ends.
    ++g_noticesOnly;
}

CUnattendedLog::NoticesOnly::~NoticesOnly()
{
    --g_noticesOnly;
}

void CUnattendedLog::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&)
{
    CUnattendedReport& report = CUnattendedReport::Get();
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
    case wxLOG_Warning:
        if (g_noticesOnly.load() > 0)
            report.Note(text);
        else
            report.Error(text);
        break;
    case wxLOG_Message:
        report.Note(text);
        break;
    default:
        break;
    }
}

void BeginUnattendedToolkit()
{
    // Told as they come, never held for a box at the next idle time.
    delete wxLog::SetActiveTarget(new CUnattendedLog);
    // The toolkit deletes the one in place when it ends.
    delete wxMessageOutput::Set(new ReportMessageOutput);
    wxSetAssertHandler(&ReportAssertion);
}
