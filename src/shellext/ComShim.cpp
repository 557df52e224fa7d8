/*
 * Provides Windows-style memory blocks, dropped-file lists and popup menus on the ordinary C++
 * heap. A block carries its size in front of its data, which lets GlobalSize and, through it,
 * ReadDropNames stay within its bounds. MakeHDrop writes a file list into such a block and
 * DragQueryFileA reads it back by parsing the whole list on each call. Menus are plain vectors of
 * entries that the caller frees with DestroyMenu.
 */
#include "platform/ComShim.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "shellext/DropNames.h"

// Head and data share one allocation, with data marking where the caller's bytes begin. Its
// alignment lets a caller place any ordinary structure there.
struct GlobalBlock {
    size_t size;
    alignas(std::max_align_t) unsigned char data[1];
};

// The flags are ignored and the memory is zeroed in every case.
HGLOBAL GlobalAlloc(UINT, size_t bytes)
{
    // Exactly the bytes asked for after the head, so a read past them is caught by the sanitizers.
    constexpr size_t head = offsetof(GlobalBlock, data);
    if (bytes > SIZE_MAX - head)
        return nullptr;
    // A request for zero bytes still gets one byte behind the head, while size records 0.
    auto* block = static_cast<GlobalBlock*>(std::calloc(1, head + std::max<size_t>(bytes, 1)));
    if (block)
        block->size = bytes;
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    return block ? block->data : nullptr;
}

BOOL GlobalUnlock(HGLOBAL)
{
    return 0;
}

size_t GlobalSize(HGLOBAL block)
{
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    std::free(block);
    return nullptr;
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    // A medium with a release object belongs to that object, so its block must not be freed here
    // as well.
    if (medium->pUnkForRelease)
        medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL)
        GlobalFree(medium->hGlobal);
    // With both pointers cleared, a second call on the same medium has nothing left to free.
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    std::vector<std::string> names;
    if (!ReadDropNames(drop, names))
        return 0;
    // This index asks for the number of names instead of a name.
    if (index == 0xFFFFFFFFu)
        return UINT(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    // Without a buffer the answer is the name's length without its NUL, so the caller must
    // allocate one byte more.
    if (!buffer)
        return UINT(name.size());
    if (size == 0)
        return 0;
    // One byte is kept for the NUL: a 6-byte name and a size of 5 give 4 bytes copied and 4
    // returned.
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return UINT(copied);
}

HGLOBAL MakeHDrop(const std::vector<std::string>& names, bool wide)
{
    std::string body;
    for (const std::string& name : names) {
        if (wide) {
            for (char16_t unit : Utf8ToUtf16(name))
                body.append(reinterpret_cast<const char*>(&unit), 2);
            body.append(2, '\0');
        } else {
            body += name;
            body += '\0';
        }
    }
    // The extra NUL forms the empty name that ends the list; ReadDropNames refuses a block without
    // it. For the same reason an empty string among the names would end the list early.
    body.append(wide ? 2 : 1, '\0');

    HGLOBAL block = GlobalAlloc(0, sizeof(DROPFILES) + body.size());
    if (!block)
        return nullptr;
    DROPFILES head{};
    head.pFiles = sizeof(DROPFILES);
    head.fWide = wide ? 1 : 0;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + sizeof head, body.data(), body.size());
    GlobalUnlock(block);
    return block;
}

struct Menu {
    std::vector<MenuEntry> entries;
};

HMENU CreatePopupMenu()
{
    return new (std::nothrow) Menu;
}

BOOL DestroyMenu(HMENU menu)
{
    delete menu;
    return menu ? 1 : 0;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text)
{
    // Only insertion by position exists here; nothing in this program inserts by command id.
    if (!menu || !(flags & MF_BYPOSITION))
        return 0;
    MenuEntry entry;
    entry.separator = (flags & MF_SEPARATOR) != 0;
    if (!entry.separator) {
        entry.id = UINT(id);
        entry.text = text ? text : "";
    }
    // A position past the end appends: 9 in a menu of 2 entries inserts at 2.
    const size_t at = std::min<size_t>(position, menu->entries.size());
    menu->entries.insert(menu->entries.begin() + ptrdiff_t(at), std::move(entry));
    return 1;
}

int GetMenuItemCount(HMENU menu)
{
    return menu ? int(menu->entries.size()) : -1;
}

const MenuEntry* GetMenuEntry(HMENU menu, int position)
{
    if (!menu || position < 0 || size_t(position) >= menu->entries.size())
        return nullptr;
    return &menu->entries[size_t(position)];
}
