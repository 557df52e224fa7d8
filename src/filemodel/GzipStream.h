#pragma once
#include <cstdint>
#include <memory>

#include <wx/archive.h>
#include <wx/datetime.h>
#include <wx/string.h>

// Decompresses a zlib- or gzip-format stream, whichever it finds. A gzip file may hold several
// members one after another (what `gzip a >> x.gz` or `cat a.gz b.gz` make); they are read as one
// content, as gzip itself reads them. Zero padding after the last member is accepted; anything
// else there, a truncation or a checksum mismatch is a read error, never a clean end, so that no
// caller takes a partly read file for a whole one.
class CInflateInputStream : public wxFilterInputStream {
public:
    explicit CInflateInputStream(wxInputStream* parent); // owns parent
    ~CInflateInputStream() override;

    // Whether the data began with the gzip magic (1F 8B); known after the first read.
    bool IsGzipFormat() const;
    // Whether the first bytes were seen yet.
    bool IsFormatKnown() const;

    wxFileOffset GetLength() const override { return wxInvalidOffset; }
    bool IsSeekable() const override { return false; }
    char Peek() override { return wxInputStream::Peek(); }

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    struct State;
    bool FillInput();
    bool ContinueAfterMember();
    bool SkipZeroPadding();

    std::unique_ptr<State> m_state;
};

// Which compression a compressed file uses, from its first two bytes: true for gzip (1F 8B),
// false for anything else (zlib format), nothing when the file cannot be read.
enum class CompressionFormat { Unknown, Gzip, Zlib };
CompressionFormat DetectCompressionFormat(const wxString& path);

// The one entry of a .gz file seen as an archive.
class wxGzipEntry : public wxArchiveEntry {
public:
    wxGzipEntry(); // name "", the current time, size -1
    wxGzipEntry(const wxString& name, const wxDateTime& time, wxFileOffset size);
    wxGzipEntry(const wxGzipEntry&) = default;

    wxDateTime GetDateTime() const override { return entryTime; }
    wxFileOffset GetSize() const override { return entrySize; }
    wxFileOffset GetOffset() const override { return 0; }
    bool IsDir() const override { return false; }
    bool IsReadOnly() const override { return false; }
    wxString GetInternalName() const override { return wxString(); }
    wxPathFormat GetInternalFormat() const override { return wxPATH_NATIVE; }
    wxString GetName(wxPathFormat = wxPATH_NATIVE) const override { return entryName; }

    void SetDateTime(const wxDateTime& dt) override { entryTime = dt; }
    void SetSize(wxFileOffset size) override { entrySize = size; }
    void SetIsDir(bool = true) override {}
    void SetIsReadOnly(bool = true) override {}
    void SetName(const wxString& name, wxPathFormat = wxPATH_NATIVE) override { entryName = name; }

    wxGzipEntry* Clone() const { return new wxGzipEntry(*this); }

protected:
    void SetOffset(wxFileOffset) override {}
    wxArchiveEntry* DoClone() const override { return Clone(); }

private:
    wxDateTime entryTime;
    wxFileOffset entrySize;
    wxString entryName;

    wxDECLARE_DYNAMIC_CLASS(wxGzipEntry);
};

// A .gz file read as an archive of exactly one member, over a decompressing stream.
class wxGzipInputStream : public wxArchiveInputStream {
public:
    // stream: the decompressing stream (owned); fileName: the .gz file's path, which names the
    // member and gives its time and size estimate.
    wxGzipInputStream(wxInputStream* stream, const wxString& fileName, wxMBConv& conv = wxConvLocal);

    bool OpenEntry(wxArchiveEntry&) override { return true; }
    bool CloseEntry() override { return true; }

    // The member's real size once read (all of it), else the bytes read so far.
    uint64_t GetUncompressedSize() const { return finalSize != 0 ? finalSize : bytesRead; }

    wxFileOffset GetLength() const override { return wxInvalidOffset; }
    bool IsSeekable() const override { return false; }

    // The size of the content a .gz file holds, as far as the file tells without reading it:
    // the length its trailer records when it is plausible for the file's size, else 20 times
    // the file's size. Unknown (-1) when the file cannot be read.
    static wxFileOffset EstimateUncompressedSize(const wxString& path);

protected:
    wxArchiveEntry* DoGetNextEntry() override;
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    wxString gzipFileName;
    bool entryReturned = false;
    bool exhausted = false; // the one entry was given and its end reported
    uint64_t finalSize = 0;
    uint64_t bytesRead = 0;
};

// Writes one member into a compressing stream (which writes the gzip header itself).
class wxGzipOutputStream : public wxArchiveOutputStream {
public:
    // stream: the compressing stream (owned). The name, time and level are not stored: the
    // compressor's header carries neither name nor time.
    wxGzipOutputStream(wxOutputStream* stream, const wxString& name = wxString(),
                       const wxDateTime& time = wxDateTime::Now(), int level = -1, wxMBConv& conv = wxConvLocal);

    bool PutNextEntry(wxArchiveEntry* entry) override; // takes the entry and deletes it
    bool PutNextEntry(const wxString& name, const wxDateTime& dt = wxDateTime::Now(),
                      wxFileOffset size = wxInvalidOffset) override;
    bool PutNextDirEntry(const wxString& name, const wxDateTime& dt = wxDateTime::Now()) override;
    // Copies the member's content from the input: a .gz has nothing else to keep.
    bool CopyEntry(wxArchiveEntry* entry, wxArchiveInputStream& stream) override;
    bool CopyArchiveMetaData(wxArchiveInputStream&) override { return true; }
    bool CloseEntry() override { return true; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;
};
