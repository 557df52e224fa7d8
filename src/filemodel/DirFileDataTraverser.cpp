#include "filemodel/DirFileDataTraverser.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/CaseMap.h"
#include "platform/FileInfo.h"
#include "platform/Processors.h"
#include "platform/ReplaceJournal.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"

const wxChar ArchiveStreamMasks[] = wxT(";*.tar;*.tgz;*.taz;*.tar.gz;*.tar.z;*.gz");

struct CDirFileDataTraverser::DirEntry {
    std::string bytes; // the name as the file system holds it
    wxString name;
    int dirfd = -1;
    unsigned char type = DT_UNKNOWN;
    bool haveInfo = false; // info already read (links and entries of unknown type)
    int infoError = 0;     // reading it failed with this errno
    FileInfo info;
};

struct CDirFileDataTraverser::Listing {
    struct Item {
        bool folder = false;
        bool pruned = false; // a folder the masks leave out
        wxString name;
        // A file the masks select, its information read (or a record with infoError when it could
        // not be); whether it passes the filter.
        std::unique_ptr<CFileData> record;
        bool passes = false;
        // A file the archive masks select.
        std::unique_ptr<CFileData> archive;
    };
    std::vector<Item> items;
    bool passedOver = false; // a name the file-name conversion cannot hold
    int openError = 0;       // the folder could not be opened (an errno)
};

// Folders read ahead on threads of their own, deepest first, as the walk will want them: a
// folder read pushes the folders it holds, first one on top. The walk takes each listing as it
// comes to its folder, and reads a folder no thread has begun itself rather than wait.
class CDirFileDataTraverser::Prefetch {
public:
    Prefetch(const CDirFileDataTraverser& walk, size_t threads) : m_walk(walk)
    {
        for (size_t t = 0; t < threads; ++t) {
            try {
                m_threads.emplace_back(&Prefetch::Loop, this);
            } catch (const std::system_error&) {
                break; // fewer threads read ahead, or none: the walk reads what is left itself
            }
        }
    }
    ~Prefetch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    void Take(const wxString& folderPath, Listing& listing)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_folders.find(folderPath);
        if (it == m_folders.end() || it->second.state == State::Pending) {
            if (it != m_folders.end())
                it->second.state = State::Reading;
            lock.unlock();
            m_walk.ListFolder(folderPath, listing);
            std::vector<wxString> below;
            m_walk.FoldersToEnter(folderPath, listing, below);
            lock.lock();
            if (it != m_folders.end())
                m_folders.erase(it);
            Push(below);
            return;
        }
        m_done.wait(lock, [&] { return it->second.state == State::Done; });
        listing = std::move(*it->second.listing);
        m_folders.erase(it);
    }

