// The file manager's module loaded into a test host: its provider asked for the items of a selection
// of temporary files, each given through a file-info object of the test's own, and an item activated.
#include <dlfcn.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
extern "C" {
#include <nautilus-extension.h>
}

#include "shellext/ShellExtTestSupport.h"
#include "support/MaskNameFixture.h"

using namespace shellext_test;
using ::testing::ElementsAre;

namespace {

// A file-info object answering with its location, as the file manager's own objects do.
struct TestFileInfo {
    // The parent comes first so that a pointer to the object is also a valid GObject pointer; the
    // casts below depend on it.
    GObject parent;
    // A reference owned by the object and dropped in FinalizeInfo.
    GFile* location;
};
struct TestFileInfoClass {
    GObjectClass parent;
};

// Hands out a new reference, because the caller unreferences what it gets. Returning the bare
// pointer would take away the object's own reference.
GFile* GetLocation(NautilusFileInfo* info)
{
    return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(info)->location));
}
char* GetUri(NautilusFileInfo* info)
{
    return g_file_get_uri(reinterpret_cast<TestFileInfo*>(info)->location);
}
// Drops the location first and then runs GObject's own finalize, which must come last because it
// ends the object's life.
void FinalizeInfo(GObject* object)
{
    g_clear_object(&reinterpret_cast<TestFileInfo*>(object)->location);
    G_OBJECT_CLASS(g_type_class_peek(G_TYPE_OBJECT))->finalize(object);
}

