// The favorites: job files "<name>.jxx" under the favorites folder. Every command acts on a
// favorite's full path, never on its name alone, so that a favorite in a subfolder, or one whose
// name holds "&", is the file the user picked.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The favorite files a pattern ("<folder>/*.jxx") names, as full paths: the matching files of the folder
// and of its subfolders at any depth, hidden ones included, each subfolder's (recursively) before the
// folder's own. Within a folder, subfolders and files go by name without regard to case (names equal
// but for case in the byte order of their case). Folders reached through a link are not entered. Empty
// for an empty pattern or a folder that cannot be read.
wxArrayString ListFavorites(const wxString& pattern);

// The favorite's name: its file name without folder and extension.
wxString FavoriteName(const wxString& path);
// The file a favorite of this name has in the pattern's folder: the folder, "/", the name and the
// pattern's extension.
wxString FavoritePath(const wxString& pattern, const wxString& name);
// The file the favorite at path has after a rename: the same folder and extension, the new name.
wxString RenamedFavoritePath(const wxString& path, const wxString& name);

// Why the text cannot name a favorite file (empty, a folder separator, "." or ".."), as a message for
// the user; empty when it can.
wxString FavoriteNameProblem(const wxString& name);
