/*
 * Loads a file, or one window of a large one, as UTF-8 text for a view and saves the edited text
 * back; it also steps between hit rows and maps hits to byte ranges. Load settles the encoding,
 * reads block by block while counting line ends until the wanted line is covered, drops a partial
 * line at the start and passes the bytes to Decode. Decode marks as read-only what would not
 * encode back to the same bytes. Save depends on the encoding, offset and length that Load
 * recorded, so it needs the ContextText loaded from the same path.
 */
#include "dialogs/ContextText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <wx/intl.h>
#include <wx/strconv.h>

#include "filemodel/FixLineEndings.h"
#include "filemodel/LineEndingScanner.h"
#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"
#include "platform/Utf.h"

namespace {

// Closes the descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Resetting to -1 makes a second call harmless: Load closes early, and the destructor must not
    // close a number the system may have given out again.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Returns -1 on failure. An empty byte path returns before open is called, so errno then says
// nothing about the cause.
int OpenForReading(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    if (bytes.empty())
        return -1;
    return ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC);
}

// Reads until size bytes or the end; -1 on an error.
ssize_t ReadFull(int fd, char* to, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, to + done, size - done);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    // A count below size therefore means the end of the file, which Save uses to notice missing
    // bytes.
    return ssize_t(done);
}

bool IsLineEndByte(char c)
{
    return c == '\r' || c == '\n';
}

// An invalid byte gives 1, so loops that advance by this length always move on.
size_t CharLength(const char* p, size_t avail)
{
    const size_t valid = ValidUtf8SequenceLength(p, avail);
    return valid ? valid : 1;
}

// The line ends are mixed when both kinds occur and they do not pair up as CR LF (a lone CR may
// stand at the end of what was read, its LF still to come).
bool LooksMixed(uint64_t cr, uint64_t lf, bool allowTrailingCr)
{
    if (cr == 0 || lf == 0)
        return false;
    // Example: 2 CR and 1 LF pass while more may follow, since the last CR may be half a pair, but
    // count as mixed once the whole file is read.
    return allowTrailingCr ? (cr > lf + 1 || cr < lf) : cr != lf;
}

wxString DecodeWith(const wxMBConv& conv, const char* p, size_t n, bool* ok)
{
    *ok = true;
    if (n == 0)
        return wxString();
    // The first call only measures and the second converts. Empty input has returned by now, so a
    // measured length of 0 is treated as a failure too.
    const size_t needed = conv.ToWChar(nullptr, 0, p, n);
    if (needed == wxCONV_FAILED || needed == 0) {
        *ok = false;
        return wxString();
    }
    std::wstring wide(needed, L'\0');
    if (conv.ToWChar(&wide[0], needed, p, n) == wxCONV_FAILED) {
        *ok = false;
        return wxString();
    }
    return wxString(wide);
}

} // namespace

int64_t FindNextHitRow(const ContextHitList* list, int64_t row)
{
    // A row at or past the end needs no test here, because the loop then has nothing to visit.
    if (!list || row < 0)
        return -1;
    const int64_t count = list->GetRowCount();
    for (int64_t r = row + 1; r < count; ++r)
        if (list->GetHit(r))
            return r;
    return -1;
}

int64_t FindPreviousHitRow(const ContextHitList* list, int64_t row)
{
    if (!list || row >= list->GetRowCount())
        return -1;
    for (int64_t r = row - 1; r >= 0; --r)
        if (list->GetHit(r))
            return r;
    return -1;
}

ByteRange MapHitToBytes(const char* text, size_t size, size_t lineStart, int64_t column, int64_t length)
{
    size_t pos = lineStart < size ? lineStart : size;
    // Example: in "aé\nb" from byte 0, column 5 stops at the line end, byte 3; a length of 2 then
    // takes in the LF and "b", giving the range 3 to 5.
    for (int64_t c = 0; c < column && pos < size && !IsLineEndByte(text[pos]); ++c)
        pos += CharLength(text + pos, size - pos);
    ByteRange range;
    range.start = pos;
    for (int64_t c = 0; c < length && pos < size; ++c)
        pos += CharLength(text + pos, size - pos);
    range.end = pos;
    return range;
}

