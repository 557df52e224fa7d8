#include "filemodel/GzipStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include <wx/file.h>
#include <wx/filename.h>
#include <zlib.h>

namespace {

constexpr size_t kInputSize = 64 * 1024;
// zlib's window bits: 15 plus 32 detects zlib or gzip headers; plus 16 accepts gzip only, which
// is what may follow a gzip member.
constexpr int kDetectWindowBits = 15 + 32;
constexpr int kGzipWindowBits = 15 + 16;

} // namespace

struct CInflateInputStream::State {
    z_stream z{};
    bool initialised = false;
    bool formatKnown = false;
    bool gzip = false;
    bool finished = false; // clean end of the last member (and any zero padding)
    bool failed = false;
    bool parentAtEnd = false;
    unsigned char input[kInputSize];
};

CInflateInputStream::CInflateInputStream(wxInputStream* parent)
    : wxFilterInputStream(parent), m_state(new State)
{
}

CInflateInputStream::~CInflateInputStream()
{
    if (m_state->initialised) inflateEnd(&m_state->z);
}

bool CInflateInputStream::IsGzipFormat() const { return m_state->gzip; }

bool CInflateInputStream::IsFormatKnown() const { return m_state->formatKnown; }

// Refills the input buffer when it is empty. False when nothing more came: parentAtEnd tells a
// clean end of the underlying stream from an error.
bool CInflateInputStream::FillInput()
{
    State& s = *m_state;
    if (s.z.avail_in > 0) return true;
    if (s.parentAtEnd || !m_parent_i_stream) return false;
    const size_t n = m_parent_i_stream->Read(s.input, kInputSize).LastRead();
    if (n == 0) {
        if (m_parent_i_stream->GetLastError() == wxSTREAM_EOF) s.parentAtEnd = true;
        else s.failed = true;
        return false;
    }
    s.z.next_in = s.input;
    s.z.avail_in = uInt(n);
    return true;
}

bool CInflateInputStream::SkipZeroPadding()
{
    State& s = *m_state;
    for (;;) {
        if (!FillInput()) {
            if (s.parentAtEnd) s.finished = true;
            return false;
        }
        while (s.z.avail_in > 0) {
            if (*s.z.next_in != 0) {
                s.failed = true;
                return false;
            }
            ++s.z.next_in;
            --s.z.avail_in;
        }
    }
}

// Called at the end of a member: true when another gzip member follows and was started.
bool CInflateInputStream::ContinueAfterMember()
{
    State& s = *m_state;
    if (!FillInput()) {
        if (s.parentAtEnd) s.finished = true;
        return false;
    }
    const unsigned char next = *s.z.next_in;
    if (next == 0) return SkipZeroPadding();
    if (!s.gzip || next != 0x1F) {
        // Data the compressed format does not account for: a write-back would drop it.
        s.failed = true;
        return false;
    }
    if (inflateReset2(&s.z, kGzipWindowBits) != Z_OK) {
        s.failed = true;
        return false;
    }
    return true;
}

size_t CInflateInputStream::OnSysRead(void* buffer, size_t size)
{
    State& s = *m_state;
    if (size == 0) return 0;
    if (!s.initialised && !s.failed) {
        if (inflateInit2(&s.z, kDetectWindowBits) != Z_OK) s.failed = true;
        else s.initialised = true;
    }
    if (s.initialised && !s.formatKnown && !s.failed && FillInput()) {
        s.formatKnown = true;
        // One byte may arrive alone only from a one-byte file, which is no gzip file anyway.
        s.gzip = s.z.avail_in >= 2 && s.z.next_in[0] == 0x1F && s.z.next_in[1] == 0x8B;
    }

    s.z.next_out = static_cast<Bytef*>(buffer);
    s.z.avail_out = uInt(std::min<size_t>(size, UINT_MAX));
    const uInt wanted = s.z.avail_out;
    while (s.z.avail_out > 0 && !s.finished && !s.failed) {
        if (!FillInput()) {
            // The compressed data stopped before its end: a truncated file.
            s.failed = true;
            break;
        }
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            if (!ContinueAfterMember()) break;
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && s.z.avail_in == 0)) {
            s.failed = true;
        }
    }
    const size_t produced = wanted - s.z.avail_out;
    // An error or the end is reported with the next read, once the bytes before it were taken.
    if (produced == 0) m_lasterror = s.failed ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
    return produced;
}

CompressionFormat DetectCompressionFormat(const wxString& path)
{
    // Opened without wxFile, which would log a missing file as an error on any thread.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CompressionFormat::Unknown;
    wxFile file(fd);
    unsigned char magic[2] = {};
    const ssize_t n = file.Read(magic, 2);
    if (n < 0) return CompressionFormat::Unknown;
    return n == 2 && magic[0] == 0x1F && magic[1] == 0x8B ? CompressionFormat::Gzip : CompressionFormat::Zlib;
}

