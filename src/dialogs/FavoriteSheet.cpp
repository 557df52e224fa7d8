/*
 * Builds the three-page favorite editor and moves one favorite through it. EditFavoriteFile loads
 * the file, ShowFavorite fills the sheet's members, and OnInitDialog carries them into the
 * controls once the dialog opens. Validators bound to those members bring the edits back on OK,
 * after which ReadFavorite merges them into the loaded favorite for saving. The pairs travel
 * through the list editor and the filter through its own page, beside those validators.
 */
#include "dialogs/FavoriteSheet.h"

#include "art/Art.h"
#include "dialogs/IncludeExcludeDlg.h"
#include "options/FilterPage.h"
#include "run/FavoriteEdit.h"
#include "run/PathText.h"
#include "widgets/VmCheckList.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

namespace {

// The choice's entries, entry = sort key + 1.
constexpr int kSortEntries = 6;

wxPanel* NewPage(wxWindow* book, int id, const wxString& help, const wxString& tip)
{
    auto* page = new wxPanel(book, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    page->SetExtraStyle(page->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    page->SetHelpText(help);
    page->SetToolTip(tip);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

} // namespace

// Key -1 gives entry 0 (Unsorted) and key 4 gives entry 5 (File Path); key 5 or -2 lies outside
// the choice and gives -1, which selects nothing.
int SortEntryForKey(int32_t key)
{
    return key >= -1 && key + 1 < kSortEntries ? int(key + 1) : -1;
}

wxString PathChooserStart(const wxString& pathText)
{
    // The flag keeps an empty last piece: "/a;/b;" splits into "/a", "/b" and "", so the chooser
    // gets no start folder. Without it the last piece would be "/b". An empty text yields no
    // pieces, hence the check before Last().
    const wxArrayString pieces = wxStringTokenize(pathText, ";", wxTOKEN_RET_EMPTY_ALL);
    return pieces.empty() ? wxString() : pieces.Last();
}

wxIMPLEMENT_DYNAMIC_CLASS(FavoriteSheet, wxPropertySheetDialogEx);

// clang-format off
// The pair list and its nine buttons are bound by the list editor; OK, Cancel and Help end or route
// the sheet the toolkit's way.
wxBEGIN_EVENT_TABLE(FavoriteSheet, wxPropertySheetDialogEx)
    EVT_INIT_DIALOG(FavoriteSheet::OnInitDialog)
    EVT_BUTTON(FavoriteSheet::ID_BROWSE_MASK, FavoriteSheet::OnIncludeExclude)
    EVT_BUTTON(FavoriteSheet::ID_BROWSE_PATH, FavoriteSheet::OnBrowsePath)
wxEND_EVENT_TABLE()

FavoriteSheet::FavoriteSheet(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Create(parent, id, title, pos, size, style);
}
// clang-format on

bool FavoriteSheet::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // Transfers reach the controls on every page; a click never travels on to the window behind, whose
    // own buttons share some of these identifiers.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY | wxWS_EX_BLOCK_EVENTS);
    if (!wxPropertySheetDialogEx::Create(parent, id, title, pos, size, style, "dialog"))
        return false;
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    CreateControls();
    SetIcon(GetArtBundle("../wx/art/options.xpm").GetIcon(wxSize(16, 16)));
    // Fits the sheet around its pages, so it has to come after CreateControls.
    LayoutDialog(wxBOTH);
    Centre(wxBOTH);
    return true;
}

// The generic validators made here keep the addresses of members, so the controls exchange values
// with them directly and show nothing of a favorite until OnInitDialog starts the transfer. The
// pages are added in the order of the Page enum.
void FavoriteSheet::CreateControls()
{
    wxBookCtrlBase* book = GetBookCtrl();
    const int border = ConvertDialogToPixels(wxSize(5, 0)).x;

    wxPanel* pairs = NewPage(book, ID_PAIRS_PAGE, _("133197"), _("Search"));
    m_list = new VmCheckList(pairs, ID_PAIR_LIST, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 150)),
                             0, nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    pairs->GetSizer()->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    pairs->GetSizer()->Add(buttonRow, 0, wxALIGN_LEFT);
    m_editor.Create(pairs, m_list, buttonRow, true);
    book->AddPage(pairs, _("Search/Replace"));

    wxPanel* paths = NewPage(book, ID_PATHS_PAGE, _("133616"), _("Paths"));
    {
        wxSizer* top = paths->GetSizer();
        auto* grid = new wxFlexGridSizer(3, border, border);
        grid->AddGrowableCol(1, 1);
        top->Add(grid, 0, wxEXPAND | wxALL, border);
        const wxSize square = ConvertDialogToPixels(wxSize(15, 15));
        // Adds one grid row of three cells. The label is created right before its field because
        // its mnemonic moves the focus to the control that follows it.
        auto row = [&](const wxString& label, int id, const wxString& name, wxString* value, int buttonId) {
            grid->Add(new wxStaticText(paths, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL);
            auto* text = new wxTextCtrl(paths, id, wxString(), wxDefaultPosition, wxSize(300, -1), 0,
                                        wxGenericValidator(value), name);
            grid->Add(text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
            auto* button =
                new wxButton(paths, buttonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            // The theme's padding may need more than the dialog units give; a button never clips its label.
            const wxSize best = button->GetBestSize();
            button->SetMinSize(wxSize(std::max(square.x, best.x), std::max(square.y, best.y)));
            grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
            return text;
        };
        m_maskField = row(_("File &Mask:"), ID_MASK, "text", &m_maskText, ID_BROWSE_MASK);
        m_pathField = row(_("&Path:"), ID_PATH, wxASCII_STR(wxTextCtrlNameStr), &m_pathText, ID_BROWSE_PATH);

        top->Add(new wxCheckBox(paths, ID_SUBFOLDERS, _("&Search Subdirectories"), wxDefaultPosition,
                                wxDefaultSize, 0, wxGenericValidator(&m_searchSubfolders)),
                 0, wxLEFT | wxRIGHT | wxTOP, border);
        top->Add(new wxCheckBox(paths, ID_ARCHIVES, _("Search &Archives"), wxDefaultPosition, wxDefaultSize,
                                0, wxGenericValidator(&m_searchArchives)),
                 0, wxLEFT | wxRIGHT | wxTOP, border);

        auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
        top->Add(sortRow, 0, wxALL, border);
        sortRow->Add(new wxStaticText(paths, wxID_STATIC, _("Sort Results B&y:")), 0,
                     wxALIGN_CENTER_VERTICAL);
        // The position carries the meaning: an entry's index less 1 is the sort key stored in the
        // favorite. Reordering entries would change what stored keys show, and a new one goes at
        // the end with kSortEntries raised.
        wxArrayString keys;
        keys.Add(_("Unsorted"));
        keys.Add(_("File Name"));
        keys.Add(_("File Extension"));
        keys.Add(_("File Date/Time"));
        keys.Add(_("File Size"));
        keys.Add(_("File Path"));
        sortRow->Add(new wxChoice(paths, ID_SORT, wxDefaultPosition, wxDefaultSize, keys, 0,
                                  wxGenericValidator(&m_sortShown)),
                     0, wxLEFT | wxALIGN_CENTER_VERTICAL, border);
        sortRow->Add(new wxCheckBox(paths, ID_SORT_ASCENDING, _("Sort &Ascending"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxGenericValidator(&m_sortAscending)),
                     0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2 * border);
    }
    book->AddPage(paths, _("Paths"));

    m_filterPage = new FilterPage(book);
    m_filterPage->SetHelpText(_("133614"));
    m_filterPage->SetToolTip(_("Filter"));
    book->AddPage(m_filterPage, _("Filter"));
}

// Needs a sheet whose Create has run, since m_filterPage is null before that, and must come before
// the sheet is shown, because OnInitDialog reads these members.
void FavoriteSheet::ShowFavorite(CFavoriteEdit& favorite)
{
    m_editor.SetPairs(std::move(favorite.pairs));
    // A move may leave anything behind; clearing makes sure the favorite holds no pairs until
    // ReadFavorite returns them.
    favorite.pairs.clear();
    const CFileListInfo& set = favorite.fileSet;
    m_maskText = set.mask;
    m_pathText = set.path;
    m_searchSubfolders = set.searchSubfolders;
    m_searchArchives = set.searchArchives;
    m_sortKey = set.sortKey;
    m_sortAscending = set.sortAscending;
    m_openedFilter = set.filter;
    m_filterPage->ShowFilter(set.filter);
}

// Relies on the dialog's OK handling having transferred the controls into the members. The
// favorite must be the one given to ShowFavorite: its filter still holds the opened mode byte, so
// a 2 under a box left ticked stays 2, while clearing the box writes 0.
void FavoriteSheet::ReadFavorite(CFavoriteEdit& favorite)
{
    favorite.pairs = m_editor.TakePairs();
    CFileListInfo& set = favorite.fileSet;
    set.mask = m_maskText;
    set.path = m_pathText;
    set.searchSubfolders = m_searchSubfolders;
    set.searchArchives = m_searchArchives;
    // An opened key of 9 has no entry, so both values are -1 and the key stays 9. Picking File
    // Size makes m_sortShown 4 and the key 3.
    if (m_sortShown != m_sortOpened && m_sortShown >= 0 && m_sortShown < kSortEntries)
        m_sortKey = m_sortShown - 1;
    set.sortKey = m_sortKey;
    set.sortAscending = m_sortAscending;

    const FilterPageResult shown = m_filterPage->ReadFilter();
    CFileFilter& filter = set.filter;
    filter.afterDate = shown.after;
    favorite.SetShownBeforeDate(shown.before);
    // Bits outside TestedBits come from the opened filter, the others from the page. If TestedBits
    // were 0x07, an opened 0x41 and a shown 0x02 would give 0x42.
    constexpr uint32_t unseen = ~CFileFilter::TestedBits;
    filter.skipBits = (m_openedFilter.skipBits & unseen) | shown.skip;
    filter.ignoreBits = (m_openedFilter.ignoreBits & unseen) | shown.ignored;
    // The file may hold any mode byte; the box shows only whether it is set.
    if ((m_openedFilter.reverse != 0) != shown.reverse)
        filter.reverse = shown.reverse ? 1 : 0;
    filter.minSize = shown.minSize;
    filter.maxSize = shown.maxSize;
}

int FavoriteSheet::GetAttributeBox(wxCheckBox* box, int bit)
{
    return m_filterPage->GetAttributeBox(box, bit);
}

uint32_t FavoriteSheet::GetAttributeFilter(uint32_t& ignored)
{
    return m_filterPage->GetAttributeFilter(ignored);
}

void FavoriteSheet::SetAttributeFilter(uint32_t skip, uint32_t ignored)
{
    m_filterPage->SetAttributeFilter(skip, ignored);
}

// Runs when the sheet is shown. The event is not skipped, so no base class handler does the
// transfer; it is started here, after m_sortShown is set, or the choice would show an outdated
// entry.
void FavoriteSheet::OnInitDialog(wxInitDialogEvent&)
{
    m_editor.Fill();
    m_filterPage->EmptyZeroSizes();
    // A key the choice has no entry for shows no entry, and stays unless the user picks one.
    m_sortOpened = SortEntryForKey(m_sortKey);
    // The validator changes only m_sortShown; m_sortOpened stays as the mark by which ReadFavorite
    // tells a new pick from an untouched choice.
    m_sortShown = m_sortOpened;
    TransferDataToWindow();
    m_editor.UpdateListButtons(-1);
}

void FavoriteSheet::OnIncludeExclude(wxCommandEvent&)
{
    // The validator fills m_maskText only on OK, so the field is read first; otherwise the mask
    // dialog would miss what the user has just typed.
    m_maskText = m_maskField->GetValue();
    if (EditMaskList(this, m_maskText))
        m_maskField->SetValue(m_maskText);
}

void FavoriteSheet::OnBrowsePath(wxCommandEvent&)
{
    m_pathText = m_pathField->GetValue();
    wxDirDialog dialog(this, _("Select Directory"), PathChooserStart(m_pathText),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    if (dialog.ShowModal() == wxID_OK)
        ApplyChosenFolder(dialog.GetPath());
}

void FavoriteSheet::ApplyChosenFolder(const wxString& chosen)
{
    // Works on the field's present text, so typed folders are not lost. The field is set too,
    // since OK copies the field over m_pathText.
    m_pathText = ReplaceLastPath(m_pathField->GetValue(), chosen);
    m_pathField->SetValue(m_pathText);
}

bool EditFavoriteFile(wxWindow* parent, const wxString& path)
{
    CFavoriteEdit favorite;
    if (!favorite.Load(path))
        return false;
    FavoriteSheet sheet(parent, ID_FAVORITE_SHEET, _("Edit Favorite"), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    sheet.ShowFavorite(favorite);
    // After a cancel the pairs are still in the sheet's editor and the favorite holds none, so
    // saving it here would write a favorite without them.
    if (sheet.ShowModal() != wxID_OK)
        return false;
    sheet.ReadFavorite(favorite);
    if (favorite.Save(path))
        return true;
    wxMessageBox(wxString::Format(_("The favorite could not be saved to %s."), path),
                 wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR, parent);
    return false;
}