ContextText ContextTextLoader::Load(const wxString& path, const ContextLoadRequest& request) const
{
    ContextText text;
    Fd fd(OpenForReading(path));
    // Opening a directory for reading can succeed, so it is ruled out by its type. Returning here
    // leaves the initial status, OpenFailed.
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        return text;

    char probe[kEncodingProbeSize];
    const ssize_t probed = ReadFull(fd.Get(), probe, sizeof probe);
    if (probed < 0) {
        text.status = ContextLoadStatus::ReadFailed;
        return text;
    }
    TextFileEncoding encoding = request.encoding;
    if (encoding < 0) {
        encoding = DetectTextEncoding(probe, size_t(probed));
        // The hint replaces only a detected ANSI result; an encoding given in the request or
        // otherwise detected stands.
        if (request.utf8Hint && encoding == TextEncodingAnsi)
            encoding = TextEncodingUtf8Declared;
    }
    text.encoding = encoding;
    const size_t mark = GetBOMLength(encoding);
    const uint64_t fileSize = uint64_t(st.st_size);
    const bool large = fileSize > m_windowSize;
    text.windowOffset = mark;
    // The probe moved the file position, so reading starts over just behind the mark.
    if (::lseek(fd.Get(), off_t(mark), SEEK_SET) < 0) {
        text.status = ContextLoadStatus::ReadFailed;
        return text;
    }

    CLineEndingScanner scanner(encoding);
    const size_t unit = size_t(scanner.unit);
    uint64_t cr = 0, lf = 0;
    std::string buffer;
    buffer.reserve(large ? m_windowSize + m_blockSize : size_t(fileSize));
    std::vector<char> block(m_blockSize);
    bool ask = bool(request.askLineEndingStyle);
    const wxString fixPath = path;

    // The position just after the window's first line end; a CR that ends a block is decided by
    // the unit after it.
    bool firstEndFound = false;
    bool pendingCr = false;
    uint64_t firstEnd = 0;
    bool chosen = false;

    // Returns true when Load must stop because a rewrite was attempted; the text then has status
    // Fixed and no content. An answer outside the three styles clears ask, so the question is not
    // repeated for later blocks.
    const auto askAndFix = [&]() -> bool {
        const int style = request.askLineEndingStyle();
        if (style < LineEndingLF || style > LineEndingCR) {
            ask = false;
            return false;
        }
        // The descriptor is released before the file is rewritten. Clearing errno keeps an older
        // error from being reported as the cause; a failure that sets none becomes EIO.
        fd.Close();
        FixLineEndingsResult result = FixLineEndingsUnchanged;
        errno = 0;
        const bool fixed = FixLineEndings(fixPath, style, request.progress, &result);
        text.status = ContextLoadStatus::Fixed;
        if (!fixed && result != FixLineEndingsCancelled && result != FixLineEndingsUnchanged)
            text.fixError = errno ? errno : EIO;
        return true;
    };

    for (;;) {
        const ssize_t n = ReadFull(fd.Get(), block.data(), block.size());
        if (n < 0) {
            text.status = ContextLoadStatus::ReadFailed;
            return text;
        }
        if (n == 0)
            break;
        const size_t got = size_t(n);
        const size_t blockStart = buffer.size();
        buffer.append(block.data(), got);
        scanner.Scan(block.data(), got, cr, lf);
        if (!firstEndFound) {
            // Example with one-byte units: a first block of 32768 bytes ends in CR. If the next
            // block starts with LF, the line end closes at 32769, otherwise at 32768.
            if (pendingCr) {
                firstEnd = blockStart + (scanner.IsLF(block.data()) ? unit : 0);
                firstEndFound = true;
            } else if (const uint64_t f = scanner.FirstLineLength(block.data(), got)) {
                firstEnd = blockStart + f;
                firstEndFound = true;
            } else if (got >= unit && scanner.IsCR(block.data() + got - unit)) {
                pendingCr = true;
            }
        }
        if (!large)
            continue;
        // Large files are tested after each block, so mixed line ends can be found before the rest
        // is read; the count must allow for a pair split between blocks.
        if (ask && LooksMixed(cr, lf, true) && askAndFix())
            return text;
        if (buffer.size() < m_windowSize)
            continue;
        const uint64_t u = lf ? lf : cr;
        text.lastLineEnds = u;
        if (text.firstLine <= request.wantedLine && request.wantedLine <= u + 1) {
            chosen = true;
            break;
        }
        // Line u + 1 straddles the boundary and belongs to this window, not the next.
        text.firstLine = u + 2;
        text.windowOffset += buffer.size();
        buffer.clear();
        firstEndFound = pendingCr = false;
        firstEnd = 0;
    }

    // A later window opens inside the line that the previous window already claimed, so the bytes
    // up to its first line end are left out.
    size_t skip = 0;
    if (large && text.firstLine > 1)
        skip = firstEndFound ? size_t(firstEnd) : buffer.size();
    if (skip > buffer.size())
        skip = buffer.size();
    if (!large && ask && LooksMixed(cr, lf, false) && askAndFix())
        return text;
    if (chosen) {
        // The file position is just behind the window, so this block supplies the rest of the line
        // that crosses its end.
        const ssize_t n = ReadFull(fd.Get(), block.data(), block.size());
        if (n < 0) {
            text.status = ContextLoadStatus::ReadFailed;
            return text;
        }
        uint64_t tail = scanner.FirstLineLength(block.data(), size_t(n));
        // A CR ending the window was its line's end unless an LF follows.
        if (size_t(n) >= unit && buffer.size() >= unit && scanner.IsCR(buffer.data() + buffer.size() - unit))
            tail = scanner.IsLF(block.data()) ? unit : 0;
        buffer.append(block.data(), size_t(tail));
    }
    buffer.erase(0, skip);
    // The offset moves with the dropped bytes, so that offset and length describe exactly the
    // bytes handed to Decode. Save copies around that range.
    text.windowOffset += skip;
    text.windowLength = buffer.size();
    fd.Close();

    Decode(buffer, text);
    text.status = ContextLoadStatus::Loaded;
    return text;
}

