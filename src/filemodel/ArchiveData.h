#pragma once
#include <cstdint>
#include <memory>

#include <wx/buffer.h>
#include <wx/string.h>

#include "filemodel/FileData.h"
#include "filemodel/GzipStream.h"

class wxArchiveEntry;
class wxArchiveInputStream;
class wxArchiveOutputStream;
class wxConfigBase;
class wxOutputStream;

// One member of a zip, tar, compressed tar or gzip archive, searched like a file through its
// extraction copy (path). After a replacement it holds the member's new content until the
// archive is written back.
class CArchiveData : public CFileData {
public:
    // entry: ownership passes. extractionFolder: where the copy is made (the private temporary
    // folder, or the folder the user chose). rootLength: the search-root prefix of archivePath.
    CArchiveData(const wxString& archivePath, const wxString& extractionFolder, wxArchiveEntry* entry,
                 int rootLength);
    CArchiveData(const CArchiveData&) = delete;
    CArchiveData& operator=(const CArchiveData&) = delete;

    bool IsNormalFile() const override { return true; }
    ~CArchiveData() override;
    const wxString& GetFullPath() const override { return archivePath; }
    wxString GetRelativePath() const override;
    wxString GetNamePart() const override { return archivePath; }
    wxString GetRootDir() const override;
    wxString GetDisplayName() const override;
    wxString GetArchivePath() const override { return archivePath; }
    // Reads on from the stream's current position to the entry of this member's name and
    // extracts it to path. False, and no copy left, when the member is not found or could not be
    // read or written whole.
    bool PrepareContent(wxArchiveInputStream* stream) override;
    bool ReleaseContent(bool keep, const wxString& resultPath) override;
    bool WriteToArchive(wxArchiveOutputStream& out, bool keepTime) override;
    bool IsReplacementFor(const wxArchiveEntry* otherEntry) const override;

    const wxArchiveEntry* GetEntry() const { return entry.get(); }
    const wxMemoryBuffer* GetNewContent() const { return newContent.get(); }

private:
    std::unique_ptr<wxArchiveEntry> entry;
    wxString archivePath;
    std::unique_ptr<wxMemoryBuffer> newContent;
};

// The archive formats, chosen by file name.
enum class ArchiveFormat { None, Zip, Tar, CompressedTar, ZlibTar, Gzip };
// The zip masks first (against the file name), then the endings ".tar", ".tgz"/".tar.gz",
// ".taz"/".tar.z" and ".gz", compared without regard to case.
ArchiveFormat GetArchiveFormat(const wxString& path);
ArchiveFormat GetArchiveFormat(const wxString& path, const wxString& zipMasks);

// The zip masks ("ZIP Masks", lower case, without trailing ";"). An empty setting gives the
// default masks, which are then stored. Without a configuration, the default.
wxString GetZipMasks();
wxString GetZipMasks(wxConfigBase* config);
constexpr const wxChar* DefaultZipMasks = wxT("*.zip;*.jar;*.xlsx;*.docx;*.pptx");

// A new archive stream over the archive at path (the caller owns it), or null when the file
// cannot be opened or its name fits no format.
wxArchiveInputStream* OpenArchiveInputStream(const wxString& path);
// A new archive stream writing the format path's name gives over stream, which it then owns;
// null (stream deleted) when no format fits. A compressed format is written in the compression
// given; Unknown takes the table's (gzip, zlib for .taz and .tar.z). source: the stream the
// entries come from when an archive is rewritten, so that member names keep their bytes.
wxArchiveOutputStream* OpenArchiveOutputStream(const wxString& path, wxOutputStream* stream);
wxArchiveOutputStream* OpenArchiveOutputStream(const wxString& path, wxOutputStream* stream,
                                               CompressionFormat compression,
                                               const wxArchiveInputStream* source);

// Old-style tar entries give their type as a number below '0'; it is made the character.
void FixTarEntryType(wxArchiveEntry* entry);

// The last component of a member name (after '/' or '\'), safe as a file name in a folder of
// ours: never empty, ".", ".." or anything with a separator.
wxString GetMemberFileName(const wxString& memberName);

// Extracts the member of that name to target (created anew, 0600, never through a link).
// False, with no target left, when the member is missing or was not read or written whole.
bool ExtractArchiveMember(const wxString& archivePath, const wxString& memberName, const wxString& target);
// Puts the source file's content in place of the member. False, and the archive unchanged,
// when the member is not there or anything failed.
bool ReplaceArchiveMember(const wxString& archivePath, const wxString& memberName, const wxString& source);
// Writes the archive to outputPath (which may be the archive itself) with the changed members'
// new content. Nothing is written, and the result is true, when no member was changed. The
// output is put in place only when the whole archive was read to its end, every entry copied
// and every changed member written; otherwise false and outputPath as it was. A zip is checked
// whole first (its entries are copied as stored); a tar with names in the ANSI code page is
// never rewritten, since the tar writer would give those names their UTF-8 spelling.
bool WriteBackArchive(const wxString& archivePath, const wxString& outputPath, const CFileDataArray& members);
