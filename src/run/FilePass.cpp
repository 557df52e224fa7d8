#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"
#include "filemodel/TextFileEncoding.h"
#include "platform/FileCopy.h"
#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"
#include "platform/Utf.h"
#include "run/Placeholders.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"
#include "search/EngineState.h"
#include "search/Searcher.h"

namespace {

// How much of the first block decides whether a file is binary.
constexpr int64_t kBinaryProbeSize = 1024;

// The file name goes through the program's own conversion, which is quick for the usual ASCII
// names; the toolkit's open converts every name the slow way.
bool OpenForReading(wxFile& file, const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    const int fd = bytes.empty() ? -1 : ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    file.Attach(fd);
    return true;
}

// Whether a byte below 9 (NUL to backspace) occurs: such a byte marks a binary file.
bool HasControlBelowTab(const char* data, int64_t n)
{
    int64_t i = 0;
#ifdef __SSE2__
    const __m128i eight = _mm_set1_epi8(8);
    __m128i found = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_min_epu8(v, eight), v));
    }
    if (_mm_movemask_epi8(found) != 0) return true;
#endif
    for (; i < n; ++i) {
        if (uint8_t(data[i]) < 9) return true;
    }
    return false;
}

}  // namespace

void CSearchReplaceRun::RemoveTempFile(wxString& path, bool& exists)
{
    if (exists && !path.empty()) ::unlink(PathToBytes(path).c_str());
    exists = false;
}

