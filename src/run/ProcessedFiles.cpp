/*
 * Recognises a file or archive member that the run has already met under another name. Begin
 * records the identity of each member's archive; after that each claim either notes a record as
 * the first for its identity or hands back the earlier one. Plain files go through the hash table,
 * members through a map keyed by archive identity and entry name. The two Note methods keep this
 * knowledge valid when a write gives a path a new inode. Records are held by plain pointer and not
 * owned, so they must outlive their use here.
 */
#include "run/ProcessedFiles.h"

#include <algorithm>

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

// Doubles from 16 until the count fits: 100 files need 256 places, since 128 hold at most 96. It
// never shrinks the table. Entries are put in anew because their place depends on the table's
// size.
void CProcessedFiles::FileTable::Reserve(size_t count)
{
    // At most three quarters full.
    size_t places = 16;
    while (3 * places < 4 * count)
        places *= 2;
    if (places > m_places.size()) {
        std::vector<Place> kept;
        kept.swap(m_places);
        m_places.resize(places);
        m_count = 0;
        for (const Place& place : kept)
            if (place.file)
                Assign(place.id, place.file);
    }
}

void CProcessedFiles::FileTable::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Place>().swap(m_places);
    m_count = 0;
}

// Returns the place that holds id, or the free one where it belongs. The table must have a free
// place, or the probe would not end; Insert and Assign call Grow first for that reason.
CProcessedFiles::FileTable::Place& CProcessedFiles::FileTable::Find(const Identity& id)
{
    const size_t mask = m_places.size() - 1;
    uint64_t hash = (id.ino ^ (id.dev * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    // The mask keeps only low bits, so the high bits are folded into them.
    hash ^= hash >> 31;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        Place& place = m_places[at];
        if (!place.file || place.id == id)
            return place;
    }
}

void CProcessedFiles::FileTable::Grow()
{
    // With 12 of 16 places taken, a 13th would pass three quarters, and asking for 16 entries
    // gives 32 places. An empty table starts at 16.
    if (4 * (m_count + 1) > 3 * m_places.size())
        Reserve(std::max<size_t>(m_count + 1, m_places.size()));
}

// The first file kept for an identity wins. It returns file itself when that was just put in or
// was there already, which Claim turns into null.
const CFileData* CProcessedFiles::FileTable::Insert(const Identity& id, const CFileData* file)
{
    Grow();
    Place& place = Find(id);
    if (place.file)
        return place.file;
    place.id = id;
    place.file = file;
    ++m_count;
    return file;
}

void CProcessedFiles::FileTable::Assign(const Identity& id, const CFileData* file)
{
    Grow();
    Place& place = Find(id);
    if (!place.file)
        ++m_count;
    place.id = id;
    place.file = file;
}

void CProcessedFiles::Begin(const CFileDataArray& files)
{
    Clear();
    m_files.Reserve(files.size());
    // Members come archive by archive, so a path is looked up once per run of its members.
    wxString last;
    const size_t count = files.size();
    for (size_t i = 0; i < count; ++i) {
        // The records lie apart in memory: asked for ahead, they come in together.
        if (i + 8 < count)
            __builtin_prefetch(files[i + 8]);
        const CFileData* file = files[i];
        if (!file)
            continue;
        const wxString archive = file->GetArchivePath();
        if (archive.empty() || archive == last)
            continue;
        // Set before the lookups, so an archive that cannot be identified is not tried again for
        // each of its members in the same run.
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
    m_files.Clear();
    m_members.clear();
    m_archiveAtStart.clear();
    m_memberArchives.clear();
}

void CProcessedFiles::NoteRewrittenArchive(const wxString& archivePath)
{
    Identity id;
    // The new identity is added beside the old one. m_archiveAtStart stays as it was, so members
    // claimed before and after the rewrite share one key.
    if (IdentityOf(archivePath, id))
        m_memberArchives.insert(id);
}

const CFileData* CProcessedFiles::Claim(const CFileData* file, const Identity& id)
{
    const CFileData* first = m_files.Insert(id, file);
    return first == file ? nullptr : first;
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
    // emplace leaves an existing entry alone. If b.zip is a link to a.zip, "x.txt" reached through
    // b.zip finds the record from a.zip.
    const auto [it, first] =
        m_members.emplace(std::make_pair(archive->second, archived->GetEntry()->GetName()), member);
    return first || it->second == member ? nullptr : it->second;
}

void CProcessedFiles::NoteReplacedFile(const CFileData* file)
{
    Identity id;
    // Assign overwrites, unlike Insert: a new file may have been given an inode number that the
    // table still holds for another record.
    if (IdentityOf(file->GetFullPath(), id))
        m_files.Assign(id, file);
}
