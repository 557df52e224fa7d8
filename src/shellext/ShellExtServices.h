#pragma once
#include <string>
#include <vector>

#include "platform/ComShim.h"
#include "shellext/ShellSelection.h"

// The system services the extension uses, on Linux terms: the registry stand-in, file kinds, the
// extension's own folder, the work folder, and starting the main program.

// The string value, or false with an empty value when the key or the value is missing or unreadable.
bool ReadRegistryString(HKEY root, const char* keyPath, const char* valueName, std::string& value);

// The menu item's text as configured, "" when not configured.
std::string GetMenuText();

ItemKind GetItemKind(const std::string& path);

// The folder holding this library, ending in "/"; "" when it cannot be found.
std::string GetModuleFolder();

// The main program, "Quillmark64" in "Install Path" or else beside this library.
std::string GetMainProgramPath();

// Starts the main program with these arguments, from an argument vector and never through a shell.
// Whether it starts is not examined: S_OK always.
HRESULT LaunchMainProgram(const std::vector<std::string>& arguments);