bool CSearchReplaceRun::CreateOutputTempFile()
{
    int fd = -1;
    if (m_outputTempPath.empty()) {
        m_outputTempPath = CreateTempFile("jx", wxString(), &fd);
        if (m_outputTempPath.empty()) return false;
    } else {
        fd = ::open(PathToBytes(m_outputTempPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0) return false;
    }
    m_outputTemp = std::make_unique<wxFile>(fd);
    m_outputTempExists = true;
    m_outputBuffer.clear();
    return true;
}

bool CSearchReplaceRun::OpenFile(int pass, const wxString& path)
{
    // Failures are reported as rows. A lane's pass (m_record) logs nothing here, and the switch
    // wxLogNull turns is one for every thread wherever the toolkit's main thread is not known.
    std::optional<wxLogNull> quiet;
    if (!m_record) quiet.emplace();
    if (pass != 0 && m_source) {
        // A replace pass that changed nothing left no output: the next one reads the same input.
        if (!m_replaceMode || !m_outputTempExists) {
            if (CheckFileStep(FileStep::Seek) != 0) {
                ReportError(_("Error seeking in file"));
                return false;
            }
            m_readOffset = 0;
        } else {
            // The previous pass's output is this pass's input.
            if (!FlushOutput()) {
                ReportError(_("Error writing to temp file"));
                return false;
            }
            m_source.reset();
            RemoveTempFile(m_inputTempPath, m_inputTempExists);
            m_outputTemp.reset();
            std::swap(m_inputTempPath, m_outputTempPath);
            m_inputTempExists = m_outputTempExists;
            m_outputTempExists = false;
            m_source = std::make_unique<wxFile>();
            if (!OpenForReading(*m_source, m_inputTempPath)) {
                ReportError(_("Error opening "));
                m_source.reset();
                return false;
            }
        }
    } else {
        m_source = std::make_unique<wxFile>();
        if (!OpenForReading(*m_source, path)) {
            ReportError(_("Error opening "));
            m_source.reset();
            return false;
        }
        // Taken from the descriptor: the file opened is the one read, and no path is looked up again;
        // a search takes what the walk read just before instead, when it did.
        FileInfo opened;
        bool known;
        if (!m_replaceMode && m_identifyAtOpen && FileInfoIsFresh(*m_currentFile, m_freshSinceMs)) {
            opened.dev = m_currentFile->dev;
            opened.ino = m_currentFile->ino;
            opened.size = m_currentFile->size;
            known = true;
        } else {
            known = GetOpenFileInfo(m_source->fd(), opened);
        }
        if (known && m_record) {
            // Whether an earlier name reached the file is known only once the files before are
            // given: the record is given up to here, then the file is claimed or passed over.
            CFileRecord::Op claim;
            claim.kind = CFileRecord::Kind::Claim;
            claim.dev = opened.dev;
            claim.ino = opened.ino;
            claim.value = int64_t(opened.size);
            claim.number = m_identifyAtOpen ? 1 : 0;
            m_record->Add(claim);
        } else if (known && m_identifyAtOpen && SkipsOpenedFile(opened)) {
            m_source.reset();
            return false;
        }
        if (known && !m_record) m_currentFile->size = opened.size;
        m_readInfoValid = m_replaceMode && known;
        if (m_readInfoValid) m_readInfo = opened;
        m_textForm = 0;
        m_replaceRestOfFile = m_skipRestOfFile = false;
        m_bytesRemoved = 0;
    }
    m_readOffset = 0;
    m_lineCount = m_pageCount = 0;
    m_lastLinePos = m_lastPagePos = -1;
    m_bytesDone = 0;
    m_lineCountAtHit = m_pageCountAtHit = 0;
    m_lastLinePosAtHit = -1;
    m_lineCharsBeforeBlock = 0;

    m_pendingCopy = 0;
    m_passWrites = m_replaceMode;
    if (m_replaceMode && pass == 0) RemoveTempFile(m_inputTempPath, m_inputTempExists);
    return true;
}

bool CSearchReplaceRun::WriteUnchanged(const char* data, int64_t count)
{
    if (count <= 0) return true;
    if (!m_outputTemp) {
        m_pendingCopy += count;
        return true;
    }
    return WriteOutput(data, count);
}

bool CSearchReplaceRun::EnsurePassFile()
{
    if (m_outputTemp) return true;
    if (!CreateOutputTempFile()) return false;
    const int64_t owed = m_pendingCopy;
    m_pendingCopy = 0;
    return CopySourcePrefix(owed);
}

bool CSearchReplaceRun::CopySourcePrefix(int64_t count)
{
    if (count <= 0) return true;
    if (const int injected = CheckFileStep(FileStep::Write)) {
        errno = injected;
        return false;
    }
    // The owed bytes are the source's first ones: the offset is explicit, so the source's read
    // position, where the scan goes on, stays where it is.
    int64_t from = 0;
    const int64_t copied = CopyFileBytes(m_source ? m_source->fd() : -1, &from, m_outputTemp->fd(), count);
    if (copied < 0) return false;
    if (copied < count) {
        // The source is shorter than what was read from it: it changed under the run.
        errno = EIO;
        return false;
    }
    return true;
}

void CSearchReplaceRun::TakeNewestPassOutput()
{
    if (m_outputTempExists || !m_inputTempExists) return;
    std::swap(m_inputTempPath, m_outputTempPath);
    std::swap(m_inputTempExists, m_outputTempExists);
}

char* CSearchReplaceRun::ReadBlock(char* buffer, int64_t* count)
{
    // At an offset of its own: a block that starts again inside the one before costs no seek.
    ssize_t got = -1;
    if (CheckFileStep(FileStep::Read) == 0) {
        do {
            got = ::pread(m_source->fd(), buffer, size_t(m_blockSize), off_t(m_readOffset));
        } while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        ReportError(_("Error reading file"));
        *count = 0;
        return nullptr;
    }
    m_readOffset += got;
    *count = got;
    return buffer;
}

char* CSearchReplaceRun::DetectTextForm(char* data, int64_t* length)
{
    const TextFileEncoding encoding = DetectTextEncoding(data, size_t(std::min<int64_t>(*length, kEncodingProbeSize)));
    int64_t mark = 0;
    bool probe = false;
    switch (encoding) {
    case TextEncodingUtf16LE:
        m_textForm = TextFormUtf16LE;
        mark = 2;
        break;
    case TextEncodingUtf16BE:
        m_textForm = TextFormUtf16BE;
        mark = 2;
        break;
    case TextEncodingUtf8:
        m_textForm = TextFormUtf8;
        mark = 3;
        break;
    case TextEncodingUtf8Declared:
        m_textForm = TextFormUtf8;
        break;
    case TextEncodingUtf32LE:
    case TextEncodingUtf32BE:
        mark = 4;
        probe = true;
        break;
    default:
        probe = true;
        break;
    }
    if (probe) {
        const int64_t n = std::min(*length, kBinaryProbeSize);
        const bool binary = HasControlBelowTab(data, n);
        m_textForm = binary ? TextFormBinary : options.textAsUtf8 ? TextFormUtf8 : TextFormAnsi;
    }
    mark = std::min(mark, *length);
    if (mark > 0 && m_passWrites) WriteUnchanged(data, mark);
    *length -= mark;
    PreparePair(m_currentPair, m_textForm);
    m_formDetected = true;
    return data + mark;
}

void CSearchReplaceRun::PreparePair(CStringPair* pair, int form)
{
    if (!pair->usePatternEngine) {
        if (m_currentFile) ExpandPlaceholders(m_currentSearchText, m_currentFile->GetFullPath());
        // Most files of a run share the pair's texts and text form: what was prepared for the
        // previous file holds for this one.
        if (m_prepared.pair == pair && m_prepared.form == form && m_prepared.search == m_currentSearchText &&
            m_prepared.replace == m_currentReplaceText)
            return;
        m_prepared.pair = nullptr;
    }
    WideToBytes(m_currentSearchText, pair->searchBytes, form);
    WideToBytes(m_currentReplaceText, pair->replaceBytes, form);
    m_searchEncodable = true;
    if (!pair->usePatternEngine && (form == TextFormAnsi || form == TextFormBinary)) {
        // A character the code page lacks would be searched as "?".
        std::string strict;
        m_searchEncodable = AnsiCodePage::Current().EncodeStrict(m_currentSearchText, strict);
    }
    if (pair->usePatternEngine) {
        ClearParseError();
        pair->BuildSearcher(form);
        if (!GetParseError().empty())
            ReportProblem(wxString::Format(_("Error parsing: %s"), GetParseError()));
        return;
    }
    if (pair->caseSensitive) {
        BuildLiteralProbe(pair, form);
        RememberPrepared(pair, form);
        return;
    }
    if (IsUtf16Form(form)) {
        const std::string& b = pair->searchBytes;
        m_foldedSearch16.clear();
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            const auto lo = uint8_t(b[i + (form == TextFormUtf16BE ? 1 : 0)]);
            const auto hi = uint8_t(b[i + (form == TextFormUtf16BE ? 0 : 1)]);
            m_foldedSearch16 += char16_t(hi << 8 | lo);
        }
        MakeUpperWide(m_foldedSearch16);
    } else if (form == TextFormUtf8) {
        m_foldedSearch = pair->searchBytes;
        FoldUtf8InPlace(m_foldedSearch);
    } else {
        m_foldedSearch = pair->searchBytes;
        MakeUpperBytes(m_foldedSearch);
    }
    BuildLiteralProbe(pair, form);
    RememberPrepared(pair, form);
}

