// The Favorites menu's commands on a real window: opening a favorite from the menu and from the select
// dialog, adding the window's job, organizing, and the names and paths the commands build on.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/tooltip.h>

#include "FrameTestSupport.h"
#include "app/FavoritesMenu.h"
#include "dialogs/Add2FavsDlg.h"
#include "dialogs/OrgFavsDlg.h"
#include "dialogs/SelFavsDlg.h"
#include "run/FileListInfo.h"
#include "run/ScriptFile.h"

using namespace frametest;
using namespace qmtest;

namespace {

// Makes a pair on the heap, since the pair lists own their elements through unique pointers.
// Fields not named here keep their defaults.
std::unique_ptr<CStringPair> Pair(const wxString& search, const wxString& replace, bool ignored = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = replace;
    pair->ignored = ignored;
    return pair;
}

// A favorite file holding the pairs (and the file set, when given).
void WriteFavorite(const wxString& path, std::vector<std::unique_ptr<CStringPair>> pairs,
                   const CFileListInfo* fileSet = nullptr)
{
    // Makes the missing parent folders as well, which names such as "sub/x" need. A folder that
    // already exists is no error.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The pairs are moved into the list, so the caller gives up its vector.
    CStringPairArray list;
    for (auto& pair : pairs)
        list.push_back(std::move(pair));
    // A failed ASSERT returns from this helper only. The test is marked as failed but goes on in
    // the caller.
    ASSERT_TRUE(SaveScript(path, list, fileSet));
}

std::vector<std::unique_ptr<CStringPair>> OnePair(const wxString& search, const wxString& replace)
{
    // Filled with push_back because an initializer list would have to copy the unique pointers,
    // which cannot be copied.
    std::vector<std::unique_ptr<CStringPair>> pairs;
    pairs.push_back(Pair(search, replace));
    return pairs;
}

wxString Tip(wxWindow* window)
{
    return window->GetToolTip() ? window->GetToolTip()->GetTip() : wxString();
}

// Each test gets a frame whose favorites folder lies inside a temporary folder. A test writes its
// files, calls Rebuild so that the menu knows them, and then opens them by number. TearDown
// destroys the frame before the members go, so the files and the configuration outlast it.
class JxFrameFavorites : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = MakeFrame();
        // The folder is only named here, not made. WriteFavorite or the Add command creates it,
        // and some tests check that it is still missing.
        frame->m_favoritesFolder = folder.Path("favs");
        Rebuild();
    }
    void TearDown() override { DestroyFrame(frame); }
    // Item numbers refer to the menu as last built, so files written later need another call
    // before OpenItem can reach them.
    void Rebuild() { BuildFavoritesMenu(frame->m_favoritesMenu, frame->GetFavoritesPattern()); }
    wxString Fav(const wxString& name) const { return folder.Path("favs/" + name + ".jxx"); }
    // Opens the favorite numbered number (from 1) through its menu item.
    void OpenItem(int number) { SendCommand(frame, ID_FAVORITE_FIRST + number - 1); }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST(FavoriteNames, PathsAndRefusedNames)
{
    // The folder comes from the pattern, and the name takes the place of the star. The next line
    // does the same at the root, where the result must keep its single slash.
    EXPECT_EQ(FavoritePath("/home/ann/favs/*.jxx", "my job"), "/home/ann/favs/my job.jxx");
    EXPECT_EQ(FavoritePath("/*.jxx", "x"), "/x.jxx");
    // A rename changes the name alone: the folder "sub" and the extension stay.
    EXPECT_EQ(RenamedFavoritePath("/f/sub/old.jxx", "R&D"), "/f/sub/R&D.jxx");
    EXPECT_EQ(FavoriteName("/f/sub/été 2.jxx"), "été 2");
    // Only the last extension is cut off, so a name that begins with a dot is kept whole.
    EXPECT_EQ(FavoriteName("/f/.hidden.jxx"), ".hidden");
    // The first ampersand marks the access key. The one inside the name is doubled, because a menu
    // would otherwise take it as a marker and not show it.
    EXPECT_EQ(FavoriteMenuLabel(10, "R&D"), "&10 R&&D");

    // Refused are the empty name, names with a slash of either kind, and the two folder names "."
    // and "..". Three dots, a leading dot and a single space pass.
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"", true},        {"a/b", true},  {"a\\b", true}, {"/", true},
                 {".", true},       {"..", true},   {"...", false}, {".x", false},
                 {"my job", false}, {"R&D", false}, {"été", false}, {" ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(!FavoriteNameProblem(wxString::FromUTF8(c.name)).empty(), c.refused) << c.name;
}

