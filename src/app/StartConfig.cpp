/*
 * Works out where the settings file lives, makes its folder and opens it. The path used is kept in
 * a static, so ConfigurationPathInUse still names the opened file if XDG_CONFIG_HOME changes
 * later.
 */
#include "app/StartConfig.h"

#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/utils.h>

wxString ConfigurationPath()
{
    wxString configHome;
    if (!wxGetEnv("XDG_CONFIG_HOME", &configHome) || !wxIsAbsolutePath(configHome))
        configHome = wxGetHomeDir() + "/.config";
    return configHome + "/Quillmark/Quillmark.cfg";
}

namespace {

wxString& OpenedPath()
{
    static wxString path;
    return path;
}

} // namespace

wxString ConfigurationPathInUse()
{
    return OpenedPath().empty() ? ConfigurationPath() : OpenedPath();
}

wxFileConfig* OpenConfiguration()
{
    const wxString path = ConfigurationPath();
    OpenedPath() = path;
    const wxString folder = wxFileName(path).GetPath();
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    // The empty global name and the local-only flag keep system-wide settings out.
    auto* config =
        new wxFileConfig("Quillmark", "Velmor Software Inc.", path, wxString(), wxCONFIG_USE_LOCAL_FILE);
    // A stored "$HOME" must read back as those five characters.
    config->SetExpandEnvVars(false);
    // Settings can name the user's files: the file is the user's alone.
    config->SetUmask(0077);
    return config;
}
