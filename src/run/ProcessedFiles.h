#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "filemodel/FileData.h"

// The files one run has processed, known by identity (device and inode) rather than by name, so
// that a file reached under a second name (a symlink, a hard link, a folder walked twice, an
// archive listed under two names) is processed only under the first. An archive member has no
// identity of its own: it is known by its archive's identity and its name inside the archive.
// Also knows which archives have members in the run; their raw bytes are not processed besides.
class CProcessedFiles {
public:
    struct Identity {
        uint64_t dev = 0;
        uint64_t ino = 0;
        bool operator==(const Identity& other) const { return dev == other.dev && ino == other.ino; }
        bool operator<(const Identity& other) const
        {
            return dev != other.dev ? dev < other.dev : ino < other.ino;
        }
    };

    // Forgets the last run, then identifies the archive of every member in files as it is now:
    // a member is known by that identity even after the run rewrote its archive as a new file.
    void Begin(const CFileDataArray& files);
    void Clear();

    // Whether the file with this identity is an archive whose members are in the run.
    bool IsMemberArchive(const Identity& id) const { return m_memberArchives.count(id) != 0; }
    // The archive was written back, perhaps as a new file: still one whose members are in the run.
    void NoteRewrittenArchive(const wxString& archivePath);

    // The record the file with this identity was first processed under; null when there is none,
    // and file is then noted as its first name.
    const CFileData* Claim(const CFileData* file, const Identity& id);
    // The same for a file identified by its path (a PDF, searched through a text file of ours);
    // null too when the path cannot be read.
    const CFileData* ClaimPath(const CFileData* file);
    // The same for an archive member; null too when its archive could not be identified.
    const CFileData* ClaimMember(const CFileData* member);
    // The file's new content was put in place as a new file: that file is still this one.
    void NoteReplacedFile(const CFileData* file);

private:
    // The files by identity: one claim per file of the run, so the table is sized for the list
    // at the start, its places in one block (a power of two of them, probed in turn), and a claim
    // costs no allocation and no division.
    class FileTable {
    public:
        void Reserve(size_t count);
        void Clear();
        // The file kept for id, or null after keeping file for it.
        const CFileData* Insert(const Identity& id, const CFileData* file);
        void Assign(const Identity& id, const CFileData* file);

    private:
        struct Place {
            Identity id;
            const CFileData* file = nullptr; // null: free
        };
        Place& Find(const Identity& id);
        void Grow();

        std::vector<Place> m_places;
        size_t m_count = 0;
    };

    FileTable m_files;
    // Members by their archive's identity and their name inside it.
    std::map<std::pair<Identity, wxString>, const CFileData*> m_members;
    // Each member archive's identity when the run began, by the path the list names it by.
    std::map<wxString, Identity> m_archiveAtStart;
    std::set<Identity> m_memberArchives;
};