TEST_F(JxFrameFavorites, EachMenuItemOpensItsOwnFile)
{
    // Each file stores its own name as the search text, so the field shows which file was really
    // opened. "sub/x" and "x" share a file name and differ only in folder and text.
    for (const char* name : {"my job", "R&D", "été", "sub/x", "x"})
        WriteFavorite(Fav(wxString::FromUTF8(name)), OnePair(wxString::FromUTF8(name), "r"));
    Rebuild();
    // sub/x, then my job, R&D, x, été (names without regard to case; "é" sorts after ASCII letters).
    const std::vector<wxString> paths = GetFavoriteMenuPaths(frame->m_favoritesMenu);
    ASSERT_EQ(paths.size(), 5u);
    for (size_t i = 0; i < paths.size(); ++i) {
        OpenItem(int(i) + 1);
        // FavoriteName drops the folder, so the file in "sub" needs its text spelled out. Its
        // tooltip is still plain "x", as the last check in the loop expects.
        const wxString expected = wxFileName(paths[i]).GetPath() == folder.Path("favs/sub")
                                      ? wxString("sub/x")
                                      : FavoriteName(paths[i]);
        EXPECT_EQ(frame->m_searchField->GetValue(), expected) << paths[i];
        EXPECT_EQ(frame->m_ownPair.searchText, expected);
        EXPECT_EQ(Tip(frame->m_searchField), FavoriteName(paths[i]));
    }
    // An id without a favorite behind it changes nothing.
    frame->m_searchField->SetValue("before");
    // Only five favorites exist, so number 9 has an id in the favorites range but no file.
    OpenItem(9);
    EXPECT_EQ(frame->m_searchField->GetValue(), "before");
}

TEST_F(JxFrameFavorites, OnePairKeepsThePairListAndSeveralReplaceIt)
{
    // Two older pairs tell the cases apart: a favorite with one pair must leave them, one with
    // several must replace them.
    frame->m_pairList.push_back(Pair("old1", "r1"));
    frame->m_pairList.push_back(Pair("old2", "r2"));
    WriteFavorite(Fav("a one"), OnePair("single", "replaced"));
    std::vector<std::unique_ptr<CStringPair>> three;
    three.push_back(Pair("p1", "q1"));
    three.push_back(Pair("p2", "q2", true));
    three.push_back(Pair("p3", "q3"));
    WriteFavorite(Fav("b three"), std::move(three));
    // The names begin with "a" and "b", which fixes them as items 1 and 2.
    Rebuild();

    OpenItem(1);
    EXPECT_EQ(frame->m_searchField->GetValue(), "single");
    EXPECT_EQ(frame->m_replaceField->GetValue(), "replaced");
    EXPECT_EQ(frame->m_searchText, "single");
    EXPECT_EQ(frame->m_ownPair.replaceText, "replaced");
    // The single pair went into m_ownPair and the two fields, so the list still holds both old
    // entries.
    ASSERT_EQ(frame->m_pairList.size(), 2u);
    EXPECT_EQ(frame->m_pairList[0]->searchText, "old1");

    OpenItem(2);
    ASSERT_EQ(frame->m_pairList.size(), 3u);
    EXPECT_EQ(frame->m_pairList[1]->searchText, "p2");
    EXPECT_TRUE(frame->m_pairList[1]->ignored);
    // The first of several pairs is also copied into m_ownPair, while the fields show the marker
    // instead of its text.
    EXPECT_EQ(frame->m_ownPair.searchText, "p1");
    EXPECT_EQ(frame->m_searchField->GetValue(), frame->m_batchMarker);
    EXPECT_EQ(frame->m_replaceField->GetValue(), frame->m_batchMarker);
    EXPECT_EQ(frame->m_replaceText, frame->m_batchMarker);
    EXPECT_EQ(Tip(frame->m_replaceField), "b three");
}

