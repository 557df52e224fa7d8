/*
 * Opens the output file and writes lines to it as encoded bytes. The constructor settles the
 * encoding, taking it from the content of a file it appends to and otherwise from the caller, and
 * leaves the file open only when writing can go ahead. WriteLine depends on that open state and
 * passes each line through EncodeLine, which falls back to substitute characters for some
 * encodings.
 */
#include "filemodel/EncodedFileWriter.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"

namespace {

void LogUtf32Refused(const wxString& path)
{
    wxLogError(_("The output file \"%s\" is UTF-32 text, which is not written; it is left unchanged."), path);
}

} // namespace

CEncodedFileWriter::CEncodedFileWriter(const wxString& filePath, bool append, TextFileEncoding asked)
    : encoding(asked), path(filePath)
{
    const bool exists = wxFileExists(path);
    if (exists && append) {
        if (!file.Open(path, wxFile::read_write, wxS_DEFAULT))
            return;
        char head[kEncodingProbeSize];
        const ssize_t got = file.Read(head, sizeof head);
        // An empty file gives 0 here, so the encoding asked for stays in force.
        if (got > 0)
            encoding = DetectTextEncoding(head, size_t(got));
        if (IsUtf32Encoding(encoding)) {
            file.Close();
            openResult = Utf32Refused;
            LogUtf32Refused(path);
            return;
        }
        // The probe moved the file position; without this seek the next line would overwrite
        // whatever follows the probed bytes.
        if (got == wxInvalidOffset || file.SeekEnd() == wxInvalidOffset) {
            file.Close();
            return;
        }
        openResult = Opened;
        return;
    }
    // Tested before anything is removed or created, so a refusal leaves an existing file as it
    // was.
    if (IsUtf32Encoding(encoding)) {
        openResult = Utf32Refused;
        LogUtf32Refused(path);
        return;
    }
    if (exists) {
        wxRemoveFile(path);
        file.Create(path, true, wxS_DEFAULT);
    } else {
        file.Open(path, append ? wxFile::write_append : wxFile::write, wxS_DEFAULT);
    }
    if (!file.IsOpened())
        return;
    if (!WriteBOM(file, encoding)) {
        file.Close();
        return;
    }
    openResult = Opened;
}

bool CEncodedFileWriter::EncodeLine(const wxString& line, std::string& bytes)
{
    if (EncodeText(line, encoding, bytes))
        return true;
    // Losing a whole result row because one character has no byte in the output's encoding
    // would hide a hit; a substitute keeps the row and the log says that it happened.
    switch (encoding) {
    // UTF-16 gets no substitute: the line is given up and WriteLine returns false without writing.
    case TextEncodingUtf16LE:
    case TextEncodingUtf16BE:
        return false;
    case TextEncodingUtf8:
    case TextEncodingUtf8Declared:
        bytes += WxToUtf8(line, true);
        break;
    default: {
        std::string substituted;
        AnsiCodePage::Current().EncodeLenient(line, substituted);
        bytes += substituted;
        break;
    }
    }
    if (!substitutionLogged) {
        substitutionLogged = true;
        wxLogWarning(_("Some characters cannot be written in the encoding of the output file \"%s\"; "
                       "they were replaced."),
                     path);
    }
    return true;
}

bool CEncodedFileWriter::WriteLine(const wxString& text)
{
    if (!file.IsOpened())
        return false;
    std::string bytes;
    // The line end is encoded together with the text, so in UTF-16 CR and LF take two bytes each.
    if (!EncodeLine(text + "\r\n", bytes))
        return false;
    return file.Write(bytes.data(), bytes.size()) == bytes.size();
}
