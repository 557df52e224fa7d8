// The sheet in which the user edits one favorite: its pairs ("Search/Replace"), its folders, masks,
// switches and sort order ("Paths") and its filter ("Filter"). The sheet reads and writes no file; the
// opener puts a favorite in, shows the sheet and, after OK, takes the favorite back out.
#pragma once

#include "dialogs/PairListEditor.h"
#include "run/FileListInfo.h"
#include "run/StringPair.h"
#include "widgets/PropertySheetDialogEx.h"

#include <wx/intl.h>

class CFavoriteEdit;
class FilterPage;
class VmCheckList;
class wxCheckBox;
class wxTextCtrl;

constexpr int ID_FAVORITE_SHEET = 10011;

// The entry of the sort choice that shows a sort key, or -1 when the choice has none for it.
int SortEntryForKey(int32_t key);
// The folder the chooser starts in for a path text: its last ";"-separated piece (empty after a
// final ";"), or none for an empty text.
wxString PathChooserStart(const wxString& pathText);

class FavoriteSheet : public wxPropertySheetDialogEx {
public:
    enum {
        ID_PAIRS_PAGE = 10064,
        ID_PAIR_LIST = 10117,
        ID_PATHS_PAGE = 10015,
        ID_MASK = 10004,
        ID_BROWSE_MASK = 10007,
        ID_PATH = 10008,
        ID_BROWSE_PATH = 10009,
        ID_SUBFOLDERS = 10121,
        ID_ARCHIVES = 10122,
        ID_SORT = 10077,
        ID_SORT_ASCENDING = 10078
    };
    // The pages in the book's order.
    enum Page { PAGE_PAIRS, PAGE_PATHS, PAGE_FILTER };

    FavoriteSheet() = default;
    FavoriteSheet(wxWindow* parent, wxWindowID id = ID_FAVORITE_SHEET,
                  const wxString& title = _("Edit Favorite"), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize,
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    bool Create(wxWindow* parent, wxWindowID id = ID_FAVORITE_SHEET,
                const wxString& title = _("Edit Favorite"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    // Takes the favorite's pairs over and shows its file set; the sheet shows them when it opens.
    void ShowFavorite(CFavoriteEdit& favorite);
    // After OK: hands the pairs back and writes what the sheet holds into the file set. A value the
    // sheet could not show (a sort key the choice has no entry for, attribute bits it has no box for)
    // stays as the favorite had it.
    void ReadFavorite(CFavoriteEdit& favorite);

    int GetAttributeBox(wxCheckBox* box, int bit);
    uint32_t GetAttributeFilter(uint32_t& ignored);
    void SetAttributeFilter(uint32_t skip, uint32_t ignored);
    void UpdateListButtons(int index) { m_editor.UpdateListButtons(index); }
    void MovePair(int from, int to) { m_editor.MovePair(from, to); }

    // The folder chooser's answer put into the path text and its field, as the "..." button does.
    void ApplyChosenFolder(const wxString& chosen);

    PairListEditor& GetEditor() { return m_editor; }

    wxString m_maskText;
    wxString m_pathText;
    bool m_searchSubfolders = false;
    bool m_searchArchives = false;
    int32_t m_sortKey = -1;
    bool m_sortAscending = true;

    VmCheckList* m_list = nullptr;
    wxTextCtrl* m_maskField = nullptr;
    wxTextCtrl* m_pathField = nullptr;
    FilterPage* m_filterPage = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnIncludeExclude(wxCommandEvent& event);
    void OnBrowsePath(wxCommandEvent& event);

    PairListEditor m_editor;
    // The choice's entry as shown when the sheet opened, and as the user leaves it.
    int m_sortOpened = -1;
    int m_sortShown = -1;
    // The filter's values that the page shows only in part.
    CFileFilter m_openedFilter;

    wxDECLARE_DYNAMIC_CLASS(FavoriteSheet);
    wxDECLARE_EVENT_TABLE();
};

// Reads the favorite's job file at path, shows it in the sheet titled "Edit Favorite" over parent and,
// after OK, writes it back. False when nothing was written: the file is no job file, the user
// cancelled, or the file could not be written (the user is told).
bool EditFavoriteFile(wxWindow* parent, const wxString& path);
