/*
 * Turns a favorites pattern into a sorted list of full paths, and builds, splits or checks the
 * name of a single favorite. Listing walks the folder tree depth first, reading and sorting one
 * folder's names before it goes into them. The naming functions only work on text and never look
 * at the disk. No state is kept between calls.
 */
#include "run/Favorites.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// Names equal but for case fall through to the exact comparison, so "Job" comes before "job".
// Without it their order would be left to std::sort, which does not keep equal elements in place.
bool NameLess(const wxString& a, const wxString& b)
{
    const int folded = a.CmpNoCase(b);
    return folded != 0 ? folded < 0 : a.Cmp(b) < 0;
}

wxArrayString SortedNames(const wxString& folder, const wxString& spec, int flags)
{
    wxArrayString names;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, spec, flags); more; more = dir.GetNext(&name))
        names.push_back(name);
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

void ListInto(const wxString& folder, const wxString& spec, wxArrayString& out, int depth)
{
    // Links to folders are not entered; the depth bound is a guard against anything else cyclic.
    if (depth > 64)
        return;
    for (const wxString& sub : SortedNames(folder, wxString(), wxDIR_DIRS | wxDIR_HIDDEN)) {
        const wxString path = folder + wxFILE_SEP_PATH + sub;
        // The folder listing can include links that lead to folders. With NO_FOLLOW the entry
        // itself is tested, so such a link is skipped.
        if (!wxFileName::Exists(path, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW))
            continue;
        ListInto(path, spec, out, depth + 1);
    }
    for (const wxString& file : SortedNames(folder, spec, wxDIR_FILES | wxDIR_HIDDEN))
        out.push_back(folder + wxFILE_SEP_PATH + file);
}

} // namespace

wxArrayString ListFavorites(const wxString& pattern)
{
    wxArrayString files;
    if (pattern.empty())
        return files;
    const wxFileName name(pattern);
    wxString folder = name.GetPath();
    if (folder.empty())
        folder = ".";
    ListInto(folder, name.GetFullName(), files, 0);
    return files;
}

wxString FavoriteName(const wxString& path)
{
    return wxFileName(path).GetName();
}

wxString FavoritePath(const wxString& pattern, const wxString& name)
{
    const wxFileName parts(pattern);
    wxString path = parts.GetPath();
    // The folder of "/x.jxx" is "/", which already ends with the separator: the name "a" gives
    // "/a.jxx", not "//a.jxx".
    if (path.empty() || !path.EndsWith(wxFILE_SEP_PATH))
        path += wxFILE_SEP_PATH;
    // Appended as plain text, so a dot in the name survives: "v1.2" becomes "v1.2.jxx", and
    // FavoriteName cuts only the last extension off again.
    path += name;
    if (parts.HasExt())
        path += "." + parts.GetExt();
    return path;
}

wxString RenamedFavoritePath(const wxString& path, const wxString& name)
{
    // An existing favorite's path can serve as the pattern because FavoritePath ignores the
    // pattern's own file name.
    return FavoritePath(path, name);
}

wxString FavoriteNameProblem(const wxString& name)
{
    if (name.empty())
        return _("Please enter a name for the favorite.");
    if (name.find_first_of("/\\") != wxString::npos)
        return _("A favorite's name cannot contain \"/\" or \"\\\".");
    if (name == "." || name == "..")
        return wxString::Format(_("\"%s\" cannot be the name of a favorite."), name);
    return wxString();
}
