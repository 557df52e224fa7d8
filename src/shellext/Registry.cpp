/*
 * Answers registry reads from INI files. RegOpenKeyExA tries the candidate files of a root in
 * order and keeps the first one that has the key's section, loaded in memory. RegQueryValueExA
 * then reads from that copy, so later changes to the file are not seen through an open key. An
 * opened key must go back through RegCloseKey, which frees the copy.
 */
#include "shellext/Registry.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <string>
#include <vector>

// An open key owns its parsed file until RegCloseKey.
struct RegistryKey {
    GKeyFile* file;
    std::string section;
};

namespace {

constexpr const char* kRelativeFile = "Quillmark/registry.ini";

// Read from the environment at each call rather than through GLib's cached folders, so a host that
// changes them (a test) sees the change.
std::vector<std::string> CandidateFiles(HKEY root)
{
    std::vector<std::string> files;
    if (root == HKEY_CURRENT_USER) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A relative folder is passed over in favour of HOME.
        if (config && config[0] == '/') {
            files.push_back(std::string(config) + "/" + kRelativeFile);
        } else {
            const char* home = std::getenv("HOME");
            files.push_back(std::string(home && *home ? home : g_get_home_dir()) + "/.config/" +
                            kRelativeFile);
        }
    } else if (root == HKEY_LOCAL_MACHINE) {
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        std::string list = dirs && *dirs ? dirs : "/etc/xdg";
        size_t start = 0;
        // The bound includes list.size() so that the piece after the last colon is handled; start
        // then becomes size + 1 and the loop ends. "/a:b:/c" gives files under /a and /c.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string dir = list.substr(start, end - start);
            // A relative entry would make the answer depend on the host's working folder.
            if (!dir.empty() && dir[0] == '/')
                files.push_back(dir + "/" + kRelativeFile);
            start = end + 1;
        }
    }
    return files;
}

} // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    if (!subKey)
        return ERROR_FILE_NOT_FOUND;
    for (const std::string& path : CandidateFiles(root)) {
        GKeyFile* file = g_key_file_new();
        // A file that cannot be loaded, or that lacks the section, is freed and the next one
        // tried. Files are not merged: once a section is found, a value missing from it is not
        // looked for further on.
        if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr) &&
            g_key_file_has_group(file, subKey)) {
            *result = new RegistryKey{file, subKey};
            return ERROR_SUCCESS;
        }
        g_key_file_free(file);
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, unsigned char* data, DWORD* size)
{
    // The two root handles are plain numbers cast to pointers, so following them would crash.
    if (!key || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_INVALID_HANDLE;
    const char* name = valueName && *valueName ? valueName : "@";
    gchar* value = g_key_file_get_string(key->file, key->section.c_str(), name, nullptr);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // The NUL counts: "abc" needs 4.
    const size_t needed = std::strlen(value) + 1;
    LONG result = ERROR_SUCCESS;
    if (type)
        *type = REG_SZ;
    if (needed > 0xFFFFFFFFu) {
        result = ERROR_MORE_DATA;
    } else if (data) {
        if (!size || *size < needed)
            result = ERROR_MORE_DATA;
        else
            std::memcpy(data, value, needed);
    }
    // The needed size is reported even when the buffer was too small, so the caller can enlarge it
    // and ask again.
    if (size)
        *size = DWORD(needed);
    g_free(value);
    return result;
}

LONG RegCloseKey(HKEY key)
{
    if (!key || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_INVALID_HANDLE;
    g_key_file_free(key->file);
    delete key;
    return ERROR_SUCCESS;
}
