#include "dialogs/CommonPathPrefix.h"

namespace {

// Empty when the path holds no "/".
wxString FolderWithSeparator(const wxString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos)
        return wxString();
    return path.substr(0, slash + 1);
}

} // namespace

wxString CommonPathPrefix(const wxArrayString& paths)
{
    wxString prefix;
    for (const wxString& path : paths) {
        const wxString folder = FolderWithSeparator(path);
        // A bare name lies in no folder the others could share: cutting a prefix from it would
        // cut its own name.
        if (folder.empty())
            return wxString();
        if (prefix.empty())
            prefix = folder;
        else if (folder.length() < prefix.length()) {
            if (!prefix.StartsWith(folder))
                return wxString();
            prefix = folder;
        } else if (!folder.StartsWith(prefix))
            return wxString();
    }
    return prefix;
}
