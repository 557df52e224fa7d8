/*
 * Loads text files into lines or one string and writes them back by replacing the whole file.
 * Reading goes through ReadRest and DecodeBytes; wxInputTextFile first probes the head for the
 * encoding and seeks past the mark. Writing collects the mark and all converted text in memory
 * before ReplaceContent touches the disk, so a failed conversion leaves the content as it was.
 * wxOutputTextFile takes both mark and converter from the encoding member, so that must be set
 * before writing.
 */
#include "filemodel/TextFileEx.h"

#include <new>
#include <stdexcept>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "platform/AnsiCodePage.h"
#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"

namespace {

constexpr size_t kReadBlockSize = 32768;

// Environment variables are deliberately not expanded: a file name may contain "$".
wxString MakeAbsoluteName(const wxString& name)
{
    wxFileName fn(name);
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return fn.GetFullPath();
}

// False when non-empty bytes do not convert; a text cannot silently come out empty.
bool DecodeBytes(const wxMBConv& conv, const std::string& bytes, wxString& text)
{
    text.clear();
    if (bytes.empty())
        return true;
    const size_t needed = conv.ToWChar(nullptr, 0, bytes.data(), bytes.size());
    if (needed == wxCONV_FAILED)
        return false;
    try {
        std::wstring wide(needed, L'\0');
        if (conv.ToWChar(&wide[0], needed, bytes.data(), bytes.size()) == wxCONV_FAILED)
            return false;
        text = wxString(wide);
    } catch (const std::bad_alloc&) {
        text.clear();
        return false;
    }
    return !text.empty();
}

bool ReplaceContent(const wxString& name, const std::string& bytes)
{
    const wxString path = MakeAbsoluteName(name);
    SafeReplace out(path);
    if (!out.IsOpened()) {
        wxLogError(_("can't write buffer '%s' to disk."), name);
        return false;
    }
    if (!out.Write(bytes) || !out.Commit()) {
        const int error = out.GetError();
        out.Discard();
        wxLogError(_("can't write buffer '%s' to disk.") + " (%s)", name, wxSysErrorMsgStr(error));
        return false;
    }
    return true;
}

bool LogUtf32Refused(const wxString& name)
{
    wxLogError(_("\"%s\" is not written: UTF-32 text cannot be written."), name);
    return false;
}

} // namespace

bool wxTextFileEx::OnExists() const
{
    return wxFile::Exists(m_strBufferName);
}

bool wxTextFileEx::OnOpen(const wxString& name, wxTextBufferOpenMode mode)
{
    // ReadToString returns without closing the file, so a handle may still be open here.
    if (file.IsOpened())
        file.Close();
    switch (mode) {
    case ReadAccess:
        return file.Open(name, wxFile::read, wxS_DEFAULT);
    case WriteAccess:
        return file.Open(name, wxFile::write, wxS_DEFAULT);
    default:
        wxFAIL_MSG("unknown open mode in wxTextFile::Open");
        return false;
    }
}

bool wxTextFileEx::OnClose()
{
    return file.Close();
}

bool wxTextFileEx::ReadRest(std::string& bytes)
{
    bytes.clear();
    // The length only sizes the reservation; reading goes on until a read returns 0, so a file
    // whose length is unknown is still read to its end. A failing Length is therefore no error and
    // is not logged.
    wxFileOffset length;
    {
        wxLogNull quiet;
        length = file.Length();
    }
    const wxFileOffset position = file.Tell();
    // A file too large for memory is a failed read, not a crash.
    try {
        if (length > 0 && position >= 0 && length > position)
            bytes.reserve(size_t(length - position));
        char block[kReadBlockSize];
        for (;;) {
            const ssize_t got = file.Read(block, sizeof block);
            if (got == wxInvalidOffset)
                return false;
            if (got == 0)
                return true;
            bytes.append(block, size_t(got));
        }
    } catch (const std::exception&) {
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
}

bool wxTextFileEx::OnRead(const wxMBConv& conv)
{
    wxCHECK_MSG(file.IsOpened(), false, "can't read closed file");
    std::string bytes;
    if (!ReadRest(bytes))
        return false;
    wxString text;
    if (!DecodeBytes(conv, bytes, text)) {
        wxLogError(_("Failed to convert file \"%s\" to Unicode."), m_strBufferName);
        return false;
    }
    // Old lines are dropped only after the decoding has succeeded, so a failed read leaves them in
    // place.
    Clear();
    // Splits at LF, CR LF and lone CR: "a\r\nb\rc" gives "a" as Dos, "b" as Mac and "c" as None.
    // For CR LF, i moves on to the LF so that it does not end another, empty line.
    size_t lineStart = 0;
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i) {
        const wxUniChar c = text[i];
        if (c == '\n') {
            AddLine(text.substr(lineStart, i - lineStart), wxTextFileType_Unix);
            lineStart = i + 1;
        } else if (c == '\r') {
            const bool dos = i + 1 < n && text[i + 1] == '\n';
            AddLine(text.substr(lineStart, i - lineStart), dos ? wxTextFileType_Dos : wxTextFileType_Mac);
            if (dos)
                ++i;
            lineStart = i + 1;
        }
    }
    // Text that ends in a line end gets no extra empty line. None marks a last line without one,
    // and its GetEOL is empty, so writing with the lines' own types adds nothing.
    if (lineStart < n)
        AddLine(text.substr(lineStart), wxTextFileType_None);
    return true;
}

