// Choosing, opening and creating archive streams by file name.
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/tarstrm.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/zstream.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/ArchiveNameConv.h"
#include "filemodel/MaskList.h"

namespace {

// The archive streams keep a reference to their name converter; these own it, and let a rewrite
// hand the reader's converter (with the name bytes it has seen) to the writer.
struct NameConvHolder {
    // Takes ownership of conv, which the classes below then hand to their stream base by
    // reference.
    explicit NameConvHolder(wxMBConv* conv) : nameConv(conv) {}
    virtual ~NameConvHolder() = default;
    std::unique_ptr<wxMBConv> nameConv;
};

// NameConvHolder stands first among the bases here and in the three classes below: bases are built
// in that order and destroyed in reverse, so nameConv exists before the stream takes its reference
// and outlives the stream.
class ZipReader : public NameConvHolder, public wxZipInputStream {
public:
    ZipReader(wxInputStream* stream, wxMBConv* conv) : NameConvHolder(conv), wxZipInputStream(stream, *nameConv) {}
};

class TarReader : public NameConvHolder, public wxTarInputStream {
public:
    TarReader(wxInputStream* stream, wxMBConv* conv) : NameConvHolder(conv), wxTarInputStream(stream, *nameConv) {}
};

class ZipWriter : public NameConvHolder, public wxZipOutputStream {
public:
    ZipWriter(wxOutputStream* stream, wxMBConv* conv)
        : NameConvHolder(conv), wxZipOutputStream(stream, -1, *nameConv)
    {
    }
};

class TarWriter : public NameConvHolder, public wxTarOutputStream {
public:
    // The pax format lets the writer put names that don't fit a plain tar header into extended
    // headers.
    TarWriter(wxOutputStream* stream, wxMBConv* conv)
        : NameConvHolder(conv), wxTarOutputStream(stream, wxTAR_PAX, *nameConv)
    {
    }
};

// Returns a new converter that the caller owns. With a source reader it is a clone of that
// reader's converter, otherwise one chosen by format.
wxMBConv* NewNameConv(ArchiveFormat format, const wxArchiveInputStream* source)
{
    // The cast gives null for a null source and for a gzip stream, which has no holder, so both
    // fall through to the choice by format.
    if (const auto* holder = dynamic_cast<const NameConvHolder*>(source)) return holder->nameConv->Clone();
    return format == ArchiveFormat::Zip ? CArchiveNameConv::ForZip().Clone() : CArchiveNameConv::ForTar().Clone();
}

} // namespace

// The pointer is borrowed from the stream and dies with it. The result is null when the stream is
// null or holds no converter.
const CArchiveNameConv* GetArchiveNameConv(const wxArchiveInputStream* stream)
{
    const auto* holder = dynamic_cast<const NameConvHolder*>(stream);
    return holder ? dynamic_cast<const CArchiveNameConv*>(holder->nameConv.get()) : nullptr;
}

namespace {

// The comparison is case-sensitive, so callers pass a lower-cased path and lower-case endings.
bool EndsWith(const wxString& lowerPath, const wxChar* ending) { return lowerPath.EndsWith(ending); }

} // namespace

wxString GetZipMasks(wxConfigBase* config)
{
    wxString masks;
    if (config) masks = config->Read(wxT("ZIP Masks"), wxString());
    masks.MakeLower();
    // Trailing separators go before the test for empty: "*.ZIP;;" becomes "*.zip", while ";" alone
    // becomes empty and so gets the default.
    while (masks.EndsWith(wxT(";")))
        masks.RemoveLast();
    if (masks.empty()) {
        masks = DefaultZipMasks;
        // The default is stored as well, so a later read finds it in the configuration.
        if (config) config->Write(wxT("ZIP Masks"), masks);
    }
    return masks;
}

// Passing false keeps wxWidgets from creating a configuration object; with none set, the default
// masks are used.
wxString GetZipMasks() { return GetZipMasks(wxConfigBase::Get(false)); }

// Zip masks are tried first, on the file name without its folder, so a mask such as "*.gz" would
// win over the fixed endings below.
ArchiveFormat GetArchiveFormat(const wxString& path, const wxString& zipMasks)
{
    const wxString name = wxFileName(path).GetFullName();
    wxStringTokenizer masks(zipMasks, wxT(";"), wxTOKEN_STRTOK);
    while (masks.HasMoreTokens()) {
        if (WildcardMatch(masks.GetNextToken(), name, false)) return ArchiveFormat::Zip;
    }
    const wxString lower = path.Lower();
    if (EndsWith(lower, wxT(".tar"))) return ArchiveFormat::Tar;
    // The tar endings must come before ".gz": "a.tar.gz" ends in both and would otherwise be taken
    // for a single compressed file.
    if (EndsWith(lower, wxT(".tgz")) || EndsWith(lower, wxT(".tar.gz"))) return ArchiveFormat::CompressedTar;
    if (EndsWith(lower, wxT(".taz")) || EndsWith(lower, wxT(".tar.z"))) return ArchiveFormat::ZlibTar;
    if (EndsWith(lower, wxT(".gz"))) return ArchiveFormat::Gzip;
    return ArchiveFormat::None;
}

