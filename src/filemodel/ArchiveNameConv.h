#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

class AnsiCodePage;

// Converts member names of one archive. A name that is valid UTF-8 is UTF-8; any other name is
// decoded with a single-byte code page (the one the archive's makers used: CP437 for zip, the
// ANSI code page for tar), which never fails. Such a name is remembered with its bytes, so that
// writing the archive back gives every name the exact bytes it had, whatever the code page's
// mapping of them. Copies (Clone) share what was remembered: the reader and the writer of one
// rewrite use copies of one converter.
class CArchiveNameConv : public wxMBConv {
public:
    explicit CArchiveNameConv(const AnsiCodePage& fallback);

    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new CArchiveNameConv(*this); }

    // Whether some name was not UTF-8 and was decoded with the code page.
    bool HasCodePageNames() const;

    // The converters of zip names (CP437) and tar names (the ANSI code page in force).
    static CArchiveNameConv ForZip();
    static CArchiveNameConv ForTar();

private:
    struct Memory {
        std::mutex mutex;
        std::map<std::wstring, std::string> bytesOf;
    };
    CArchiveNameConv(const CArchiveNameConv&) = default;

    const AnsiCodePage* m_fallback;
    std::shared_ptr<Memory> m_memory;
};

class wxArchiveInputStream;
// The name converter of a stream that OpenArchiveInputStream made; null for any other stream.
const CArchiveNameConv* GetArchiveNameConv(const wxArchiveInputStream* stream);
