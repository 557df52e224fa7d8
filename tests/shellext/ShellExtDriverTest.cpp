// libqmext64.so loaded by path and driven as the file manager drives it: class factory, the selection
// as a dropped-files data object, the menu, its strings, the command, and the release of everything.
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shellext/DropNames.h"
#include "shellext/ShellExtTestSupport.h"
#include "shellext/ShellSelection.h"

using namespace shellext_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Loads the built extension library and exercises it through its COM interfaces, as a file manager
// would. The fixture opens the library once for the suite, resets the registry files and the
// recording before its tests, and afterwards checks that no object is still alive. A typical test
// takes an object from the class factory, gives it a fake data object holding the selected names,
// asks it for its menu and invokes the command. That command starts a recorder in place of the
// main program, and the arguments it received are compared with the expected ones.
constexpr CLSID kClsid = ParseGuid("{A90D5EAA-A1D7-11CF-8DC1-00805FC2353F}");
// The section header ends in a newline so that a test can append the value lines directly; "@="
// sets the key's default value, which holds the menu text.
const char* const kMenuKey =
    "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\QmExt\\0]\n";

class ShellExtDriver : public ::testing::Test {
protected:
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test, and
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so the tests reach the entry
    // points through dlsym.
    static void SetUpTestSuite()
    {
        s_library = dlopen(QMEXT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_library, nullptr) << dlerror();
        s_getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(s_library, "DllGetClassObject"));
        s_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(s_library, "DllCanUnloadNow"));
        ASSERT_NE(s_getClassObject, nullptr);
        ASSERT_NE(s_canUnloadNow, nullptr);
    }
    static void TearDownTestSuite()
    {
        // The handle is null when dlopen failed, and then there is nothing to ask or close.
        // Otherwise the library must report itself idle before it is unmapped, since a live object
        // would be left with its code gone.
        if (s_library) {
            EXPECT_EQ(s_canUnloadNow(), S_OK);
            dlclose(s_library);
            s_library = nullptr;
        }
    }

    // Several tests write their own registry files, so both are reset here; an empty machine text
    // stands for no machine file. The old recording is cleared so that a test cannot read the
    // arguments of an earlier one.
    void SetUp() override
    {
        WriteUserRegistry(RecorderRegistry());
        WriteMachineRegistry("");
        ClearRecording();
    }
    // S_OK means that no object is counted as alive, so one missed Release, in the test or in the
    // library, fails the test that caused it.
    void TearDown() override { EXPECT_EQ(s_canUnloadNow(), S_OK) << "an object outlived its test"; }

    // A new extension object through the class factory, as IShellExtInit.
    IShellExtInit* Create()
    {
        // The checks are EXPECT because ASSERT returns without a value and so works only in void
        // functions. The caller gets the single reference to the object and must release it.
        IClassFactory* factory = nullptr;
        EXPECT_EQ(s_getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        if (!factory)
            return nullptr;
        IShellExtInit* init = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
        // The factory is needed only for the creation; from here the new object alone keeps the
        // library in use.
        factory->Release();
        return init;
    }

    // The menu comes with its own reference to the same object, so the caller releases both
    // pointers, in either order.
    static IContextMenu* MenuOf(IShellExtInit* init)
    {
        IContextMenu* menu = nullptr;
        EXPECT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
        return menu;
    }

    // Takes over the caller's reference to the data object, so a freshly made one can be passed
    // inline. Tests that look at the data object afterwards call Initialize themselves.
    static HRESULT InitializeWith(IShellExtInit* init, IDataObject* data)
    {
        const HRESULT result = init->Initialize(nullptr, data, nullptr);
        if (data)
            data->Release(); // the extension holds its own reference
        return result;
    }

    static HRESULT Invoke(IContextMenu* menu, UINT offset)
    {
        // The value initialization leaves the unused fields zero. MakeIntVerb stores the command's
        // offset in the pointer field, which is how a menu choice is told from a verb given by
        // name.
        CMINVOKECOMMANDINFO info{};
        info.cbSize = sizeof info;
        info.lpVerb = MakeIntVerb(offset);
        return menu->InvokeCommand(&info);
    }

    // The arguments the main program gets for this selection.
    std::vector<std::string> ArgumentsFor(const std::vector<std::string>& names, bool wide = false)
    {
        IShellExtInit* init = Create();
        EXPECT_EQ(InitializeWith(init, CFakeDataObject::FromNames(names, wide)), S_OK);
        IContextMenu* menu = MenuOf(init);
        // The menu's reference keeps the object and its selection alive, so the command must work
        // after the first interface is gone.
        init->Release();
        EXPECT_EQ(Invoke(menu, 0), S_OK);
        menu->Release();
        std::vector<std::string> arguments;
        // A missing recording fails the test, while a recorder started without arguments succeeds
        // with an empty list. Cases that expect an empty list therefore still require the program
        // to start.
        EXPECT_TRUE(WaitForRecording(arguments)) << "the recorder did not start";
        return arguments;
    }

    static void* s_library;
    static DllGetClassObjectFn s_getClassObject;
    static DllCanUnloadNowFn s_canUnloadNow;
};

