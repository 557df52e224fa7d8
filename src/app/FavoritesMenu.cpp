#include "app/FavoritesMenu.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "app/JxFrame.h"

namespace {

constexpr size_t kFixedItems = 2;
constexpr int kNumberedFavorites = 10;

wxArrayString SortedNames(const wxString& folder, const wxString& spec, int flags)
{
    wxArrayString names;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, spec, flags); more; more = dir.GetNext(&name))
        names.push_back(name);
    names.Sort();
    return names;
}

void ListInto(const wxString& folder, const wxString& spec, wxArrayString& out, int depth)
{
    // Links to folders can make a cycle; a real tree is never this deep.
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

void BuildFavoritesMenu(wxMenu* menu, const wxString& pattern)
{
    if (!menu)
        return;
    // A missing or unreadable folder is the normal case before the first favorite is saved.
    wxLogNull quiet;
    while (menu->GetMenuItemCount() > kFixedItems)
        menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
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
        // "&" in a name is doubled, so that the label's text gives the name back.
        wxString name = wxFileName(favorites[j]).GetName();
        name.Replace("&", "&&");
        const wxString label = "&" + wxString::Format("%d %s", int(j + 1), name);
        menu->Insert(position++, ID_FAVORITE_FIRST + int(j), label, wxString());
    }
}
