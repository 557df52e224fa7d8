/*
 * Gives the archive tests a temporary folder in which shell commands build, check and unpack
 * archives, plus small functions to write, read and compare the files there. ScratchDir creates
 * the folder and deletes it with its contents when it goes out of scope. ListMembers turns an
 * archive into owned member records in stream order, and that order matters to tests that later
 * prepare the members from a second stream.
 */
#pragma once
// Helpers for the archive tests: a scratch folder, the system's own archive tools, file bytes.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/archive.h>
#include <wx/string.h>

#include "filemodel/ArchiveData.h"

namespace archive_test {

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array. On
        // failure the path stays empty, and the destructor then removes nothing.
        char pattern[] = "/tmp/qm-archive-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~ScratchDir()
    {
        // FTW_DEPTH visits a folder's contents before the folder, as remove() needs it empty.
        // FTW_PHYS does not follow symbolic links, so nothing outside the scratch folder is
        // deleted.
        if (m_path.empty()) return;
        ::nftw(m_path.c_str(),
               [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Runs a shell command inside the folder; the exit status.
    int Run(const std::string& command) const
    {
        // The braces make the redirection cover the whole command, even one with several parts
        // joined by &&.
        const std::string line = "cd '" + m_path + "' && { " + command + " ; } >/dev/null 2>&1";
        const int rc = std::system(line.c_str());
        // A shell that was ended by a signal or could not be started gives -1, which no exit
        // status equals.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Runs a command inside the folder and gives its standard output.
    std::string Output(const std::string& command) const
    {
        const std::string line = "cd '" + m_path + "' && " + command + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            // Appending by count keeps zero bytes in the output.
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream closes on return, so a command run next sees the complete file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    // lstat looks at the link itself, so a dangling symbolic link still counts as existing.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

struct Stamp {
    ino_t inode = 0;
    timespec mtime{};
    bool operator==(const Stamp& o) const
    {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

inline Stamp StampOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return Stamp{st.st_ino, st.st_mtim};
}

// The member records of an archive, as the run lists them: folders left out.
inline std::vector<std::unique_ptr<CArchiveData>> ListMembers(const wxString& archive, const wxString& folder)
{
    std::vector<std::unique_ptr<CArchiveData>> members;
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    // An archive that cannot be opened gives an empty list, so callers check the count.
    if (!in) return members;
    while (wxArchiveEntry* entry = in->GetNextEntry()) {
        // Runs before IsDir so that the folder test sees the entry type as this call leaves it.
        FixTarEntryType(entry);
        if (entry->IsDir()) {
            // GetNextEntry hands the entry to the caller, so a skipped one must be deleted here.
            delete entry;
            continue;
        }
        members.emplace_back(new CArchiveData(archive, folder, entry, 0));
    }
    return members;
}

inline std::vector<wxString> MemberNames(const std::vector<std::unique_ptr<CArchiveData>>& members)
{
    std::vector<wxString> names;
    for (const auto& m : members)
        names.push_back(m->GetEntry()->GetName());
    return names;
}

} // namespace archive_test