private:
    enum class State { Pending, Reading, Done };
    struct Folder {
        State state = State::Pending;
        std::unique_ptr<Listing> listing;
    };

    // Under the lock.
    void Push(const std::vector<wxString>& folders)
    {
        for (size_t k = folders.size(); k-- > 0;) {
            m_folders[folders[k]] = Folder();
            m_stack.push_back(folders[k]);
        }
        if (!folders.empty())
            m_work.notify_all();
    }

    void Loop()
    {
        // Known as such in a debugger and a profiler.
        pthread_setname_np(pthread_self(), "qm-walk");
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || !m_stack.empty(); });
            if (m_stop)
                return;
            const wxString folderPath = m_stack.back();
            m_stack.pop_back();
            auto it = m_folders.find(folderPath);
            // The walk came to it first and reads it itself.
            if (it == m_folders.end() || it->second.state != State::Pending)
                continue;
            it->second.state = State::Reading;
            lock.unlock();
            auto listing = std::make_unique<Listing>();
            m_walk.ListFolder(folderPath, *listing);
            std::vector<wxString> below;
            m_walk.FoldersToEnter(folderPath, *listing, below);
            lock.lock();
            it->second.listing = std::move(listing);
            it->second.state = State::Done;
            Push(below);
            m_done.notify_all();
        }
    }

    const CDirFileDataTraverser& m_walk;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::map<wxString, Folder> m_folders;
    std::vector<wxString> m_stack;
    bool m_stop = false;
};

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool IsAscii(const std::string& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// A name the file-name conversion cannot carry both ways could never be opened again by the
// path the record would hold.
bool ConvertName(const std::string& bytes, wxString& name)
{
    name = PathFromBytes(bytes);
    if (name.empty())
        return false;
    return IsAscii(bytes) || PathToBytes(name) == bytes;
}

// Names sorted as a folder listing shows them: case folded; the caller breaks ties in byte order
// so that the order never depends on the file system.
int CompareFoldedNames(const wxString& a, const wxString& b)
{
    const size_t n = std::min(a.length(), b.length());
    const wxChar* pa = a.wx_str();
    const wxChar* pb = b.wx_str();
    for (size_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char32_t fa = ToLowerChar(static_cast<char32_t>(pa[i]));
        const char32_t fb = ToLowerChar(static_cast<char32_t>(pb[i]));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return 0;
}

enum class EntryKind { File, Folder, Other };

// The walk reads an entry's information here, where a test can make it fail.
bool ReadInfoAt(int dirfd, const char* name, FileInfo& info, bool followSymlinks)
{
    if (const int injected = CheckFileStep(FileStep::Stat)) {
        info = FileInfo();
        errno = injected;
        return false;
    }
    return GetFileInfoAt(dirfd, name, info, followSymlinks);
}

// An entry that is gone, or a link that leads nowhere, is no file of the set. Any other failure to
// read an entry's information hides a file the user must hear of.
bool IsMissingEntry(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

} // namespace

CDirFileDataTraverser::CDirFileDataTraverser(CFileArray* results, const wxString& maskText,
                                             const CFileFilter& filter, bool recurse,
                                             CWalkProgressDialog* progressDialog,
                                             std::atomic<bool>* cancelFlag)
    : recurse(recurse), results(results), filter(filter), filterActive(filter.IsActive()),
      progressDialog(progressDialog), cancelFlag(cancelFlag ? cancelFlag : &ownCancel),
      hasCallerFlag(cancelFlag != nullptr)
{
    ParseMaskList(maskText, fileMasks, dirMasks, levelFlags);
}

CDirFileDataTraverser::~CDirFileDataTraverser() = default;

void CDirFileDataTraverser::SetArchiveMasks(const wxString& maskText, CFileArray* archiveList)
{
    archiveMasks.clear();
    size_t start = 0;
    while (start < maskText.length()) {
        size_t end = maskText.find(wxT(';'), start);
        if (end == wxString::npos)
            end = maskText.length();
        archiveMasks.Add(maskText.substr(start, end - start));
        start = end + 1;
    }
    if (!archiveMasks.empty())
        archives = archiveList;
}

void CDirFileDataTraverser::SetCurrentDir(const wxString& dir)
{
    currentDir = dir;
    relativeFolder =
        currentDir.length() > startDir.length() ? currentDir.substr(startDir.length()) : wxString();
    relativeFolder += MaskFolderSeparator;
}

uint64_t CDirFileDataTraverser::Traverse(const wxString& startPath)
{
    if (startPath.empty())
        return 0;
    startDir = startPath;
    if (startDir.Last() == wxT('/') || startDir.Last() == wxT('\\'))
        startDir.RemoveLast();
    SetCurrentDir(startDir);
    // The program's own temporary files are never searched, nor replaced, whatever the masks:
    // neither the folders they live in nor anything below them.
    ownTempFolders.clear();
    char real[PATH_MAX];
    const std::string startBytes = PathToBytes(startDir);
    const std::string start =
        !startBytes.empty() && realpath(startBytes.c_str(), real) ? real : std::string();
    for (const std::string& own : GetOwnTempFolders()) {
        if (!start.empty() && (start == own || start.compare(0, own.size() + 1, own + "/") == 0))
            return 0;
        struct stat st;
        if (stat(own.c_str(), &st) == 0)
            ownTempFolders.emplace_back(uint64_t(st.st_dev), uint64_t(st.st_ino));
    }
    // Only a walk of subfolders has folders to read ahead. The tests' failure seam answers the
    // readings of information in the order they are asked: a walk with it set reads on one
    // thread unless the test asks for more.
    const int threads = !recurse            ? 1
                        : readThreads > 0   ? readThreads
                        : HasFileStepHook() ? 1
                                            : std::min(AvailableProcessors(), 16);
    std::unique_ptr<Prefetch> reading;
    if (threads > 1)
        reading = std::make_unique<Prefetch>(*this, size_t(threads));
    prefetch = reading.get();
    const uint64_t count = GetFileNames(startDir + FilePathSeparator);
    prefetch = nullptr;
    reading.reset();
    if (statusBar) {
        SetCurrentDir(startDir);
        statusBar->SetStatusText(GetProgressText());
    }
    return count;
}

void CDirFileDataTraverser::ListFolder(const wxString& folderPath, Listing& listing) const
{
    const std::string folderBytes = PathToBytes(folderPath);
    if (folderBytes.empty() || IsCancelled())
        return;
    const int fd = open(folderBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        listing.openError = errno != 0 ? errno : EIO;
        return;
    }
    DirHandle dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return;
    }

    std::vector<DirEntry> entries;
    while (const dirent* ent = readdir(dir.get())) {
        if (IsDotOrDotDot(ent->d_name))
            continue;
        // A replace's temporary beside its file, or a folder of the program's temporary files.
        if (IsSiblingTempName(ent->d_name) || ((ent->d_type == DT_DIR || ent->d_type == DT_UNKNOWN) &&
                                               IsOwnTempFolder(fd, ent->d_name, ent->d_ino)))
            continue;
        DirEntry entry;
        entry.bytes = ent->d_name;
        if (!ConvertName(entry.bytes, entry.name)) {
            listing.passedOver = true;
            continue;
        }
        entry.dirfd = fd;
        entry.type = ent->d_type;
        // d_type spares a statx for every folder and for files the masks do not select.
        switch (ent->d_type) {
        case DT_REG:
        case DT_DIR:
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            bool link = ent->d_type == DT_LNK;
            bool read = ReadInfoAt(fd, ent->d_name, entry.info, link);
            if (read && !link && entry.info.IsSymlink()) {
                link = true;
                read = ReadInfoAt(fd, ent->d_name, entry.info, true);
            }
            if (!read) {
                if (IsMissingEntry(errno))
                    continue; // dangling link or vanished entry
                entry.infoError = errno != 0 ? errno : EIO;
            } else if (link && entry.info.IsDirectory()) {
                continue; // a symlinked folder is never entered: no cycles, no duplicate hits
            }
            entry.haveInfo = true;
            break;
        }
        default:
            continue; // FIFOs, sockets and devices: reading a FIFO would hang the run
        }
        entries.push_back(std::move(entry));
    }

    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        const int c = CompareFoldedNames(entries[a].name, entries[b].name);
        return c != 0 ? c < 0 : entries[a].bytes < entries[b].bytes;
    });

    // What the masks see of this folder: its path below the start folder, between separators.
    const wxString thisDir = folderPath.substr(0, folderPath.length() - 1);
    wxString relative = thisDir.length() > startDir.length() ? thisDir.substr(startDir.length()) : wxString();
    relative += MaskFolderSeparator;
    listing.items.reserve(entries.size());
    for (size_t index : order) {
        DirEntry& entry = entries[index];
        EntryKind kind;
        if (entry.infoError != 0)
            kind = EntryKind::File; // what it is cannot be known: it is told of as a file
        else if (entry.haveInfo)
            kind = entry.info.IsRegular()     ? EntryKind::File
                   : entry.info.IsDirectory() ? EntryKind::Folder
                                              : EntryKind::Other;
        else
            kind = entry.type == DT_DIR ? EntryKind::Folder : EntryKind::File;
        if (kind == EntryKind::Other)
            continue;
        Listing::Item item;
        item.folder = kind == EntryKind::Folder;
        item.name = entry.name;
        if (item.folder) {
            item.pruned = IsPruned(folderPath + entry.name);
            listing.items.push_back(std::move(item));
            continue;
        }
        const wxString filename = folderPath + entry.name;
        const wxString matchName = MaskMatchName(entry.name);
        // The entry's information, read once for the masks and the archive masks.
        bool infoRead = false, infoOk = false;
        auto info = [&]() -> const FileInfo& {
            if (!infoRead) {
                infoRead = true;
                if (!entry.haveInfo && entry.infoError == 0) {
                    entry.haveInfo = ReadInfoAt(entry.dirfd, entry.bytes.c_str(), entry.info, true);
                    if (!entry.haveInfo && !IsMissingEntry(errno))
                        entry.infoError = errno != 0 ? errno : EIO;
                }
                infoOk =
                    entry.infoError == 0 && entry.haveInfo && entry.info.IsValid() && entry.info.IsRegular();
            }
            return entry.info;
        };
        if (MatchMaskList(matchName, relative, fileMasks, dirMasks, levelFlags)) {
            const FileInfo& read = info();
            if (infoOk) {
                item.record.reset(MakeRecord(filename, read, entry.name.length()));
                item.passes = !filterActive || !filter.IsFilteredOut(*item.record);
            } else if (entry.infoError != 0) {
                // Listed whatever the filter says, which cannot be asked of it: the run gives it
                // the row of a file that cannot be opened, so it is never passed over without a word.
                item.record.reset(MakeUnreadableRecord(filename, entry.name.length(), entry.infoError));
                item.passes = true;
            }
        }
        if (archives) {
            for (const wxString& mask : archiveMasks) {
                if (!WildcardMatch(mask, matchName, false))
                    continue;
                const FileInfo& read = info();
                if (infoOk)
                    item.archive.reset(MakeRecord(filename, read, entry.name.length()));
                break;
            }
        }
        listing.items.push_back(std::move(item));
    }
}

