#include "run/UndoScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/datetime.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"

std::string QuoteShellWord(const std::string& bytes)
{
    std::string out = "'";
    for (char c : bytes) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

CUndoScript::~CUndoScript()
{
    Close();
}

bool CUndoScript::WriteAll(const std::string& text)
{
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool CUndoScript::Open(const wxString& folder)
{
    Close();
    const std::string path = PathToBytes(folder + wxString(wxFILE_SEP_PATH) + UndoScriptName);
    if (path.empty()) return false;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (m_fd < 0) return false;
    // An existing script keeps its mode through O_TRUNC; the paths it lists are private.
    if (::fchmod(m_fd, 0700) != 0) {
        Close();
        return false;
    }
    const wxString when = wxDateTime::Now().FormatISOCombined(' ');
    return WriteAll("#!/bin/sh\n# Undo of the replace run of " + std::string(when.utf8_str()) +
                    ": copies each backup back over its file.\nrc=0\n");
}

bool CUndoScript::AddLine(const wxString& first, const wxString& second)
{
    if (m_fd < 0) return false;
    const std::string a = PathToBytes(first), b = PathToBytes(second);
    if (a.empty() || b.empty()) return false;
    return WriteAll("cp -p -- " + QuoteShellWord(a) + " " + QuoteShellWord(b) + " || rc=1\n");
}

bool CUndoScript::Close()
{
    if (m_fd < 0) return true;
    bool ok = WriteAll("exit $rc\n");
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok;
}
