/*
 * Gives the extension its link to the system: registry strings, file kinds, the library's own
 * folder and the start of the main program. LaunchMainProgram asks GetMainProgramPath for the
 * program, which prefers the install folder from the registry and falls back to the folder this
 * library was loaded from. Lookups report failure as false or an empty string, which the callers
 * replace with defaults.
 */
#include "shellext/ShellExtServices.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <glib.h>
#include <sys/stat.h>

#include "shellext/Registry.h"

namespace {

constexpr const char* kMenuKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\QmExt\\0";
constexpr const char* kFlagsKey = "Software\\Velmor Software Inc.\\QmPro\\Flags";
constexpr const char* kMainProgram = "Quillmark64";

void EndWithSlash(std::string& path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
}

} // namespace

bool ReadRegistryString(HKEY root, const char* keyPath, const char* valueName, std::string& value)
{
    value.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool ok = false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and just learns the type and size; the second fetches the
    // text.
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size > 0) {
        std::string buffer(size, '\0');
        if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<unsigned char*>(&buffer[0]),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // The size includes the NUL, so "abc" arrives as 4 bytes and is cut to 3. Without the
            // cut, the NUL would stay inside the string and spoil any text appended to it.
            buffer.resize(buffer.find('\0') == std::string::npos ? buffer.size() : buffer.find('\0'));
            value = buffer;
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

std::string GetMenuText()
{
    std::string text;
    // The result can be ignored because text stays empty on failure. The empty value name selects
    // the key's default value.
    ReadRegistryString(HKEY_LOCAL_MACHINE, kMenuKey, "", text);
    return text;
}

ItemKind GetItemKind(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links: a link to a folder counts as a folder, and a dangling one as
    // unreadable.
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return ItemKind::Unreadable;
    return S_ISDIR(info.st_mode) ? ItemKind::Folder : ItemKind::File;
}

std::string GetModuleFolder()
{
    Dl_info info{};
    // The function's own address lies in this library, so dladdr names the library's file rather
    // than the host program.
    if (!dladdr(reinterpret_cast<void*>(&GetModuleFolder), &info) || !info.dli_fname)
        return std::string();
    char* real = realpath(info.dli_fname, nullptr);
    if (!real)
        return std::string();
    std::string path = real;
    std::free(real);
    const size_t slash = path.rfind('/');
    // The slash is kept, so the program name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetMainProgramPath()
{
    std::string folder;
    if (!ReadRegistryString(HKEY_CURRENT_USER, kFlagsKey, "Install Path", folder) || folder.empty())
        folder = GetModuleFolder();
    else
        EndWithSlash(folder);
    // An install path of "/opt/qm" gives "/opt/qm/Quillmark64". If no folder was found, the bare
    // name remains, which LaunchMainProgram refuses as relative.
    return folder + kMainProgram;
}

HRESULT LaunchMainProgram(const std::vector<std::string>& arguments)
{
    const std::string program = GetMainProgramPath();
    // Only a program named by an absolute path is started: a relative one would be looked for in the
    // file manager's working folder.
    if (program.empty() || program[0] != '/')
        return S_OK;
    std::vector<char*> argv;
    // The array borrows its strings from program and arguments, which must stay unchanged until
    // g_spawn_async returns.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
    // waits for, so the file manager is left no child to reap.
    GError* error = nullptr;
    // A failed start is not passed on: the error is freed and the caller gets S_OK.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
        g_clear_error(&error);
    return S_OK;
}