void* ShellExtDriver::s_library = nullptr;
DllGetClassObjectFn ShellExtDriver::s_getClassObject = nullptr;
DllCanUnloadNowFn ShellExtDriver::s_canUnloadNow = nullptr;

// A folder with a.txt and b.txt, made once.
std::string Folder()
{
    // The static is initialized on the first call, so the files exist whichever test runs first or
    // alone.
    static const std::string folder = [] {
        const std::string dir = MakeFolder("d");
        WriteFile(dir + "/a.txt", "a");
        WriteFile(dir + "/b.txt", "b");
        MakeFolder("d/sub");
        return dir;
    }();
    return folder;
}

TEST_F(ShellExtDriver, ClassFactoryAnswersOnlyItsClassAndInterfaces)
{
    // The pointer starts as a non-null dummy, so the null found after a refusal must have been
    // written by the library.
    void* object = reinterpret_cast<void*>(1);
    // An interface id stands in for a class the library does not offer; the next call has the
    // right class but asks for an interface the factory lacks.
    EXPECT_EQ(s_getClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(s_getClassObject(kClsid, IID_IShellExtInit, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(s_canUnloadNow(), S_OK) << "a refused factory is freed";

    IUnknown* unknown = nullptr;
    ASSERT_EQ(s_getClassObject(kClsid, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(s_canUnloadNow(), S_FALSE);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // One reference is left because QueryInterface added its own to the same factory object.
    EXPECT_EQ(unknown->Release(), 1u);
    // No matching unlock follows, yet the library must report itself unloadable once the factory
    // is gone, so an accepted lock is not counted.
    EXPECT_EQ(factory->LockServer(1), S_OK);

    IUnknown* outer = unknown; // any non-null outer object asks for aggregation
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IShellExtInit, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    // The object is refused for its interface rather than its class. The S_OK at the end of the
    // test shows that nothing created for this call was left behind.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu2, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(s_canUnloadNow(), S_OK);
}

TEST_F(ShellExtDriver, ObjectAnswersItsInterfacesAndCountsItsLife)
{
    IShellExtInit* init = Create();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(s_canUnloadNow(), S_FALSE);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // COM identifies an object by its IUnknown pointer, so the address matters here and not just
    // the success of the query.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(init)) << "IUnknown is the IShellExtInit part";
    IContextMenu* menu = MenuOf(init);
    ASSERT_NE(menu, nullptr);
    IShellExtInit* back = nullptr;
    // Going from the menu back to the first interface must reach the same object, since queries
    // have to work in both directions.
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, init);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(menu->QueryInterface(IID_IContextMenu2, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(menu->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);

    back->Release();
    unknown->Release();
    menu->Release();
    // Four references were taken: the creation, unknown, menu and back. Three are released, so the
    // object still counts as alive until init goes.
    EXPECT_EQ(s_canUnloadNow(), S_FALSE);
    EXPECT_EQ(init->Release(), 0u);
    EXPECT_EQ(s_canUnloadNow(), S_OK);
}

TEST_F(ShellExtDriver, MenuFlagsDecideWhetherTheItemIsAdded)
{
    struct Case {
        UINT flags;
        HRESULT result;
    };
    // The flags count in combination: CMF_DEFAULTONLY alone suppresses the item, but together with
    // CMF_EXPLORE it does not.
    const Case cases[] = {
        {CMF_NORMAL, 1},
        {CMF_EXPLORE, 1},
        {CMF_VERBSONLY, 1},
        {CMF_DEFAULTONLY | CMF_EXPLORE, 1},
        {CMF_NORMAL | 0x100, 1}, // bits above the low four do not count
        {CMF_DEFAULTONLY, 0},
        {CMF_NOVERBS, 0},
        {CMF_DEFAULTONLY | CMF_NOVERBS, 0},
    };
    IShellExtInit* init = Create();
    ASSERT_EQ(InitializeWith(init, CFakeDataObject::FromNames({Folder() + "/a.txt"})), S_OK);
    IContextMenu* menu = MenuOf(init);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HMENU popup = CreatePopupMenu();
        // Two entries are present beforehand so that the insert position can be checked as well as
        // the added text.
        InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING, 1, "Open");
        InsertMenuA(popup, 1, MF_BYPOSITION | MF_STRING, 2, "Copy");
        // The result is the number of command ids used, 1 for the item, as the separator needs
        // none. Inserting at position 1 puts the separator at 1 and the item at 2, and pushes
        // "Copy" from 1 to 3, which gives 4 entries.
        EXPECT_EQ(menu->QueryContextMenu(popup, 1, 100, 200, c.flags), c.result);
        if (c.result == 1) {
            // This one is ASSERT because the lines below dereference the entries at positions 1 to
            // 3.
            ASSERT_EQ(GetMenuItemCount(popup), 4);
            EXPECT_TRUE(GetMenuEntry(popup, 1)->separator);
            EXPECT_FALSE(GetMenuEntry(popup, 2)->separator);
            EXPECT_EQ(GetMenuEntry(popup, 2)->id, 100u);
            EXPECT_EQ(GetMenuEntry(popup, 2)->text, "&Quillmark Pro...");
            EXPECT_EQ(GetMenuEntry(popup, 3)->text, "Copy");
        } else {
            EXPECT_EQ(GetMenuItemCount(popup), 2);
        }
        DestroyMenu(popup);
    }
    menu->Release();
    init->Release();
}

// The help text cut as the shell gets it: at most 19 bytes of UTF-8 (never inside a character), or 19
// UTF-16 units, before the terminating NUL.
std::string NarrowCut(std::string text)
{
    // A text of exactly 19 bytes still fits, because the limit leaves out the terminating NUL.
    if (text.size() <= 19)
        return text;
    size_t length = 19;
    // text[length] is the first byte dropped. While it is a UTF-8 continuation byte the cut lies
    // inside a character and moves back. In "Grüße aus Köln ñandú" bytes 18 and 19 form the "ñ",
    // so the cut moves from 19 to 18 and the whole letter goes.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

std::u16string WideCut(const std::string& text)
{
    std::u16string wide = Utf8ToUtf16(text);
    // Counted in UTF-16 units, "Grüße aus Köln ñandú" has 20, so only the last letter is lost,
    // where the 8-bit form already ends before the "ñ".
    if (wide.size() > 19)
        wide.resize(19);
    return wide;
}

// The menu text and help text for a configured menu text; the help text in every kind, 8-bit and wide.
TEST_F(ShellExtDriver, MenuAndHelpTextsFollowTheConfiguredText)
{
    struct Case {
        const char* registry; // null: no machine file
        const char* menuText;
        const char* help; // before it is cut to the shell's length
    };
    // An empty value and a key without a default value both fall back to the built-in text. The
    // help text loses the first ampersand and ends before the first dot, so "Search && Replace."
    // gives "Search & Replace" and "Ver. 2 &Search" gives "Ver".
    const Case cases[] = {
        {nullptr, "&Quillmark Pro...", "Quillmark Pro"},
        {"@=\n", "&Quillmark Pro...", "Quillmark Pro"},
        {"Other=x\n", "&Quillmark Pro...", "Quillmark Pro"},
        {"@=&Find Here...\n", "&Find Here...", "Find Here"},
        {"@=Search && Replace.\n", "Search && Replace.", "Search & Replace"},
        {"@=Ver. 2 &Search\n", "Ver. 2 &Search", "Ver"},
        {"@=&Abcdefghijklmnopqrstuvwxyz\n", "&Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqrstuvwxyz"},
        {"@=&Grüße aus Köln ñandú...\n", "&Grüße aus Köln ñandú...", "Grüße aus Köln ñandú"},
        {"@=&Find \xF0\x9F\x94\x8D here and there\n", "&Find \xF0\x9F\x94\x8D here and there",
         "Find \xF0\x9F\x94\x8D here and there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry ? c.registry : "(none)");
        // Written before the object is created. The library stays loaded through all cases, so a
        // text remembered from an earlier object would show up here.
        WriteMachineRegistry(c.registry ? std::string(kMenuKey) + c.registry : std::string());
        IShellExtInit* init = Create();
        IContextMenu* menu = MenuOf(init);
        HMENU popup = CreatePopupMenu();
        // No selection has been given: the menu and its texts do not depend on one. A range
        // holding the single id 7 is enough, and in the empty popup the item follows the separator
        // at position 1.
        ASSERT_EQ(menu->QueryContextMenu(popup, 0, 7, 7, CMF_NORMAL), 1);
        EXPECT_EQ(GetMenuEntry(popup, 1)->text, c.menuText);
        DestroyMenu(popup);

        char narrow[64];
        // The verb kinds are answered with the same text as the help kinds. The buffer has 64
        // bytes, so the cut at 19 comes from the extension and not from the size passed in.
        for (UINT kind : {GCS_HELPTEXTA, GCS_VERBA}) {
            // The filler leaves no NUL in the buffer, so the string can end only where the call
            // terminated it.
            std::memset(narrow, 'X', sizeof narrow);
            ASSERT_EQ(menu->GetCommandString(0, kind, nullptr, narrow, sizeof narrow), S_OK);
            EXPECT_EQ(std::string(narrow), NarrowCut(c.help));
        }
        char16_t wide[64];
        for (UINT kind : {GCS_HELPTEXTW, GCS_VERBW}) {
            std::fill(std::begin(wide), std::end(wide), u'X');
            // The interface takes a char pointer for wide text too, but the size is then counted
            // in characters: 64 here, not 128.
            ASSERT_EQ(menu->GetCommandString(0, kind, nullptr, reinterpret_cast<char*>(wide), 64), S_OK);
            EXPECT_EQ(std::u16string(wide), WideCut(c.help));
        }
        menu->Release();
        init->Release();
    }
}

TEST_F(ShellExtDriver, CommandStringsRespectTheBufferAndTheKind)
{
    IShellExtInit* init = Create();
    IContextMenu* menu = MenuOf(init);
    char narrow[8];
    std::memset(narrow, 'X', sizeof narrow);
    // A size of 5 leaves room for four characters and the NUL at index 4, so index 5 must keep its
    // filler.
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 5), S_OK);
    EXPECT_EQ(std::string(narrow), "Quil");
    EXPECT_EQ(narrow[5], 'X') << "nothing past the given size";

    char16_t wide[8];
    std::fill(std::begin(wide), std::end(wide), u'X');
    // A size of 3 is two units and the NUL. Were it taken as bytes, fewer characters would fit.
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 3), S_OK);
    EXPECT_EQ(std::u16string(wide), u"Qu");
    EXPECT_EQ(wide[3], u'X');

    std::memset(narrow, 'X', sizeof narrow);
    EXPECT_EQ(menu->GetCommandString(0, GCS_VALIDATEA, nullptr, narrow, sizeof narrow), S_OK);
    EXPECT_EQ(menu->GetCommandString(0, GCS_VALIDATEW, nullptr, narrow, sizeof narrow), S_OK);
    EXPECT_EQ(narrow[0], 'X') << "a validation writes nothing";
    // With a size of zero there is no room even for the NUL, so the call succeeds and leaves the
    // buffer alone.
    EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 0), S_OK);
    EXPECT_EQ(narrow[0], 'X');
    // The menu has one command, at offset 0, so offset 1 is refused. Kind 3 in the next call is
    // none of the string kinds.
    EXPECT_EQ(menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, narrow, sizeof narrow), E_INVALIDARG);
    EXPECT_EQ(menu->GetCommandString(0, 3, nullptr, narrow, sizeof narrow), E_INVALIDARG);
    EXPECT_EQ(narrow[0], 'X');
    // The object is an IContextMenu2 inside, though it does not answer for that interface.
    EXPECT_EQ(static_cast<IContextMenu2*>(menu)->HandleMenuMsg(0, 0, 0), S_OK);
    menu->Release();
    init->Release();
}

