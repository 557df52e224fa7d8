// Writing archives back with changed members.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include <wx/archive.h>
#include <wx/tarstrm.h>
#include <wx/wfstream.h>
#include <wx/zstream.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/ArchiveNameConv.h"
#include "platform/SafeReplace.h"

namespace {

// Lends a stream to an archive stream that insists on owning the stream it writes to. Seeking is
// passed on, so a zip writer can complete its local headers in place as it would on a file.
class LentOutputStream : public wxFilterOutputStream {
public:
    explicit LentOutputStream(wxOutputStream& stream) : wxFilterOutputStream(stream) {}
    bool IsSeekable() const override { return m_parent_o_stream->IsSeekable(); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        const size_t n = m_parent_o_stream->Write(buffer, size).LastWrite();
        if (n != size) m_lasterror = wxSTREAM_WRITE_ERROR;
        return n;
    }
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override { return m_parent_o_stream->SeekO(pos, mode); }
    wxFileOffset OnSysTell() const override { return m_parent_o_stream->TellO(); }
};

// A tar stops reading at its end-of-archive blocks; whatever the compression holds after them
// must still decompress to a clean end, or the file held data that a rewrite would drop.
bool CompressionEndsCleanly(wxArchiveInputStream& in)
{
    auto* inflater = dynamic_cast<CInflateInputStream*>(in.GetFilterInputStream());
    if (!inflater) return true;
    char buffer[16 * 1024];
    while (inflater->Read(buffer, sizeof buffer).LastRead() > 0) {
    }
    return inflater->GetLastError() == wxSTREAM_EOF;
}

// Zip entries are copied as they are stored, so a damaged one would pass the copy unseen: every
// entry is read (and its checksum checked) before the archive is rewritten.
bool ZipEntriesAreWhole(const wxString& archivePath)
{
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archivePath));
    if (!in) return false;
    char buffer[16 * 1024];
    for (;;) {
        std::unique_ptr<wxArchiveEntry> entry(in->GetNextEntry());
        if (!entry) break;
        while (in->Read(buffer, sizeof buffer).LastRead() > 0) {
        }
        if (in->GetLastError() != wxSTREAM_EOF) return false;
    }
    return in->GetLastError() == wxSTREAM_EOF;
}

// What a rewrite does with a file entry: copy it, or write its replacement (or fail).
enum class EntryAction { Copy, Replaced, Failed };
using ReplaceEntry = std::function<EntryAction(const wxArchiveEntry&, wxArchiveOutputStream&)>;

// Reads the archive through to its end and writes outputPath from its entries. The new archive
// is put in place only when the input ended cleanly (a truncated or corrupt archive ends its
// entries early, which must never pass for the end), every entry was copied or replaced, the
// output was completed, and complete() agrees.
bool RewriteArchive(const wxString& archivePath, const wxString& outputPath, const ReplaceEntry& replace,
                    const std::function<bool()>& complete)
{
    if (GetArchiveFormat(archivePath) == ArchiveFormat::Zip && !ZipEntriesAreWhole(archivePath)) return false;
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archivePath));
    if (!in) return false;
    const ArchiveFormat format = GetArchiveFormat(outputPath);
    if (format == ArchiveFormat::None) return false;
    // A compressed archive goes back in the compression it was found in.
    CompressionFormat compression = CompressionFormat::Unknown;
    if (format == ArchiveFormat::CompressedTar || format == ArchiveFormat::ZlibTar || format == ArchiveFormat::Gzip)
        compression = DetectCompressionFormat(archivePath);

    SafeReplace target;
    if (!target.Open(outputPath)) return false;
    std::unique_ptr<wxArchiveOutputStream> out(
        OpenArchiveOutputStream(outputPath, new LentOutputStream(target.GetStream()), compression, in.get()));
    if (!out) return false;

    bool ok = out->CopyArchiveMetaData(*in);
    while (ok) {
        std::unique_ptr<wxArchiveEntry> entry(in->GetNextEntry());
        if (!entry) break;
        FixTarEntryType(entry.get());
        const EntryAction action = entry->IsDir() ? EntryAction::Copy : replace(*entry, *out);
        if (action == EntryAction::Failed) ok = false;
        else if (action == EntryAction::Copy) ok = out->CopyEntry(entry.release(), *in);
    }
    ok = ok && in->GetLastError() == wxSTREAM_EOF && CompressionEndsCleanly(*in);
    // The tar writer gives every name that is not ASCII an extended header in UTF-8, which would
    // rename a member whose name is in the ANSI code page. Such an archive is not rewritten.
    if (format != ArchiveFormat::Zip && format != ArchiveFormat::Gzip) {
        const CArchiveNameConv* names = GetArchiveNameConv(in.get());
        if (names && names->HasCodePageNames()) ok = false;
    }
    ok = out->Close() && ok;
    // The tar writer's Close ends the archive but leaves its compressor open: the compressor's
    // trailer has to be written, and succeed, before the new file may be committed.
    if (dynamic_cast<wxTarOutputStream*>(out.get())) {
        if (auto* zlib = dynamic_cast<wxZlibOutputStream*>(out->GetFilterOutputStream())) ok = zlib->Close() && ok;
    }
    out.reset();
    ok = ok && complete();
    if (!ok) {
        target.Discard();
        return false;
    }
    return target.Commit();
}

} // namespace

