#pragma once
#include <wx/file.h>
#include <wx/string.h>

#include "filemodel/TextFileEncoding.h"

// The run's output file: lines appended in the existing file's own encoding, or a new file
// started with the byte-order mark of the encoding asked for. Every line ends with CR LF.
class CEncodedFileWriter {
public:
    enum OpenResult {
        Opened,
        OpenFailed,   // the toolkit has logged why
        Utf32Refused, // UTF-32 is recognised but never written; the file is left alone
    };

    CEncodedFileWriter(const wxString& path, bool append, TextFileEncoding encoding);

    bool IsOpened() const { return file.IsOpened(); }
    OpenResult GetOpenResult() const { return openResult; }
    // The encoding lines are written in: the existing file's when appending.
    TextFileEncoding GetEncoding() const { return encoding; }

    // False when the file is not open or the write is short. A line the encoding cannot
    // represent is written with "?" (or U+FFFD) in place of what it cannot hold, and that is
    // logged once per file.
    bool WriteLine(const wxString& text);

private:
    bool EncodeLine(const wxString& line, std::string& bytes);

    TextFileEncoding encoding;
    wxFile file;
    wxString path;
    OpenResult openResult = OpenFailed;
    bool substitutionLogged = false;
};