// The arguments for each kind of selection, against the recorder standing in for the program.
TEST_F(ShellExtDriver, ArgumentsForEachKindOfSelection)
{
    const std::string d = Folder();
    // This file is never created, which is what makes the item unreadable.
    const std::string missing = d + "/no such file";
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> arguments;
    };
    // In a mixed selection the order matters: with a file first, the folder searched is the one
    // holding the file, but with a folder first it is that folder itself. Unreadable items are
    // dropped from a longer selection, while a single one is passed on as it is.
    const Case cases[] = {
        {"one file", {d + "/a.txt"}, {"-bb", "-p", "\"" + d + "/a.txt\""}},
        {"one folder", {d}, {"-d", "-bb", "-p", "\"" + d + "/\";*.*"}},
        {"one folder ending in /", {d + "/"}, {"-d", "-bb", "-p", "\"" + d + "/\";*.*"}},
        {"the root", {"/"}, {"-d", "-bb", "-p", "\"/\";*.*"}},
        {"two files", {d + "/a.txt", d + "/b.txt"}, {"-bb", "-p", "\"" + d + "\";\"a.txt\";\"b.txt\""}},
        {"a file, then a folder", {d + "/a.txt", d + "/sub"}, {"-d", "-bb", "-p", "\"" + d + "\";*.*"}},
        {"a folder first", {d + "/sub", d + "/a.txt"}, {"-d", "-bb", "-p", "\"" + d + "/sub/\";*.*"}},
        {"an unreadable item skipped",
         {missing, d + "/a.txt", d + "/b.txt"},
         {"-bb", "-p", "\"" + d + "\";\"a.txt\";\"b.txt\""}},
        {"every item unreadable", {missing, missing + "2"}, {}},
        {"one unreadable item, passed whole", {missing}, {"-bb", "-p", "\"" + missing + "\""}},
        {"no items", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs on a new object, so no selection carries over from the case before.
        EXPECT_THAT(ArgumentsFor(c.names), ElementsAreArray(c.arguments));
    }
    // UTF-16 names arrive as the same UTF-8 paths.
    EXPECT_THAT(ArgumentsFor({d + "/a.txt", d + "/b.txt"}, true),
                ElementsAre("-bb", "-p", "\"" + d + "\";\"a.txt\";\"b.txt\""));
}

