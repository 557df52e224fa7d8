#include "run/ProcessedFiles.h"

#include <wx/archive.h>

#include "filemodel/ArchiveData.h"
#include "platform/FileInfo.h"

namespace {

bool IdentityOf(const wxString& path, CProcessedFiles::Identity& id)
{
    FileInfo info;
    if (path.empty() || !GetFileInfo(path, info))
        return false;
    id = {info.dev, info.ino};
    return true;
}

} // namespace

void CProcessedFiles::Begin(const CFileDataArray& files)
{
    Clear();
    m_files.reserve(files.size());
    // Members come archive by archive, so a path is looked up once per run of its members.
    wxString last;
    for (const CFileData* file : files) {
        if (!file)
            continue;
        const wxString archive = file->GetArchivePath();
        if (archive.empty() || archive == last)
            continue;
        last = archive;
        if (m_archiveAtStart.count(archive))
            continue;
        Identity id;
        if (!IdentityOf(archive, id))
            continue;
        m_archiveAtStart.emplace(archive, id);
        m_memberArchives.insert(id);
    }
}

void CProcessedFiles::Clear()
{
    m_files.clear();
    m_members.clear();
    m_archiveAtStart.clear();
    m_memberArchives.clear();
}

void CProcessedFiles::NoteRewrittenArchive(const wxString& archivePath)
{
    Identity id;
    if (IdentityOf(archivePath, id))
        m_memberArchives.insert(id);
}

const CFileData* CProcessedFiles::Claim(const CFileData* file, const Identity& id)
{
    const auto [it, first] = m_files.emplace(id, file);
    return first || it->second == file ? nullptr : it->second;
}

const CFileData* CProcessedFiles::ClaimPath(const CFileData* file)
{
    Identity id;
    return IdentityOf(file->GetFullPath(), id) ? Claim(file, id) : nullptr;
}

const CFileData* CProcessedFiles::ClaimMember(const CFileData* member)
{
    const auto* archived = dynamic_cast<const CArchiveData*>(member);
    if (!archived || !archived->GetEntry())
        return nullptr;
    const auto archive = m_archiveAtStart.find(archived->GetArchivePath());
    if (archive == m_archiveAtStart.end())
        return nullptr;
    const auto [it, first] =
        m_members.emplace(std::make_pair(archive->second, archived->GetEntry()->GetName()), member);
    return first || it->second == member ? nullptr : it->second;
}

void CProcessedFiles::NoteReplacedFile(const CFileData* file)
{
    Identity id;
    if (IdentityOf(file->GetFullPath(), id))
        m_files.insert_or_assign(id, file);
}
