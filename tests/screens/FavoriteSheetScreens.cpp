// Each page of the sheet that edits a saved favorite, filled as a user's favorite might be.
#include "Screens.h"

#include <wx/bookctrl.h>
#include <wx/uiaction.h>

#include "dialogs/FavoriteSheet.h"
#include "run/FavoriteEdit.h"

namespace {

std::unique_ptr<CStringPair> Pair(const wxString& search, const wxString& replace, bool ignored = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = replace;
    pair->ignored = ignored;
    return pair;
}

wxWindow* MakeSheet()
{
    CFavoriteEdit favorite;
    favorite.pairs.push_back(Pair("Copyright 2019-2023", "Copyright 2019-2024"));
    favorite.pairs.push_back(Pair("colour", "color"));
    favorite.pairs.push_back(Pair("R&D", "Research", true));
    favorite.pairs.push_back(Pair("été", "summer"));
    CFileListInfo& set = favorite.fileSet;
    set.path = "/home/user/projects/site;/srv/shared/docs";
    set.mask = "*.html;*.css;-node_modules/";
    set.searchSubfolders = true;
    set.sortKey = 2;
    set.sortAscending = false;
    set.filter.afterDate = wxDateTime(1, wxDateTime::Jan, 2024);
    favorite.SetShownBeforeDate(wxDateTime(31, wxDateTime::Mar, 2024));
    set.filter.maxSize = 1048576;
    set.filter.skipBits = 2;
    set.filter.ignoreBits = 53;
    auto* sheet = new FavoriteSheet(nullptr);
    sheet->ShowFavorite(favorite);
    return sheet;
}

void Select(wxWindow* window, int page)
{
    auto* sheet = static_cast<FavoriteSheet*>(window);
    sheet->InitDialog();
    sheet->GetBookCtrl()->SetSelection(page);
    // Each page has a tooltip of its own; the pointer is moved off the sheet so none covers the page.
    wxUIActionSimulator().MouseMove(0, 0);
    qmscreens::PumpFor(200);
}

QM_SCREEN("favorite-pairs", MakeSheet, [](wxWindow* w) { Select(w, FavoriteSheet::PAGE_PAIRS); });
QM_SCREEN("favorite-paths", MakeSheet, [](wxWindow* w) { Select(w, FavoriteSheet::PAGE_PATHS); });
QM_SCREEN("favorite-filter", MakeSheet, [](wxWindow* w) { Select(w, FavoriteSheet::PAGE_FILTER); });

} // namespace