TEST_F(ShellExtDriver, ALongListGivesWayToAStar)
{
    // "-bb -p\"" and the quoted folder with ";" make up the length the quoted names are added to;
    // 2030 is the limit.
    const std::string dir = MakeFolder("long");
    const std::string quotedDir = "\"" + dir + "\"";
    const size_t before = 4 + 4 + quotedDir.size() + 1;
    std::vector<std::string> names;
    std::string list;
    // An entry takes at most 15 characters with its quotes and separator, so the total stops
    // between 1991 and 2005 and leaves space for one last name of adjustable length.
    for (int i = 0; list.size() + before <= 2030 - 40; ++i) {
        const std::string name = "file" + std::to_string(1000 + i) + ".txt";
        WriteFile(dir + "/" + name, "");
        // The selection holds full paths, whereas the expected list holds bare names, since the
        // folder is passed once in front.
        names.push_back(dir + "/" + name);
        list += (list.empty() ? "\"" : ";\"") + name + "\"";
    }
    // A last name that makes the total exactly 2030 keeps the list; one more character replaces it.
    const size_t room = 2030 - before - list.size() - 3;
    // The 3 taken off for room are the separator and two quotes around the last name, and the 4
    // here is ".txt". The name is thus exactly room characters long and brings the total to 2030.
    std::string fitting = std::string(room - 4, 'n') + ".txt";
    WriteFile(dir + "/" + fitting, "");
    names.push_back(dir + "/" + fitting);
    EXPECT_THAT(ArgumentsFor(names),
                ElementsAre("-bb", "-p", quotedDir + ";" + list + ";\"" + fitting + "\""));
    // The total is now 2031, so the whole list gives way to "*" and not just the name that did not
    // fit.
    names.back() = dir + "/" + fitting + "x";
    WriteFile(names.back(), "");
    EXPECT_THAT(ArgumentsFor(names), ElementsAre("-bb", "-p", quotedDir + ";*"));
}

