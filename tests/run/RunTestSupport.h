#pragma once
#include <cstdlib>
#include <string>

#include <wx/filename.h>
#include <wx/string.h>

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/qm-run-test-XXXXXX").ToStdString();
        if (mkdtemp(pattern.data())) m_path = wxString(pattern);
    }
    ~TempFolder()
    {
        if (!m_path.empty()) wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const wxString& Path() const { return m_path; }
    wxString File(const wxString& name) const { return m_path + "/" + name; }

private:
    wxString m_path;
};

#include <memory>

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

// A configuration kept in a file of its own. Loaded from and saved to streams, so no
// application object (and no standard folder) is needed; environment variables in values are
// not expanded, as in the program's own configuration.
inline std::unique_ptr<wxFileConfig> LoadConfigFile(const wxString& path)
{
    std::unique_ptr<wxFileConfig> config;
    if (wxFileName::FileExists(path)) {
        wxFileInputStream in(path);
        config = std::make_unique<wxFileConfig>(in);
    } else {
        wxStringInputStream in(wxString{});
        config = std::make_unique<wxFileConfig>(in);
    }
    config->SetExpandEnvVars(false);
    return config;
}

inline bool SaveConfigFile(wxFileConfig& config, const wxString& path)
{
    wxFileOutputStream out(path);
    return out.IsOk() && config.Save(out) && out.Close();
}
