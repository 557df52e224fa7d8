#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/ucnv.h>

#include "platform/CaseMap.h"

namespace {

std::mutex g_mutex;
std::atomic<const AnsiCodePage*> g_current{nullptr};

// Tables are never freed: an AnsiConv or a running search may still point at one after the
// setting changes. There is one per charset name ever used, so this stays tiny.
std::map<wxString, std::unique_ptr<AnsiCodePage>>& Tables()
{
    static std::map<wxString, std::unique_ptr<AnsiCodePage>> tables;
    return tables;
}

}  // namespace


AnsiCodePage::AnsiCodePage(const wxString& name) : m_name(name) {}

bool AnsiCodePage::Build(const char* icuName)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(icuName, &err);
    if (U_FAILURE(err) || !cnv) return false;
    std::unique_ptr<UConverter, void (*)(UConverter*)> guard(cnv, ucnv_close);
    if (ucnv_getMaxCharSize(cnv) != 1) return false;
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return false;

    bool defined[256] = {};
    bool used[0x100] = {};  // which of U+0000..U+00FF a defined byte already decodes to
    std::map<char32_t, int> taken;
    for (int b = 0; b < 256; ++b) {
        ucnv_resetToUnicode(cnv);
        const char in = char(b);
        UChar out[4];
        err = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &err);
        char32_t c = 0;
        bool ok = U_SUCCESS(err) && n >= 1;
        if (ok) {
            if (n == 1 && !(out[0] >= 0xD800 && out[0] <= 0xDFFF)) {
                c = out[0];
            } else if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF) {
                c = 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
            } else {
                ok = false;  // a byte that stands for a sequence cannot round-trip alone
            }
        }
        // Two bytes for one character would make encoding ambiguous: the later byte is treated
        // as undefined.
        if (ok && taken.count(c)) ok = false;
        if (ok) {
            defined[b] = true;
            m_toChar[b] = c;
            taken[c] = b;
            if (c < 0x100) used[c] = true;
        }
    }
    // An undefined byte decodes to the C1/Latin-1 character of the same value, as Windows does
    // for Windows-1252; if some defined byte already decodes to that, a private-use character.
    for (int b = 0; b < 256; ++b) {
        if (defined[b]) continue;
        char32_t c = used[b] ? char32_t(0xF700 + b) : char32_t(b);
        while (taken.count(c)) ++c;  // only a charset that itself maps into that private range
        m_toChar[b] = c;
        taken[c] = b;
    }

    int i = 0;
    for (const auto& [c, b] : taken) m_fromChar[i++] = Entry{c, uint8_t(b)};

    for (int b = 0; b < 256; ++b) {
        uint8_t x;
        m_upper[b] = Encode(ToUpperChar(m_toChar[b]), &x) ? x : uint8_t(b);
        m_lower[b] = Encode(ToLowerChar(m_toChar[b]), &x) ? x : uint8_t(b);
    }
    return true;
}

const AnsiCodePage* AnsiCodePage::Find(const wxString& charsetName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& tables = Tables();
    const wxString key = charsetName.Lower();
    auto it = tables.find(key);
    if (it != tables.end()) return it->second.get();
    std::unique_ptr<AnsiCodePage> page(new AnsiCodePage(charsetName));
    if (!page->Build(charsetName.utf8_str())) return nullptr;
    const AnsiCodePage* result = page.get();
    tables.emplace(key, std::move(page));
    return result;
}

const AnsiCodePage& AnsiCodePage::Current()
{
    const AnsiCodePage* page = g_current.load(std::memory_order_acquire);
    if (page) return *page;
    static std::once_flag once;
    std::call_once(once, [] {
        const AnsiCodePage* def = Find(kDefaultName);
        if (!def) {
            // ICU always has Latin-1; it keeps the program working if its data lacks the default.
            def = Find("ISO-8859-1");
        }
        const AnsiCodePage* expected = nullptr;
        g_current.compare_exchange_strong(expected, def, std::memory_order_acq_rel);
    });
    return *g_current.load(std::memory_order_acquire);
}

bool AnsiCodePage::Select(const wxString& charsetName)
{
    const AnsiCodePage* page = Find(charsetName);
    if (!page) return false;
    // The program's parsers and line handling assume ASCII bytes mean ASCII.
    for (int b = 0; b < 0x80; ++b)
        if (page->m_toChar[b] != char32_t(b)) return false;
    g_current.store(page, std::memory_order_release);
    return true;
}

bool AnsiCodePage::Encode(char32_t c, uint8_t* byte) const
{
    const Entry* end = m_fromChar + 256;
    const Entry* it = std::lower_bound(m_fromChar, end, c, [](const Entry& e, char32_t v) { return e.c < v; });
    if (it == end || it->c != c) return false;
    *byte = it->byte;
    return true;
}

uint8_t AnsiCodePage::EncodeOrDefault(char32_t c) const
{
    uint8_t b;
    return Encode(c, &b) ? b : kDefaultByte;
}

wxString AnsiCodePage::DecodeBytes(const char* p, size_t n) const
{
    std::wstring w(n, L'\0');
    for (size_t i = 0; i < n; ++i) w[i] = wchar_t(m_toChar[uint8_t(p[i])]);
    return wxString(w);
}

bool AnsiCodePage::EncodeStrict(const wxString& text, std::string& out) const
{
    out.clear();
    out.reserve(text.length());
    const wchar_t* w = text.wx_str();
    for (size_t i = 0, n = text.length(); i < n; ++i) {
        uint8_t b;
        if (!Encode(char32_t(w[i]), &b)) return false;
        out += char(b);
    }
    return true;
}

size_t AnsiCodePage::EncodeLenient(const wxString& text, std::string& out) const
{
    out.clear();
    out.reserve(text.length());
    size_t missing = 0;
    const wchar_t* w = text.wx_str();
    for (size_t i = 0, n = text.length(); i < n; ++i) {
        uint8_t b;
        if (!Encode(char32_t(w[i]), &b)) {
            b = kDefaultByte;
            ++missing;
        }
        out += char(b);
    }
    return missing;
}

// ---- AnsiConv ----

AnsiConv::AnsiConv(bool lenient) : m_page(&AnsiCodePage::Current()), m_lenient(lenient) {}

AnsiConv::AnsiConv(const AnsiCodePage& page, bool lenient) : m_page(&page), m_lenient(lenient) {}

size_t AnsiConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    const size_t n = srcLen == wxNO_LEN ? std::strlen(src) + 1 : srcLen;
    if (!dst) return n;
    if (dstLen < n) return wxCONV_FAILED;
    for (size_t i = 0; i < n; ++i) dst[i] = wchar_t(m_page->Decode(uint8_t(src[i])));
    return n;
}

size_t AnsiConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    const size_t n = srcLen == wxNO_LEN ? std::wcslen(src) + 1 : srcLen;
    if (dst && dstLen < n) return wxCONV_FAILED;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b;
        if (!m_page->Encode(char32_t(src[i]), &b)) {
            if (!m_lenient) return wxCONV_FAILED;
            b = AnsiCodePage::kDefaultByte;
        }
        if (dst) dst[i] = char(b);
    }
    return n;
}