// Registers the type on the first call and returns the same id afterwards. GLib refuses a second
// registration under the same name, so the static is needed.
GType TestFileInfoType()
{
    static GType type = [] {
        const GTypeInfo info = {
            sizeof(TestFileInfoClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = FinalizeInfo; },
            nullptr,
            nullptr,
            sizeof(TestFileInfo),
            0,
            nullptr,
            nullptr};
        GType made = g_type_register_static(G_TYPE_OBJECT, "QmTestFileInfo", &info, GTypeFlags(0));
        // Only the two location functions are filled in, so a provider that calls another function
        // of this interface finds no implementation from the test.
        static const GInterfaceInfo fileInfo = {[](gpointer iface, gpointer) {
                                                    auto* table =
                                                        static_cast<NautilusFileInfoInterface*>(iface);
                                                    table->get_location = GetLocation;
                                                    table->get_uri = GetUri;
                                                },
                                                nullptr, nullptr};
        // The interface is added before the type id is returned, so every object made through this
        // function has it.
        g_type_add_interface_static(made, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return made;
    }();
    return type;
}

// Takes over the caller's reference to the location instead of adding one. Callers can therefore
// pass a freshly made GFile and must not unreference it afterwards.
NautilusFileInfo* MakeFileInfo(GFile* location)
{
    auto* info = static_cast<TestFileInfo*>(g_object_new(TestFileInfoType(), nullptr));
    info->location = location;
    return NAUTILUS_FILE_INFO(info);
}

// The type module the file manager hands a module; it has nothing to load itself.
struct HostModule {
    GTypeModule parent;
};
struct HostModuleClass {
    GTypeModuleClass parent;
};

// GTypeModule leaves load and unload to its subclasses, so the host needs a small type of its own.
// It is registered once, like the file-info type.
GType HostModuleType()
{
    static GType type = [] {
        const GTypeInfo info = {sizeof(HostModuleClass),
                                nullptr,
                                nullptr,
                                [](gpointer klass, gpointer) {
                                    // Returning TRUE reports success; with FALSE,
                                    // g_type_module_use would fail.
                                    G_TYPE_MODULE_CLASS(klass)->load = [](GTypeModule*) -> gboolean {
                                        return TRUE;
                                    };
                                    G_TYPE_MODULE_CLASS(klass)->unload = [](GTypeModule*) {};
                                },
                                nullptr,
                                nullptr,
                                sizeof(HostModule),
                                0,
                                nullptr,
                                nullptr};
        return g_type_register_static(G_TYPE_TYPE_MODULE, "QmTestHostModule", &info, GTypeFlags(0));
    }();
    return type;
}

class ShellExtNautilus : public ::testing::Test {
protected:
    // Runs once for all tests of the suite. The module, its types and the provider stay in place
    // until the process ends, because registered types keep pointing at code in the loaded
    // library.
    static void SetUpTestSuite()
    {
        // RTLD_NOW makes a missing symbol fail here, with a message from dlerror, rather than in
        // the middle of a test.
        s_module = dlopen(QMEXT_NAUTILUS_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_module, nullptr) << dlerror();
        auto initialize =
            reinterpret_cast<void (*)(GTypeModule*)>(dlsym(s_module, "nautilus_module_initialize"));
        auto listTypes =
            reinterpret_cast<void (*)(const GType**, int*)>(dlsym(s_module, "nautilus_module_list_types"));
        ASSERT_NE(initialize, nullptr);
        ASSERT_NE(listTypes, nullptr);
        ASSERT_NE(dlsym(s_module, "nautilus_module_shutdown"), nullptr);
        GTypeModule* typeModule = G_TYPE_MODULE(g_object_new(HostModuleType(), nullptr));
        // The module is put into use before it registers types through it. No matching unuse
        // follows, so the use count stays above zero.
        g_type_module_use(typeModule);
        initialize(typeModule);
        // The array belongs to the module, so the test reads it and does not free it.
        const GType* types = nullptr;
        int count = 0;
        listTypes(&types, &count);
        ASSERT_EQ(count, 1);
        ASSERT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER));
        s_provider = NAUTILUS_MENU_PROVIDER(g_object_new(types[0], nullptr));
    }

    // Every test starts with the recorder as install path, no machine settings and no old
    // recording, so menu text configured by one test does not reach the next.
    void SetUp() override
    {
        WriteUserRegistry(RecorderRegistry());
        WriteMachineRegistry("");
        ClearRecording();
    }

    // Asks the provider about the given paths, in their order. The file-info objects are released
    // before the items are returned, so activating an item later shows that it does not depend on
    // the test's list. The caller frees the returned list and its items.
    static GList* ItemsFor(const std::vector<std::string>& paths)
    {
        GList* files = nullptr;
        for (const std::string& path : paths)
            files = g_list_append(files, MakeFileInfo(g_file_new_for_path(path.c_str())));
        GList* items = nautilus_menu_provider_get_file_items(s_provider, files);
        g_list_free_full(files, g_object_unref);
        return items;
    }

    // g_object_get returns a copy of the text, which is freed here. A null property reads as an
    // empty string.
    static std::string Property(GList* item, const char* name)
    {
        gchar* value = nullptr;
        g_object_get(item->data, name, &value, nullptr);
        std::string text = value ? value : "";
        g_free(value);
        return text;
    }

    static void* s_module;
    static NautilusMenuProvider* s_provider;
};

void* ShellExtNautilus::s_module = nullptr;
NautilusMenuProvider* ShellExtNautilus::s_provider = nullptr;

TEST_F(ShellExtNautilus, ItemsMatchTheExtensionsMenuAndStartTheProgram)
{
    const std::string dir = MakeFolder("nautilus files");
    // The second name begins with a dash and contains spaces and double quotes, so it could be
    // taken for a switch or split if it were passed on carelessly.
    for (const char* name : {"a.txt", "-b \"c\".txt"})
        WriteFile(dir + "/" + name, "x");

    GList* items = ItemsFor({dir + "/a.txt", dir + "/-b \"c\".txt"});
    ASSERT_EQ(g_list_length(items), 1u);
    EXPECT_EQ(Property(items, "label"), "Quillmark Pro...");
    EXPECT_EQ(Property(items, "tip"), "Quillmark Pro");
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
    std::vector<std::string> arguments;
    ASSERT_TRUE(WaitForRecording(arguments));
    // With several names the folder comes first and each name follows in its own quotes, separated
    // by semicolons. The inner quotes are doubled, so -b "c".txt arrives as "-b ""c"".txt".
    EXPECT_THAT(arguments, ElementsAre("-bb", "-p", "\"" + dir + "\";\"a.txt\";\"-b \"\"c\"\".txt\""));
    g_list_free_full(items, g_object_unref);

    items = ItemsFor({dir});
    ASSERT_EQ(g_list_length(items), 1u);
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
    ASSERT_TRUE(WaitForRecording(arguments));
    // A single folder adds "-d" in front, and the value becomes the quoted folder with a closing
    // slash, followed by an unquoted *.* mask.
    EXPECT_THAT(arguments, ElementsAre("-d", "-bb", "-p", "\"" + dir + "/\";*.*"));
    g_list_free_full(items, g_object_unref);
}

