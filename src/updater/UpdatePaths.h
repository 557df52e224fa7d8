#pragma once
#include <string>

// Names the update check derives from the program's path. On Linux the program has no extension,
// so the server holds "<name>.ver", "<name>" and "<name>.sig".
struct UpdatePaths {
    std::string fileName; // after the last "/", or the whole path
    std::string baseName; // the file name up to its first "."
    std::string folder;   // up to and including the last "/", or "" for the working folder
    std::string backup;   // folder + "OldExecutable.bak"
};

UpdatePaths DeriveUpdatePaths(const std::string& exePath);

// The running program's own path ("" when it cannot be read).
std::string GetModulePath();
