#include "filemodel/ArchiveData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <wx/archive.h>
#include <wx/file.h>

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Creates path anew: whatever was there goes first, and the file is never opened through a link
// someone may have put in its place.
int CreateFresh(const wxString& path)
{
    const wxCharBuffer name = path.fn_str();
    if (::unlink(name) != 0 && errno != ENOENT) return -1;
    return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Reads the entry the stream stands at to its end into target. The member is whole only when
// the stream reports the entry's clean end (the archive streams check sizes and checksums there)
// and as many bytes came as the header promised. On failure no target is left.
bool CopyMemberTo(wxArchiveInputStream& in, const wxArchiveEntry& entry, const wxString& target,
                  const wxDateTime& time)
{
    const int fd = CreateFresh(target);
    if (fd < 0) return false;
    std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const size_t n = in.Read(buffer.get(), kCopyBufferSize).LastRead();
        if (n == 0) break;
        if (!WriteAll(fd, buffer.get(), n)) {
            ok = false;
            break;
        }
        total += n;
    }
    ok = ok && in.GetLastError() == wxSTREAM_EOF;
    // A gzip member's size is only an estimate until it was read.
    if (ok && entry.GetSize() >= 0 && !dynamic_cast<const wxGzipEntry*>(&entry))
        ok = total == uint64_t(entry.GetSize());
    if (ok && time.IsValid()) {
        const time_t seconds = time.GetTicks();
        const timespec times[2] = {{0, UTIME_OMIT}, {seconds, long(time.GetMillisecond()) * 1000000L}};
        ok = ::futimens(fd, times) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(target.fn_str());
    return ok;
}

// Reads entries (each through FixTarEntryType) until one of that name; null at the end.
std::unique_ptr<wxArchiveEntry> FindEntry(wxArchiveInputStream& in, const wxString& name)
{
    for (;;) {
        std::unique_ptr<wxArchiveEntry> entry(in.GetNextEntry());
        if (!entry) return nullptr;
        FixTarEntryType(entry.get());
        if (entry->GetName() == name) return entry;
    }
}

bool ReadWholeFile(const wxString& path, wxMemoryBuffer& out)
{
    wxFile file;
    if (!file.Open(path, wxFile::read)) return false;
    const wxFileOffset length = file.Length();
    if (length < 0) return false;
    char* data = static_cast<char*>(out.GetWriteBuf(size_t(length) + 1));
    if (!data) return false;
    size_t done = 0;
    while (done < size_t(length)) {
        const ssize_t n = file.Read(data + done, std::min<size_t>(size_t(length) - done, 1 << 30));
        if (n <= 0) return false;
        done += size_t(n);
    }
    out.UngetWriteBuf(done);
    return true;
}

} // namespace

CArchiveData::CArchiveData(const wxString& archivePath_, const wxString& extractionFolder, wxArchiveEntry* entry_,
                           int rootLength_)
    : entry(entry_), archivePath(archivePath_)
{
    wxString folder = extractionFolder;
    while (folder.length() > 1 && folder.EndsWith(wxT("/")))
        folder.RemoveLast();
    const wxString name = entry ? GetMemberFileName(entry->GetName()) : wxString(wxT("_"));
    path = folder == wxT("/") ? folder + name : folder + FilePathSeparator + name;
    namePosition = folder == wxT("/") ? 0 : int(folder.length());
    rootLength = rootLength_;
    attributes = FileAttrAbsent;
    if (entry) {
        lastWriteTime = entry->GetDateTime();
        size = entry->GetSize() > 0 ? uint64_t(entry->GetSize()) : 0;
    }
}

CArchiveData::~CArchiveData() = default;

wxString CArchiveData::GetRelativePath() const { return archivePath.Mid(size_t(rootLength)); }

wxString CArchiveData::GetRootDir() const { return archivePath.Left(size_t(rootLength)); }

wxString CArchiveData::GetDisplayName() const
{
    return archivePath + wxT(" | ") + (entry ? entry->GetName(wxPATH_NATIVE) : wxString());
}

bool CArchiveData::PrepareContent(wxArchiveInputStream* stream)
{
    if (!stream || !entry) return false;
    std::unique_ptr<wxArchiveEntry> found = FindEntry(*stream, entry->GetName());
    if (!found) return false;
    if (!CopyMemberTo(*stream, *found, path, lastWriteTime)) return false;
    if (auto* gzip = dynamic_cast<wxGzipInputStream*>(stream)) {
        entry->SetSize(wxFileOffset(gzip->GetUncompressedSize()));
        size = gzip->GetUncompressedSize();
    }
    return true;
}

bool CArchiveData::ReleaseContent(bool keep, const wxString& resultPath)
{
    // A member's new content belongs to the run that made it; a later run starts without it.
    newContent.reset();
    bool kept = false;
    if (keep) {
        auto content = std::make_unique<wxMemoryBuffer>();
        if (ReadWholeFile(resultPath, *content)) {
            newContent = std::move(content);
            kept = true;
        }
    }
    ::unlink(path.fn_str());
    return kept;
}

bool CArchiveData::WriteToArchive(wxArchiveOutputStream& out, bool keepTime)
{
    if (!entry || !newContent) return false;
    if (!keepTime) entry->SetDateTime(wxDateTime::Now());
    const size_t length = newContent->GetDataLen();
    entry->SetSize(wxFileOffset(length));
    if (!out.PutNextEntry(entry->Clone())) return false;
    if (length > 0 && out.Write(newContent->GetData(), length).LastWrite() != length) return false;
    return out.CloseEntry() && out.IsOk();
}

bool CArchiveData::IsReplacementFor(const wxArchiveEntry* otherEntry) const
{
    if (!entry || !newContent) return false;
    return !otherEntry || otherEntry->GetName() == entry->GetName();
}

bool ExtractArchiveMember(const wxString& archivePath, const wxString& memberName, const wxString& target)
{
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archivePath));
    if (!in) return false;
    std::unique_ptr<wxArchiveEntry> found = FindEntry(*in, memberName);
    return found && CopyMemberTo(*in, *found, target, wxDateTime());
}
