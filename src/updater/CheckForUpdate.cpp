// libNovaprobe64: the update check's exports, the check and the same check with a cancel flag. The
// program loads the library by absolute path only when the user asks for a check, so libcurl and
// OpenSSL stay out of the program otherwise.
#include "updater/AutoUpdater.h"
#include "updater/UpdateCheck.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace {

// The program's configuration file, as the program names it; read afresh on every call, since the
// library keeps nothing between calls.
std::string ReadUpdatePublicKeySetting()
{
    wxString configHome;
    if (!wxGetEnv("XDG_CONFIG_HOME", &configHome) || !wxIsAbsolutePath(configHome))
        configHome = wxGetHomeDir() + "/.config";
    const wxString path = configHome + "/Quillmark/Quillmark.cfg";
    if (!wxFileExists(path))
        return std::string();
    wxLogNull quiet;
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
    wxString value;
    config.Read("/Update Public Key", &value);
    return std::string(value.utf8_str());
}

// Asked on the caller's GUI thread, over its active window. Without a running toolkit there is
// nobody to ask, and nothing is installed unasked.
bool AskUser(const std::string& fileName)
{
    if (!wxTheApp || !wxTheApp->IsGUI() || !wxIsMainThread())
        return false;
    const wxString text =
        "An update of " + wxString::FromUTF8(fileName) + " is now available. Proceed with the update?";
    return wxMessageBox(text, "Update is available", wxYES_NO | wxICON_QUESTION, wxGetActiveWindow()) ==
           wxYES;
}

} // namespace

extern "C" int CheckForUpdate(const wchar_t* urlPrefix, const wchar_t* exePath, int* installed,
                              int* available, bool download)
{
    return CheckForUpdateCancellable(urlPrefix, exePath, installed, available, download, nullptr);
}

extern "C" int CheckForUpdateCancellable(const wchar_t* urlPrefix, const wchar_t* exePath, int* installed,
                                         int* available, bool download, const std::atomic<bool>* cancel)
{
    try {
        if (!urlPrefix)
            return kUpdateUrlNotOpened;
        int installedScratch[4] = {}, availableScratch[4] = {};
        UpdaterOptions options;
        options.cancel = cancel;
        if (download) {
            options.publicKey = ReadUpdatePublicKeySetting();
            options.confirm = AskUser;
        }
        const std::string prefix(wxString(urlPrefix).utf8_str());
        // Paths travel in the file system's own encoding, as the program's file names do.
        std::string path;
        if (exePath) {
            const wxString wide(exePath);
            const auto bytes = wide.fn_str(); // may point into wide's own storage
            path = bytes.data() ? bytes.data() : "";
        }
        CAutoUpdater updater(std::move(options));
        return updater.Check(prefix, exePath ? &path : nullptr, installed ? installed : installedScratch,
                             available ? available : availableScratch, download);
    } catch (...) {
        // Nothing may cross into the caller; a failure to allocate is as good as no session.
        return kUpdateOffline;
    }
}
