#pragma once
// Helpers shared by the encoding, text file, output writer and line-ending tests.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include <wx/string.h>

namespace textio_test {

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline mode_t FileMode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

inline ino_t FileInode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A fresh folder per test, removed with everything in it afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/qm-textio-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~ScratchDir()
    {
        if (!m_path.empty())
            nftw(m_path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    wxString WxFile(const std::string& name) const { return wxString::FromUTF8(File(name)); }
    // Number of entries in the folder (a leftover temporary file shows up here).
    int EntryCount() const
    {
        int count = 0;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ++count;
            closedir(dir);
        }
        return count;
    }

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        return 0;
    }
    std::string m_path;
};

// Sets or clears the immutable flag: renaming over or writing such a file fails even for root.
inline bool SetImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Keeps a file from being replaced while it lives: immutable where the file system allows it,
// else (for an ordinary user) a folder without write permission.
class ReplaceBlocker {
public:
    ReplaceBlocker(const std::string& file, const std::string& folder) : m_file(file), m_folder(folder)
    {
        if (SetImmutable(file, true))
            m_immutable = true;
        else if (geteuid() != 0 && chmod(folder.c_str(), 0555) == 0)
            m_folderLocked = true;
    }
    ~ReplaceBlocker()
    {
        if (m_immutable)
            SetImmutable(m_file, false);
        if (m_folderLocked)
            chmod(m_folder.c_str(), 0700);
    }
    bool Active() const { return m_immutable || m_folderLocked; }

private:
    std::string m_file;
    std::string m_folder;
    bool m_immutable = false;
    bool m_folderLocked = false;
};

// The outside reference: Debian's iconv converting bytes between two encodings. Empty optional
// when iconv is missing or refuses the input.
inline std::optional<std::string> Iconv(const ScratchDir& dir, const std::string& bytes, const char* from,
                                        const char* to)
{
    const std::string in = dir.File("iconv-in.bin");
    const std::string out = dir.File("iconv-out.bin");
    WriteFileBytes(in, bytes);
    const std::string command =
        std::string("iconv -f ") + from + " -t " + to + " '" + in + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::string result = ReadFileBytes(out);
    ::remove(in.c_str());
    ::remove(out.c_str());
    return result;
}

inline bool HaveIconv()
{
    return std::system("command -v iconv >/dev/null 2>&1") == 0;
}

} // namespace textio_test