TEST_F(JxFrameFavorites, BlockTextsShowTheMultipleLinesMarkerAndAnEmptyTextLeavesItsField)
{
    const wxString hundred(100, 'a');
    // A field shows a text of up to 100 characters as it is. With 101 characters, or with a line
    // break or tab at any length, it shows the block marker. In the last case the empty
    // replacement leaves the field at "kept", although m_ownPair does take the empty text.
    const struct {
        wxString search;
        wxString replace;
        wxString searchShown;
        wxString replaceShown;
    } cases[] = {
        {hundred, "r", hundred, "r"},
        {hundred + "a", "r", frame->m_blockMarker, "r"},
        {"one\r\ntwo", "tab\there", frame->m_blockMarker, frame->m_blockMarker},
        {"plain", "", "plain", "kept"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that "kept" in the last one cannot be a leftover from the
        // case before.
        frame->m_replaceField->SetValue("kept");
        frame->m_replaceText = "kept";
        // Each case overwrites the same file. No Rebuild is needed, since OpenFavorite takes the
        // path and not a menu number.
        WriteFavorite(Fav("case"), OnePair(c.search, c.replace));
        ASSERT_TRUE(frame->OpenFavorite(Fav("case")));
        EXPECT_EQ(frame->m_searchField->GetValue(), c.searchShown) << c.search;
        EXPECT_EQ(frame->m_replaceField->GetValue(), c.replaceShown) << c.search;
        EXPECT_EQ(frame->m_ownPair.searchText, c.search) << "the pair keeps the whole text";
        EXPECT_EQ(frame->m_ownPair.replaceText, c.replace);
    }
}

TEST_F(JxFrameFavorites, TheFileSetComesInAndAFavoriteWithoutOneResetsTheSwitches)
{
    // The sort and filter values all differ from those the favorite without a file set leaves
    // behind further down, so both loads can be seen to take effect.
    CFileListInfo set;
    set.path = "/srv/one;/srv/two";
    set.mask = "*.cpp;*.h";
    set.searchSubfolders = true;
    set.searchArchives = true;
    set.sortKey = 3;
    set.sortAscending = false;
    set.filter.minSize = 10;
    set.filter.maxSize = 5000;
    set.filter.skipBits = 2;
    set.filter.ignoreBits = 53;
    WriteFavorite(Fav("with set"), OnePair("s", "r"), &set);
    ASSERT_TRUE(frame->OpenFavorite(Fav("with set")));
    EXPECT_EQ(frame->m_pathField->GetValue(), "/srv/one;/srv/two");
    EXPECT_EQ(frame->m_maskField->GetValue(), "*.cpp;*.h");
    EXPECT_EQ(frame->m_pathText, "/srv/one;/srv/two");
    EXPECT_EQ(Tip(frame->m_pathField), "with set");
    EXPECT_EQ(Tip(frame->m_maskField), "with set");
    EXPECT_TRUE(frame->m_options.searchSubfolders);
    EXPECT_TRUE(frame->m_searchArchives);
    EXPECT_EQ(frame->m_options.sortKey, 3);
    EXPECT_FALSE(frame->m_options.sortAscending);
    EXPECT_EQ(frame->m_options.filter.minSize, 10u);
    EXPECT_EQ(frame->m_options.filter.maxSize, 5000u);
    EXPECT_EQ(frame->m_options.filter.skipBits, 2u);
    EXPECT_EQ(frame->m_options.filter.ignoreBits, 53u);

    // This one opens on the state the first left. The path field keeps its text because the
    // favorite brings none, but the switches, the sort order and the filter fall back to their
    // defaults.
    WriteFavorite(Fav("bare"), OnePair("s2", "r2"));
    ASSERT_TRUE(frame->OpenFavorite(Fav("bare")));
    EXPECT_EQ(frame->m_pathField->GetValue(), "/srv/one;/srv/two") << "no path leaves the field";
    EXPECT_FALSE(frame->m_options.searchSubfolders);
    EXPECT_FALSE(frame->m_searchArchives);
    EXPECT_EQ(frame->m_options.sortKey, -1);
    EXPECT_TRUE(frame->m_options.sortAscending);
    EXPECT_FALSE(frame->m_options.filter.IsActive());
    EXPECT_EQ(frame->m_options.filter.minSize, 0u);
    EXPECT_EQ(frame->m_options.filter.skipBits, 0u);
    // The resting value is TestedBits, not 0: ignoring every tested attribute is what leaves the
    // filter inactive.
    EXPECT_EQ(frame->m_options.filter.ignoreBits, CFileFilter::TestedBits);
}

TEST_F(JxFrameFavorites, AFileThatIsNoJobChangesNothing)
{
    // A favorite without a file set turns this off, so finding it still on shows that nothing of
    // the file was applied, not even the resets.
    frame->m_options.searchSubfolders = true;
    frame->m_searchField->SetValue("before");
    // The first file is not well-formed XML. The second one is, but has a different root element.
    folder.File("favs/broken.jxx", "<not a job");
    folder.File("favs/other.jxx", "<other_root/>");
    Rebuild();
    for (int number : {1, 2}) {
        OpenItem(number);
        EXPECT_EQ(frame->m_searchField->GetValue(), "before");
        EXPECT_TRUE(frame->m_options.searchSubfolders);
    }
    EXPECT_FALSE(frame->OpenFavorite(Fav("missing")));
}

TEST_F(JxFrameFavorites, OpeningIsRefusedDuringARun)
{
    // 32 files with 20 hits each make 640 hits, far more than the queue of 4 events that the held
    // search stops at, so the run cannot end early.
    folder.ManyHits(32, 20);
    SetJob(frame, "needle", folder.root);
    // Written and put in the menu before the run starts, so that item 1 has a real file behind it.
    // The search mask is *.txt, which leaves the favorite itself out of the run.
    WriteFavorite(Fav("job"), OnePair("other", "r"));
    Rebuild();
    ASSERT_TRUE(StartHeldSearch(frame));
    for (int id : std::initializer_list<int>{ID_FAVORITE_FIRST, ID_FAVORITE_FIRST + 9, ID_MORE_FAVORITES})
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    // Any dialog fails the test, and the cancel answer keeps it from waiting for a click.
    ModalAnswerer none([](wxDialog* dialog) {
        ADD_FAILURE() << "no dialog during a run: " << dialog->GetTitle();
        return int(wxID_CANCEL);
    });
    // The commands are sent although their items are disabled, which puts the handlers' own
    // refusal to the test.
    OpenItem(1);
    SendCommand(frame, ID_MORE_FAVORITES);
    SendCommand(frame, ID_ADD_FAVORITE);
    EXPECT_FALSE(frame->OpenFavorite(Fav("job")));
    // The search put "needle" here when it started; "other" would mean that the favorite got in.
    EXPECT_EQ(frame->m_ownPair.searchText, "needle");
    // The run has to end before the same command is tried again. That it then works shows the run
    // was the reason for the refusal.
    ASSERT_TRUE(ReleaseHeldRun(frame));
    OpenItem(1);
    EXPECT_EQ(frame->m_ownPair.searchText, "other");
}

TEST_F(JxFrameFavorites, MoreFavoritesOpensTheChosenFileAndCancelChangesNothing)
{
    // Eleven files here and one more in a subfolder make twelve favorites, enough for the menu to
    // carry the entry that opens the dialog.
    for (int i = 0; i < 11; ++i)
        WriteFavorite(Fav(wxString::Format("fav%02d", i)), OnePair(wxString::Format("text%02d", i), "r"));
    WriteFavorite(Fav("deep/fav05"), OnePair("inner", "r"));
    Rebuild();
    ASSERT_NE(frame->m_favoritesMenu->FindItem(ID_MORE_FAVORITES), nullptr);
    frame->m_searchField->SetValue("before");
    for (int answer : {wxID_CANCEL, wxID_OK}) {
        ModalAnswerer pick([&](wxDialog* dialog) {
            auto* select = dynamic_cast<SelFavsDlg*>(dialog);
            EXPECT_NE(select, nullptr);
            if (!select)
                return int(wxID_CANCEL);
            EXPECT_EQ(select->GetId(), ID_SEL_FAVS_DLG);
            EXPECT_EQ(select->GetTitle(), "Select Favorites");
            EXPECT_EQ(select->m_pattern, frame->GetFavoritesPattern());
            // The selection and the click are queued and run later from the event loop, while
            // wxID_NONE is returned in place of an answer. Both variables are captured by value
            // because the queued call runs after this lambda has returned.
            select->CallAfter([select, answer] {
                // Rows fav00..fav04, the inner fav05 (its folder came first), then the outer one.
                select->GetList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
                select->GetList()->SetItemState(6, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                // The click goes to the dialog's own button, so the dialog closes through its
                // normal handling and passes on its selection itself.
                wxCommandEvent click(wxEVT_BUTTON, answer);
                click.SetEventObject(select->FindWindow(answer));
                select->FindWindow(answer)->GetEventHandler()->ProcessEvent(click);
            });
            return int(wxID_NONE);
        });
        SendCommand(frame, ID_MORE_FAVORITES);
        EXPECT_EQ(pick.Count(), 1);
    }
    // Row 6 is the outer fav05, after rows 0 to 4 and the inner one at row 5. A lookup by name
    // alone could have opened the inner file, which holds "inner".
    EXPECT_EQ(frame->m_searchField->GetValue(), "text05");
}

TEST_F(JxFrameFavorites, AddStoresTheWholeListWhenBothFieldsShowTheStringPairsMarker)
{
    frame->m_pairList.push_back(Pair("p1", "q1"));
    frame->m_pairList.push_back(Pair("p2", "q2", true));
    frame->m_pairList.push_back(Pair("p3", "q3"));
    // The marker has to stand in both fields for the whole list to be stored. With it in one field
    // only, a single pair is saved.
    frame->m_searchField->SetValue(frame->m_batchMarker);
    frame->m_replaceField->SetValue(frame->m_batchMarker);
    frame->m_pathField->SetValue("/srv/code");
    frame->m_maskField->SetValue("*.txt");
    frame->m_options.sortKey = 2;
    frame->m_searchArchives = true;
    // The answer fills in the name as the user would and accepts. The command then builds the path
    // from m_name.
    ModalAnswerer name([&](wxDialog* dialog) {
        auto* add = dynamic_cast<Add2FavsDlg*>(dialog);
        EXPECT_NE(add, nullptr);
        if (!add)
            return int(wxID_CANCEL);
        EXPECT_EQ(add->GetId(), ID_ADD2FAVS_DLG);
        EXPECT_EQ(add->GetTitle(), "Add to favorites");
        add->m_name = "all pairs";
        return int(wxID_OK);
    });
    SendCommand(frame, ID_ADD_FAVORITE);
    CStringPairArray pairs;
    CFileListInfo set;
    ASSERT_TRUE(LoadScript(Fav("all pairs"), pairs, &set)) << "the folder is made when missing";
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_TRUE(pairs[1]->ignored);
    EXPECT_EQ(pairs[2]->replaceText, "q3");
    EXPECT_EQ(set.path, "/srv/code");
    EXPECT_EQ(set.mask, "*.txt");
    EXPECT_EQ(set.sortKey, 2);
    EXPECT_TRUE(set.searchArchives);
    EXPECT_EQ(frame->m_pairList.size(), 3u) << "the window keeps its pairs";
    // The test does not call Rebuild, so the new entry shows that the command built the menu
    // again.
    EXPECT_EQ(GetFavoriteMenuPaths(frame->m_favoritesMenu), std::vector<wxString>{Fav("all pairs")});
}

TEST_F(JxFrameFavorites, AddStoresOnePairWithTheFieldsTextsOrTheBlockText)
{
    // This pair must not reach the file: each case below expects exactly one stored pair, made
    // from the fields and m_ownPair.
    frame->m_pairList.push_back(Pair("p1", "q1"));
    frame->m_ownPair.searchText = "line one\nline two";
    frame->m_ownPair.replaceText = "old";
    // A setting outside the two texts, to check that the stored pair takes its options from
    // m_ownPair.
    frame->m_ownPair.wholeWord = true;
    // SaveFavorite is called directly here, without the Add command around it, so the test makes
    // the folder first.
    wxFileName::Mkdir(folder.Path("favs"));
    // The block marker stands for the text held in m_ownPair, while other field texts are stored
    // as typed. That includes the string pairs marker when just one field shows it. The last case
    // still finds "old" after saves with "new" and "typed", so saving leaves m_ownPair as it was.
    const struct {
        wxString searchField;
        wxString replaceField;
        wxString search;
        wxString replace;
    } cases[] = {
        {frame->m_blockMarker, "new", "line one\nline two", "new"},
        {frame->m_batchMarker, "typed", frame->m_batchMarker, "typed"},
        {"plain", frame->m_blockMarker, "plain", "old"},
    };
    for (const auto& c : cases) {
        frame->m_searchField->SetValue(c.searchField);
        frame->m_replaceField->SetValue(c.replaceField);
        // SetValue changes only the controls. This call moves their texts into the variables bound
        // to them.
        frame->m_panel->TransferDataFromWindow();
        ASSERT_TRUE(frame->SaveFavorite(Fav("one")));
        CStringPairArray pairs;
        ASSERT_TRUE(LoadScript(Fav("one"), pairs, nullptr));
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0]->searchText, c.search);
        EXPECT_EQ(pairs[0]->replaceText, c.replace);
        EXPECT_TRUE(pairs[0]->wholeWord);
    }
}

