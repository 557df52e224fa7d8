// The Favorites menu: its two fixed items, then the favorites found under the favorites folder.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxMenu;

// The favorite files a pattern ("<folder>/*.jxx") names: the matching files of the folder and of its
// subfolders at any depth, hidden ones included, each subfolder's (recursively) before the folder's
// own, names in sorted order. Folders reached through a link are not entered. Empty for an empty
// pattern or a folder that cannot be read.
wxArrayString ListFavorites(const wxString& pattern);

// Rebuilds the menu: everything behind its first two items goes; when favorites are found, a separator,
// the first ten as "&1 name" .. "&10 name" (ids 10100..10109) and "More Favorites..." (10111) when
// there are more.
void BuildFavoritesMenu(wxMenu* menu, const wxString& pattern);
