#pragma once
#include <functional>
#include <string>
#include <vector>

// What the extension makes of the items the file manager hands it, and the arguments the main program
// gets for them. Kept apart from the COM objects so that the rules read in one place.

enum class ItemKind { Unreadable, File, Folder };

struct ShellSelection {
    // A single file: its path. A single folder, or a folder met before any file: its path ending in
    // "/". Several items: the folder of the first file, without a trailing "/" (except the root, "/").
    // Empty when nothing usable was handed over.
    std::string path;
    // The names of several files, each as it is (a name may hold ";", "*", quotes...). Unused when a
    // folder is among the items: every file of the folder is searched then.
    std::vector<std::string> names;
    bool hasFolder = false;
};

ShellSelection ReadSelection(const std::vector<std::string>& items,
                             const std::function<ItemKind(const std::string&)>& kindOf);

// The list of several files gives way to "*" when the equivalent one-line parameters would pass this.
constexpr size_t kMaxParametersLength = 2030;

// The main program's arguments (without the program itself): none when the selection holds nothing
// usable, so the program starts as it is. The path value is the path and each name in double quotes
// (a quote inside doubled), ";"-separated, or "*.*" (a folder) or "*" (too long a list) after the
// path: the program reads a quoted path and quoted names as they stand, never as masks, and the
// value never starts with "-", so no name can pass for a switch.
std::vector<std::string> BuildMainProgramArguments(const ShellSelection& selection);

// text in double quotes, each quote in it doubled: how the program's path and mask values take a
// name as it stands.
std::string QuoteName(const std::string& text);

// The menu item's help text: the first "&" removed, cut before the first ".".
std::string HelpTextFromMenuText(std::string text);
