// What the main window keeps when it goes and finds when it comes back: the keys its destructor
// writes, block texts through "Binary Search" and "Binary Replace", the pair-list file (an emptied
// list written empty), the window rectangle, and the small rules around them.
#include <iterator>

#include <wx/filename.h>
#include <wx/toolbar.h>

#include "FrameTestSupport.h"
#include "dialogs/PairListEditor.h"
#include "run/BlockText.h"
#include "run/FavoriteEdit.h"
#include "run/ScriptFile.h"
#include "support/HelpRecorder.h"

using namespace frametest;
using namespace qmtest;

namespace {

// Flushes first, so that what a frame has just written is in place before the read. An absent key
// comes back as "<missing>", which keeps it apart from a key stored with an empty value; the block
// text test and the wait after Close() both rest on that difference.
wxString ReadKey(ScopedTestConfig& config, const wxString& key)
{
    config.Config().Flush();
    return config.Config().Read(key, "<missing>");
}

// The parent folders are made first because an ofstream creates no directories. Binary mode keeps
// the bytes exactly as given.
void WriteFile(const wxString& path, const std::string& bytes)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream out(Folder::Bytes(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, so comparing the result with non-empty text
// also fails when the file is missing.
std::string ReadFile(const wxString& path)
{
    std::ifstream in(Folder::Bytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Goes through the list file's life over several windows: one pair is loaded, removed in the
// dialog, and must still be gone in the next window. If closing with an empty list left the old
// file alone, the pair saved here at the start would come back.
TEST(JxFrameSettings, RemoveAllInStringPairsStaysRemovedAtTheNextStart)
{
    ScopedTestConfig config;
    const wxString listFile = GetStringPairListPath();
    CStringPairArray earlier;
    earlier.push_back(std::make_unique<CStringPair>());
    earlier.back()->searchText = "from an earlier session";
    ASSERT_TRUE(SaveStringPairList(earlier));

    jxFrame* frame = MakeFrame();
    ASSERT_EQ(frame->m_pairList.size(), 1u);
    {
        // The handler runs while the pairs dialog is open: it presses Remove All, and its return
        // value then closes the dialog with OK. The count of 1 proves that the dialog really
        // appeared, so the empty list below is not a side effect of something else.
        ModalAnswerer removeAll([](wxDialog* dialog) {
            SendCommand(dialog, ID_REMOVE_ALL, wxEVT_BUTTON);
            return wxID_OK;
        });
        SendCommand(frame, ID_STRING_PAIRS);
        EXPECT_EQ(removeAll.Count(), 1);
    }
    EXPECT_TRUE(frame->m_pairList.empty());
    DestroyFrame(frame);

    frame = MakeFrame();
    EXPECT_TRUE(frame->m_pairList.empty()) << "the removed pairs came back";
    // A list with a pair replaces the empty one.
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = "kept";
    pair->replaceText = "pair";
    frame->m_pairList.push_back(std::move(pair));
    DestroyFrame(frame);
    // Read straight from the file and not through a third window, so this checks what the closing
    // window wrote.
    CStringPairArray loaded;
    ASSERT_TRUE(LoadScript(listFile, loaded, nullptr));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->searchText, "kept");
    EXPECT_EQ(loaded[0]->replaceText, "pair");
    // The file has to go before the last step, which checks that a window with no pairs and no
    // earlier file does not create one.
    wxRemoveFile(listFile);

    // Without a list file and without pairs, closing makes no file.
    DestroyFrame(MakeFrame());
    EXPECT_FALSE(wxFileName::FileExists(listFile));
}

TEST(JxFrameSettings, AListFileThatCannotBeReadIsSetAsideNotOverwrittenEmpty)
{
    ScopedTestConfig config;
    const wxString listFile = GetStringPairListPath();
    const std::string unreadable = "not a script at all";
    WriteFile(listFile, unreadable);
    // One start and one close are enough: the start finds a file it cannot read, and the close has
    // an empty list. Afterwards the normal name is free and the same bytes are under ".bad", so
    // the user's content survives.
    DestroyFrame(MakeFrame());
    EXPECT_FALSE(wxFileName::FileExists(listFile));
    EXPECT_EQ(ReadFile(listFile + ".bad"), unreadable);
    wxRemoveFile(listFile + ".bad");
}

TEST(JxFrameSettings, BlockTextsRoundTripThroughBinarySearchAndBinaryReplace)
{
    ScopedTestConfig config;
    // Mixes both kinds of line break with text that already looks like encoded characters. The
    // typed "&#10;" must come back as those five characters and not as a line break, so the
    // encoding has to protect the ampersand too.
    const wxString block = "first line\r\nsecond &#10; line\nthird &#38; &amp;";
    struct Case {
        wxString search, replace;
        wxString storedSearch, storedReplace; // "" for a text that is no block text
    };
    // Shows what counts as a block text. A line break does, and so does a tab alone; without
    // either, length decides: 100 characters are not enough, 101 are. The tab and the long text
    // are stored as they are, while the text with line breaks is stored encoded.
    const Case cases[] = {
        {block, "short", EncodeBlockTextSetting(block), ""},
        {wxString('a', 100), wxString('b', 101), "", wxString('b', 101)},
        {"tab\there", "", "tab\there", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        jxFrame* frame = MakeFrame();
        // Both fields are set in each round, because the new window may start with the block texts
        // that the previous round stored.
        frame->m_ownPair.searchText = c.search;
        frame->m_ownPair.replaceText = c.replace;
        DestroyFrame(frame);

        // A text that is no block text must leave the key empty, not missing. The rounds share one
        // config: the second has to overwrite the encoded text of the first with "", or the next
        // window would bring back a text that is out of date.
        const wxString storedSearch = ReadKey(config, "Binary Search");
        EXPECT_EQ(storedSearch, c.storedSearch);
        EXPECT_EQ(ReadKey(config, "Binary Replace"), c.storedReplace);
        EXPECT_EQ(storedSearch.find_first_of("\r\n"), wxString::npos);

        // The next window starts with the block texts, and only with them.
        frame = MakeFrame();
        // The 100 letters of the second case were in the field at closing, yet the next window
        // starts with an empty search text, while the 101 letters of its replacement return in
        // full.
        EXPECT_EQ(frame->m_ownPair.searchText, c.storedSearch.empty() ? wxString() : c.search);
        EXPECT_EQ(frame->m_ownPair.replaceText, c.storedReplace.empty() ? wxString() : c.replace);
        DestroyFrame(frame);
    }
}

TEST(JxFrameSettings, TheDestructorWritesTheWindowsKeys)
{
    ScopedTestConfig config;
    jxFrame* frame = MakeFrame();
    frame->m_linesBelow = false;
    frame->m_searchArchives = false;
    frame->m_pdfViewer = "okular %s";
    frame->m_favoritesFolder = "/favs";
    frame->m_blockMarker = "[block]";
    frame->m_batchMarker = "[list]";
    frame->m_options.searchSubfolders = true;
    frame->m_ownPair.wholeWord = true;
    // Closing goes through the event loop, so the keys may appear some time after this call. The
    // test pumps until "Main frame" can be read, and does not use the old pointer again before a
    // new frame is assigned to it.
    frame->Close();
    EXPECT_TRUE(Pump([&] { return ReadKey(config, "Main frame") != "<missing>"; }));

    // Kept beyond these checks: the size parsed here is what the second window must have.
    WindowGeometry stored;
    ASSERT_TRUE(ParseWindowRect(stored, ReadKey(config, "Main frame")));
    EXPECT_GT(stored.width, 100);
    EXPECT_GT(stored.height, 100);
    EXPECT_EQ(ReadKey(config, "Lines Below"), "0");
    EXPECT_EQ(ReadKey(config, "Search Archives"), "0");
    EXPECT_EQ(ReadKey(config, "PDF Viewer"), "okular %s");
    EXPECT_EQ(ReadKey(config, "Favorites Path"), "/favs");
    EXPECT_EQ(ReadKey(config, "Multiple Lines Marker"), "[block]");
    EXPECT_EQ(ReadKey(config, "String Pairs Marker"), "[list]");
    EXPECT_EQ(ReadKey(config, "Search_subdir"), "1");
    EXPECT_EQ(ReadKey(config, "Whole Word"), "1");

    // What was written is what the next window finds.
    frame = MakeFrame();
    EXPECT_FALSE(frame->m_linesBelow);
    EXPECT_FALSE(frame->m_searchArchives);
    EXPECT_EQ(frame->m_pdfViewer, "okular %s");
    EXPECT_EQ(frame->m_blockMarker, "[block]");
    EXPECT_TRUE(frame->m_ownPair.wholeWord);
    EXPECT_EQ(frame->GetSize(), wxSize(stored.width, stored.height));
    DestroyFrame(frame);
}

TEST(JxFrameSettings, DefaultsWithoutStoredSettings)
{
    ScopedTestConfig config;
    ScopedHelp help;
    jxFrame* frame = MakeFrame();
    // Both default markers end in a tab character, which is easy to lose when they are edited.
    EXPECT_EQ(frame->m_blockMarker, "...\t");
    EXPECT_EQ(frame->m_batchMarker, "<><><>...\t");
    EXPECT_TRUE(frame->m_cacheFileList);
    EXPECT_TRUE(frame->m_searchArchives);
    EXPECT_EQ(frame->m_historyLength, 5);
    EXPECT_EQ(frame->m_favoritesFolder, wxGetHomeDir() + "/Quillmark/Favorites");
    EXPECT_EQ(frame->GetHelpText(), "131174");
    EXPECT_TRUE(frame->GetIcons().GetIconCount() > 0);
    // The first window fits the screen the tests run on (1280 x 1024).
    EXPECT_LE(frame->GetSize().x, 1280);
    EXPECT_LE(frame->GetSize().y, 1024);
    EXPECT_EQ(frame->m_toolBar->GetToolShortHelp(ID_SEARCH), "Search");
    DestroyFrame(frame);
}

TEST(JxFrameSettings, WindowRectParsingAndTrailingSeparators)
{
    struct RectCase {
        wxString text;
        bool result;
        WindowGeometry expected;
    };
    // Four different non-zero values, so that a field the parser leaves alone can be told from one
    // it sets.
    WindowGeometry start;
    start.x = 1;
    start.y = 2;
    start.width = 3;
    start.height = 4;
    auto geometry = [](int x, int y, int w, int h, bool max, bool icon) {
        WindowGeometry g;
        g.x = x;
        g.y = y;
        g.width = w;
        g.height = h;
        g.maximized = max;
        g.iconized = icon;
        return g;
    };
    // Fields are taken from left to right and the rest keep their old values: "10,20" sets the
    // position and leaves 3 by 4 as the size. Only the empty text returns false; "x" returns true
    // although it changes nothing, so true does not mean that a rectangle was read. Any non-zero
    // flag, such as 7, counts as set.
    const RectCase rects[] = {
        {"", false, geometry(1, 2, 3, 4, false, false)},
        {"10,20,800,600,1,0", true, geometry(10, 20, 800, 600, true, false)},
        {"10,20,800,600,0,7", true, geometry(10, 20, 800, 600, false, true)},
        {"10,20", true, geometry(10, 20, 3, 4, false, false)},
        {"x", true, geometry(1, 2, 3, 4, false, false)},
    };
    for (const RectCase& c : rects) {
        SCOPED_TRACE(c.text);
        WindowGeometry g = start;
        EXPECT_EQ(ParseWindowRect(g, c.text), c.result);
        EXPECT_EQ(g.Format(), c.expected.Format());
    }

    // At most one separator goes, slash or backslash, and only at the very end: "a/;b/" keeps the
    // slash of its first entry, and "//" becomes "/". A slash that is the whole path or the whole
    // last entry of a list stays, since without it the root folder would turn into an empty path.
    const std::pair<wxString, wxString> paths[] = {
        {"/home/ann/", "/home/ann"},
        {"/home/ann\\", "/home/ann"},
        {"/", "/"},
        {"a;/", "a;/"},
        {"a/;b/", "a/;b"},
        {"", ""},
        {"/home", "/home"},
        {"//", "/"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(DropTrailingSeparator(p.first), p.second) << p.first;
}

TEST(JxFrameSettings, BitmapResourcesAreTheWindowsOwnNamesOnly)
{
    const char* names[] = {"search_jx",  "replace",      "fileoperations", "quit",          "copy",
                           "print",      "printpreview", "filesaveas",     "find",          "viewhtml",
                           "eraser",     "viewctxt",     "options",        "pairs",         "sel_casesens",
                           "casesens",   "sel_subdirs",  "subdirs",        "sel_wholeword", "wholeword",
                           "sel_regexp", "regexp",       "sel_archive",    "archive",       "sel_ignwhsp",
                           "ignwhsp",    "sel_htmlmode", "htmlmode",       "about"};
    // Stops the test when a name is added or dropped without changing the count.
    ASSERT_EQ(std::size(names), 29u);
    for (const char* name : names)
        EXPECT_TRUE(jxFrame::GetBitmapResource(wxString("../wx/art/") + name + ".xpm").IsOk()) << name;
    // Near misses: the name without folder and extension, another letter case, names outside the
    // table, and other folders. The lookup goes by the exact full path.
    for (const char* other : {"search_jx", "../wx/art/SEARCH_JX.xpm", "../wx/art/stop.xpm", "jxico.xpm",
                              "art/search_jx.xpm", "../wx/art/nothing.xpm", ""})
        EXPECT_FALSE(jxFrame::GetBitmapResource(other).IsOk()) << other;
}

TEST(JxFrameSettings, EditingAFavoriteThatIsNoJobFileWritesNothing)
{
    ScopedTestConfig config;
    Folder folder;
    folder.File("broken.jxx", "<not a job file");
    jxFrame* frame = MakeFrame();
    // A file that does not parse and a file that does not exist both end in false. The first must
    // keep its text, and the second must not be created by the attempt.
    EXPECT_FALSE(frame->EditFavorite(folder.Path("broken.jxx")));
    EXPECT_FALSE(frame->EditFavorite(folder.Path("missing.jxx")));
    EXPECT_EQ(folder.Read("broken.jxx"), "<not a job file");
    EXPECT_FALSE(wxFileName::FileExists(folder.Path("missing.jxx")));
    DestroyFrame(frame);
}

TEST(FavoriteEdit, TheBeforeDateIsShownAsTheLastDayAndStoredAsTheNextMidnight)
{
    Folder folder;
    CFavoriteEdit edit;
    edit.fileSet.path = "/data";
    edit.fileSet.mask = "*.txt";
    EXPECT_FALSE(edit.GetShownBeforeDate().IsValid());
    edit.SetShownBeforeDate(wxDateTime(31, wxDateTime::Mar, 2024));
    // The stored limit is the midnight that ends the shown day. Where clocks go forward on 31
    // March 2024, that day has 23 hours, so adding 24 hours would give 01:00 on 1 April; the step
    // has to be one calendar day.
    EXPECT_EQ(edit.fileSet.filter.beforeDate, wxDateTime(1, wxDateTime::Apr, 2024));
    EXPECT_EQ(edit.GetShownBeforeDate(), wxDateTime(31, wxDateTime::Mar, 2024));
    // Across the spring clock change the day stays a calendar day.
    edit.SetShownBeforeDate(wxDateTime(30, wxDateTime::Mar, 2024));
    EXPECT_EQ(edit.fileSet.filter.beforeDate, wxDateTime(31, wxDateTime::Mar, 2024));
    // An invalid date stands for no limit and is stored as such, without the step of one day.
    edit.SetShownBeforeDate(wxDateTime());
    EXPECT_FALSE(edit.fileSet.filter.beforeDate.IsValid());

    edit.SetShownBeforeDate(wxDateTime(31, wxDateTime::Mar, 2024));
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = "a";
    edit.pairs.push_back(std::move(pair));
    ASSERT_TRUE(edit.Save(folder.Path("fav.jxx")));
    CFavoriteEdit again;
    ASSERT_TRUE(again.Load(folder.Path("fav.jxx")));
    EXPECT_EQ(again.GetShownBeforeDate(), wxDateTime(31, wxDateTime::Mar, 2024));
    EXPECT_EQ(again.fileSet.path, "/data");
    ASSERT_EQ(again.pairs.size(), 1u);
    // A load that fails returns false and leaves the pairs loaded before in place.
    EXPECT_FALSE(again.Load(folder.Path("nothing.jxx")));
    EXPECT_EQ(again.pairs.size(), 1u);
}
