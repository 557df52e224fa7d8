// The Favorites menu's commands: open a saved job into the window, save the window's job under a
// name, organize the saved jobs, and edit one in the favorite sheet.
#include "app/FavoriteEdit.h"
#include "app/JxFrame.h"

void jxFrame::OnOpenFavorite(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
}

void jxFrame::OnAddFavorite(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnOrganizeFavorites(wxCommandEvent&)
{
    m_menuOpen = false;
}

bool jxFrame::EditFavorite(const wxString& path)
{
    CFavoriteEdit favorite;
    if (!favorite.Load(path))
        return false;
    // The favorite editor sheet confirms the changes; until it is there, nothing is written.
    return false;
}