ArchiveFormat GetArchiveFormat(const wxString& path) { return GetArchiveFormat(path, GetZipMasks()); }

// The caller owns the result, which is null for an unknown format or a file that can't be opened.
wxArchiveInputStream* OpenArchiveInputStream(const wxString& path)
{
    const ArchiveFormat format = GetArchiveFormat(path);
    if (format == ArchiveFormat::None) return nullptr;
    // Opened here rather than by the stream, which would log a missing file on any thread.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The file stream takes over the descriptor and closes it when destroyed, also on the early
    // return below.
    auto file = std::make_unique<wxFileInputStream>(fd);
    if (!file->IsOk()) return nullptr;
    switch (format) {
    case ArchiveFormat::Zip:
        return new ZipReader(file.release(), NewNameConv(format, nullptr));
    case ArchiveFormat::Tar:
        return new TarReader(file.release(), NewNameConv(format, nullptr));
    case ArchiveFormat::CompressedTar:
    case ArchiveFormat::ZlibTar:
        // Each stream owns the one it wraps, so deleting the tar reader also frees the inflater
        // and closes the file.
        return new TarReader(new CInflateInputStream(file.release()), NewNameConv(format, nullptr));
    case ArchiveFormat::Gzip:
        // The member is named after the file as it is spelt: names on Linux keep their case.
        return new wxGzipInputStream(new CInflateInputStream(file.release()), path);
    case ArchiveFormat::None:
        break;
    }
    return nullptr;
}

// Takes ownership of stream on every path, so a caller can pass a new object inline. The source
// may be null.
wxArchiveOutputStream* OpenArchiveOutputStream(const wxString& path, wxOutputStream* stream,
                                               CompressionFormat compression, const wxArchiveInputStream* source)
{
    const ArchiveFormat format = GetArchiveFormat(path);
    // Without a known compression the name decides: "a.taz" gets zlib, "a.tgz" gets gzip. Zip and
    // plain tar ignore the value.
    if (compression == CompressionFormat::Unknown)
        compression = format == ArchiveFormat::ZlibTar ? CompressionFormat::Zlib : CompressionFormat::Gzip;
    const int zlibFlags = compression == CompressionFormat::Zlib ? wxZLIB_ZLIB : wxZLIB_GZIP;
    switch (format) {
    case ArchiveFormat::Zip:
        return new ZipWriter(stream, NewNameConv(format, source));
    case ArchiveFormat::Tar:
        return new TarWriter(stream, NewNameConv(format, source));
    case ArchiveFormat::CompressedTar:
    case ArchiveFormat::ZlibTar:
        return new TarWriter(new wxZlibOutputStream(stream, 9, zlibFlags), NewNameConv(format, source));
    case ArchiveFormat::Gzip:
        return new wxGzipOutputStream(new wxZlibOutputStream(stream, 9, zlibFlags), path);
    case ArchiveFormat::None:
        break;
    }
    // No writer took the stream over, so it is freed here.
    delete stream;
    return nullptr;
}

wxArchiveOutputStream* OpenArchiveOutputStream(const wxString& path, wxOutputStream* stream)
{
    return OpenArchiveOutputStream(path, stream, CompressionFormat::Unknown, nullptr);
}

// Must run before the entry is asked whether it is a directory, as RewriteArchive does.
void FixTarEntryType(wxArchiveEntry* entry)
{
    auto* tar = dynamic_cast<wxTarEntry*>(entry);
    // Tar type flags are digit characters: a raw 5 becomes '5', and a flag already at '0' or above
    // is kept.
    if (tar && tar->GetTypeFlag() < '0') tar->SetTypeFlag(tar->GetTypeFlag() + '0');
}

// Cuts at the last slash or backslash: "a/b\c.txt" gives "c.txt", and "dir/" gives "_". Members of
// different folders can yield the same name.
wxString GetMemberFileName(const wxString& memberName)
{
    const size_t cut = memberName.find_last_of(wxT("/\\"));
    wxString name = cut == wxString::npos ? memberName : memberName.Mid(cut + 1);
    // A name of ".." (or none) would put the copy outside its folder, or be the folder itself.
    if (name.empty() || name == wxT(".") || name == wxT("..")) name = wxT("_");
    return name;
}
