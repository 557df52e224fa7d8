#pragma once
// The download goes to a private file beside the program (so the final rename never crosses file
// systems), and replaces the program only as a whole, by rename.
#include <string>
#include <sys/types.h>

// A file "<folder>.<name>.XXXXXX", created exclusively with mode 0600; removed again when the
// object goes, unless it was put in the program's place.
class CDownloadFile {
public:
    CDownloadFile() = default;
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    bool Create(const std::string& folder, const std::string& fileName);
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    void MarkInstalled() { m_installed = true; }

private:
    int m_fd = -1;
    std::string m_path;
    bool m_installed = false;
};

// Gives the download the program's permission bits (never set-id), keeps the program as
// backupPath (a hard link, else a copy), then renames the download over exePath and syncs the
// folder. False leaves exePath as it was.
bool ReplaceExecutable(const std::string& exePath, const std::string& backupPath, CDownloadFile& download,
                       mode_t mode);