TEST_F(ShellExtDriver, NamesArriveIntactWithoutAShell)
{
    const std::string dir = MakeFolder("odd names");
    // These names contain a leading dash, a quote, shell substitutions, separators, wildcards and
    // a line break. Each must arrive inside one argument, unsplit and unexpanded.
    const std::vector<std::string> odd = {"-o evil.txt", "quote\"d.txt", "it's $(touch pwned) `id`.txt",
                                          "semi\\colon & pipe | star *.txt", "new\nline.txt"};
    for (const std::string& name : odd) {
        SCOPED_TRACE(name);
        WriteFile(dir + "/" + name, "");
        EXPECT_THAT(ArgumentsFor({dir + "/" + name}), ElementsAre("-bb", "-p", QuoteName(dir + "/" + name)));
    }
    // Written out in full rather than through QuoteName: a quote inside a name is doubled, and the
    // leading dash stands behind an opening quote.
    EXPECT_THAT(ArgumentsFor({dir + "/" + odd[0], dir + "/" + odd[1]}),
                ElementsAre("-bb", "-p", "\"" + dir + "\";\"-o evil.txt\";\"quote\"\"d.txt\""));
    struct stat info;
    // Had a shell run the substitution in the third name, it would have created this file, either
    // in the folder or in the working directory, so both are checked.
    EXPECT_NE(stat((dir + "/pwned").c_str(), &info), 0);
    EXPECT_NE(stat("pwned", &info), 0);
}

