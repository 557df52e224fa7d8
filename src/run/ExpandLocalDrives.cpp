#include "run/ExpandLocalDrives.h"

#include <filesystem>
#include <system_error>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "filemodel/MaskList.h"

namespace {

bool HasWildcard(const wxString& text)
{
    return text.find_first_of("*?") != wxString::npos;
}

void PrependMask(wxString& mask, const wxString& part)
{
    mask = mask.empty() ? part : part + ";" + mask;
}

// The folder's absolute name with links resolved, as the system would report it after entering it; the
// process's working folder is never changed for this (other threads rely on it).
bool ResolveFolder(const wxString& folder, wxString& resolved)
{
    const wxCharBuffer name = folder.fn_str();
    if (!name.data() || !*name.data())
        return false;
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(name.data(), error);
    if (error || !std::filesystem::is_directory(real, error) || error)
        return false;
    resolved = wxString(real.c_str(), *wxConvFileName);
    return !resolved.empty();
}

} // namespace

void ExpandLocalDrives(wxString& path, wxString& mask)
{
    mask.clear();
    // Split as the mask parser splits, so a quoted name keeps its ";": the file manager hands over
    // the names of the files it selected this way.
    const wxArrayString pieces = SplitMaskPieces(path);
    for (size_t i = pieces.size(); i-- > 1;)
        PrependMask(mask, pieces[i]);
    wxString literal;
    if (ReadQuotedMaskName(pieces[0], literal)) {
        // A quoted path is a folder, or a file, as it stands: none of its characters is a wildcard.
        path = literal;
        if (pieces.size() == 1) {
            if (wxFileName::FileExists(path)) {
                const size_t slash = path.rfind('/');
                mask = QuoteMaskName(slash == wxString::npos ? path : path.substr(slash + 1));
                path.erase(slash == wxString::npos ? 0 : slash + 1);
            } else {
                mask = "*";
            }
        }
    } else if (pieces.size() > 1) {
        path = pieces[0];
        while (HasWildcard(path)) {
            const size_t slash = path.rfind('/');
            if (slash == wxString::npos) {
                // A bare wildcard such as "*.cpp;*.h" means the current folder, as without a ";".
                PrependMask(mask, path);
                path.clear();
                break;
            }
            PrependMask(mask, path.substr(slash + 1));
            // Cutting "/*.txt" before its slash would leave nothing, which means the working folder.
            path.erase(slash == 0 ? 1 : slash);
        }
    } else if (HasWildcard(path) || wxFileName::FileExists(path)) {
        const size_t slash = path.rfind('/');
        if (slash == wxString::npos) {
            mask = path;
            path.clear();
        } else {
            mask = path.substr(slash + 1);
            path.erase(slash + 1);
        }
    } else {
        mask = "*";
    }

    if (path.empty())
        path = wxGetCwd();
    if (path.IsSameAs(wxGetTranslation("Local Hard Drives"), false)) {
        if (mask.StartsWith(";"))
            mask.erase(0, 1);
        return;
    }
    if (!path.StartsWith("/")) {
        // A relative folder that cannot be resolved keeps its text: falling back to "/" would turn a
        // typing error into a walk over the whole file system.
        wxString resolved;
        if (ResolveFolder(wxGetCwd() + "/" + path, resolved))
            path = resolved;
    }

    if (!path.EndsWith("/"))
        path += "/";
    if (mask.StartsWith(";"))
        mask.erase(0, 1);
}
