/*
 * Loads an extension library on demand, has it build a menu for a list of paths, and keeps the
 * object behind that menu so an item can be invoked later. QueryMenu goes from class factory to
 * extension object, initialises it with the paths before asking for its menu, and copies the
 * entries into CShellMenu::items. The offset stored in an item is what Invoke expects.
 */
#include "shellext/nautilus/ExtensionHost.h"

#include <dlfcn.h>

#include "shellext/DropNames.h"
#include "shellext/nautilus/DropFilesDataObject.h"

namespace {

constexpr UINT kFirstId = 1;
constexpr UINT kLastId = 0x7FFF;

// Releases the interface written into p on whichever return is taken; a p still null is left
// alone.
template <typename T> struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

std::string ReadHelp(IContextMenu* menu, UINT offset)
{
    char16_t wide[64] = {};
    if (menu->GetCommandString(offset, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 64) != S_OK)
        return std::string();
    std::u16string text;
    // Bounded by the buffer as well as the terminator, so a text filling all 64 units is not read
    // past its end.
    for (size_t i = 0; i < 64 && wide[i]; ++i)
        text += wide[i];
    return Utf16ToUtf8(text);
}

} // namespace

std::string RemoveAccessKeyMarks(const std::string& text)
{
    std::string label;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and copies whatever follows unexamined, so "&&" yields one "&"; a lone
        // "&" at the end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        label += text[i];
    }
    return label;
}

// Takes over the caller's reference without AddRef; the pointer must not be null, as the
// destructor releases it unconditionally.
CShellMenu::CShellMenu(IContextMenu* menu) : m_menu(menu) {}

CShellMenu::~CShellMenu()
{
    m_menu->Release();
}

HRESULT CShellMenu::Invoke(UINT offset)
{
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = MakeIntVerb(offset);
    info.nShow = 1;
    return m_menu->InvokeCommand(&info);
}

CExtensionHost::CExtensionHost(std::string libraryPath) : m_path(std::move(libraryPath)) {}

CExtensionHost::~CExtensionHost()
{
    // Unmapping code that live objects still use would crash their next call, so the library stays
    // loaded unless it answers S_OK.
    if (m_library && m_canUnloadNow && m_canUnloadNow() == S_OK)
        dlclose(m_library);
}

bool CExtensionHost::Load()
{
    if (m_library)
        return true;
    if (m_path.empty() || m_path[0] != '/')
        return false;
    void* library = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow) {
        dlclose(library);
        return false;
    }
    // Stored only after both entry points are found: a non-null m_library means both can be
    // called, and a failed load is tried again next time.
    m_library = library;
    m_getClassObject = getClassObject;
    m_canUnloadNow = canUnloadNow;
    return true;
}

std::shared_ptr<CShellMenu> CExtensionHost::QueryMenu(const CLSID& clsid,
                                                      const std::vector<std::string>& paths)
{
    if (!Load())
        return nullptr;
    Held<IClassFactory> factory;
    if (m_getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory.p)) != S_OK ||
        !factory.p)
        return nullptr;
    Held<IShellExtInit> init;
    if (factory.p->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init.p)) != S_OK ||
        !init.p)
        return nullptr;
    Held<IDataObject> data;
    // The initial reference passes to data, so no AddRef is needed here.
    data.p = new CDropFilesDataObject(paths);
    if (init.p->Initialize(nullptr, data.p, nullptr) != S_OK)
        return nullptr;
    IContextMenu* contextMenu = nullptr;
    if (init.p->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&contextMenu)) != S_OK ||
        !contextMenu)
        return nullptr;
    // From here menu owns contextMenu, and the returns below release it.
    auto menu = std::make_shared<CShellMenu>(contextMenu);

    HMENU popup = CreatePopupMenu();
    if (!popup)
        return nullptr;
    const HRESULT added = contextMenu->QueryContextMenu(popup, 0, kFirstId, kLastId, CMF_NORMAL);
    if (SUCCEEDED(added)) {
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            const MenuEntry* entry = GetMenuEntry(popup, i);
            // Ids outside the offered range have no valid offset: id 0 would wrap round to a huge
            // unsigned number, while id 3 gives offset 2.
            if (entry->separator || entry->id < kFirstId || entry->id > kLastId)
                continue;
            HostMenuItem item;
            item.offset = entry->id - kFirstId;
            item.label = RemoveAccessKeyMarks(entry->text);
            item.help = ReadHelp(contextMenu, item.offset);
            menu->items.push_back(std::move(item));
        }
    }
    DestroyMenu(popup);
    return menu->items.empty() ? nullptr : menu;
}
