// The COM-like layer a host and the extension share: identifiers, the dropped-files block, menus and
// the registry stand-in.
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shellext/DropNames.h"
#include "shellext/Registry.h"
#include "shellext/ShellExtTestSupport.h"

using namespace shellext_test;

namespace {

TEST(ShellExtShim, GuidsParseToTheirFields)
{
    // The constexpr makes the parse run at compile time, so a wrong field stops the build instead
    // of failing a test. The fourth group "8DC1" fills Data4[0] and Data4[1], and the last group
    // fills the other six bytes, ending with 3F in Data4[7].
    constexpr GUID id = ParseGuid("{A90D5EAA-A1D7-11CF-8DC1-00805FC2353F}");
    static_assert(id.Data1 == 0xA90D5EAA && id.Data2 == 0xA1D7 && id.Data3 == 0x11CF, "head fields");
    static_assert(id.Data4[0] == 0x8D && id.Data4[1] == 0xC1 && id.Data4[7] == 0x3F, "tail bytes");
    static_assert(IID_IContextMenu != IID_IContextMenu2, "distinct");
    static_assert(IID_IShellExtInit.Data1 == 0x000214E8 && IID_IShellExtInit.Data4[0] == 0xC0,
                  "standard value");
    // This parse is given lower-case digits, so the comparison also shows that letter case makes
    // no difference.
    EXPECT_EQ(ParseGuid("{0000010e-0000-0000-c000-000000000046}"), IID_IDataObject);
}

// Builds a block from raw bytes, exactly that size.
HDROP Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(0, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    return block;
}

TEST(ShellExtShim, DroppedFilesRoundTripNarrowAndWide)
{
    // Lengths are counted in UTF-8 bytes for both layouts: "/é/ü" is 6, not 4. The last name holds
    // a character above U+FFFF, which a single 16-bit unit cannot carry.
    const std::vector<std::string> names = {"/a b/c.txt", "/é/ü", "/x/\xF0\x9F\x94\x8D"};
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        HDROP drop = MakeHDrop(names, wide);
        ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 3u);
        for (UINT i = 0; i < 3; ++i) {
            const UINT length = DragQueryFileA(drop, i, nullptr, 0);
            ASSERT_EQ(length, names[i].size());
            // The filler makes the terminator visible: the comparison below expects a nul in the
            // last byte, where an untouched 'X' would fail. The returned length leaves that nul
            // out.
            std::string buffer(length + 1, 'X');
            EXPECT_EQ(DragQueryFileA(drop, i, &buffer[0], length + 1), length);
            EXPECT_EQ(buffer, names[i] + '\0');
        }
        EXPECT_EQ(DragQueryFileA(drop, 3, nullptr, 0), 0u);
        // Four bytes hold three characters and the nul, so "/a b/c.txt" is cut to "/a " and the
        // call returns 3.
        char small[4];
        EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 3u);
        EXPECT_STREQ(small, "/a ");
        GlobalFree(drop);
    }
    HDROP empty = MakeHDrop({});
    EXPECT_EQ(DragQueryFileA(empty, 0xFFFFFFFF, nullptr, 0), 0u);
    // The old entry shows that a successful read replaces what the vector held. A well-formed
    // block without names counts as success, unlike the malformed blocks in the next test.
    std::vector<std::string> read = {"stale"};
    EXPECT_TRUE(ReadDropNames(empty, read));
    EXPECT_TRUE(read.empty());
    GlobalFree(empty);
}

