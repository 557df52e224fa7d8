// The file manager's extension module: it offers the items of libqmext64.so in the context menu of
// local files and folders, and invokes the chosen one.
#include <dlfcn.h>
#include <gio/gio.h>
#include <glib-object.h>
#include <memory>
#include <string>
// Its entry points are declared without C linkage of their own; GLib is included above, outside.
extern "C" {
#include <nautilus-extension.h>
}

#include "shellext/ObjectCount.h"
#include "shellext/nautilus/ExtensionHost.h"

#ifndef QMEXT_LIBRARY
#error "QMEXT_LIBRARY names the extension library: absolute, or relative to this module's folder"
#endif

// The entry points are looked up by plain name, which takes C linkage, and default visibility
// keeps them exported even if the build hides other symbols.
#define QMEXT_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set by nautilus_module_initialize, which must therefore run before nautilus_module_list_types
// reports it.
GType g_providerType = 0;
CExtensionHost* g_host = nullptr;

std::string ModuleFolder()
{
    Dl_info info{};
    // The address of a function in this module makes dladdr report the module's own file, not the
    // file manager's.
    if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname)
        return std::string();
    gchar* folder = g_path_get_dirname(info.dli_fname);
    std::string result = folder;
    g_free(folder);
    return result;
}

// An absolute setting is used as it stands; a relative one is joined to the module's folder and
// resolved, so "../x.so" works too.
std::string LibraryPath()
{
    const std::string configured = QMEXT_LIBRARY;
    if (!configured.empty() && configured[0] == '/')
        return configured;
    const std::string folder = ModuleFolder();
    if (folder.empty() || folder[0] != '/')
        return std::string();
    gchar* joined = g_build_filename(folder.c_str(), configured.c_str(), nullptr);
    gchar* real = realpath(joined, nullptr);
    // realpath fails when the file does not exist; the empty path is then refused by
    // CExtensionHost::Load, and no items appear.
    std::string result = real ? real : "";
    // The two strings come from different allocators: GLib's for joined, malloc for real.
    g_free(joined);
    free(real);
    return result;
}

// Drops one item's share of the menu; the extension object is released with the last share.
void DeleteMenu(gpointer data)
{
    delete static_cast<std::shared_ptr<CShellMenu>*>(data);
}

void OnActivate(NautilusMenuItem* item, gpointer offset)
{
    auto* menu = static_cast<std::shared_ptr<CShellMenu>*>(g_object_get_data(G_OBJECT(item), "qmext-menu"));
    if (menu && *menu)
        (*menu)->Invoke(GPOINTER_TO_UINT(offset));
}

GList* GetFileItems(NautilusMenuProvider*, GList* files)
{
    std::vector<std::string> paths;
    for (GList* node = files; node; node = node->next) {
        GFile* location = nautilus_file_info_get_location(NAUTILUS_FILE_INFO(node->data));
        gchar* path = location ? g_file_get_path(location) : nullptr;
        if (location)
            g_object_unref(location);
        // The program searches local files only: a selection with anything else gets no item.
        if (!path)
            return nullptr;
        paths.push_back(path);
        g_free(path);
    }
    if (paths.empty() || !g_host)
        return nullptr;
    const std::shared_ptr<CShellMenu> menu = g_host->QueryMenu(CLSID_ShellExt, paths);
    if (!menu)
        return nullptr;
    GList* items = nullptr;
    for (const HostMenuItem& entry : menu->items) {
        const std::string name = "Quillmark::Item" + std::to_string(entry.offset);
        NautilusMenuItem* item = nautilus_menu_item_new(
            name.c_str(), entry.label.c_str(), entry.help.empty() ? nullptr : entry.help.c_str(), nullptr);
        // Items outlive this function, so each holds its own share of the menu, which GObject
        // frees through DeleteMenu when the item goes.
        g_object_set_data_full(G_OBJECT(item), "qmext-menu", new std::shared_ptr<CShellMenu>(menu),
                               DeleteMenu);
        // The offset travels inside the pointer value itself, leaving nothing to allocate or free.
        g_signal_connect(item, "activate", G_CALLBACK(OnActivate), GUINT_TO_POINTER(entry.offset));
        items = g_list_append(items, item);
    }
    return items;
}

// GObject calls this to fill in the interface's function table; it is how GetFileItems becomes
// reachable.
void InitMenuProvider(gpointer iface, gpointer)
{
    static_cast<NautilusMenuProviderInterface*>(iface)->get_file_items = GetFileItems;
}

void InitClass(gpointer, gpointer) {}
void InitInstance(GTypeInstance*, gpointer) {}

} // namespace

QMEXT_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    // The type adds no fields of its own, so the class and instance sizes are those of GObject.
    static const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr,      InitClass, nullptr, nullptr,
                                   sizeof(GObject),      0,       InitInstance, nullptr};
    g_providerType =
        g_type_module_register_type(module, G_TYPE_OBJECT, "QuillmarkMenuProvider", &info, GTypeFlags(0));
    static const GInterfaceInfo provider = {InitMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_providerType, NAUTILUS_TYPE_MENU_PROVIDER, &provider);
    // A repeated initialisation keeps the existing host and the library it may have loaded.
    if (!g_host)
        g_host = new CExtensionHost(LibraryPath());
}

QMEXT_MODULE_EXPORT void nautilus_module_shutdown()
{
    delete g_host;
    // Makes GetFileItems return no items after shutdown, and lets a later initialisation create a
    // new host.
    g_host = nullptr;
}

QMEXT_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    // Static because the caller reads the array after this function has returned.
    static GType list[1];
    list[0] = g_providerType;
    *types = list;
    *count = 1;
}