void CDirFileDataTraverser::FoldersToEnter(const wxString& folderPath, const Listing& listing,
                                           std::vector<wxString>& out) const
{
    if (!recurse)
        return;
    for (const Listing::Item& item : listing.items) {
        if (item.folder && !item.pruned)
            out.push_back(folderPath + item.name + FilePathSeparator);
    }
}

uint64_t CDirFileDataTraverser::GetFileNames(const wxString& folderPath)
{
    Listing listing;
    if (prefetch)
        prefetch->Take(folderPath, listing);
    else
        ListFolder(folderPath, listing);
    if (listing.passedOver)
        wxLogDebug(wxT("Passed over a name the file-name conversion cannot hold in %s"), folderPath);
    // Below the start a folder that cannot be read is passed over; a start folder that cannot be
    // is the caller's to tell.
    if (listing.openError != 0 && folderPath.length() == startDir.length() + 1)
        unwalkedFolders.push_back({startDir, listing.openError});

    const wxString thisDir = folderPath.substr(0, folderPath.length() - 1);
    uint64_t count = 0;
    for (size_t i = 0; i < listing.items.size(); ++i) {
        if (IsCancelled())
            break;
        const Listing::Item& item = listing.items[i];
        if (!item.folder) {
            const wxDirTraverseResult result = TakeFile(listing, i);
            ++count;
            wxASSERT(result == wxDIR_STOP || result == wxDIR_CONTINUE);
            if (result == wxDIR_STOP)
                break;
        } else if (recurse) {
            const wxString subfolder = folderPath + item.name;
            const wxDirTraverseResult result = OnDir(subfolder);
            wxASSERT(result == wxDIR_STOP || result == wxDIR_CONTINUE || result == wxDIR_IGNORE);
            if (result == wxDIR_CONTINUE) {
                count += GetFileNames(subfolder + FilePathSeparator);
                SetCurrentDir(thisDir);
            }
        }
    }
    return count;
}

