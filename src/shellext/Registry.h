#pragma once
#include <cstdint>

#include "platform/ComShim.h"

// The registry the extension reads, kept as INI files in the XDG configuration folders:
// local-machine values in the first "Quillmark/registry.ini" of $XDG_CONFIG_DIRS (else /etc/xdg)
// that holds the key, current-user values in $XDG_CONFIG_HOME/Quillmark/registry.ini (else
// ~/.config/...). The key path is the section name, backslashes and all; the value name is the key,
// "@" for the default value. Every value is a string; nothing here ever writes.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr DWORD REG_SZ = 1;
constexpr DWORD KEY_READ = 0x20019;

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
// With data null, size receives the bytes the value needs, its NUL included.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, unsigned char* data,
                      DWORD* size);
LONG RegCloseKey(HKEY key);
