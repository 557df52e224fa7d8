#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

#include <wx/file.h>
#include <wx/string.h>
#include <wx/textbuf.h>

#include "filemodel/TextFileEncoding.h"

// A text buffer on a file that knows the file's encoding and converts through its converter.
class wxTextFileEx : public wxTextBuffer {
public:
    TextFileEncoding GetEncoding() const { return encoding; }
    void SetEncoding(TextFileEncoding value) { encoding = value; }

protected:
    explicit wxTextFileEx(const wxString& name) : wxTextBuffer(name) {}

    bool OnExists() const override;
    bool OnOpen(const wxString& name, wxTextBufferOpenMode mode) override;
    bool OnClose() override;
    bool OnRead(const wxMBConv& conv) override;
    bool OnWrite(wxTextFileType typeNew, const wxMBConv& conv) override;

    // Replaces the file by `mark` followed by every line and its line end, each converted with
    // conv; the lines' own types are used when typeNew is None.
    bool WriteLines(wxTextFileType typeNew, const wxMBConv& conv, const std::string& mark);
    // Reads from the current position to the end of the file; false on a read error.
    bool ReadRest(std::string& bytes);

    wxFile file;
    TextFileEncoding encoding = TextEncodingAnsi;
};

class wxInputTextFile : public wxTextFileEx {
public:
    explicit wxInputTextFile(const wxString& name) : wxTextFileEx(name) {}

    // The file's whole text without its byte-order mark. False (text empty) when the file cannot
    // be read or its bytes cannot be converted; an empty file gives true and an empty text.
    bool ReadToString(wxString& text);

protected:
    bool OnRead(const wxMBConv& conv) override;
};

// Sets a read-only target writable for as long as it exists and puts its exact mode back when
// destroyed, so the file replaced by WriteString ends with the mode the old one had.
class wxOutputTextFile : public wxTextFileEx {
public:
    explicit wxOutputTextFile(const wxString& name);
    ~wxOutputTextFile() override;

    // Replaces the file's content by the mark of the encoding and the text, line ends untouched.
    // False, with the file unchanged, when the text cannot be converted or the file cannot be
    // replaced; UTF-32 is refused.
    bool WriteString(const wxString& text);

protected:
    bool OnWrite(wxTextFileType typeNew, const wxMBConv& conv) override;

private:
    std::optional<mode_t> savedMode;
};
