#include "updater/AutoUpdater.h"

#include "platform/VersionNote.h"
#include "updater/ExecutableSwap.h"
#include "updater/OfflineCheck.h"
#include "updater/SignatureCheck.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdatePaths.h"
#include "updater/VersionCompare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr size_t kVersionFileBytes = 4096;
constexpr size_t kSignatureFileBytes = 1024;

// The note holds the most significant part first, the arrays hold it in element 3.
int CompareNoteWith(const ProgramVersion& note, const int parts[4])
{
    for (int i = 0; i < 4; ++i) {
        const long long mine = note[size_t(i)];
        const long long theirs = parts[3 - i];
        if (mine != theirs)
            return mine > theirs ? 1 : -1;
    }
    return 0;
}

} // namespace

CAutoUpdater::CAutoUpdater(UpdaterOptions options)
    : m_options(std::move(options)), m_session(m_options.limits, m_options.cancel)
{
}

int CAutoUpdater::Check(const std::string& urlPrefix, const std::string* exePath, int installed[4],
                        int available[4], bool download)
{
    if (!m_session.Ok())
        return kUpdateOffline;
    const std::string path = exePath ? *exePath : GetModulePath();
    const UpdatePaths paths = DeriveUpdatePaths(path);
    // An address that is no http or https URL is refused as such, whether or not there is a
    // network, so the answer does not depend on the machine's interfaces.
    std::string versionUrl;
    if (!m_session.BuildUrl(urlPrefix, paths.baseName, ".ver", versionUrl))
        return kUpdateUrlNotOpened;
    bool listed = false;
    const std::vector<NetInterface> interfaces = ListNetInterfaces(listed);
    // When the interfaces cannot be listed, the transfer itself tells whether there is a network.
    if (listed && IsOffline(interfaces, UrlHost(versionUrl)))
        return kUpdateOffline;
    std::string text;
    switch (m_session.FetchStart(versionUrl, kVersionFileBytes, text)) {
    case FetchStatus::Ok:
    case FetchStatus::ReadFailed:
        break;
    case FetchStatus::Offline:
        return kUpdateOffline;
    case FetchStatus::Cancelled:
        return kUpdateCancelled;
    default:
        return kUpdateUrlNotOpened;
    }
    if (text.empty())
        return kUpdateVersionFileEmpty;

    const std::string installedText = GetFileVersionString(path);
    if (installedText.empty())
        return kUpdateNoInstalledVersion;
    if (CompareVersions(text, installedText, installed, available) != 1)
        return kUpdateNotNewer;
    if (!download)
        return kUpdateAvailable;
    return DownloadAndReplace(urlPrefix, path, paths, installed, available);
}

int CAutoUpdater::DownloadAndReplace(const std::string& urlPrefix, const std::string& exePath,
                                     const UpdatePaths& paths, const int installed[4], const int available[4])
{
    // Code from the network runs only when signed by the key the user configured.
    UpdatePublicKey key;
    if (!ParseUpdatePublicKey(m_options.publicKey, key))
        return kUpdateDownloadFailed;
    std::string downloadUrl, signatureUrl;
    if (!m_session.BuildUrl(urlPrefix, paths.fileName, "", downloadUrl) ||
        !m_session.BuildUrl(urlPrefix, paths.fileName, ".sig", signatureUrl))
        return kUpdateUrlNotOpened;
    if (!m_options.confirm || !m_options.confirm(paths.fileName))
        return kUpdateDeclined;

    // A link to the program stays a link: the file it leads to is what gets replaced.
    char resolved[PATH_MAX];
    struct stat st;
    if (!realpath(exePath.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISREG(st.st_mode))
        return kUpdateDeclined;
    const UpdatePaths target = DeriveUpdatePaths(resolved);

    std::string signature;
    if (m_session.FetchStart(signatureUrl, kSignatureFileBytes, signature) != FetchStatus::Ok ||
        signature.size() != kEd25519SignatureSize)
        return kUpdateDownloadFailed;
    CDownloadFile file;
    if (!file.Create(target.folder, target.fileName) ||
        m_session.FetchToFile(downloadUrl, file.Fd(), m_options.maxDownloadBytes) != FetchStatus::Ok ||
        fsync(file.Fd()) != 0 || !VerifyFileSignature(key, file.Fd(), m_options.maxDownloadBytes, signature))
        return kUpdateDownloadFailed;

    // Even a signed file must be a program for this machine, carry the version the server
    // announced, and be newer than the installed one: an old signed release is no update.
    ElfImageInfo info;
    if (!ReadElfImageInfoFromFd(file.Fd(), info) || !IsNativeExecutable(info) || !info.hasVersion ||
        CompareNoteWith(info.version, available) != 0 || CompareNoteWith(info.version, installed) <= 0)
        return kUpdateDownloadFailed;

    if (!ReplaceExecutable(resolved, target.backup, file, st.st_mode))
        return kUpdateDeclined;
    return kUpdateAvailable;
}
