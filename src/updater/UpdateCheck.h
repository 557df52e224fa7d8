#pragma once
// What passes between the program and the update-check library libNovaprobe64.so. The program
// loads the library by absolute path from its own folder and binds kCheckForUpdateExport; both
// sides own their memory, nothing allocated on one side is freed on the other.
#include <atomic>

// Four parts of one version; element 3 is the first (most significant) part, element 0 the
// fourth. The caller owns the arrays.
using VersionArray = int[4];

// The result of CheckForUpdate.
enum UpdateCheckResult : int {
    kUpdateAvailable = 0,        // newer version on the server (or installed, when downloading)
    kUpdateOffline = 1,          // no network, or the server cannot be reached
    kUpdateUrlNotOpened = 2,     // the version file (or the download's address) cannot be opened
    kUpdateVersionFileEmpty = 3, // the version file's first read gave nothing
    kUpdateDownloadFailed = 4,   // download refused, failed or not verified (download only)
    kUpdateNoInstalledVersion = 5,
    kUpdateNotNewer = 6,  // also when the version file holds no valid version
    kUpdateDeclined = 7,  // the user said no, or the program could not be replaced (download only)
    kUpdateCancelled = 8, // the caller's cancel flag was set (CheckForUpdateCancellable only)
};

constexpr char kUpdateLibraryName[] = "libNovaprobe64.so";
constexpr char kCheckForUpdateExport[] = "CheckForUpdate";

// urlPrefix: must not be null, used unchanged (the library adds no separator). exePath: null
// means the calling process's own program. With download false no window is shown and nothing
// is written.
using CheckForUpdateFunction = int (*)(const wchar_t* urlPrefix, const wchar_t* exePath, int* installed,
                                       int* available, bool download);

extern "C" __attribute__((visibility("default"))) int CheckForUpdate(const wchar_t* urlPrefix,
                                                                     const wchar_t* exePath, int* installed,
                                                                     int* available, bool download);

// CheckForUpdate for a caller that waits on another thread: once *cancel turns true (it may be set
// from any thread; null never cancels), the transfer under way is abandoned within about a second,
// its connection closed, and the result is kUpdateCancelled. The program binds it when the library
// has it, and CheckForUpdate otherwise.
constexpr char kCheckForUpdateCancellableExport[] = "CheckForUpdateCancellable";
using CheckForUpdateCancellableFunction = int (*)(const wchar_t* urlPrefix, const wchar_t* exePath,
                                                  int* installed, int* available, bool download,
                                                  const std::atomic<bool>* cancel);

extern "C" __attribute__((visibility("default"))) int
CheckForUpdateCancellable(const wchar_t* urlPrefix, const wchar_t* exePath, int* installed, int* available,
                          bool download, const std::atomic<bool>* cancel);