wxIMPLEMENT_DYNAMIC_CLASS(wxGzipEntry, wxArchiveEntry);

wxGzipEntry::wxGzipEntry() : entryTime(wxDateTime::Now()), entrySize(wxInvalidOffset) {}

wxGzipEntry::wxGzipEntry(const wxString& name, const wxDateTime& time, wxFileOffset size)
    : entryTime(time), entrySize(size), entryName(name)
{
}

wxGzipInputStream::wxGzipInputStream(wxInputStream* stream, const wxString& fileName, wxMBConv& conv)
    : wxArchiveInputStream(stream, conv), gzipFileName(fileName)
{
}

wxFileOffset wxGzipInputStream::EstimateUncompressedSize(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return wxInvalidOffset;
    wxFile file(fd);
    const wxFileOffset compressed = file.Length();
    if (compressed < 0) return wxInvalidOffset;
    const wxFileOffset fallback = compressed * 20;
    unsigned char head[2] = {};
    unsigned char tail[4] = {};
    if (compressed < 18 || file.Read(head, 2) != 2 || head[0] != 0x1F || head[1] != 0x8B) return fallback;
    if (file.Seek(compressed - 4) == wxInvalidOffset || file.Read(tail, 4) != 4) return fallback;
    const uint64_t isize = uint64_t(tail[0]) | uint64_t(tail[1]) << 8 | uint64_t(tail[2]) << 16 |
                           uint64_t(tail[3]) << 24;
    // The trailer holds the length modulo 2^32 of the last member only. Deflate never makes data
    // much larger than it was, so a recorded length far below the file's size means a wrapped
    // length or several members: then the estimate is all that can be had.
    const uint64_t overhead = 64 + uint64_t(compressed) / 1000;
    if (isize + overhead < uint64_t(compressed)) return fallback;
    return wxFileOffset(isize);
}

wxArchiveEntry* wxGzipInputStream::DoGetNextEntry()
{
    if (exhausted) {
        if (m_lasterror != wxSTREAM_READ_ERROR) m_lasterror = wxSTREAM_EOF;
        return nullptr;
    }
    if (entryReturned) {
        // A .gz file has one member: later calls keep giving null, never the member again.
        entryReturned = false;
        exhausted = true;
        if (m_lasterror != wxSTREAM_READ_ERROR) m_lasterror = wxSTREAM_EOF;
        return nullptr;
    }
    const wxFileName file(gzipFileName);
    wxDateTime time;
    if (file.FileExists()) time = file.GetModificationTime();
    wxFileOffset size;
    if (bytesRead != 0) {
        finalSize = bytesRead;
        size = wxFileOffset(finalSize);
    } else {
        size = EstimateUncompressedSize(gzipFileName);
    }
    entryReturned = true;
    m_lasterror = wxSTREAM_NO_ERROR;
    return new wxGzipEntry(file.GetName(), time, size);
}

size_t wxGzipInputStream::OnSysRead(void* buffer, size_t size)
{
    if (!entryReturned) {
        m_lasterror = wxSTREAM_EOF;
        return 0;
    }
    const size_t n = m_parent_i_stream->Read(buffer, size).LastRead();
    if (finalSize == 0) bytesRead += n;
    if (n == 0) {
        m_lasterror =
            m_parent_i_stream->GetLastError() == wxSTREAM_EOF ? wxSTREAM_EOF : wxSTREAM_READ_ERROR;
    }
    return n;
}

wxGzipOutputStream::wxGzipOutputStream(wxOutputStream* stream, const wxString&, const wxDateTime&, int,
                                       wxMBConv& conv)
    : wxArchiveOutputStream(stream, conv)
{
}

bool wxGzipOutputStream::PutNextEntry(wxArchiveEntry* entry)
{
    if (!entry) return false;
    const bool ok = PutNextEntry(entry->GetName(), entry->GetDateTime(), entry->GetSize());
    delete entry;
    return ok;
}

bool wxGzipOutputStream::PutNextEntry(const wxString&, const wxDateTime&, wxFileOffset) { return true; }

bool wxGzipOutputStream::PutNextDirEntry(const wxString&, const wxDateTime&) { return true; }

bool wxGzipOutputStream::CopyEntry(wxArchiveEntry* entry, wxArchiveInputStream& stream)
{
    delete entry;
    char buffer[64 * 1024];
    for (;;) {
        const size_t n = stream.Read(buffer, sizeof buffer).LastRead();
        if (n == 0) break;
        if (Write(buffer, n).LastWrite() != n) return false;
    }
    return stream.GetLastError() == wxSTREAM_EOF && IsOk();
}

size_t wxGzipOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    const size_t n = m_parent_o_stream->Write(buffer, size).LastWrite();
    if (n != size) m_lasterror = wxSTREAM_WRITE_ERROR;
    return n;
}
