#include "run/UndoScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/datetime.h>
#include <wx/filename.h>

#include "platform/FileInfo.h"

namespace {

constexpr const char* ClosingLine = "exit $rc\n";

bool EntryIdentity(const std::string& path, bool follow, std::pair<uint64_t, uint64_t>& id)
{
    struct stat st;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

std::string Now()
{
    return std::string(wxDateTime::Now().FormatISOCombined(' ').utf8_str());
}

bool ReadWhole(int fd, std::string& text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, size_t(n));
    }
}

} // namespace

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

void CUndoScript::Reset()
{
    m_loaded = false;
    m_found = Found::None;
    m_path.clear();
    m_wrote = m_broken = m_lineWithdrawable = false;
    m_end = m_lineStart = 0;
    m_lines.clear();
    m_byFile.clear();
    m_byFileIdentity.clear();
    m_named.clear();
    m_namedIdentities.clear();
}

void CUndoScript::Remember(const UndoLine& line)
{
    const size_t index = m_lines.size();
    Known known{line, {}, {}};
    Identity id;
    if (EntryIdentity(line.file, true, id))
        known.fileIdentity.push_back(id);
    if (EntryIdentity(line.file, false, id))
        known.namedIdentities.push_back(id);
    if (EntryIdentity(line.backup, false, id))
        known.namedIdentities.push_back(id);
    m_byFile.emplace(line.file, index);
    for (const Identity& each : known.fileIdentity)
        m_byFileIdentity.emplace(each, index);
    m_named.insert(line.backup);
    m_named.insert(line.file);
    m_namedIdentities.insert(known.namedIdentities.begin(), known.namedIdentities.end());
    m_lines.push_back(std::move(known));
}

void CUndoScript::Forget(size_t index)
{
    const Known& known = m_lines[index];
    auto eraseIndex = [index](auto& map, const auto& key) {
        for (auto [it, end] = map.equal_range(key); it != end; ++it) {
            if (it->second == index) {
                map.erase(it);
                return;
            }
        }
    };
    eraseIndex(m_byFile, known.line.file);
    for (const Identity& each : known.fileIdentity)
        eraseIndex(m_byFileIdentity, each);
    m_named.erase(m_named.find(known.line.backup));
    m_named.erase(m_named.find(known.line.file));
    for (const Identity& each : known.namedIdentities)
        m_namedIdentities.erase(m_namedIdentities.find(each));
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(index));
}

void CUndoScript::Load(const wxString& folder)
{
    Close();
    m_loaded = true;
    m_path = folder + wxString(wxFILE_SEP_PATH) + UndoScriptName;
    m_found = Found::Foreign;
    const std::string path = PathToBytes(m_path);
    if (path.empty())
        return;
    // Kept open from here, so that the script extended is the one read.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            m_found = Found::None;
        return;
    }
    struct stat st;
    std::string text;
    std::vector<UndoLine> lines;
    size_t appendAt = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadWhole(fd, text) ||
        !ParseUndoScript(text, lines, appendAt)) {
        ::close(fd);
        return;
    }
    for (const UndoLine& line : lines)
        Remember(line);
    m_found = Found::Ours;
    m_end = appendAt;
    m_fd = fd;
}

const UndoLine* CUndoScript::LiveBackupOf(const std::string& file, uint64_t dev, uint64_t ino) const
{
    auto live = [this](size_t index) -> const UndoLine* {
        struct stat st;
        const UndoLine& line = m_lines[index].line;
        return ::lstat(line.backup.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? &line : nullptr;
    };
    // Lines are only ever added for a file without a live backup, so there is one at most.
    for (auto [it, end] = m_byFile.equal_range(file); it != end; ++it) {
        if (const UndoLine* line = live(it->second))
            return line;
    }
    for (auto [it, end] = m_byFileIdentity.equal_range({dev, ino}); it != end; ++it) {
        if (const UndoLine* line = live(it->second))
            return line;
    }
    return nullptr;
}

bool CUndoScript::Names(const std::string& path) const
{
    if (m_named.count(path))
        return true;
    Identity id;
    return EntryIdentity(path, false, id) && m_namedIdentities.count(id);
}

bool CUndoScript::HasLine(const std::string& backup, const std::string& file) const
{
    for (auto [it, end] = m_byFile.equal_range(file); it != end; ++it) {
        if (m_lines[it->second].line.backup == backup)
            return true;
    }
    return false;
}

bool CUndoScript::WriteAll(const std::string& text)
{
    const char* data = text.data();
    size_t size = text.size();
    uint64_t at = m_end;
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
        at += uint64_t(n);
    }
    return true;
}

bool CUndoScript::Append(const std::string& text)
{
    if (m_fd < 0 || m_broken)
        return false;
    if (WriteAll(text) && ::ftruncate(m_fd, off_t(m_end + text.size())) == 0) {
        m_end += text.size();
        return true;
    }
    // Whatever arrived of a line would make the rest of the script unreadable, to sh as to the
    // next run.
    if (::ftruncate(m_fd, off_t(m_end)) != 0)
        m_broken = true;
    return false;
}

bool CUndoScript::Open()
{
    if (m_wrote)
        return m_fd >= 0 && !m_broken;
    if (!m_loaded || m_found == Found::Foreign)
        return false;
    m_wrote = true;
    if (m_found == Found::None) {
        // Never over a script that appeared since the folder was looked at.
        m_fd = ::open(PathToBytes(m_path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (m_fd < 0)
            return false;
        // The paths it lists are private, whatever the umask.
        if (::fchmod(m_fd, 0700) != 0)
            m_broken = true;
        m_end = 0;
    }
    // An empty script (its head never arrived) gets its head now; an earlier run's closing line
    // gives way to this run's lines, a comment first: cut short anywhere over the closing line
    // it still leaves a comment.
    const std::string text =
        m_end == 0
            ? "#!/bin/sh\n# Undo of the replace runs that keep their backups in this folder, the first of " +
                  Now() +
                  ": copies each backup back over its file, which so gets the content it had before the "
                  "first of these runs changed it.\nrc=0\n"
            : "# Added by the replace run of " + Now() + ": backups of files that had none here yet.\n";
    if (!Append(text))
        m_broken = true;
    return !m_broken;
}

bool CUndoScript::AddLine(const wxString& first, const wxString& second)
{
    if (!Open())
        return false;
    UndoLine line{PathToBytes(first), PathToBytes(second)};
    if (line.backup.empty() || line.file.empty())
        return false;
    const uint64_t start = m_end;
    m_lineWithdrawable = false;
    if (!Append("cp -p -- " + QuoteShellWord(line.backup) + " " + QuoteShellWord(line.file) + " || rc=1\n"))
        return false;
    m_lineStart = start;
    m_lineWithdrawable = true;
    Remember(line);
    // On disk before the file's new content is: after a power cut a backup the script does not
    // name could be taken for a free target.
    if (::fdatasync(m_fd) != 0) {
        WithdrawLine();
        return false;
    }
    return true;
}

bool CUndoScript::WithdrawLine()
{
    if (m_fd < 0 || m_broken || !m_lineWithdrawable)
        return false;
    m_lineWithdrawable = false;
    if (::ftruncate(m_fd, off_t(m_lineStart)) != 0) {
        m_broken = true;
        return false;
    }
    m_end = m_lineStart;
    Forget(m_lines.size() - 1);
    return true;
}

bool CUndoScript::Close()
{
    bool ok = true;
    if (m_fd >= 0) {
        if (m_wrote)
            ok = Append(ClosingLine);
        ok = !m_broken && ok;
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
    }
    Reset();
    return ok;
}
