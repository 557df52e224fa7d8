// The Favorites menu's commands: open a saved job into the window, save the window's job under a
// name, organize the saved jobs, and edit one in the favorite sheet.
#include "app/FavoritesMenu.h"
#include "app/JxFrame.h"
#include "dialogs/Add2FavsDlg.h"
#include "dialogs/FavoriteSheet.h"
#include "dialogs/OrgFavsDlg.h"
#include "dialogs/SelFavsDlg.h"
#include "run/BlockText.h"
#include "run/FileListInfo.h"
#include "run/ScriptFile.h"
#include "widgets/VmComboBox.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/validate.h>

namespace {

// The field shows text with the favorite's name as its tooltip; an empty text leaves it as it was.
void ShowInField(VmComboBox* field, wxString& member, const wxString& text, const wxString& favorite)
{
    if (text.empty())
        return;
    member = text;
    if (!field)
        return;
    field->SetValue(text);
    field->UnsetToolTip();
    field->SetToolTip(favorite);
}

// A marker that is empty stands for nothing: an emptied field is a text of its own.
bool ShowsMarker(const wxString& fieldText, const wxString& marker)
{
    return !marker.empty() && fieldText == marker;
}

} // namespace

wxString jxFrame::GetFavoritesPattern() const
{
    return m_favoritesFolder + wxFILE_SEP_PATH + "*.jxx";
}

bool jxFrame::OpenFavorite(const wxString& path)
{
    // A search on the worker reads the pairs that opening would replace or delete.
    if (RefuseWhileRunning() || path.empty())
        return false;
    CStringPairArray loaded;
    CFileListInfo fileSet;
    if (!LoadScript(path, loaded, &fileSet))
        return false;
    const wxString name = FavoriteName(path);

    ShowInField(m_pathField, m_pathText, fileSet.path, name);
    ShowInField(m_maskField, m_maskText, fileSet.mask, name);
    // A favorite without a file set brings the defaults, so nothing of the previous job lingers.
    m_options.searchSubfolders = fileSet.searchSubfolders;
    m_options.sortKey = fileSet.sortKey;
    m_options.sortAscending = fileSet.sortAscending;
    m_options.filter = fileSet.filter;
    m_searchArchives = fileSet.searchArchives;
    UpdateFiltersIndicator();

    wxString searchShown;
    wxString replaceShown;
    if (loaded.size() == 1) {
        m_ownPair = *loaded.front();
        searchShown = IsBlockText(m_ownPair.searchText) ? m_blockMarker : m_ownPair.searchText;
        replaceShown = IsBlockText(m_ownPair.replaceText) ? m_blockMarker : m_ownPair.replaceText;
    } else if (loaded.size() > 1) {
        m_pairList = std::move(loaded);
        m_ownPair = *m_pairList.front();
        searchShown = m_batchMarker;
        replaceShown = m_batchMarker;
    }
    ShowInField(m_searchField, m_searchText, searchShown, name);
    ShowInField(m_replaceField, m_replaceText, replaceShown, name);
    return true;
}

bool jxFrame::SaveFavorite(const wxString& path)
{
    CFileListInfo fileSet;
    fileSet.Set(m_pathText, m_maskText, m_options.searchSubfolders, m_searchArchives, m_options.filter,
                m_options.sortKey, m_options.sortAscending);
    if (ShowsMarker(m_searchText, m_batchMarker) && ShowsMarker(m_replaceText, m_batchMarker))
        return SaveScript(path, m_pairList, &fileSet);
    // A field showing the Multiple Lines Marker stands for the block text the own pair holds.
    auto pair = std::make_unique<CStringPair>(m_ownPair);
    if (!ShowsMarker(m_searchText, m_blockMarker))
        pair->searchText = m_searchText;
    if (!ShowsMarker(m_replaceText, m_blockMarker))
        pair->replaceText = m_replaceText;
    CStringPairArray one;
    one.push_back(std::move(pair));
    return SaveScript(path, one, &fileSet);
}

void jxFrame::OnOpenFavorite(wxCommandEvent& event)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    wxString path;
    if (event.GetId() == ID_MORE_FAVORITES) {
        SelFavsDlg dialog(this, ID_SEL_FAVS_DLG, _("Select Favorites"), wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
        dialog.m_pattern = GetFavoritesPattern();
        if (dialog.ShowModal() != wxID_OK)
            return;
        path = dialog.GetFavoritePath();
    } else {
        path = GetFavoriteMenuPath(m_favoritesMenu, event.GetId());
    }
    OpenFavorite(path);
}

void jxFrame::OnAddFavorite(wxCommandEvent&)
{
    // Taking the fields writes the texts a run reads.
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    Add2FavsDlg dialog(this, ID_ADD2FAVS_DLG, _("Add to favorites"), wxDefaultPosition, wxSize(228, 150),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    dialog.m_pattern = GetFavoritesPattern();
    if (dialog.ShowModal() != wxID_OK)
        return;
    // A folder that cannot be made shows up as the save's failure below, in one message.
    {
        wxLogNull quiet;
        wxFileName::Mkdir(m_favoritesFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    for (VmComboBox* field : {m_searchField, m_replaceField, m_maskField, m_pathField}) {
        if (field && field->GetValidator())
            field->GetValidator()->TransferFromWindow();
    }
    const wxString path = dialog.GetFavoritePath();
    if (!SaveFavorite(path))
        wxMessageBox(wxString::Format(_("The favorite could not be saved to %s."), path),
                     wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR, this);
    if (m_favoritesMenu)
        BuildFavoritesMenu(m_favoritesMenu, GetFavoritesPattern());
}

void jxFrame::OnOrganizeFavorites(wxCommandEvent&)
{
    m_menuOpen = false;
    OrgFavsDlg dialog(this, ID_ORG_FAVS_DLG, _("Organize Favorites"), wxDefaultPosition, wxSize(400, 300),
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    dialog.m_pattern = GetFavoritesPattern();
    dialog.ShowModal();
    if (m_favoritesMenu)
        BuildFavoritesMenu(m_favoritesMenu, dialog.m_pattern);
}

bool jxFrame::EditFavorite(const wxString& path)
{
    return EditFavoriteFile(this, path);
}
