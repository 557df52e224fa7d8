#include "widgets/TreeListText.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf.h"

namespace {

// Large enough that the allocator hands each block out as its own mapping, whose untouched pages cost
// nothing, and small enough that a short list does not hold much.
constexpr size_t kBlockSize = size_t(4) << 20;

} // namespace

char* TreeListText::Reserve(size_t maxBytes, Ref* at)
{
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < maxBytes) {
        Block block;
        block.size = std::max(kBlockSize, maxBytes);
        block.data.reset(new char[block.size]);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    *at = (Ref(m_blocks.size() - 1) << 32) | Ref(block.used);
    return block.data.get() + block.used;
}

TreeListText::Ref TreeListText::Append(const wxString& text, uint32_t* bytes)
{
    // A row's offset inside its block is 32 bits wide; no row of the program comes near that, and a
    // text that would is cut rather than stored wrongly.
    const size_t length = std::min<size_t>(text.length(), (size_t(1) << 30) - 1);
    const wxStringCharType* chars = text.wx_str();
    Ref at = 0;
    char* out = Reserve(length * 4, &at);
    char* p = out;
    for (size_t i = 0; i < length; ++i) {
        const char32_t c = char32_t(chars[i]);
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        // The shared encoder writes lone surrogates as their own sequences, so they come back.
        std::string encoded;
        ::AppendUtf8(encoded, c);
        p = std::copy(encoded.begin(), encoded.end(), p);
    }
    *bytes = uint32_t(p - out);
    m_blocks.back().used += *bytes;
    return at;
}

TreeListText::Ref TreeListText::AppendUtf8(const char* bytes, uint32_t length, uint32_t* stored)
{
    // The same bound as Append's, on a character boundary.
    size_t size = std::min<size_t>(length, (size_t(1) << 30) - 1);
    while (size < length && size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80)
        --size;
    Ref at = 0;
    char* out = Reserve(size, &at);
    if (size > 0)
        std::memcpy(out, bytes, size);
    *stored = uint32_t(size);
    m_blocks.back().used += size;
    return at;
}

wxString TreeListText::Get(Ref at, uint32_t bytes) const
{
    if (bytes == 0)
        return wxString();
    // Decoded into a buffer that is kept, then copied once into the string: the toolkit's write buffer
    // would allocate and copy a second time.
    thread_local std::vector<wchar_t> chars;
    if (chars.size() < bytes)
        chars.resize(bytes);
    const size_t count = DecodeUtf8(Data(at), bytes, chars.data());
    return wxString(chars.data(), count);
}

void TreeListText::Clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
}

uint64_t TreeListText::ReservedBytes() const
{
    uint64_t total = 0;
    for (const Block& block : m_blocks)
        total += block.size;
    return total;
}