bool ContextTextLoader::Decode(const std::string& bytes, ContextText& text) const
{
    bool ok = true;
    wxString decoded;
    if (IsUtf32Encoding(text.encoding)) {
        if (text.encoding == TextEncodingUtf32LE)
            decoded = DecodeWith(wxMBConvUTF32LE(), bytes.data(), bytes.size(), &ok);
        else
            decoded = DecodeWith(wxMBConvUTF32BE(), bytes.data(), bytes.size(), &ok);
        text.readOnly = true;
        text.note = _("UTF-32 text is shown read-only");
    } else {
        decoded = DecodeWith(GetTextConverter(text.encoding), bytes.data(), bytes.size(), &ok);
    }
    if (!ok) {
        // Shown byte by byte in the single-byte code page, which always decodes; written back in
        // the file's encoding that would change every byte it could not read.
        decoded = DecodeWith(GetTextConverter(TextEncodingAnsi), bytes.data(), bytes.size(), &ok);
        text.readOnly = true;
        text.note = _("the text is not valid in its encoding and is shown read-only");
    }
    text.utf8 = WxToUtf8(decoded, true);
    // Trial run of a save: the text is encoded again and must match the bytes read. A decode that
    // succeeded but lost a distinction is caught here.
    if (!text.readOnly) {
        std::string back;
        if (!EncodeText(Utf8ToWx(text.utf8.data(), text.utf8.size()), text.encoding, back) || back != bytes) {
            text.readOnly = true;
            text.note = _("the text would not be saved back unchanged and is shown read-only");
        }
    }
    return ok;
}

ContextSaveResult ContextTextSaver::Save(const wxString& path, const ContextText& loaded, const char* utf8,
                                         size_t size) const
{
    ContextSaveResult result;
    if (!loaded.IsLoaded() || loaded.readOnly || path.empty())
        return result;

    // Everything is converted before the file is touched: a text the encoding cannot hold is
    // refused, never written in part.
    std::string encoded = loaded.IsWhole() ? GetBOMBytes(loaded.encoding) : std::string();
    if (!EncodeText(Utf8ToWx(utf8, size), loaded.encoding, encoded)) {
        result.status = ContextSaveStatus::NotRepresentable;
        return result;
    }

    SafeReplace out;
    // The error number arrives as an argument, so it is taken before Discard can change errno.
    const auto fail = [&](ContextSaveStatus status, int error) {
        result.status = status;
        result.error = error ? error : EIO;
        out.Discard();
        return result;
    };
    if (!out.Open(path))
        return fail(ContextSaveStatus::WriteFailed, out.GetError());

    if (loaded.IsWhole()) {
        if (!out.Write(encoded))
            return fail(ContextSaveStatus::WriteFailed, out.GetError());
    } else {
        // The path still gives the old content, because the replacement takes effect only at
        // Commit. A file that has become shorter than the window's end is refused.
        Fd in(OpenForReading(path));
        struct stat st {};
        if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 ||
            uint64_t(st.st_size) < loaded.windowOffset + loaded.windowLength)
            return fail(ContextSaveStatus::ReadFailed, in.Get() < 0 ? errno : EIO);
        std::vector<char> block(m_blockSize);
        uint64_t left = loaded.windowOffset;
        // Example: an offset of 70000 is copied as 32768, 32768 and 4464 bytes. The file's mark,
        // if it has one, lies in this part, so a window's text is encoded without it.
        while (left > 0) {
            const size_t want = left < block.size() ? size_t(left) : block.size();
            const ssize_t n = ReadFull(in.Get(), block.data(), want);
            if (n < 0 || size_t(n) != want)
                return fail(ContextSaveStatus::ReadFailed, n < 0 ? errno : EIO);
            if (!out.Write(block.data(), want))
                return fail(ContextSaveStatus::WriteFailed, out.GetError());
            left -= want;
        }
        if (!out.Write(encoded))
            return fail(ContextSaveStatus::WriteFailed, out.GetError());
        // Skips the window's old length, not the length of the new text, which may differ after
        // editing.
        if (::lseek(in.Get(), off_t(loaded.windowOffset + loaded.windowLength), SEEK_SET) < 0)
            return fail(ContextSaveStatus::ReadFailed, errno);
        if (!out.WriteFrom(in.Get()))
            return fail(ContextSaveStatus::WriteFailed, out.GetError());
    }
    if (!out.Commit())
        return fail(ContextSaveStatus::WriteFailed, out.GetError());
    result.status = ContextSaveStatus::Saved;
    return result;
}