TEST(ShellExtShim, MalformedBlocksHoldNoNames)
{
    std::string good = BlockBytes({"/a", "/b"});
    std::string wide = BlockBytes({"/a"}, true);
    // The first four bytes of the head say where the name list starts. Each call changes a copy,
    // so the good block stays usable for the other cases.
    auto withOffset = [&](uint32_t offset) {
        std::string bytes = good;
        std::memcpy(&bytes[0], &offset, 4);
        return bytes;
    };
    // The names follow a 20-byte head as "/a", nul, "/b", nul, and one more nul ends the list.
    // Cutting one byte therefore loses the list end, and cutting two also leaves "/b"
    // unterminated. The huge offset is near the 32-bit limit: adding 16 to 0xFFFFFFF0 in 32 bits
    // gives 0, so a bounds check that adds first would let it pass.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", std::string()},
        {"short head", good.substr(0, 19)},
        {"head only", good.substr(0, 20)},
        {"no list end", good.substr(0, good.size() - 1)},
        {"no name end", good.substr(0, good.size() - 2)},
        {"offset past the end", withOffset(uint32_t(good.size() + 1))},
        {"offset into the head", withOffset(4)},
        {"offset at the end", withOffset(uint32_t(good.size()))},
        {"huge offset", withOffset(0xFFFFFFF0u)},
        {"wide without its end", wide.substr(0, wide.size() - 2)},
        {"wide cut inside a unit", wide.substr(0, wide.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        HDROP drop = Block(c.second);
        // A count of 0 alone does not tell a malformed block from an empty list; the false from
        // ReadDropNames does.
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
        std::vector<std::string> names;
        EXPECT_FALSE(ReadDropNames(drop, names));
        GlobalFree(drop);
    }
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(ShellExtShim, StorageMediumGoesBackToItsOwnerOrIsFreed)
{
    // The null third member means that no owner is named, so the release has to free the memory
    // itself and clear the handle.
    STGMEDIUM medium{TYMED_HGLOBAL, GlobalAlloc(0, 8), nullptr};
    ReleaseStgMedium(&medium); // freed (a leak would show under the sanitizers)
    EXPECT_EQ(medium.hGlobal, nullptr);
    CFakeDataObject* owner = CFakeDataObject::FromNames({});
    // One reference is for the medium to give back and one stays with the test. Without the
    // second, the release would delete the object before its count is read.
    owner->AddRef();
    HGLOBAL kept = GlobalAlloc(0, 8);
    STGMEDIUM owned{TYMED_HGLOBAL, kept, owner};
    ReleaseStgMedium(&owned);
    EXPECT_EQ(owner->references(), 1u);
    // With an owner named, ReleaseStgMedium leaves the memory alone, so the test still has to free
    // it.
    GlobalFree(kept);
    owner->Release();
}

TEST(ShellExtShim, MenusInsertByPosition)
{
    HMENU menu = CreatePopupMenu();
    EXPECT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 5, "b"));
    // Inserting at 0 again moves "b" to position 1, which is why id 5 is expected there below.
    EXPECT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 4, "a"));
    // A position past the end appends, so the separator lands at 2.
    EXPECT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    // Without MF_BYPOSITION the call is refused and adds nothing, so the count stays at 3.
    EXPECT_FALSE(InsertMenuA(menu, 0, MF_STRING, 6, "by command"));
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuEntry(menu, 0)->text, "a");
    EXPECT_EQ(GetMenuEntry(menu, 1)->id, 5u);
    EXPECT_TRUE(GetMenuEntry(menu, 2)->separator);
    EXPECT_EQ(GetMenuEntry(menu, 3), nullptr);
    EXPECT_EQ(GetMenuEntry(menu, -1), nullptr);
    DestroyMenu(menu);
}

// Reads a text value in two steps, first its size and then its bytes. On failure it returns empty
// text, and the code of the call that failed goes to status when the caller passed one.
std::string Read(HKEY root, const char* key, const char* value, LONG* status = nullptr)
{
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(root, key, 0, KEY_READ, &opened);
    std::string text;
    if (result == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        result = RegQueryValueExA(opened, value, nullptr, &type, nullptr, &size);
        if (result == ERROR_SUCCESS) {
            EXPECT_EQ(type, REG_SZ);
            text.assign(size, '\0');
            // The size counts the closing nul, so "machine" needs 8 bytes and 7 must be refused. A
            // variable of its own is passed because the call may write to it, while size is still
            // needed for the real read.
            DWORD tooSmall = size - 1;
            EXPECT_EQ(RegQueryValueExA(opened, value, nullptr, &type,
                                       reinterpret_cast<unsigned char*>(&text[0]), &tooSmall),
                      ERROR_MORE_DATA);
            result = RegQueryValueExA(opened, value, nullptr, &type,
                                      reinterpret_cast<unsigned char*>(&text[0]), &size);
            // Drops the closing nul, so the result compares equal to plain text.
            text.resize(size - 1);
        }
        RegCloseKey(opened);
    }
    if (status)
        *status = result;
    return text;
}

TEST(ShellExtShim, RegistryReadsSectionsAndValuesOfTheRightFile)
{
    // The "@" line is the key's default value, which is read below through both an empty and a
    // null value name.
    WriteUserRegistry("[Soft\\Key]\nName=user value\n@=default\nLong=" + std::string(1000, 'L') + "\n");
    WriteMachineRegistry("[Machine\\Key]\nName=machine\n");
    // This file goes into the second of the two system folders, while WriteMachineRegistry writes
    // to the first. A key present in both shows the search order, and a key present only here
    // shows that the search goes on.
    const std::string second = MakeFolder("sys2/Quillmark") + "/registry.ini";
    WriteFile(second, "[Machine\\Key]\nName=second\n[Only\\Second]\nName=from second\n");

    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Soft\\Key", "Name"), "user value");
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Soft\\Key", ""), "default");
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Soft\\Key", nullptr), "default");
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Soft\\Key", "Long"), std::string(1000, 'L')) << "no 260-byte limit";
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Machine\\Key", "Name"), "machine") << "the first folder wins";
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Only\\Second", "Name"), "from second");

    LONG status = 0;
    Read(HKEY_CURRENT_USER, "Machine\\Key", "Name", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << "the user file only";
    Read(HKEY_CURRENT_USER, "Soft\\Key", "Missing", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    Read(HKEY_CURRENT_USER, "Soft", "Name", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << "a key path is matched whole";
    // Starts as a non-null handle so that the check below can tell that a failed open clears it.
    HKEY opened = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(uintptr_t{0x80000003}), "Soft\\Key", 0, KEY_READ, &opened),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
    // WriteMachineRegistry leaves this second file alone, so it is removed by hand; later tests in
    // the same process would otherwise still find its keys.
    unlink(second.c_str());
    WriteUserRegistry("");
    WriteMachineRegistry("");
}

} // namespace