// Names that read as masks or switches reach the program as names: the folder and each name in
// double quotes (a quote inside doubled), in one value after "-p" that starts with a quote.
TEST_F(ShellExtNautilus, SelectedNamesReachTheProgramAsNames)
{
    const std::string dir = MakeFolder("mask-like names");
    qmtest::MakeMaskLikeNamesFolder(dir);
    // The opening quote is left unclosed on purpose. A single file continues the path inside it,
    // as in "dir/-rf", while several names close it after the folder, as in
    // "dir";"-rf";"semi;*.txt".
    const std::string q = "\"" + dir;
    struct Case {
        std::vector<std::string> names;
        std::string value;
    };
    // The cases cover names with a semicolon, a star, a leading dash, a quote and a tilde. A lone
    // "*.txt" keeps its star inside the quotes, unlike the bare *.* expected for a folder above.
    const Case cases[] = {
        {{"-rf", "semi;*.txt"}, q + "\";\"-rf\";\"semi;*.txt\""},
        {{"a;b.txt"}, q + "/a;b.txt\""},
        {{"*.txt"}, q + "/*.txt\""},
        {{"-rf"}, q + "/-rf\""},
        {{"*.txt", "a;b.txt", "\"quoted\".txt", "~tilde.txt"},
         q + "\";\"*.txt\";\"a;b.txt\";\"\"\"quoted\"\".txt\";\"~tilde.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> paths;
        for (const std::string& name : c.names)
            paths.push_back(dir + "/" + name);
        GList* items = ItemsFor(paths);
        ASSERT_EQ(g_list_length(items), 1u);
        nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
        std::vector<std::string> arguments;
        // Waiting also removes the recording, so each round of the loop reads the arguments of its
        // own start.
        ASSERT_TRUE(WaitForRecording(arguments));
        EXPECT_THAT(arguments, ElementsAre("-bb", "-p", c.value));
        g_list_free_full(items, g_object_unref);
    }
}

TEST_F(ShellExtNautilus, ConfiguredMenuTextIsShownWithoutItsAccessKey)
{
    // The default value of this key supplies the menu text. In it a single "&" marks the access
    // key and "&&" stands for one visible "&".
    WriteMachineRegistry(
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\QmExt\\0]\n"
        "@=&Search && Replace...\n");
    GList* items = ItemsFor({MakeFolder("nautilus files")});
    ASSERT_EQ(g_list_length(items), 1u);
    // The mark before "Search" goes away and the doubled one shrinks to one, because the file
    // manager's label should show plain text.
    EXPECT_EQ(Property(items, "label"), "Search & Replace...");
    // The help text loses only the first "&", as the extension gives it.
    EXPECT_EQ(Property(items, "tip"), "Search && Replace");
    g_list_free_full(items, g_object_unref);
}

// One remote file is enough to refuse the whole selection: the second entry is a local folder,
// which alone would get an item.
TEST_F(ShellExtNautilus, RemoteFilesGetNoItem)
{
    GList* files = g_list_append(nullptr, MakeFileInfo(g_file_new_for_uri("sftp://host/dir/a.txt")));
    files = g_list_append(files, MakeFileInfo(g_file_new_for_path(MakeFolder("nautilus files").c_str())));
    // A null list is an empty GList, so there are no items to free here, only the file-info
    // objects.
    EXPECT_EQ(nautilus_menu_provider_get_file_items(s_provider, files), nullptr);
    g_list_free_full(files, g_object_unref);
    // A short wait is enough to notice a start made while the provider was being asked, as no item
    // was activated.
    EXPECT_TRUE(NothingStarted(200));
}

} // namespace