void CSearchReplaceRun::RememberPrepared(const CStringPair* pair, int form)
{
    m_prepared.pair = pair;
    m_prepared.form = form;
    m_prepared.search = m_currentSearchText;
    m_prepared.replace = m_currentReplaceText;
}

bool CSearchReplaceRun::Progress(int64_t steps)
{
    if (m_reporter && !m_reporter->Progress(steps)) m_stop = true;
    return !m_stop;
}

CSearchReplaceRun::PassOutcome CSearchReplaceRun::RunPass(int repeatNumber)
{
    CStringPair* pair = m_currentPair;
    m_context = 0;
    m_formDetected = false;
    bool firstBlock = true;
    int64_t passBytes = 0;
    for (;;) {
        int64_t count = 0;
        char* data = ReadBlock(m_buffer.data(), &count);
        if (!data) return PassFailed;
        if (count == 0) {
            if (firstBlock && m_passWrites && pair->operation != ReplaceHits) {
                // An empty file takes a text at its top or bottom too.
                DetectTextForm(data, &count);
                if (pair->operation == ReplaceAddAtTop) AddReplaceText(false);
                if (m_stop) return PassEnded;
            }
            break;
        }
        if (m_stop) return PassEnded;
        m_blockFull = count == m_blockSize;
        if (firstBlock) {
            // A skipped mark still counts towards a full block, so the first block keeps its overlap.
            data = DetectTextForm(data, &count);
            firstBlock = false;
            if (m_passWrites && pair->operation == ReplaceAddAtTop &&
                !(m_textForm == TextFormBinary && !options.processBinaryFiles)) {
                AddReplaceText(false);
                if (m_stop) return PassEnded;
            }
        }
        if (m_textForm == TextFormBinary && !options.processBinaryFiles) {
            Progress(count);
            return PassEnded;
        }

        int64_t replacements = 0;
        const int64_t hits = ProcessBlock(count, data, &replacements);
        if (!m_blockFull) m_nextStart = count;
        const int64_t consumed = m_nextStart - m_context;
        Progress(consumed);
        passBytes += consumed;
        pair->hitsInFile += hits;
        pair->replacementsInFile += replacements;
        m_fileHits += hits;
        m_fileReplacements += replacements;
        m_totalHits += hits;

        if (!m_replaceMode) {
            if (options.oneHit && m_fileHits > 0) return PassEnded;
            if (options.buffersPerFile > 0 && m_bytesDone + count >= int64_t(options.buffersPerFile) * m_blockSize)
                return PassEnded;
        }
        if (m_stop) return PassEnded;
        if (!m_blockFull) break;

        // The next block starts on a whole character, so characters are never counted in halves.
        int64_t newStart = m_nextStart - std::min(LookBehind(), m_nextStart);
        if (m_textForm == TextFormUtf8 && newStart > 0) {
            // The bytes before newStart tell whether it falls inside a character (perhaps one
            // the block's end cut).
            int64_t lead = newStart - 1;
            while (lead > 0 && newStart - lead < 4 && (uint8_t(data[lead]) & 0xC0) == 0x80) --lead;
            const auto b = uint8_t(data[lead]);
            const int64_t announced = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (lead + announced > newStart) newStart = lead;
        } else if (IsUtf16Form(m_textForm) && newStart >= 2 && IsHighSurrogate(UnitAt(data, newStart - 2, count))) {
            newStart -= 2;
        }
        const int64_t unit = UnitSize();
        const int64_t lineStart = m_lastLinePos < 0 ? 0 : m_lastLinePos + unit;
        const int64_t newFileStart = m_bytesDone + newStart;
        if (lineStart >= newFileStart) {
            m_lineCharsBeforeBlock = 0;
        } else if (lineStart >= m_bytesDone) {
            m_lineCharsBeforeBlock = GetWideLength(data + (lineStart - m_bytesDone), newFileStart - lineStart, m_textForm);
        } else {
            m_lineCharsBeforeBlock += GetWideLength(data, newStart, m_textForm);
        }
        const int64_t keep = count - newStart;
        if (keep > 0) {
            if (CheckFileStep(FileStep::Seek) != 0) {
                ReportError(_("Error seeking in file"));
                // A search keeps what it found so far. A replace pass that cannot read on has not
                // produced the file's whole new content, so nothing of this file may be committed.
                return m_replaceMode ? PassFailed : PassEnded;
            }
            m_readOffset -= keep;
        }
        m_bytesDone = newFileStart;
        m_context = m_nextStart - newStart;
    }
    if (m_passWrites && pair->operation == ReplaceAddAtBottom && !m_skipRestOfFile && !m_stop) {
        AddReplaceText(true);
        if (m_stop) return PassEnded;
    }
    if (m_replaceMode && m_fileReplacements > 0 && passBytes > 0 && repeatNumber < pair->repeatCount &&
        !m_skipRestOfFile && !m_stop)
        return PassRepeat;
    return PassEnded;
}
