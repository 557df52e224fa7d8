#pragma once
#include <string>

// CompareVersions results besides 1 (available newer), 0 (equal) and -1 (installed newer).
constexpr int kBadAvailableVersion = -21;
constexpr int kBadInstalledVersion = -22;

// available: the server's version file text, one to four "."-separated numbers, each piece only
// needing to begin with a digit. installed: "%u.%u.%u.%u" of the program's version note, digits
// only. Both arrays are zeroed first and then filled element 3 first; a rejected text leaves the
// parts parsed before the rejection. A number that does not fit an int is rejected.
int CompareVersions(const std::string& available, const std::string& installed, int installedParts[4],
                    int availableParts[4]);
