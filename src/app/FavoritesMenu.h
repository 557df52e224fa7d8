// The Favorites menu, built from the favorite files (run/Favorites.h) with each item's full path.
#pragma once

#include <wx/string.h>

#include <vector>

#include "run/Favorites.h"

class wxMenu;

// The label of the favorite numbered number (from 1): "&<number> <name>", with each "&" of the name
// doubled so that the menu shows the name as it was typed.
wxString FavoriteMenuLabel(int number, const wxString& name);

// Rebuilds the menu: everything behind its first two items goes; when favorites are found, a separator,
// the first ten as "&1 name" .. "&10 name" (ids 10100..10109) and "More Favorites..." (10111) when
// there are more. The menu keeps the path of each numbered item.
void BuildFavoritesMenu(wxMenu* menu, const wxString& pattern);

// The path of the favorite the menu's item id stands for; empty for any other id, "More Favorites..."
// included, or for a menu BuildFavoritesMenu has not filled.
wxString GetFavoriteMenuPath(const wxMenu* menu, int id);
// The paths of the numbered items, in menu order.
std::vector<wxString> GetFavoriteMenuPaths(const wxMenu* menu);