bool WriteBackArchive(const wxString& archivePath, const wxString& outputPath, const CFileDataArray& members)
{
    std::vector<CFileData*> changed;
    for (CFileData* member : members)
        if (member && member->IsReplacementFor(nullptr)) changed.push_back(member);
    if (changed.empty()) return true;

    std::vector<bool> written(changed.size(), false);
    auto replace = [&](const wxArchiveEntry& entry, wxArchiveOutputStream& out) {
        for (size_t i = 0; i < changed.size(); ++i) {
            if (!changed[i]->IsReplacementFor(&entry)) continue;
            if (!changed[i]->WriteToArchive(out, false)) return EntryAction::Failed;
            written[i] = true;
            return EntryAction::Replaced;
        }
        return EntryAction::Copy;
    };
    // A changed member that is no longer in the archive would lose its edit without a word.
    auto complete = [&] {
        for (bool done : written)
            if (!done) return false;
        return true;
    };
    return RewriteArchive(archivePath, outputPath, replace, complete);
}

bool ReplaceArchiveMember(const wxString& archivePath, const wxString& memberName, const wxString& source)
{
    // Opened here rather than by the stream, which would log a missing file on any thread.
    const int fd = ::open(source.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    wxFileInputStream content(fd);
    if (!content.IsOk()) return false;
    const wxFileOffset length = content.GetLength();
    if (length < 0) return false;

    bool found = false;
    auto replace = [&](const wxArchiveEntry& entry, wxArchiveOutputStream& out) {
        if (entry.GetName() != memberName) return EntryAction::Copy;
        // A second entry of the same name gets the same content: rewind the source for it.
        if (found && content.SeekI(0) != 0) return EntryAction::Failed;
        wxArchiveEntry* replacement = entry.Clone();
        replacement->SetDateTime(wxDateTime::Now());
        replacement->SetSize(length);
        if (!out.PutNextEntry(replacement)) return EntryAction::Failed;
        char buffer[64 * 1024];
        wxFileOffset total = 0;
        for (;;) {
            const size_t n = content.Read(buffer, sizeof buffer).LastRead();
            if (n == 0) break;
            if (out.Write(buffer, n).LastWrite() != n) return EntryAction::Failed;
            total += wxFileOffset(n);
        }
        if (content.GetLastError() != wxSTREAM_EOF || total != length || !out.CloseEntry() || !out.IsOk())
            return EntryAction::Failed;
        found = true;
        return EntryAction::Replaced;
    };
    return RewriteArchive(archivePath, archivePath, replace, [&] { return found; });
}
