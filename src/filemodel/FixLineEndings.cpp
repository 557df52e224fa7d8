/*
 * Gives all line ends of a text file one style. FixLineEndings reads the file block by block,
 * takes the encoding from the first block and passes each block through ConvertLineEndingsBlock
 * into a SafeReplace output. The pending run and the count of changed ends carry over between
 * blocks. Commit comes only after the whole input was read and written and at least one end
 * changed; each earlier return leaves without it.
 */
#include "filemodel/FixLineEndings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/LineEndingScanner.h"
#include "filemodel/TextFileEncoding.h"
#include "platform/SafeReplace.h"

namespace {

// Fills the buffer unless the file ends first, so only the last block can be short.
ssize_t ReadBlock(wxFile& file, char* buffer, size_t size)
{
    // One Read may deliver less than asked, and the caller takes a short block for the end of the
    // file, so the loop goes on until the buffer is full or Read gives 0.
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = file.Read(buffer + filled, size - filled);
        if (got == wxInvalidOffset)
            return wxInvalidOffset;
        if (got == 0)
            break;
        filled += size_t(got);
    }
    return ssize_t(filled);
}

// Joins the scanner's own unit patterns, so CR LF is 0D 0A in single bytes and 0D 00 0A 00 in
// little-endian UTF-16.
std::string NewEnding(const CLineEndingScanner& scanner, int style)
{
    const std::string cr(scanner.crPattern, size_t(scanner.unit));
    const std::string lf(scanner.lfPattern, size_t(scanner.unit));
    switch (style) {
    case LineEndingLF:
        return lf;
    case LineEndingCRLF:
        return cr + lf;
    case LineEndingCR:
        return cr;
    default:
        return std::string();
    }
}

// Closes the progress dialog on every way out.
class ProgressScope {
public:
    explicit ProgressScope(CLineEndingProgress* progress) : m_progress(progress) {}
    ~ProgressScope()
    {
        if (m_progress)
            m_progress->End();
    }
    bool Update(uint64_t value, uint64_t maximum)
    {
        // A file that grew can have more blocks than were announced, so the value is held at the
        // maximum.
        return !m_progress || m_progress->Update(int(std::min(value, maximum)));
    }

private:
    CLineEndingProgress* m_progress;
};

bool Finish(FixLineEndingsResult outcome, FixLineEndingsResult* result)
{
    if (result)
        *result = outcome;
    return outcome == FixLineEndingsChanged;
}

} // namespace

bool FixLineEndings(const wxString& path, int style, CLineEndingProgress* progress,
                    FixLineEndingsResult* result)
{
    // ConvertLineEndingsBlock divides by the number of units in the new ending, so a style for
    // which NewEnding gives an empty string must not get past here.
    if (style != LineEndingLF && style != LineEndingCRLF && style != LineEndingCR)
        return Finish(FixLineEndingsUnchanged, result);
    wxFile input;
    if (!input.Open(path, wxFile::read))
        return Finish(FixLineEndingsOpenFailed, result);
    const wxFileOffset length = input.Length();
    if (length == 0)
        return Finish(FixLineEndingsUnchanged, result);

    std::vector<char> block(kLineEndingBlockSize);
    ssize_t got = ReadBlock(input, block.data(), block.size());
    if (got == wxInvalidOffset)
        return Finish(FixLineEndingsReadFailed, result);
    if (got == 0)
        return Finish(FixLineEndingsUnchanged, result);

    // Only a mark tells UTF-16 apart; its mark is copied as text like any other unit.
    const TextFileEncoding encoding =
        DetectTextEncoding(block.data(), std::min(size_t(got), kEncodingProbeSize));
    if (IsUtf32Encoding(encoding)) {
        wxLogError(_("The line ends of \"%s\" are not changed: it is UTF-32 text."), path);
        return Finish(FixLineEndingsRefusedUtf32, result);
    }
    const CLineEndingScanner scanner(IsUtf16Encoding(encoding) ? encoding : TextEncodingAnsi);
    const std::string newEnding = NewEnding(scanner, style);

    SafeReplace output(path);
    if (!output.IsOpened())
        return Finish(FixLineEndingsOpenFailed, result);

    // Rounded up: 32769 bytes make 2 blocks. The dialog appears from 21 blocks on, which is above
    // 655360 bytes.
    const uint64_t blocks =
        (uint64_t(std::max<wxFileOffset>(length, 0)) + kLineEndingBlockSize - 1) / kLineEndingBlockSize;
    // Stays null for a small file, so that End is called only after a Begin.
    CLineEndingProgress* shown = nullptr;
    if (progress && blocks > kLineEndingQuietBlocks) {
        progress->Begin(_("Processing file"), _("Please wait"), int(std::min<uint64_t>(blocks, INT32_MAX)));
        shown = progress;
    }
    ProgressScope scope(shown);

    // The length is only a guide for the progress: the loop reads until the file ends, so a
    // file that grew is converted whole and the tail is never dropped.
    uint64_t changed = 0;
    // Lives outside the loop because a CR LF pair can be split between two blocks.
    CLineEndingRun run;
    std::string converted;
    converted.reserve(kLineEndingBlockSize * 2);
    for (uint64_t index = 0;; ++index) {
        if (!scope.Update(index, blocks))
            return Finish(FixLineEndingsCancelled, result);
        // When the length is an exact multiple of the block size, a final read of 0 bytes counts
        // as the last block and flushes a run still pending.
        const bool lastBlock = size_t(got) < block.size();
        converted.clear();
        changed +=
            ConvertLineEndingsBlock(scanner, converted, block.data(), size_t(got), newEnding, run, lastBlock);
        if (!output.Write(converted))
            return Finish(FixLineEndingsWriteFailed, result);
        if (lastBlock)
            break;
        got = ReadBlock(input, block.data(), block.size());
        if (got == wxInvalidOffset)
            return Finish(FixLineEndingsReadFailed, result);
    }
    input.Close();

    if (changed == 0)
        return Finish(FixLineEndingsUnchanged, result);
    if (!output.Commit()) {
        const int error = output.GetError();
        output.Discard();
        wxLogError(_("The line ends of \"%s\" could not be changed: %s"), path, wxSysErrorMsgStr(error));
        return Finish(FixLineEndingsWriteFailed, result);
    }
    return Finish(FixLineEndingsChanged, result);
}