TEST_F(ShellExtDriver, InstallPathComesFromTheUserRegistry)
{
    // An install path written with its trailing "/" names the same program.
    WriteUserRegistry("[Software\\Velmor Software Inc.\\QmPro\\Flags]\nInstall Path=" + RecorderFolder() +
                      "/\n");
    EXPECT_THAT(ArgumentsFor({Folder() + "/a.txt"}), ElementsAre("-bb", "-p", "\"" + Folder() + "/a.txt\""));
}

TEST_F(ShellExtDriver, InvokeRefusesVerbsAndStartsBareForOtherOffsets)
{
    IShellExtInit* init = Create();
    ASSERT_EQ(InitializeWith(init, CFakeDataObject::FromNames({Folder() + "/a.txt"})), S_OK);
    IContextMenu* menu = MenuOf(init);
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // A real string pointer, meaning a verb by name, which the extension does not accept.
    info.lpVerb = "open";
    EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_EQ(menu->InvokeCommand(nullptr), E_INVALIDARG);
    // Checked before the next command, which does start the recorder; it covers both refusals
    // above.
    EXPECT_TRUE(NothingStarted());

    // An offset other than 0 starts the program without arguments, even though this object has a
    // selection.
    EXPECT_EQ(Invoke(menu, 1), S_OK);
    std::vector<std::string> arguments;
    ASSERT_TRUE(WaitForRecording(arguments));
    EXPECT_TRUE(arguments.empty());
    menu->Release();
    init->Release();
}