wxDirTraverseResult CDirFileDataTraverser::TakeFile(Listing& listing, size_t index)
{
    if (!CountFile())
        return wxDIR_STOP;
    Listing::Item& item = listing.items[index];
    if (item.record && item.passes) {
        totalSize += item.record->size;
        results->Add(item.record.release());
    }
    if (item.archive && archives)
        archives->Add(item.archive.release());
    return wxDIR_CONTINUE;
}

bool CDirFileDataTraverser::CountFile()
{
    if (IsCancelled())
        return false;
    ++fileCount;
    bool report = fileCount % 50 == 0;
    if (dirCount == 0) {
        dirCount = 1; // the start folder
        report = true;
    }
    return !report || ReportProgress();
}

bool CDirFileDataTraverser::ReportProgress()
{
    // Built once for the dialog and the status bar: a walk reports every folder.
    const wxString text = progressDialog || statusBar ? GetProgressText() : wxString();
    if (progressDialog) {
        if (!progressDialog->Pulse(text)) {
            cancelFlag->store(true);
            return false;
        }
    } else if (hasCallerFlag) {
        if (eventYield)
            eventYield->YieldForEvents();
        if (IsCancelled())
            return false;
    }
    if (statusBar)
        statusBar->SetStatusText(text);
    return true;
}

wxDirTraverseResult CDirFileDataTraverser::OnFile(const wxString& filename)
{
    if (!CountFile())
        return wxDIR_STOP;

    const size_t slash = filename.rfind(FilePathSeparator);
    const wxString name = slash == wxString::npos ? filename : filename.substr(slash + 1);
    const wxString matchName = MaskMatchName(name);

    if (MatchMaskList(matchName, relativeFolder, fileMasks, dirMasks, levelFlags)) {
        FileInfo info;
        int error = 0;
        if (GetCurrentInfo(filename, info, error)) {
            std::unique_ptr<CFileData> record(MakeRecord(filename, info, name.length()));
            if (!filterActive || !filter.IsFilteredOut(*record)) {
                totalSize += record->size;
                results->Add(record.release());
            }
        } else if (error != 0) {
            // Listed whatever the filter says, which cannot be asked of it: the run gives it the
            // row of a file that cannot be opened, so it is never passed over without a word.
            results->Add(MakeUnreadableRecord(filename, name.length(), error));
        }
    }

    if (archives) {
        for (const wxString& mask : archiveMasks) {
            if (!WildcardMatch(mask, matchName, false))
                continue;
            FileInfo info;
            int error = 0;
            if (GetCurrentInfo(filename, info, error))
                archives->Add(MakeRecord(filename, info, name.length()));
            break;
        }
    }
    return wxDIR_CONTINUE;
}

