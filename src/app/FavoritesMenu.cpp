/*
 * Rebuilds the numbered part of the Favorites menu and maps its item ids back to file paths. The
 * paths travel in a client object attached to the menu, so lookups need only the menu and an id,
 * and they match the list of the last rebuild.
 */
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

const CFavoriteMenuPaths* PathsOf(const wxMenu* menu)
{
    return menu ? dynamic_cast<const CFavoriteMenuPaths*>(menu->GetClientObject()) : nullptr;
}

} // namespace

wxString FavoriteMenuLabel(int number, const wxString& name)
{
    wxString shown = name;
    shown.Replace("&", "&&");
    // The name's own "&" are doubled before the shortcut "&" is put in front: number 3 and "Q&A"
    // give "&3 Q&&A".
    return "&" + wxString::Format("%d %s", number, shown);
}

void BuildFavoritesMenu(wxMenu* menu, const wxString& pattern)
{
    if (!menu)
        return;
    // A missing or unreadable folder is the normal case before the first favorite is saved.
    wxLogNull quiet;
    // Items go from the end, so the positions of the two fixed ones never shift.
    while (menu->GetMenuItemCount() > kFixedItems)
        menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
    auto* kept = new CFavoriteMenuPaths;
    // The menu owns this object and deletes the previous one. Setting it before the early return
    // makes old ids find no path once the favorites are gone.
    menu->SetClientObject(kept);
    const wxArrayString favorites = ListFavorites(pattern);
    if (favorites.empty())
        return;
    size_t position = kFixedItems;
    menu->InsertSeparator(position++);
    for (size_t j = 0; j < favorites.size(); ++j) {
        // Reached at the eleventh favorite, whose path is not kept.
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
    // Ids below the first favorite give a negative index, which is tested before the cast to an
    // unsigned type.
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
