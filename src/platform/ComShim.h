#pragma once
// The small part of COM and of the desktop shell's extension interfaces that the file-manager
// extension (libqmext64.so) serves and that its hosts call: identifiers, result codes, the four
// interfaces, the dropped-files block, menus and the invoke record. Interfaces are abstract structs
// whose declaration order is their slot order and which have no virtual destructor, so a host built
// by another compiler sees the same table layout. Wide text is UTF-16 (char16_t); 8-bit text is UTF-8.
// Nothing here needs the toolkit: the extension is loaded into a file manager's process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using HRESULT = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using WCHAR = char16_t;

using HMODULE = struct ModuleTag*;
using HWND = struct WindowTag*;
using HKEY = struct RegistryKey*;
using HMENU = struct Menu*;
using HGLOBAL = struct GlobalBlock*;
using HDROP = HGLOBAL;

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);

// ---- Identifiers ----------------------------------------------------------------------------------

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
    friend constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

namespace comshim_detail {
constexpr uint32_t HexDigit(char c)
{
    return c >= '0' && c <= '9'   ? uint32_t(c - '0')
           : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                  : throw "not a hexadecimal digit";
}
constexpr uint32_t Hex(const char* text, int start, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 16 + HexDigit(text[start + i]);
    return value;
}
} // namespace comshim_detail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; anything else does not compile when used in a constant.
constexpr GUID ParseGuid(const char (&text)[39])
{
    using comshim_detail::Hex;
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
        text[37] != '}')
        throw "not a braced GUID";
    GUID id{Hex(text, 1, 8), uint16_t(Hex(text, 10, 4)), uint16_t(Hex(text, 15, 4)), {}};
    id.Data4[0] = uint8_t(Hex(text, 20, 2));
    id.Data4[1] = uint8_t(Hex(text, 22, 2));
    for (int i = 0; i < 6; ++i)
        id.Data4[2 + i] = uint8_t(Hex(text, 25 + 2 * i, 2));
    return id;
}

constexpr IID IID_IUnknown = ParseGuid("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = ParseGuid("{00000001-0000-0000-C000-000000000046}");
constexpr IID IID_IDataObject = ParseGuid("{0000010E-0000-0000-C000-000000000046}");
constexpr IID IID_IShellExtInit = ParseGuid("{000214E8-0000-0000-C000-000000000046}");
constexpr IID IID_IContextMenu = ParseGuid("{000214E4-0000-0000-C000-000000000046}");
constexpr IID IID_IContextMenu2 = ParseGuid("{000214F4-0000-0000-C000-000000000046}");

// ---- Data transfer ----------------------------------------------------------------------------------

using CLIPFORMAT = uint16_t;
constexpr CLIPFORMAT CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;

struct IUnknown;
struct DVTARGETDEVICE;
struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;
struct IDataObject;
struct ITEMIDLIST;
using LPCITEMIDLIST = const ITEMIDLIST*;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease;
};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;
};

// ---- Global memory and the dropped-files block ------------------------------------------------------

// A block with its size in front (malloc underneath); null for a failed allocation.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
// Frees the block of a medium, or hands it back to its owner when it has one.
void ReleaseStgMedium(STGMEDIUM* medium);

struct POINT {
    LONG x;
    LONG y;
};

// The block's head: the offset of the first name, a drop point, and whether the names are UTF-16.
// The names follow, each ending in a NUL, the list ending in a second NUL.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "the dropped-files head is 20 bytes");

// With index 0xFFFFFFFF: the number of names. Otherwise the length in bytes of name `index` (UTF-8)
// and, when buffer is given, as much of it as fits in `size` bytes with a NUL. A block that is too
// small, lacks its terminators or points outside itself counts as holding no names (0), and nothing
// outside it is read.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// A block holding the names (8-bit unless wide), as a data object hands it out.
HGLOBAL MakeHDrop(const std::vector<std::string>& names, bool wide = false);

// ---- Menus -----------------------------------------------------------------------------------------

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// Inserts before position (at the end when past it); a string item carries id and text.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);

struct MenuEntry {
    bool separator = false;
    UINT id = 0;
    std::string text;
};
// What a host reads back from a menu the extension filled.
int GetMenuItemCount(HMENU menu);
const MenuEntry* GetMenuEntry(HMENU menu, int position);

// ---- The shell's extension interfaces ---------------------------------------------------------------

struct IShellExtInit : IUnknown {
    virtual HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY classKey) = 0;
};

constexpr UINT CMF_NORMAL = 0;
constexpr UINT CMF_DEFAULTONLY = 1;
constexpr UINT CMF_VERBSONLY = 2;
constexpr UINT CMF_EXPLORE = 4;
constexpr UINT CMF_NOVERBS = 8;

constexpr UINT GCS_VERBA = 0;
constexpr UINT GCS_HELPTEXTA = 1;
constexpr UINT GCS_VALIDATEA = 2;
constexpr UINT GCS_VERBW = 4;
constexpr UINT GCS_HELPTEXTW = 5;
constexpr UINT GCS_VALIDATEW = 6;

struct CMINVOKECOMMANDINFO {
    DWORD cbSize;
    DWORD fMask;
    HWND hwnd;
    const char* lpVerb; // a command offset in its low word, or a verb text
    const char* lpParameters;
    const char* lpDirectory;
    int nShow;
    DWORD dwHotKey;
    void* hIcon;
};

// A verb given as text rather than as a command offset.
inline bool IsStringVerb(const char* verb)
{
    return (reinterpret_cast<uintptr_t>(verb) >> 16) != 0;
}
inline const char* MakeIntVerb(UINT offset)
{
    return reinterpret_cast<const char*>(uintptr_t(offset & 0xFFFF));
}

struct IContextMenu : IUnknown {
    virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    // For the *W kinds, buffer holds `size` UTF-16 units; for the others `size` bytes.
    virtual HRESULT GetCommandString(UINT_PTR offset, UINT kind, UINT* reserved, char* buffer, UINT size) = 0;
};

struct IContextMenu2 : IContextMenu {
    virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The two entry points of a shell extension library.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
