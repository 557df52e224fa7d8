/*
 * Decodes member names by trying UTF-8 first and the fallback code page second, and encodes them
 * by trying remembered bytes first and UTF-8 second. A map from decoded text to original bytes
 * links the two directions; its mutex guards it because copies of a converter share it. A name
 * must be decoded before it is encoded for its code-page bytes to come back.
 */
#include "filemodel/ArchiveNameConv.h"

#include <cstring>
#include <cwchar>

#include "platform/AnsiCodePage.h"

namespace {

// Copies a converted text to dst as wxMBConv requires: with a terminating NUL (counted) when the
// source was NUL-terminated, the required length when dst is null.
template <typename Char>
size_t Deliver(const std::basic_string<Char>& text, bool terminated, Char* dst, size_t dstLen)
{
    const size_t needed = text.size() + (terminated ? 1 : 0);
    if (!dst) return needed;
    // A short buffer fails before anything is written: "ab" with its NUL needs 3.
    if (dstLen < needed) return wxCONV_FAILED;
    std::copy(text.begin(), text.end(), dst);
    if (terminated) dst[text.size()] = Char(0);
    return needed;
}

const AnsiCodePage& Cp437()
{
    // ICU knows this table everywhere; Latin-1 keeps names readable if its data lacks it.
    static const AnsiCodePage* page = [] {
        const AnsiCodePage* p = AnsiCodePage::Find("ibm-437");
        return p ? p : AnsiCodePage::Find("ISO-8859-1");
    }();
    return *page;
}

} // namespace

CArchiveNameConv::CArchiveNameConv(const AnsiCodePage& fallback)
    : m_fallback(&fallback), m_memory(std::make_shared<Memory>())
{
}

CArchiveNameConv CArchiveNameConv::ForZip() { return CArchiveNameConv(Cp437()); }

CArchiveNameConv CArchiveNameConv::ForTar() { return CArchiveNameConv(AnsiCodePage::Current()); }

// Answers for the names converted so far, so ask after the entries were read.
bool CArchiveNameConv::HasCodePageNames() const
{
    std::lock_guard<std::mutex> lock(m_memory->mutex);
    return !m_memory->bytesOf.empty();
}

size_t CArchiveNameConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    if (!src) return wxCONV_FAILED;
    const bool terminated = srcLen == wxNO_LEN;
    const size_t n = terminated ? std::strlen(src) : srcLen;
    std::wstring text;
    const size_t wide = wxConvUTF8.ToWChar(nullptr, 0, src, n);
    if (wide != wxCONV_FAILED) {
        text.resize(wide);
        if (wide > 0) wxConvUTF8.ToWChar(&text[0], wide, src, n);
    } else {
        const wxString decoded = m_fallback->DecodeBytes(src, n);
        text = decoded.ToStdWstring();
        std::lock_guard<std::mutex> lock(m_memory->mutex);
        // A call that only asks for the length records the name too. With CP437, the lone byte
        // 0x82 is not valid UTF-8, so it becomes U+00E9 and is stored under that text.
        m_memory->bytesOf[text] = std::string(src, n);
    }
    return Deliver(text, terminated, dst, dstLen);
}

size_t CArchiveNameConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    if (!src) return wxCONV_FAILED;
    const bool terminated = srcLen == wxNO_LEN;
    const std::wstring text(src, terminated ? std::wcslen(src) : srcLen);
    {
        // UTF-8 would turn that U+00E9 into two bytes, 0xC3 0xA9, so the map is asked first. The
        // lock lasts through Deliver, which reads the string inside the map.
        std::lock_guard<std::mutex> lock(m_memory->mutex);
        auto it = m_memory->bytesOf.find(text);
        if (it != m_memory->bytesOf.end()) return Deliver(it->second, terminated, dst, dstLen);
    }
    const size_t bytes = wxConvUTF8.FromWChar(nullptr, 0, text.data(), text.size());
    if (bytes == wxCONV_FAILED) return wxCONV_FAILED;
    std::string out(bytes, '\0');
    if (bytes > 0) wxConvUTF8.FromWChar(&out[0], bytes, text.data(), text.size());
    return Deliver(out, terminated, dst, dstLen);
}
