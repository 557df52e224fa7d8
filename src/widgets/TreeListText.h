// The texts of a tree list's rows, kept as UTF-8 in large shared blocks: a million rows cost their
// bytes and a few bytes of bookkeeping each, not a string object apiece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

class TreeListText {
public:
    // Where a stored text starts: the block in the high half, the offset inside it in the low half.
    using Ref = uint64_t;

    // Stores the text and returns where it starts; *bytes receives its UTF-8 length. Every character,
    // lone surrogates included, comes back unchanged from Get.
    Ref Append(const wxString& text, uint32_t* bytes);
    // Stores bytes already in that encoding as they are.
    Ref AppendUtf8(const char* bytes, uint32_t length, uint32_t* stored);

    const char* Data(Ref at) const { return m_blocks[size_t(at >> 32)].data.get() + uint32_t(at); }
    wxString Get(Ref at, uint32_t bytes) const;

    void Clear();
    // Bytes held for texts (the blocks' sizes), for the benchmark's accounting.
    uint64_t ReservedBytes() const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t used = 0;
        size_t size = 0;
    };
    char* Reserve(size_t maxBytes, Ref* at);

    std::vector<Block> m_blocks;
};