bool wxTextFileEx::WriteLines(wxTextFileType typeNew, const wxMBConv& conv, const std::string& mark)
{
    std::string bytes = mark;
    for (size_t i = 0; i < GetLineCount(); ++i) {
        // A given typeNew applies to the last line as well, which then gets a line end even if it
        // was read without one.
        const wxTextFileType type = typeNew == wxTextFileType_None ? GetLineType(i) : typeNew;
        if (!EncodeWithConverter(conv, GetLine(i) + GetEOL(type), bytes))
            return false;
    }
    return ReplaceContent(m_strBufferName, bytes);
}

bool wxTextFileEx::OnWrite(wxTextFileType typeNew, const wxMBConv& conv)
{
    return WriteLines(typeNew, conv, std::string());
}

bool wxInputTextFile::OnRead(const wxMBConv&)
{
    char head[kEncodingProbeSize];
    const ssize_t got = file.Read(head, sizeof head);
    if (got == wxInvalidOffset)
        return false;
    if (got == 0) {
        Clear();
        return true;
    }
    encoding = DetectTextEncoding(head, size_t(got));
    // The probe has moved the position by up to 100 bytes, so go back to just behind the mark:
    // offset 3 for marked UTF-8, 0 for ANSI.
    if (file.Seek(wxFileOffset(GetBOMLength(encoding))) == wxInvalidOffset)
        return false;
    return wxTextFileEx::OnRead(GetTextConverter(encoding));
}

bool wxInputTextFile::ReadToString(wxString& text)
{
    text.clear();
    if (!OnOpen(m_strBufferName, ReadAccess))
        return false;
    char head[kEncodingProbeSize];
    const ssize_t got = file.Read(head, sizeof head);
    if (got == wxInvalidOffset)
        return false;
    if (got == 0)
        return true;
    encoding = DetectTextEncoding(head, size_t(got));
    if (file.Seek(wxFileOffset(GetBOMLength(encoding))) == wxInvalidOffset)
        return false;
    std::string bytes;
    if (!ReadRest(bytes))
        return false;
    if (bytes.empty())
        return true;
    if (DecodeBytes(GetTextConverter(encoding), bytes, text))
        return true;
    // A file that claims a Unicode form but is not valid in it is most likely ANSI text with an
    // accidental mark; below five bytes there is too little to tell.
    const uint64_t fileLength = bytes.size() + GetBOMLength(encoding);
    // The mark counts towards the length: EF BB BF E9 is 4 bytes and fails, while EF BB BF 41 E9
    // is 5 and is tried as ANSI without its mark. The line-wise OnRead has no such second try.
    if (fileLength > 4 && DecodeBytes(GetTextConverter(TextEncodingAnsi), bytes, text))
        return true;
    text.clear();
    return false;
}

wxOutputTextFile::wxOutputTextFile(const wxString& name) : wxTextFileEx(name)
{
    FileInfo info;
    if (!GetFileInfo(name, info) || info.IsDirectory())
        return;
    // Saved for writable files too, and before the mode is changed below. A missing file or a
    // directory leaves it empty, and the destructor then restores nothing.
    savedMode = info.mode;
    // Hidden is the name on Linux and system is never set, so only read-only is in the way.
    if (info.IsReadOnly())
        SetFileModeNormal(name);
}

wxOutputTextFile::~wxOutputTextFile()
{
    if (savedMode)
        RestoreFileMode(m_strBufferName, savedMode);
    if (file.IsOpened())
        file.Close();
}

bool wxOutputTextFile::WriteString(const wxString& text)
{
    if (IsUtf32Encoding(encoding))
        return LogUtf32Refused(m_strBufferName);
    std::string bytes = GetBOMBytes(encoding);
    // Appends behind the mark already in bytes: encoding 3 and "A" give EF BB BF 41.
    if (!EncodeText(text, encoding, bytes))
        return false;
    return ReplaceContent(m_strBufferName, bytes);
}

bool wxOutputTextFile::OnWrite(wxTextFileType typeNew, const wxMBConv&)
{
    // WriteLines does not check for UTF-32, and GetTextConverter would answer it with the ANSI
    // converter.
    if (IsUtf32Encoding(encoding))
        return LogUtf32Refused(m_strBufferName);
    return WriteLines(typeNew, GetTextConverter(encoding), GetBOMBytes(encoding));
}