wxDirTraverseResult CDirFileDataTraverser::OnDir(const wxString& dirname)
{
    if (!recurse || IsCancelled())
        return wxDIR_STOP;
    if (IsPruned(dirname))
        return wxDIR_STOP;
    // The start folder counts whether the walk meets a file or a folder first.
    dirCount += dirCount == 0 ? 2 : 1;
    SetCurrentDir(dirname);
    if (!ReportProgress())
        return wxDIR_STOP;
    return wxDIR_CONTINUE;
}

// A folder is left out when an exclusion deselects every file in it and below, and no include
// after that exclusion could select one of them again.
bool CDirFileDataTraverser::IsPruned(const wxString& dirPath) const
{
    wxString folder = dirPath.length() > startDir.length() ? dirPath.substr(startDir.length()) : wxString();
    folder += MaskFolderSeparator;
    for (size_t k = fileMasks.size(); k-- > 0;) {
        const wxString& dirMask = dirMasks[k];
        if (dirMask.empty())
            return false;
        const wxString& fileMask = fileMasks[k];
        const bool anyLevel = (levelFlags[k] & kMaskAnyLevel) != 0;
        if (fileMask.empty() || fileMask[0] != wxT('~')) {
            if (anyLevel || FolderMaskMayMatchWithin(dirMask, folder))
                return false;
            continue;
        }
        const bool wholeFolder = (fileMask == wxT("~*") || fileMask == wxT("~*.*")) && dirMask.length() > 2 &&
                                 dirMask[0] == MaskFolderSeparator && dirMask.EndsWith(wxT("/*"));
        if (wholeFolder && MatchMask(wxT("."), wxT("*"), folder, dirMask, anyLevel))
            return true;
    }
    return false;
}

bool CDirFileDataTraverser::IsOwnTempFolder(int dirfd, const char* name, ino_t ino) const
{
    for (const auto& own : ownTempFolders) {
        if (own.second != uint64_t(ino))
            continue;
        // The inode number alone may come from another device.
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            uint64_t(st.st_dev) == own.first && uint64_t(st.st_ino) == own.second)
            return true;
    }
    return false;
}

bool CDirFileDataTraverser::GetCurrentInfo(const wxString& path, FileInfo& info, int& error) const
{
    error = 0;
    if (currentFind && currentFind->infoError != 0) {
        error = currentFind->infoError;
        return false;
    }
    if (currentFind && currentFind->haveInfo) {
        info = currentFind->info;
    } else {
        const bool ok = currentFind ? ReadInfoAt(currentFind->dirfd, currentFind->bytes.c_str(), info, true)
                                    : GetFileInfo(path, info, true);
        if (!ok) {
            if (!IsMissingEntry(errno))
                error = errno != 0 ? errno : EIO;
            return false;
        }
    }
    return info.IsValid() && info.IsRegular();
}

CFileData* CDirFileDataTraverser::MakeRecord(const wxString& path, const FileInfo& info,
                                             size_t nameLength) const
{
    CFileData* record = new CFileData(path, info);
    record->rootLength = static_cast<int>(startDir.length());
    record->namePosition = static_cast<int>(path.length() - nameLength - 1);
    return record;
}

CFileData* CDirFileDataTraverser::MakeUnreadableRecord(const wxString& path, size_t nameLength,
                                                       int error) const
{
    CFileData* record = new CFileData;
    record->path = path;
    record->infoError = error;
    record->rootLength = static_cast<int>(startDir.length());
    record->namePosition = static_cast<int>(path.length() - nameLength - 1);
    return record;
}

wxString CDirFileDataTraverser::GetProgressText() const
{
    wxString text = _("Found <NUMFILES> files in <NUMDIRS> directories");
    text.Replace(wxT("<NUMFILES>"), wxString::Format(wxT("%ld"), static_cast<long>(results->GetCount())));
    text.Replace(wxT("<NUMDIRS>"), wxString::Format(wxT("%llu"), static_cast<unsigned long long>(dirCount)));
    text += wxT('\n');
    text += currentDir.empty() ? wxString(FilePathSeparator) : currentDir;
    return text;
}
