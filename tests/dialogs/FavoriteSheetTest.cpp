// The favorite sheet: what it shows of a favorite (pairs, paths, switches, sort entry, filter), what it
// gives back after OK (a sort key or attribute bits it cannot show survive), the path and mask
// buttons, and the edit command around it: the file is written only after OK, loads back to what the
// sheet showed, and a failed write is said.
#include "dialogs/FavoriteSheet.h"

#include "DialogTestSupport.h"
#include "FavoriteFolder.h"
#include "app/JxFrame.h"
#include "dialogs/IncludeExcludeDlg.h"
#include "options/FilterPage.h"
#include "run/FavoriteEdit.h"
#include "support/HelpRecorder.h"
#include "widgets/VmCheckList.h"

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>

using namespace qmtest;

namespace {

// Sets just these three fields; the others keep the defaults of CStringPair. Ownership passes to
// the caller, which moves the pair into a favorite.
std::unique_ptr<CStringPair> MakePair(const wxString& search, const wxString& replace, bool ignored = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = replace;
    pair->ignored = ignored;
    return pair;
}

// A favorite as a user might keep one: three pairs (the second left out of runs), two folders, masks,
// both switches, sorted by date descending, and a filter with both dates, sizes and attributes.
CFavoriteEdit SampleFavorite()
{
    CFavoriteEdit favorite;
    favorite.pairs.push_back(MakePair("colour", "color"));
    favorite.pairs.push_back(MakePair("Tom & Jerry", "T&J", true));
    favorite.pairs.push_back(MakePair("2023", "2024"));
    // The comment and whole-word switch do not appear in the row text. A later test moves this
    // pair and finds them in the saved file, which shows that the pair travels whole.
    favorite.pairs[2]->comment = "year";
    favorite.pairs[2]->wholeWord = true;
    CFileListInfo& set = favorite.fileSet;
    set.path = "/home/user/docs;/srv/shared";
    set.mask = "*.txt;*.md;-tmp/";
    set.searchSubfolders = true;
    set.searchArchives = true;
    // The sort choice lists key plus one, so key 2 is entry 3, "File Date/Time".
    set.sortKey = 2;
    set.sortAscending = false;
    set.filter.afterDate = wxDateTime(1, wxDateTime::Jan, 2024);
    // Takes the last day that passes and stores the following midnight: 31 March becomes 1 April
    // at 0:00.
    favorite.SetShownBeforeDate(wxDateTime(31, wxDateTime::Mar, 2024));
    set.filter.minSize = 10;
    set.filter.maxSize = 1048576;
    // A bit set here shows as a checked box, and a bit in ignoreBits as an undetermined one. The
    // two sets do not overlap: 53 is 1 + 4 + 16 + 32, without the 2 used here.
    set.filter.skipBits = 2;
    set.filter.ignoreBits = 53;
    return favorite;
}

// The list as it shows: row texts and check marks, "text[x]" or "text[ ]", joined by ";".
std::string Rows(VmCheckList* list)
{
    std::string rows;
    // The separator goes before each row except the first, so an empty list gives an empty string.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows += (i ? ";" : "") + list->GetString(i).ToStdString() + (list->IsChecked(i) ? "[x]" : "[ ]");
    return rows;
}

// The pairs of a favorite as "search|replace[x]" or "[ ]" for an ignored one, joined by ";".
std::string PairsOf(const CStringPairArray& pairs)
{
    std::string text;
    // The mark is the reverse of the flag: an ignored pair reads "[ ]", as its unchecked row does
    // in Rows, so the two texts can be compared by eye.
    for (size_t i = 0; i < pairs.size(); ++i)
        text += (i ? ";" : "") + pairs[i]->searchText.ToStdString() + "|" +
                pairs[i]->replaceText.ToStdString() + (pairs[i]->ignored ? "[ ]" : "[x]");
    return text;
}

// SetSelection changes the row silently, so the event a real click would cause is built and sent
// by hand. Without it the editor would not hear of the new selection.
void SelectRow(FavoriteSheet& sheet, int row)
{
    VmCheckList* list = sheet.m_list;
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

void ToggleRow(FavoriteSheet& sheet, int row)
{
    VmCheckList* list = sheet.m_list;
    // The mark changes before the event goes out, as with a real click, so a handler that reads
    // the list finds the new state. Check itself sends no event.
    list->Check(unsigned(row), !list->IsChecked(unsigned(row)));
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A missing or wrongly
// typed control is reported with its identifier and comes back as null.
template <typename Control> Control* Find(wxWindow& sheet, int id)
{
    auto* control = dynamic_cast<Control*>(sheet.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A sheet opened on a favorite, as the edit command opens it, without its modal loop.
struct OpenSheet {
    explicit OpenSheet(CFavoriteEdit favorite = SampleFavorite()) : opened(std::move(favorite))
    {
        // The favorite goes in before InitDialog, which triggers the transfer of values into the
        // controls. In the other order the controls would be filled without it.
        sheet.ShowFavorite(opened);
        sheet.InitDialog();
    }
    // A top-level window is ended through Destroy, which lets pending events finish before
    // deletion. That is why the sheet is made with new and held by reference.
    ~OpenSheet() { sheet.Destroy(); }
    // What an OK gives back: the controls' values transferred, then read into the favorite.
    CFavoriteEdit Confirm()
    {
        // Checks come first, then the transfer, then the reading into the favorite, because
        // ReadFavorite relies on values already taken from the controls.
        EXPECT_TRUE(sheet.Validate());
        EXPECT_TRUE(sheet.TransferDataFromWindow());
        sheet.ReadFavorite(opened);
        // The favorite is moved out, so Confirm is meant to be called once for each OpenSheet.
        return std::move(opened);
    }
    // Declared before the sheet, so it is filled first. It is also the base that ReadFavorite
    // writes into, so what the sheet cannot show can survive from it.
    CFavoriteEdit opened;
    FavoriteSheet& sheet = *new FavoriteSheet(nullptr);
};

// Runs the edit command on path; drive() acts inside the shown sheet, which is then ended by the
// button `end`. Message boxes are answered with OK and their texts kept.
struct EditRun {
    // May stay empty, in which case the sheet is ended at once by the button.
    std::function<void(FavoriteSheet&)> drive;
    int end = wxID_OK;
    int sheets = 0;
    std::vector<wxString> messages;

    bool Run(const wxString& path)
    {
        // Called for each dialog about to be shown modally. Returning wxID_NONE lets the dialog
        // appear; another value becomes its result without showing it.
        ModalAnswerer answer([this](wxDialog* dialog) {
            if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
                messages.push_back(message->GetMessage());
                return int(wxID_OK);
            }
            auto* sheet = dynamic_cast<FavoriteSheet*>(dialog);
            // A dialog nobody expected is reported and cancelled, so the run fails with its title
            // and does not hang.
            if (!sheet) {
                ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle();
                return int(wxID_CANCEL);
            }
            ++sheets;
            // Queued now and run once the sheet's modal loop is turning, since this hook is called
            // before the loop starts. The sheet pointer is copied because the local variable is
            // gone by then.
            sheet->CallAfter([this, sheet] {
                if (drive)
                    drive(*sheet);
                Click(sheet->FindWindow(end));
                // If the button did not end the sheet, for example because a check refused the
                // values, the loop is ended here so the test can go on.
                if (sheet->IsModal())
                    sheet->EndModal(kStillOpen);
            });
            return int(wxID_NONE);
        });
        // The hook stays alive until the command returns, so a message shown after the sheet has
        // closed, such as that of a failed write, is caught too.
        return EditFavoriteFile(nullptr, path);
    }
};

// Writes a real job file through CFavoriteEdit::Save, unlike FavoriteFolder::Favorite, which
// writes the given text as it stands. The name comes without its extension.
wxString SaveFavorite(const FavoriteFolder& folder, const wxString& name,
                      CFavoriteEdit favorite = SampleFavorite())
{
    const wxString path = folder.Path(name + ".jxx");
    EXPECT_TRUE(favorite.Save(path));
    return path;
}

} // namespace

TEST(FavoriteSheetRules, SortEntriesAndTheChoosersStartingFolder)
{
    // Keys -1 to 4 map to entries 0 to 5. Keys outside that range give -1, which for a wxChoice
    // means no selection.
    const struct {
        int32_t key;
        int entry;
    } sorts[] = {{-1, 0}, {0, 1}, {3, 4}, {4, 5}, {5, -1}, {7, -1}, {8, -1}, {-2, -1}};
    for (const auto& c : sorts)
        EXPECT_EQ(SortEntryForKey(c.key), c.entry) << c.key;

    // The folder chooser replaces the last folder of the list; after a final ";" it appends one.
    const struct {
        // The start is the text after the last ";", so "/srv/a;" starts from nothing. Empty pieces
        // vanish on rebuilding: "/srv/a;;/srv/c" becomes "/srv/a;/chosen", and ";/srv/b" becomes
        // "/chosen".
        const char* path;
        const char* start;
        const char* rebuilt;
    } paths[] = {
        {"/srv/a;/srv/b", "/srv/b", "/srv/a;/chosen"},
        {"/srv/a;", "", "/srv/a;/chosen"},
        {"", "", "/chosen"},
        {";/srv/b", "/srv/b", "/chosen"},
        {"/srv/a;;/srv/c", "/srv/c", "/srv/a;/chosen"},
        {"/srv/a", "/srv/a", "/chosen"},
        {"/srv/my docs;/srv/b;", "", "/srv/my docs;/srv/b;/chosen"},
    };
    for (const auto& c : paths) {
        EXPECT_EQ(PathChooserStart(c.path), c.start) << c.path;
        EXPECT_EQ(ReplaceLastPath(c.path, "/chosen"), c.rebuilt) << c.path;
    }
}

TEST(FavoriteSheet, IsBuiltWithItsThreePagesAndControls)
{
    ScopedTestConfig config;
    ScopedHelp help;
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    EXPECT_EQ(sheet.GetId(), ID_FAVORITE_SHEET);
    EXPECT_EQ(sheet.GetTitle(), "Edit Favorite");
    EXPECT_TRUE(sheet.HasFlag(wxRESIZE_BORDER));
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    // Asserted, since the loop below asks the book for three pages by index.
    ASSERT_EQ(book->GetPageCount(), 3u);
    const struct {
        int id;
        const char* title;
        const char* help;
        const char* tip;
    } pages[] = {{FavoriteSheet::ID_PAIRS_PAGE, "Search/Replace", "133197", "Search"},
                 {FavoriteSheet::ID_PATHS_PAGE, "Paths", "133616", "Paths"},
                 {FilterPage::ID_PAGE, "Filter", "133614", "Filter"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(book->GetPage(i)->GetId(), pages[i].id);
        EXPECT_EQ(book->GetPageText(i), pages[i].title);
        EXPECT_EQ(book->GetPage(i)->GetHelpText(), pages[i].help);
        EXPECT_EQ(book->GetPage(i)->GetToolTipText(), pages[i].tip);
    }
    // The identifiers come from different enumerations. The casts give the list the single element
    // type that a braced range needs.
    for (int id : {int(wxID_OK), int(wxID_CANCEL), int(wxID_HELP), int(FavoriteSheet::ID_BROWSE_MASK),
                   int(FavoriteSheet::ID_BROWSE_PATH), int(wxID_RESET)})
        EXPECT_NE(sheet.FindWindow(id), nullptr) << id;
    // The pair buttons are asked of the editor, which owns the list's commands, and not looked up
    // in the sheet by identifier.
    for (int id : {int(wxID_ADD), int(wxID_INDENT), int(wxID_PROPERTIES), int(wxID_REMOVE), ID_REMOVE_ALL,
                   int(wxID_HOME), int(wxID_UP), int(wxID_DOWN), int(wxID_STOP)})
        EXPECT_NE(open.sheet.GetEditor().GetButton(id), nullptr) << id;
    EXPECT_EQ(sheet.m_list->GetName(), "listBox");
    EXPECT_EQ(sheet.m_maskField->GetName(), "text");
    // One entry for each key from -1 to 4.
    EXPECT_EQ(Find<wxChoice>(sheet, FavoriteSheet::ID_SORT)->GetCount(), 6u);
}

TEST(FavoriteSheet, ShowsTheFavoritesPairsPathsSwitchesAndFilter)
{
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    // The second pair is ignored, so its row is unchecked. It is still listed, since leaving a
    // pair out of runs does not remove it.
    EXPECT_EQ(Rows(sheet.m_list), "colour | color[x];Tom & Jerry | T&J[ ];2023 | 2024[x]");
    EXPECT_EQ(sheet.m_list->GetSelection(), 0);
    // The first row is selected on opening and cannot move further up, so the button that makes a
    // pair first is disabled.
    EXPECT_FALSE(sheet.GetEditor().GetButton(wxID_HOME)->IsEnabled());
    EXPECT_TRUE(sheet.GetEditor().GetButton(wxID_STOP)->IsEnabled());
    EXPECT_EQ(sheet.m_maskField->GetValue(), "*.txt;*.md;-tmp/");
    EXPECT_EQ(sheet.m_pathField->GetValue(), "/home/user/docs;/srv/shared");
    EXPECT_TRUE(Find<wxCheckBox>(sheet, FavoriteSheet::ID_SUBFOLDERS)->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>(sheet, FavoriteSheet::ID_ARCHIVES)->GetValue());
    EXPECT_EQ(Find<wxChoice>(sheet, FavoriteSheet::ID_SORT)->GetStringSelection(), "File Date/Time");
    EXPECT_FALSE(Find<wxCheckBox>(sheet, FavoriteSheet::ID_SORT_ASCENDING)->GetValue());

    FilterPage* filter = sheet.m_filterPage;
    EXPECT_EQ(filter->m_afterPicker->GetValue(), wxDateTime(1, wxDateTime::Jan, 2024));
    // Stored as the midnight of 1 April, shown as the last day that passes.
    EXPECT_EQ(filter->m_beforePicker->GetValue(), wxDateTime(31, wxDateTime::Mar, 2024));
    EXPECT_EQ(Find<wxTextCtrl>(sheet, FilterPage::ID_MIN_SIZE)->GetValue(), "10");
    EXPECT_EQ(Find<wxTextCtrl>(sheet, FilterPage::ID_MAX_SIZE)->GetValue(), "1048576");
    // The boxes have three states: hidden has its bit in skipBits and is checked, while directory
    // has its bit in ignoreBits and is undetermined.
    EXPECT_EQ(filter->m_hiddenBox->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(filter->m_directoryBox->Get3StateValue(), wxCHK_UNDETERMINED);
    uint32_t ignored = 0;
    // The skip bits are the return value and the ignore bits come through the argument. Both must
    // match the sample, so showing a filter and reading it back loses no bit.
    EXPECT_EQ(sheet.GetAttributeFilter(ignored), 2u);
    EXPECT_EQ(ignored, 53u);
}

TEST(FavoriteSheet, SortChoiceShowsKeyPlusOneAndKeepsAKeyItCannotShow)
{
    const struct {
        int32_t key;
        const char* shown; // "" when the choice shows no entry
        // Here -1 means that nothing is picked, whereas in the key columns -1 is the unsorted key.
        // Picking entry 0 therefore stores -1.
        int pick;          // the entry the user picks, -1 for none
        int32_t stored;
    } cases[] = {
        {-1, "Unsorted", -1, -1}, {0, "File Name", -1, 0}, {0, "File Name", 4, 3},
        {7, "", -1, 7},           {7, "", 0, -1},          {4, "File Path", 0, -1},
    };
    for (const auto& c : cases) {
        // Key 7 has no entry. Left alone it is stored as 7 again, and it gives way once an entry
        // is picked.
        CFavoriteEdit favorite = SampleFavorite();
        favorite.fileSet.sortKey = c.key;
        OpenSheet open(std::move(favorite));
        auto* choice = Find<wxChoice>(open.sheet, FavoriteSheet::ID_SORT);
        EXPECT_EQ(choice->GetStringSelection(), c.shown) << c.key;
        // SetSelection sends no event, so the new entry has to be read from the control at OK.
        if (c.pick >= 0)
            choice->SetSelection(c.pick);
        EXPECT_EQ(open.Confirm().fileSet.sortKey, c.stored) << c.key << " pick " << c.pick;
    }
}

TEST(FavoriteSheet, SizesOfZeroShowEmptyAndAnEmptyFieldStoresZero)
{
    CFavoriteEdit favorite = SampleFavorite();
    favorite.fileSet.filter.minSize = 0;
    favorite.fileSet.filter.maxSize = 0;
    OpenSheet open(std::move(favorite));
    auto* minText = Find<wxTextCtrl>(open.sheet, FilterPage::ID_MIN_SIZE);
    auto* maxText = Find<wxTextCtrl>(open.sheet, FilterPage::ID_MAX_SIZE);
    EXPECT_EQ(minText->GetValue(), "");
    EXPECT_EQ(maxText->GetValue(), "");
    CFavoriteEdit back = open.Confirm();
    EXPECT_EQ(back.fileSet.filter.minSize, 0u);
    EXPECT_EQ(back.fileSet.filter.maxSize, 0u);

    // This sheet starts from the sample's sizes, 10 and 1048576, so the zero below comes from
    // clearing the field and not from the favorite.
    OpenSheet typed;
    Find<wxTextCtrl>(typed.sheet, FilterPage::ID_MIN_SIZE)->SetValue("");
    Find<wxTextCtrl>(typed.sheet, FilterPage::ID_MAX_SIZE)->SetValue("2048");
    back = typed.Confirm();
    EXPECT_EQ(back.fileSet.filter.minSize, 0u);
    EXPECT_EQ(back.fileSet.filter.maxSize, 2048u);
}

TEST(FavoriteSheet, MakeFirstKeepsAnUncheckedPairUncheckedAndToggleClearsIgnored)
{
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    // The selection must be reported first, because the button acts on the selected pair. Row 1
    // then moves to the top and the other two keep their order below it.
    SelectRow(sheet, 1);
    Click(sheet.GetEditor().GetButton(wxID_HOME));
    EXPECT_EQ(Rows(sheet.m_list), "Tom & Jerry | T&J[ ];colour | color[x];2023 | 2024[x]");
    EXPECT_EQ(sheet.m_list->GetSelection(), 0);
    // Checked in the model as well as in the list, so the mark on screen and the flag that gets
    // stored cannot drift apart unnoticed.
    EXPECT_TRUE(sheet.GetEditor().Model().At(0).ignored);

    ToggleRow(sheet, 0);
    EXPECT_FALSE(sheet.GetEditor().Model().At(0).ignored);
    // Row 2 goes the other way, from checked to ignored, so both directions of the toggle reach
    // the confirmed pairs.
    ToggleRow(sheet, 2);
    EXPECT_EQ(PairsOf(open.Confirm().pairs), "Tom & Jerry|T&J[x];colour|color[x];2023|2024[ ]");
}

TEST(FavoriteSheet, AttributeBitsWithoutABoxAndAnOddModeByteSurvive)
{
    CFavoriteEdit favorite = SampleFavorite();
    // 64 and 128 belong to no box. They are added to bits that have one, to show that changing a
    // box leaves them alone.
    favorite.fileSet.filter.skipBits = 2 | 64;
    favorite.fileSet.filter.ignoreBits = 53 | 128;
    favorite.fileSet.filter.reverse = 2;
    OpenSheet open(std::move(favorite));
    EXPECT_TRUE(Find<wxCheckBox>(open.sheet, FilterPage::ID_REVERSE)->GetValue());
    // Checking the box moves bit 1 from the ignored to the skipped set: skipBits goes from 66 to
    // 67 and ignoreBits from 181 to 180.
    open.sheet.m_filterPage->m_readOnlyBox->Set3StateValue(wxCHK_CHECKED);
    CFavoriteEdit back = open.Confirm();
    EXPECT_EQ(back.fileSet.filter.skipBits, 1u | 2u | 64u);
    EXPECT_EQ(back.fileSet.filter.ignoreBits, 52u | 128u);
    // The box can show just on or off. A stored 2 shows as on and is written back as 2 while the
    // box stays on; a box newly ticked, as below, stores 1.
    EXPECT_EQ(back.fileSet.filter.reverse, 2);

    OpenSheet cleared;
    Find<wxCheckBox>(cleared.sheet, FilterPage::ID_REVERSE)->SetValue(true);
    EXPECT_EQ(cleared.Confirm().fileSet.filter.reverse, 1);
}

TEST(FavoriteSheet, ResetClearsOnlyTheFilterPage)
{
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    // Changed before the reset, so the checks below can tell an untouched mask page from one set
    // back to the favorite's own mask.
    sheet.m_maskField->SetValue("*.cpp");
    Click(sheet.FindWindow(wxID_RESET));
    FilterPage* filter = sheet.m_filterPage;
    // A date picker without a date gives an invalid wxDateTime, which stands for no limit on that
    // side.
    EXPECT_FALSE(filter->m_afterPicker->GetValue().IsValid());
    EXPECT_FALSE(filter->m_beforePicker->GetValue().IsValid());
    EXPECT_EQ(Find<wxTextCtrl>(sheet, FilterPage::ID_MIN_SIZE)->GetValue(), "");
    EXPECT_EQ(filter->m_hiddenBox->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_EQ(sheet.m_maskField->GetValue(), "*.cpp");
    EXPECT_EQ(Rows(sheet.m_list), "colour | color[x];Tom & Jerry | T&J[ ];2023 | 2024[x]");
    CFavoriteEdit back = open.Confirm();
    EXPECT_FALSE(back.fileSet.filter.IsActive());
    // After a reset each tested attribute is ignored, which is the undetermined state of the boxes
    // and leaves the filter inactive.
    EXPECT_EQ(back.fileSet.filter.ignoreBits, CFileFilter::TestedBits);
    EXPECT_EQ(back.fileSet.mask, "*.cpp");
    EXPECT_EQ(back.pairs.size(), 3u);
}

TEST(FavoriteSheet, TheFolderChooserReplacesTheLastFolder)
{
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    wxString asked;
    {
        // The inner block limits this hook to the one click. The chooser is answered with Cancel,
        // so the field must keep its text.
        ModalAnswerer cancel([&](wxDialog* dialog) {
            if (auto* chooser = dynamic_cast<wxDirDialog*>(dialog))
                asked = chooser->GetMessage();
            return int(wxID_CANCEL);
        });
        sheet.m_pathField->SetValue("/srv/a;/srv/b");
        Click(sheet.FindWindow(FavoriteSheet::ID_BROWSE_PATH));
        EXPECT_EQ(cancel.Count(), 1);
    }
    EXPECT_EQ(asked, "Select Directory");
    EXPECT_EQ(sheet.m_pathField->GetValue(), "/srv/a;/srv/b");

    // The folder is handed over directly, which tests the replacement without a real choice in a
    // wxDirDialog.
    sheet.ApplyChosenFolder("/home/user/new");
    EXPECT_EQ(sheet.m_pathField->GetValue(), "/srv/a;/home/user/new");
    sheet.m_pathField->SetValue(";/srv/b");
    // The empty piece before ";" is dropped with the replaced folder, so "/x" stands alone without
    // a leading separator.
    sheet.ApplyChosenFolder("/x");
    EXPECT_EQ(sheet.m_pathField->GetValue(), "/x");
    EXPECT_EQ(open.Confirm().fileSet.path, "/x");
}

TEST(FavoriteSheet, TheMaskButtonEditsTheFieldsTextAsAList)
{
    OpenSheet open;
    FavoriteSheet& sheet = open.sheet;
    sheet.m_maskField->SetValue("*.h;*.cpp");
    wxString shown;
    // Captured by reference, so the same hook answers the first click with Cancel and the second
    // with OK.
    int result = wxID_CANCEL;
    ModalAnswerer answer([&](wxDialog* dialog) {
        auto* list = dynamic_cast<IncludeExcludeDlg*>(dialog);
        if (!list)
            return int(wxID_CANCEL);
        shown = list->m_maskText;
        // The text is changed under both answers. After Cancel the field must still hold
        // "*.h;*.cpp", which shows that the sheet takes the list's text on OK alone.
        list->m_maskText = "*.h";
        return result;
    });
    Click(sheet.FindWindow(FavoriteSheet::ID_BROWSE_MASK));
    EXPECT_EQ(shown, "*.h;*.cpp");
    EXPECT_EQ(sheet.m_maskField->GetValue(), "*.h;*.cpp");
    result = wxID_OK;
    Click(sheet.FindWindow(FavoriteSheet::ID_BROWSE_MASK));
    EXPECT_EQ(answer.Count(), 2);
    EXPECT_EQ(sheet.m_maskField->GetValue(), "*.h");
    EXPECT_EQ(open.Confirm().fileSet.mask, "*.h");
}

TEST(FavoriteSheetCommand, OkWithoutChangesWritesTheSameFile)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    const wxString path = SaveFavorite(folder, "same");
    // Taken as raw bytes, so the comparison after OK also notices a change in order or formatting,
    // not just in values.
    const std::string before = folder.Read("same");
    EditRun run;
    wxString geometryKey;
    // Changes nothing in the sheet; it merely notes the key under which the sheet's geometry is
    // kept.
    run.drive = [&](FavoriteSheet& sheet) { geometryKey = sheet.GetGeometryKey(); };
    EXPECT_TRUE(run.Run(path));
    EXPECT_EQ(run.sheets, 1);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(folder.Read("same"), before);
    EXPECT_EQ(geometryKey, "FavoriteSheet");
}

TEST(FavoriteSheetCommand, AfterOkTheFileLoadsBackToWhatTheSheetShowed)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    const wxString path = SaveFavorite(folder, "edited");
    // A snapshot of the controls just before OK. It is compared with a second sheet, so the check
    // covers saving, loading and showing together.
    struct Shown {
        std::string rows, mask, path, sort;
        bool subfolders = false, archives = false, ascending = false;
        wxDateTime after, before;
        wxString minSize, maxSize;
    } shown;
    EditRun run;
    run.drive = [&](FavoriteSheet& sheet) {
        // The order matters: the third pair goes to the top first, so row 1 is then "colour", and
        // that is the pair the toggle switches off.
        SelectRow(sheet, 2);
        Click(sheet.GetEditor().GetButton(wxID_HOME));
        ToggleRow(sheet, 1);
        sheet.m_maskField->SetValue("*.log");
        sheet.m_pathField->SetValue("/var/log;/tmp");
        Find<wxCheckBox>(sheet, FavoriteSheet::ID_ARCHIVES)->SetValue(false);
        Find<wxChoice>(sheet, FavoriteSheet::ID_SORT)->SetSelection(4);
        Find<wxCheckBox>(sheet, FavoriteSheet::ID_SORT_ASCENDING)->SetValue(true);
        // A leap day at the end of a month: shown as 29 February, it must be stored as 1 March
        // 2024.
        sheet.m_filterPage->m_beforePicker->SetValue(wxDateTime(29, wxDateTime::Feb, 2024));
        Find<wxTextCtrl>(sheet, FilterPage::ID_MAX_SIZE)->SetValue("4096");

        shown.rows = Rows(sheet.m_list);
        shown.mask = sheet.m_maskField->GetValue().ToStdString();
        shown.path = sheet.m_pathField->GetValue().ToStdString();
        shown.sort = Find<wxChoice>(sheet, FavoriteSheet::ID_SORT)->GetStringSelection().ToStdString();
        shown.subfolders = Find<wxCheckBox>(sheet, FavoriteSheet::ID_SUBFOLDERS)->GetValue();
        shown.archives = Find<wxCheckBox>(sheet, FavoriteSheet::ID_ARCHIVES)->GetValue();
        shown.ascending = Find<wxCheckBox>(sheet, FavoriteSheet::ID_SORT_ASCENDING)->GetValue();
        shown.after = sheet.m_filterPage->m_afterPicker->GetValue();
        shown.before = sheet.m_filterPage->m_beforePicker->GetValue();
        shown.minSize = Find<wxTextCtrl>(sheet, FilterPage::ID_MIN_SIZE)->GetValue();
        shown.maxSize = Find<wxTextCtrl>(sheet, FilterPage::ID_MAX_SIZE)->GetValue();
    };
    ASSERT_TRUE(run.Run(path));
    EXPECT_EQ(shown.rows, "2023 | 2024[x];colour | color[ ];Tom & Jerry | T&J[ ]");

    // The file opened again shows exactly what the sheet showed at OK.
    EditRun again;
    // Cancel makes Run return false and leaves the file alone, so this second pass just compares.
    again.end = wxID_CANCEL;
    again.drive = [&](FavoriteSheet& sheet) {
        EXPECT_EQ(Rows(sheet.m_list), shown.rows);
        EXPECT_EQ(sheet.m_maskField->GetValue(), shown.mask);
        EXPECT_EQ(sheet.m_pathField->GetValue(), shown.path);
        EXPECT_EQ(Find<wxChoice>(sheet, FavoriteSheet::ID_SORT)->GetStringSelection(), shown.sort);
        EXPECT_EQ(Find<wxCheckBox>(sheet, FavoriteSheet::ID_SUBFOLDERS)->GetValue(), shown.subfolders);
        EXPECT_EQ(Find<wxCheckBox>(sheet, FavoriteSheet::ID_ARCHIVES)->GetValue(), shown.archives);
        EXPECT_EQ(Find<wxCheckBox>(sheet, FavoriteSheet::ID_SORT_ASCENDING)->GetValue(), shown.ascending);
        EXPECT_EQ(sheet.m_filterPage->m_afterPicker->GetValue(), shown.after);
        EXPECT_EQ(sheet.m_filterPage->m_beforePicker->GetValue(), shown.before);
        EXPECT_EQ(Find<wxTextCtrl>(sheet, FilterPage::ID_MIN_SIZE)->GetValue(), shown.minSize);
        EXPECT_EQ(Find<wxTextCtrl>(sheet, FilterPage::ID_MAX_SIZE)->GetValue(), shown.maxSize);
    };
    EXPECT_FALSE(again.Run(path));
    EXPECT_EQ(again.sheets, 1);

    // Loading without a sheet reaches what the controls do not show or show differently: the moved
    // pair's comment and whole-word switch, the stored date, and sort key 3 for entry 4.
    CFavoriteEdit saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(PairsOf(saved.pairs), "2023|2024[x];colour|color[ ];Tom & Jerry|T&J[ ]");
    EXPECT_EQ(saved.pairs[0]->comment, "year");
    EXPECT_TRUE(saved.pairs[0]->wholeWord);
    EXPECT_EQ(saved.fileSet.sortKey, 3);
    EXPECT_EQ(saved.fileSet.filter.beforeDate, wxDateTime(1, wxDateTime::Mar, 2024));
    EXPECT_EQ(saved.fileSet.filter.maxSize, 4096u);
}

TEST(FavoriteSheetCommand, CancelAfterResetAndRemovalsLeavesTheFileUnchanged)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    const wxString path = SaveFavorite(folder, "kept");
    const std::string before = folder.Read("kept");
    EditRun run;
    run.end = wxID_CANCEL;
    // Touches the filter, the pairs and the paths, so each page has an unsaved change when Cancel
    // is clicked.
    run.drive = [](FavoriteSheet& sheet) {
        Click(sheet.FindWindow(wxID_RESET));
        Click(sheet.GetEditor().GetButton(ID_REMOVE_ALL));
        sheet.m_pathField->SetValue("/elsewhere");
    };
    EXPECT_FALSE(run.Run(path));
    EXPECT_EQ(run.sheets, 1);
    // Removing pairs acts on the sheet's list at once, yet none of it may reach the file without
    // OK.
    EXPECT_EQ(folder.Read("kept"), before);
}

TEST(FavoriteSheetCommand, RemoveAllThenOkSavesAFavoriteWithoutPairs)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    const wxString path = SaveFavorite(folder, "empty");
    EditRun run;
    run.drive = [](FavoriteSheet& sheet) {
        Click(sheet.GetEditor().GetButton(ID_REMOVE_ALL));
        EXPECT_EQ(sheet.m_list->GetCount(), 0u);
        // With no rows left there is nothing more to remove, so the button must switch itself off.
        EXPECT_FALSE(sheet.GetEditor().GetButton(ID_REMOVE_ALL)->IsEnabled());
    };
    EXPECT_TRUE(run.Run(path));
    CFavoriteEdit saved;
    // A job without pairs has to be accepted by Load too, or the favorite could not be opened
    // again after this edit.
    ASSERT_TRUE(saved.Load(path));
    EXPECT_TRUE(saved.pairs.empty());
    EXPECT_EQ(saved.fileSet.path, "/home/user/docs;/srv/shared");
}

TEST(FavoriteSheetCommand, NoJobFileShowsNothingAndWritesNothing)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    // Written as raw text, so the file exists but cannot be read as a job. The other path names a
    // file that does not exist.
    folder.Favorite("broken", "<not a job file");
    EditRun run;
    EXPECT_FALSE(run.Run(folder.Path("broken.jxx")));
    EXPECT_FALSE(run.Run(folder.Path("missing.jxx")));
    // Loading comes before the sheet is shown, so neither path gets as far as opening one.
    EXPECT_EQ(run.sheets, 0);
    EXPECT_EQ(folder.Read("broken"), "<not a job file");
    EXPECT_FALSE(folder.Exists("missing"));
}

TEST(FavoriteSheetCommand, AFailedWriteIsSaidAndReportsNothingWritten)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    const wxString path = SaveFavorite(folder, "gone");
    EditRun run;
    // The folder disappears while the sheet is open, so the file cannot be written back.
    run.drive = [&](FavoriteSheet&) {
        // Runs before the OK click, because EditRun calls drive first. Loading has succeeded by
        // then, and the write is the step that fails.
        ASSERT_EQ(std::system(("rm -rf '" + FavoriteFolder::Bytes(folder.root) + "'").c_str()), 0);
    };
    // False although OK was clicked: the result tells whether the file was written, not which
    // button ended the sheet.
    EXPECT_FALSE(run.Run(path));
    // One message and no more, asserted before its text is read. It must name the path, so the
    // user knows which favorite was not saved.
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_TRUE(run.messages[0].Contains(path)) << run.messages[0];
}
