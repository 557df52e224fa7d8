#pragma once
#include <cstdint>
#include <string>
#include <wx/strconv.h>
#include <wx/string.h>

// The "ANSI" code page: a single-byte charset, Windows-1252 unless the setting "ANSI Code Page"
// names another. Each byte decodes to exactly one character and back (bytes the charset leaves
// undefined decode to the C1 control of the same value, as Windows does), so binary text
// round-trips. Tables are built once from ICU and never change afterwards; selecting another
// charset makes a new table, so a table in use stays valid.
class AnsiCodePage {
public:
    static constexpr const char* kDefaultName = "windows-1252";

    // The table in force (built on first use from the default charset). Thread-safe.
    static const AnsiCodePage& Current();
    // Makes the named single-byte, ASCII-compatible charset current. False (nothing changes)
    // when ICU does not know the name or the charset is not single-byte and ASCII-compatible.
    static bool Select(const wxString& charsetName);
    // A table for the named charset without making it current; null under the same conditions.
    static const AnsiCodePage* Find(const wxString& charsetName);

    const wxString& GetName() const { return m_name; }

    char32_t Decode(uint8_t byte) const { return m_toChar[byte]; }
    // Strict: false when c has no byte in this code page.
    bool Encode(char32_t c, uint8_t* byte) const;
    // Lenient: '?' for a character without a byte.
    uint8_t EncodeOrDefault(char32_t c) const;

    // Case of a byte through its character; a byte whose other case has no byte stays.
    uint8_t Upper(uint8_t byte) const { return m_upper[byte]; }
    uint8_t Lower(uint8_t byte) const { return m_lower[byte]; }

    wxString DecodeBytes(const char* p, size_t n) const;
    // Strict encoding: false (out holds the bytes up to the failing character) on a character
    // without a byte.
    bool EncodeStrict(const wxString& text, std::string& out) const;
    // Lenient encoding; returns the number of characters written as '?'.
    size_t EncodeLenient(const wxString& text, std::string& out) const;

    static constexpr uint8_t kDefaultByte = '?';

private:
    explicit AnsiCodePage(const wxString& name);
    bool Build(const char* icuName);

    wxString m_name;
    char32_t m_toChar[256];
    uint8_t m_upper[256];
    uint8_t m_lower[256];
    // Characters with their bytes, sorted by character, for encoding.
    struct Entry {
        char32_t c;
        uint8_t byte;
    };
    Entry m_fromChar[256];
};

// wxMBConv over an ANSI table (the current one when constructed), for text files. Strict by
// default: a character without a byte fails the conversion, as a text converter must report.
class AnsiConv : public wxMBConv {
public:
    explicit AnsiConv(bool lenient = false);
    AnsiConv(const AnsiCodePage& page, bool lenient);

    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new AnsiConv(*m_page, m_lenient); }
    const AnsiCodePage& GetPage() const { return *m_page; }

private:
    const AnsiCodePage* m_page;
    bool m_lenient;
};