TEST_F(JxFrameFavorites, AFailedSaveSaysSoAndCancelWritesNothing)
{
    // The favorites folder lies under a plain file: it can be neither made nor written.
    folder.File("plain", "x");
    // "plain" is a file, so no folder can be made below it and the save has to fail.
    frame->m_favoritesFolder = folder.Path("plain/favs");
    frame->m_searchField->SetValue("s");
    std::vector<wxString> messages;
    // Two dialogs come in turn: the name dialog, accepted with "job", and then the message about
    // the failure, whose text is kept for the checks.
    ModalAnswerer answers([&](wxDialog* dialog) {
        if (auto* add = dynamic_cast<Add2FavsDlg*>(dialog)) {
            add->m_name = "job";
            return int(wxID_OK);
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage());
        return int(wxID_OK);
    });
    SendCommand(frame, ID_ADD_FAVORITE);
    ASSERT_EQ(messages.size(), 1u);
    // The message has to name the full path of the file that could not be written.
    EXPECT_NE(messages[0].find(folder.Path("plain/favs/job.jxx")), wxString::npos);

    frame->m_favoritesFolder = folder.Path("favs");
    // The first answerer is still in scope and would accept with the name "job", so this later one
    // has to answer ahead of it.
    ModalAnswerer cancel([](wxDialog*) { return int(wxID_CANCEL); });
    SendCommand(frame, ID_ADD_FAVORITE);
    // A writable folder is set this time, so its absence shows that nothing is created before the
    // name is accepted.
    EXPECT_FALSE(wxFileName::DirExists(folder.Path("favs")));
}