TEST_F(ShellExtDriver, AMissingProgramIsNotReported)
{
    WriteUserRegistry("[Software\\Velmor Software Inc.\\QmPro\\Flags]\nInstall Path=" + MakeFolder("empty") +
                      "\n");
    IShellExtInit* init = Create();
    ASSERT_EQ(InitializeWith(init, CFakeDataObject::FromNames({Folder() + "/a.txt"})), S_OK);
    IContextMenu* menu = MenuOf(init);
    // The folder holds no program, yet the command still answers S_OK, so the host learns nothing
    // of the failed start.
    EXPECT_EQ(Invoke(menu, 0), S_OK);
    // A relative install path would be looked up in the host's working folder: nothing is started.
    WriteUserRegistry("[Software\\Velmor Software Inc.\\QmPro\\Flags]\nInstall Path=install dir\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working folder is moved to the scratch root so that a lookup relative to it would search
    // among the test's own files.
    ASSERT_EQ(chdir(ScratchRoot().c_str()), 0);
    // EXPECT lets a failure here still reach the chdir back; otherwise later tests would run in
    // the wrong folder. The check after it covers both commands of this test.
    EXPECT_EQ(Invoke(menu, 0), S_OK);
    EXPECT_TRUE(NothingStarted());
    ASSERT_EQ(chdir(previous), 0);
    menu->Release();
    init->Release();
}

// Each object keeps its own selection; a failed Initialize leaves it as it was.
TEST_F(ShellExtDriver, SelectionsBelongToTheirObjectAndSurviveRefusedData)
{
    const std::string d = Folder();
    IShellExtInit* first = Create();
    IShellExtInit* second = Create();
    ASSERT_EQ(InitializeWith(first, CFakeDataObject::FromNames({d + "/a.txt"})), S_OK);
    ASSERT_EQ(InitializeWith(second, CFakeDataObject::FromNames({d})), S_OK);

    // Only the first field of the block's header, the offset of the names. The length is given
    // because the text contains NULs.
    const std::string head(reinterpret_cast<const char*>("\x14\0\0\0"), 4);
    std::string noTerminator = BlockBytes({d + "/b.txt"});
    noTerminator.resize(noTerminator.size() - 2); // both NULs gone
    std::string pastEnd = BlockBytes({d + "/b.txt"});
    // Overwrites the low byte of the offset at which the names start, to move it beyond the data.
    pastEnd[0] = char(0x7F);
    std::string wideOdd = BlockBytes({d + "/b.txt"}, true);
    // The wide list ends in two NUL units, four bytes. Taking away three leaves half a unit, so no
    // terminator is complete.
    wideOdd.resize(wideOdd.size() - 3);
    // The header is 20 bytes long: the 19 zero bytes fall one short of it, and the last block has
    // a full header whose names offset is 0.
    const std::vector<std::string> refused = {std::string(),
                                              head,
                                              std::string(19, '\0'),
                                              noTerminator,
                                              pastEnd,
                                              wideOdd,
                                              std::string(4, '\0') + std::string(16, '\0')};
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        CFakeDataObject* data = CFakeDataObject::FromBytes(refused[i]);
        // With the second reference, a surplus Release inside Initialize would not free the object
        // before its call count is read.
        data->AddRef();
        EXPECT_EQ(first->Initialize(nullptr, data, nullptr), E_FAIL);
        // The data is asked for once, so the refusal comes from its contents and is not followed
        // by another request.
        EXPECT_EQ(data->getDataCalls, 1);
        data->Release();
        data->Release();
    }
    EXPECT_EQ(InitializeWith(first, CFakeDataObject::Failing()), E_FAIL);
    EXPECT_EQ(first->Initialize(nullptr, nullptr, nullptr), E_FAIL);

    // The refused blocks that carry a name all name b.txt, so a partly accepted one would replace
    // a.txt in these arguments.
    IContextMenu* menu = MenuOf(first);
    EXPECT_EQ(Invoke(menu, 0), S_OK);
    std::vector<std::string> arguments;
    ASSERT_TRUE(WaitForRecording(arguments));
    EXPECT_THAT(arguments, ElementsAre("-bb", "-p", "\"" + d + "/a.txt\""));
    menu->Release();

    // The second object took no part in the refusals and must still have its folder.
    menu = MenuOf(second);
    EXPECT_EQ(Invoke(menu, 0), S_OK);
    ASSERT_TRUE(WaitForRecording(arguments));
    EXPECT_THAT(arguments, ElementsAre("-d", "-bb", "-p", "\"" + d + "/\";*.*"));
    menu->Release();
    first->Release();
    second->Release();
}

