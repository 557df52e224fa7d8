#pragma once
// The worker of one update check: lives on the stack of CheckForUpdate and keeps nothing after it.
#include "updater/HttpTransfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct UpdatePaths;

struct UpdaterOptions {
    HttpLimits limits;
    // The text of the setting "Update Public Key"; without a usable key nothing is downloaded.
    std::string publicKey;
    // Asks the user whether to install the update of fileName. Without it nobody can be asked,
    // which counts as declined.
    std::function<bool(const std::string& fileName)> confirm;
    uint64_t maxDownloadBytes = uint64_t(512) << 20;
    // Set from another thread to give up (null: never); it outlives the updater.
    const std::atomic<bool>* cancel = nullptr;
};

class CAutoUpdater {
public:
    explicit CAutoUpdater(UpdaterOptions options);

    // The whole check; exePath null means the running program. Returns an UpdateCheckResult.
    int Check(const std::string& urlPrefix, const std::string* exePath, int installed[4], int available[4],
              bool download);

private:
    int DownloadAndReplace(const std::string& urlPrefix, const std::string& exePath, const UpdatePaths& paths,
                           const int installed[4], const int available[4]);

    UpdaterOptions m_options;
    CHttpSession m_session;
};
