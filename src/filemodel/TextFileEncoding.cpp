/*
 * Works out a text file's encoding from its first bytes and converts text to bytes in that
 * encoding. When reading, the value from DetectTextEncoding tells GetBOMLength how much to skip
 * and GetTextConverter how to decode the rest. When writing, GetBOMBytes gives the mark and
 * EncodeText appends the converted text behind it. The converters are shared objects, and the ANSI
 * one looks up the code page on each call, so callers need not fetch it again after a change.
 */
#include "filemodel/TextFileEncoding.h"

#include <cstring>

#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"

namespace {

// Follows the code page in force at each call, so selecting another "ANSI Code Page" after the
// first use still takes effect for every holder of the shared converter.
class CurrentAnsiConv : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const override
    {
        return AnsiConv(AnsiCodePage::Current(), false).ToWChar(dst, dstLen, src, srcLen);
    }
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const override
    {
        return AnsiConv(AnsiCodePage::Current(), false).FromWChar(dst, dstLen, src, srcLen);
    }
    // There is no state to copy, since each conversion asks for the current code page itself.
    wxMBConv* Clone() const override { return new CurrentAnsiConv; }
};

const char kXmlUtf8Declaration[] = "encoding=\"utf-8\"";
constexpr size_t kXmlUtf8DeclarationLength = sizeof(kXmlUtf8Declaration) - 1;

unsigned char AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Looks for the declaration without regard to ASCII case, with double quotes and no blanks around
// "=". The search begins at offset 1, so at least 17 bytes are needed: 16 for the declaration and
// one before it.
bool DeclaresUtf8(const unsigned char* p, size_t length)
{
    if (length < kXmlUtf8DeclarationLength + 1)
        return false;
    // Every candidate has its "=" at a fixed place, and "=" is rare in text, so the scan jumps
    // from one "=" to the next.
    constexpr size_t kEqualsAt = 8;
    const unsigned char* const end = p + length;
    const unsigned char* q = p + 1 + kEqualsAt;
    // From "=" to the closing quote are 8 bytes, so an "=" nearer to the end cannot belong to a
    // full declaration. q starts at p + 9, which keeps start at p + 1 or later.
    while (q + (kXmlUtf8DeclarationLength - kEqualsAt) <= end) {
        q = static_cast<const unsigned char*>(std::memchr(q, '=', size_t(end - q)));
        if (!q || q + (kXmlUtf8DeclarationLength - kEqualsAt) > end)
            return false;
        const unsigned char* start = q - kEqualsAt;
        size_t i = 0;
        while (i < kXmlUtf8DeclarationLength && AsciiLower(start[i]) == (unsigned char)kXmlUtf8Declaration[i])
            ++i;
        if (i == kXmlUtf8DeclarationLength)
            return true;
        ++q;
    }
    return false;
}

} // namespace

size_t GetBOMLength(TextFileEncoding encoding)
{
    switch (encoding) {
    case TextEncodingUtf16LE:
    case TextEncodingUtf16BE:
        return 2;
    case TextEncodingUtf8:
        return 3;
    case TextEncodingUtf32LE:
    case TextEncodingUtf32BE:
        return 4;
    default:
        return 0;
    }
}

TextFileEncoding DetectTextEncoding(const void* bytes, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    if (length < 2)
        return TextEncodingAnsi;
    switch (p[0]) {
    case 0xEF:
        return length >= 3 && p[1] == 0xBB && p[2] == 0xBF ? TextEncodingUtf8 : TextEncodingAnsi;
    case 0xFE:
        return p[1] == 0xFF ? TextEncodingUtf16BE : TextEncodingAnsi;
    case 0xFF:
        if (p[1] != 0xFE)
            return TextEncodingAnsi;
        // The UTF-32LE mark begins with the UTF-16LE one, so the longer is tested first: FF FE 00
        // 00 is UTF-32LE, FF FE 41 00 is UTF-16LE, and so is FF FE alone.
        return length >= 4 && p[2] == 0 && p[3] == 0 ? TextEncodingUtf32LE : TextEncodingUtf16LE;
    case 0x00:
        return length >= 4 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF ? TextEncodingUtf32BE
                                                                        : TextEncodingAnsi;
    default:
        return DeclaresUtf8(p, length) ? TextEncodingUtf8Declared : TextEncodingAnsi;
    }
}

const wxMBConv& GetTextConverter(TextFileEncoding encoding)
{
    // Built on the first call and kept until the program exits, so returned references stay valid.
    static const Utf16Conv utf16LE(false);
    static const Utf16Conv utf16BE(true);
    static const CurrentAnsiConv ansi;
    switch (encoding) {
    case TextEncodingUtf16LE:
        return utf16LE;
    case TextEncodingUtf16BE:
        return utf16BE;
    case TextEncodingUtf8:
    case TextEncodingUtf8Declared:
        return wxConvUTF8;
    default:
        return ansi;
    }
}

std::string GetBOMBytes(TextFileEncoding encoding)
{
    switch (encoding) {
    case TextEncodingUtf16LE:
        return std::string("\xFF\xFE", 2);
    case TextEncodingUtf16BE:
        return std::string("\xFE\xFF", 2);
    case TextEncodingUtf8:
        return std::string("\xEF\xBB\xBF", 3);
    default:
        return std::string();
    }
}

bool EncodeWithConverter(const wxMBConv& conv, const wxString& text, std::string& out)
{
    if (text.empty())
        return true;
    const std::wstring wide = text.ToStdWstring();
    // The first call only measures. Passing the length keeps embedded NULs and adds no terminator,
    // so needed is exactly the number of bytes to append.
    const size_t needed = conv.FromWChar(nullptr, 0, wide.data(), wide.size());
    if (needed == wxCONV_FAILED)
        return false;
    const size_t start = out.size();
    out.resize(start + needed);
    if (conv.FromWChar(&out[start], needed, wide.data(), wide.size()) == wxCONV_FAILED) {
        out.resize(start);
        return false;
    }
    return true;
}

bool EncodeText(const wxString& text, TextFileEncoding encoding, std::string& out)
{
    // GetTextConverter would hand out the ANSI converter for UTF-32, so it must be refused here
    // first.
    if (IsUtf32Encoding(encoding))
        return false;
    return EncodeWithConverter(GetTextConverter(encoding), text, out);
}

bool WriteBOM(wxFile& file, TextFileEncoding encoding)
{
    const std::string mark = GetBOMBytes(encoding);
    return mark.empty() || file.Write(mark.data(), mark.size()) == mark.size();
}

bool WriteEncodedText(wxFile& file, const wxString& text, TextFileEncoding encoding)
{
    std::string bytes;
    if (!EncodeText(text, encoding, bytes))
        return false;
    return bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size();
}