TEST_F(ShellExtDriver, TheDataObjectIsHeldUntilReplacedOrReleased)
{
    IShellExtInit* init = Create();
    CFakeDataObject* one = CFakeDataObject::FromNames({Folder() + "/a.txt"});
    CFakeDataObject* two = CFakeDataObject::FromNames({Folder() + "/b.txt"});
    // Initialize is called directly because the test needs its own references to read the counts.
    // Each count of 2 below is one for the test and one for the extension.
    ASSERT_EQ(init->Initialize(nullptr, one, nullptr), S_OK);
    EXPECT_EQ(one->references(), 2u);
    ASSERT_EQ(init->Initialize(nullptr, two, nullptr), S_OK);
    EXPECT_EQ(one->references(), 1u);
    EXPECT_EQ(two->references(), 2u);
    // This is the object's last reference, so its destruction must give back the data object it
    // still held.
    init->Release();
    EXPECT_EQ(two->references(), 1u);
    one->Release();
    two->Release();
}

TEST_F(ShellExtDriver, AMissingOrUnreadableRegistryGivesTheDefaults)
{
    const std::string machine = MakeFolder("sys1/Quillmark") + "/registry.ini";
    for (const char* state : {"missing", "a folder", "not an INI file"}) {
        SCOPED_TRACE(state);
        // Removes the file written in an earlier round, so that the folder can be made under the
        // same name.
        WriteMachineRegistry("");
        if (std::string(state) == "a folder")
            mkdir(machine.c_str(), 0700);
        // The explicit length carries the embedded NUL into the file; without it the text would
        // end there.
        if (std::string(state) == "not an INI file")
            WriteFile(machine, std::string("\xff\xfe[\0garbage", 10));
        IShellExtInit* init = Create();
        IContextMenu* menu = MenuOf(init);
        HMENU popup = CreatePopupMenu();
        ASSERT_EQ(menu->QueryContextMenu(popup, 0, 1, 1, CMF_NORMAL), 1);
        EXPECT_EQ(GetMenuEntry(popup, 1)->text, "&Quillmark Pro...");
        DestroyMenu(popup);
        menu->Release();
        init->Release();
        // Takes effect only in the round that made a folder; in the others the call fails and
        // changes nothing.
        rmdir(machine.c_str());
    }
    // The second configuration folder answers when the first has no such file.
    WriteMachineRegistry("");
    const std::string second = MakeFolder("sys2/Quillmark") + "/registry.ini";
    WriteFile(second, std::string(kMenuKey) + "@=&Second...\n");
    IShellExtInit* init = Create();
    IContextMenu* menu = MenuOf(init);
    HMENU popup = CreatePopupMenu();
    ASSERT_EQ(menu->QueryContextMenu(popup, 0, 1, 1, CMF_NORMAL), 1);
    EXPECT_EQ(GetMenuEntry(popup, 1)->text, "&Second...");
    DestroyMenu(popup);
    menu->Release();
    init->Release();
    // Left in place, this file would answer in later tests that expect the defaults, since they
    // leave the first folder without one.
    unlink(second.c_str());
}

TEST(ShellExtExports, OnlyTheTwoEntryPointsAreExported)
{
    // The path is quoted because popen passes the command to a shell. With these options nm lists
    // just the dynamic symbols the library defines.
    const std::string command = std::string("nm -D --defined-only '") + QMEXT_LIBRARY + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[4000];
        // The widths leave one byte for the NUL in each array. Lines that lack one of the three
        // fields are passed over.
        if (sscanf(line, "%63s %7s %3999s", address, type, name) == 3)
            names.push_back(name);
    }
    // A nonzero status means that nm failed or could not be run, and the list would then prove
    // nothing.
    ASSERT_EQ(pclose(pipe), 0);
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("DllCanUnloadNow", "DllGetClassObject"));
}

} // namespace
