#include "app/FavoritesMenu.h"

#include <algorithm>

#include <wx/clntdata.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "app/JxFrame.h"

namespace {

constexpr size_t kFixedItems = 2;
constexpr int kNumberedFavorites = 10;

// The paths of the numbered items, kept with the menu itself so that they go when the menu goes.
class CFavoriteMenuPaths : public wxClientData {
public:
    std::vector<wxString> paths;
};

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
        if (!wxFileName::Exists(path, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW))
            continue;
        ListInto(path, spec, out, depth + 1);
    }
    for (const wxString& file : SortedNames(folder, spec, wxDIR_FILES | wxDIR_HIDDEN))
        out.push_back(folder + wxFILE_SEP_PATH + file);
}

const CFavoriteMenuPaths* PathsOf(const wxMenu* menu)
{
    return menu ? dynamic_cast<const CFavoriteMenuPaths*>(menu->GetClientObject()) : nullptr;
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
    if (path.empty() || !path.EndsWith(wxFILE_SEP_PATH))
        path += wxFILE_SEP_PATH;
    path += name;
    if (parts.HasExt())
        path += "." + parts.GetExt();
    return path;
}

wxString RenamedFavoritePath(const wxString& path, const wxString& name)
{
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

wxString FavoriteMenuLabel(int number, const wxString& name)
{
    wxString shown = name;
    shown.Replace("&", "&&");
    return "&" + wxString::Format("%d %s", number, shown);
}

void BuildFavoritesMenu(wxMenu* menu, const wxString& pattern)
{
    if (!menu)
        return;
    // A missing or unreadable folder is the normal case before the first favorite is saved.
    wxLogNull quiet;
    while (menu->GetMenuItemCount() > kFixedItems)
        menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
    auto* kept = new CFavoriteMenuPaths;
    menu->SetClientObject(kept);
    const wxArrayString favorites = ListFavorites(pattern);
    if (favorites.empty())
        return;
    size_t position = kFixedItems;
    menu->InsertSeparator(position++);
    for (size_t j = 0; j < favorites.size(); ++j) {
        if (j == kNumberedFavorites) {
            menu->Insert(position, ID_MORE_FAVORITES, _("More Favorites..."));
            break;
        }
        menu->Insert(position++, ID_FAVORITE_FIRST + int(j),
                     FavoriteMenuLabel(int(j + 1), FavoriteName(favorites[j])), wxString());
        kept->paths.push_back(favorites[j]);
    }
}

wxString GetFavoriteMenuPath(const wxMenu* menu, int id)
{
    const CFavoriteMenuPaths* kept = PathsOf(menu);
    const int index = id - ID_FAVORITE_FIRST;
    if (!kept || index < 0 || size_t(index) >= kept->paths.size())
        return wxString();
    return kept->paths[size_t(index)];
}

std::vector<wxString> GetFavoriteMenuPaths(const wxMenu* menu)
{
    const CFavoriteMenuPaths* kept = PathsOf(menu);
    return kept ? kept->paths : std::vector<wxString>();
}