TEST_F(JxFrameFavorites, OrganizeShowsItsDialogAndRebuildsTheMenuAfterwards)
{
    WriteFavorite(Fav("keep"), OnePair("k", "r"));
    WriteFavorite(Fav("drop"), OnePair("d", "r"));
    Rebuild();
    ASSERT_EQ(GetFavoriteMenuPaths(frame->m_favoritesMenu).size(), 2u);
    ModalAnswerer organize([&](wxDialog* dialog) {
        auto* org = dynamic_cast<OrgFavsDlg*>(dialog);
        EXPECT_NE(org, nullptr);
        if (!org)
            return int(wxID_CANCEL);
        EXPECT_EQ(org->GetId(), ID_ORG_FAVS_DLG);
        EXPECT_EQ(org->GetTitle(), "Organize Favorites");
        EXPECT_EQ(org->m_pattern, frame->GetFavoritesPattern());
        // Deletes the file while the command is waiting for its dialog, as organizing would.
        wxRemoveFile(Fav("drop"));
        return int(wxID_CANCEL);
    });
    SendCommand(frame, ID_ORGANIZE_FAVORITES);
    EXPECT_EQ(organize.Count(), 1);
    // The dialog was answered with cancel and the deleted file is gone from the menu all the same:
    // the rebuild does not depend on the answer.
    EXPECT_EQ(GetFavoriteMenuPaths(frame->m_favoritesMenu), std::vector<wxString>{Fav("keep")});
}
