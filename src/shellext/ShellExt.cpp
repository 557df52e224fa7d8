/*
 * Implements the context-menu object that offers one command and starts the main program with the
 * selected items. Initialize comes first: it reads the dropped names from the data object into
 * m_selection. QueryContextMenu then adds the item, GetCommandString supplies its help text, and
 * InvokeCommand turns the stored selection into program arguments. The object is reference counted
 * and deletes itself in Release.
 */
#include "shellext/ShellExt.h"

#include <algorithm>
#include <cstring>

#include "shellext/DropNames.h"
#include "shellext/ObjectCount.h"
#include "shellext/ShellExtServices.h"

namespace {

constexpr const char* kDefaultMenuText = "&Quillmark Pro...";
constexpr const char* kDefaultHelpText = "Quillmark Pro";
// The help text the shell shows is at most this long, its terminating NUL included.
constexpr size_t kMaxHelpText = 20;

// At most `room` bytes of UTF-8 with its NUL, never ending inside a character.
void WriteNarrow(const std::string& text, char* buffer, size_t room)
{
    // The caller must pass a room of at least 1, or the subtraction wraps around.
    size_t length = std::min(text.size(), room - 1);
    // If the first byte left out is a continuation byte, the cut lies inside a character and moves
    // back to its start. "aé" is 3 bytes; with room 3 the cut at 2 moves to 1 and leaves "a".
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// At most `room` UTF-16 units with the NUL, never ending between the two halves of a pair.
void WriteWide(const std::u16string& text, char16_t* buffer, size_t room)
{
    size_t length = std::min(text.size(), room - 1);
    // A high surrogate just before the cut has lost its partner, so it is dropped too.
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::memcpy(buffer, text.data(), length * sizeof(char16_t));
    buffer[length] = u'\0';
}

} // namespace

CShellExt::CShellExt()
{
    // Counted from construction to destruction, so DllCanUnloadNow refuses while the object lives.
    ++g_objectCount;
}

CShellExt::~CShellExt()
{
    if (m_data)
        m_data->Release();
    --g_objectCount;
}

HRESULT CShellExt::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // Both bases derive from IUnknown, so that request must name one of them, and the same one
    // each time, because COM compares IUnknown pointers to tell objects apart. The casts matter:
    // each base has its own address within the object.
    if (riid == IID_IShellExtInit || riid == IID_IUnknown)
        *object = static_cast<IShellExtInit*>(this);
    else if (riid == IID_IContextMenu)
        *object = static_cast<IContextMenu*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CShellExt::AddRef()
{
    return ++m_references;
}

ULONG CShellExt::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CShellExt::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY)
{
    if (m_data)
        m_data->Release();
    m_data = data;
    if (!m_data)
        return E_FAIL;
    // The object keeps the data pointer beyond this call, so it takes its own reference, given
    // back in the destructor or by the next Initialize.
    m_data->AddRef();

    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(m_data->GetData(&format, &medium)))
        return E_FAIL;
    std::vector<std::string> names;
    // A block that does not hold a well-formed list is refused whole, rather than read as no items.
    const bool readable = medium.tymed == TYMED_HGLOBAL && ReadDropNames(medium.hGlobal, names);
    // Released before the result is tested, so a refused block is freed too. The names are copies
    // and do not need it.
    ReleaseStgMedium(&medium);
    if (!readable)
        return E_FAIL;
    m_selection = ReadSelection(names, GetItemKind);
    return S_OK;
}

HRESULT CShellExt::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags)
{
    std::string text = GetMenuText();
    if (text.empty())
        text = kDefaultMenuText;
    // The low four bits tell what kind of menu is wanted. Zero is the ordinary menu; a nonzero
    // value gets the item only with one of the two flags below.
    const UINT kinds = flags & 0x0F;
    if (kinds != 0 && !(kinds & (CMF_VERBSONLY | CMF_EXPLORE)))
        return S_OK;
    if (!menu)
        return E_INVALIDARG;
    // No identifier left in the range the host gave: nothing can be added.
    if (firstId > lastId)
        return S_OK;
    // The separator takes the given position and the command the next one. Only the command uses
    // an identifier, firstId.
    if (!InsertMenuA(menu, index, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ||
        !InsertMenuA(menu, index + 1, MF_BYPOSITION | MF_STRING, firstId, text.c_str()))
        return E_FAIL;
    // The success value tells the host how many identifiers were used, so its next extension
    // starts at firstId + 1.
    return 1;
}

HRESULT CShellExt::GetCommandString(UINT_PTR offset, UINT kind, UINT*, char* buffer, UINT size)
{
    // There is a single command, at offset 0 from firstId.
    if (offset != 0)
        return E_INVALIDARG;
    if (kind == GCS_VALIDATEA || kind == GCS_VALIDATEW)
        return S_OK;
    const bool wide = kind == GCS_VERBW || kind == GCS_HELPTEXTW;
    if (!wide && kind != GCS_VERBA && kind != GCS_HELPTEXTA)
        return E_INVALIDARG;
    if (!buffer && size > 0)
        return E_INVALIDARG;

    std::string text = GetMenuText();
    text = text.empty() ? std::string(kDefaultHelpText) : HelpTextFromMenuText(text);
    // Room includes the NUL and counts bytes or UTF-16 units according to the kind: a size of 10
    // leaves 9 for text, a size of 300 leaves 19.
    const size_t room = std::min<size_t>(kMaxHelpText, size);
    // This also covers a null buffer of size 0, and keeps room - 1 in the writers from wrapping.
    if (room == 0)
        return S_OK;
    if (wide)
        WriteWide(Utf8ToUtf16(text), reinterpret_cast<char16_t*>(buffer), room);
    else
        WriteNarrow(text, buffer, room);
    return S_OK;
}

HRESULT CShellExt::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    if (!info || IsStringVerb(info->lpVerb))
        return E_INVALIDARG;
    // The verb field holds a command offset here, not a text. Offset 0 passes the selection; any
    // other starts the program without arguments.
    if (reinterpret_cast<uintptr_t>(info->lpVerb) != 0)
        return LaunchMainProgram({});
    return LaunchMainProgram(BuildMainProgramArguments(m_selection));
}

HRESULT CShellExt::HandleMenuMsg(UINT, WPARAM, LPARAM)
{
    return S_OK;
}
