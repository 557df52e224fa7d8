// The main window's menu bar and tool bar as a user meets them: built on a plain frame and read back
// item by item against the program's list of commands written out here a second time (ids as numbers,
// labels with mnemonic and accelerator, status-bar texts, kinds, images, order and separators).
#include "app/MainMenus.h"
#include "CatalogueData.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/translation.h>

#include "art/Art.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Puts the results of BuildMainMenuBar and FillMainToolBar on a bare wxFrame and walks them side
// by side with the tables kMenus, kCopyItems and kTools. ExpectMenuBar and ExpectToolBar do the
// walking; both take a function that turns a table's English text into the text to expect, so one
// set of tables serves the untranslated and the translated run. The last test also fills its
// catalogue from these tables. Further tests check what a walk does not show: unique ids, the tie
// between tools and menu items, and the Favorites menu handed back to the caller. A command added
// to or moved in the program has to be changed in the tables too.
enum class Kind { Normal, Check, Separator, Submenu };

// One menu entry as the toolkit should report it. Label and help are the English catalogue keys;
// the label keeps its "&" and, after a tab, its accelerator.
struct ExpectedItem {
    int id;
    const char* label;
    const char* help;
    // Submenu says only that the entry opens one; the entries inside are not listed here but in
    // kCopyItems.
    Kind kind;
    const char* art; // the image the item shows, or nullptr for none
};

// Separators are listed among the items, because they count in GetMenuItemCount() and take a
// position.
struct ExpectedMenu {
    const char* title;
    std::vector<ExpectedItem> items;
};

// For a separator just the kind is compared; the other values are placeholders.
const ExpectedItem kSep = {wxID_SEPARATOR, "", "", Kind::Separator, nullptr};

// The entries of Edit's first item, checked apart because ExpectedItem cannot nest.
const std::vector<ExpectedItem> kCopyItems = {
    {5032, "&Search Results\tCtrl+C", "Copy Results", Kind::Normal, "copy"},
    {10030, "File &Name", "", Kind::Normal, nullptr},
    {10130, "&Path", "", Kind::Normal, nullptr},
    {10131, "&File Path", "", Kind::Normal, nullptr},
};

// The order is part of the test: other code here takes Edit as menu 1 and Favorites as menu 4, so
// a menu put in front shifts those numbers.
const std::vector<ExpectedMenu> kMenus = {
    {"&Actions",
     {
         {10006, "&Search\tCtrl+F", "Search", Kind::Normal, "search_jx"},
         {10097, "Search and &Replace\tCtrl+H", "Replace", Kind::Normal, "replace"},
         {10034, "&File Operations...\tF2", "File Operations", Kind::Normal, "fileoperations"},
         kSep,
         {5006, "E&xit", "Exit the program", Kind::Normal, "quit"},
     }},
    {"&Edit",
     {
         {10029, "&Copy", "", Kind::Submenu, nullptr},
         {5010, "&Print Search Results\tCtrl+P", "Print", Kind::Normal, "print"},
         {5013, "Print Pre&view", "Print Preview", Kind::Normal, "printpreview"},
         {5011, "P&rint Setup", "Print Setup", Kind::Normal, nullptr},
         {5003, "Save Search Res&ults\tCtrl+S", "Save Search Results", Kind::Normal, "filesaveas"},
         {5035, "&Find in Search Results\tF3", "", Kind::Normal, "find"},
         {10033, "View Results as &HTML", "View Results as HTML", Kind::Normal, "viewhtml"},
         kSep,
         {10005, "S&wap Strings\tCtrl+W", "Swap the search and replace strings", Kind::Normal, nullptr},
         {10124, "C&lear Results\tCtrl+D", "Clear Results", Kind::Normal, "eraser"},
     }},
    {"&View",
     {
         {10080, "&Open with Associated Viewer", "Open with Associated Viewer", Kind::Normal, nullptr},
         {10081, "Open with &Default Viewer", "Open with Default Viewer", Kind::Normal, nullptr},
         {10082, "Open &with...", "Open with", Kind::Normal, nullptr},
         {10048, "&Context", "View Context", Kind::Normal, "viewctxt"},
         {10028, "E&xplore from here", "Explore from this directory", Kind::Normal, nullptr},
         kSep,
         {5138, "Ex&pand All", "Expand All", Kind::Normal, nullptr},
         {5137, "Co&llapse All", "Collapse All", Kind::Normal, nullptr},
         kSep,
         {10031, "Op&tions", "Options", Kind::Normal, "options"},
         {10120, "&String Pairs", "String Pairs", Kind::Normal, "pairs"},
     }},
    // Check items show the toolkit's check mark and no image.
    {"&Flags",
     {
         {10049, "&Case Sensitive", "Case Sensitive", Kind::Check, nullptr},
         {10032, "&Search Subdirectories", "Search Subdirectories", Kind::Check, nullptr},
         {10050, "&Whole Word Match", "Whole Word", Kind::Check, nullptr},
         {10051, "&Regular Expression", "Regular Expression", Kind::Check, nullptr},
         {10113, "Search &Archives", "Search Archives", Kind::Check, nullptr},
         {10052, "&Ignore Whitespace", "Ignore Whitespace", Kind::Check, nullptr},
         {10047, "&HTML Mode", "Handle HTML Special Characters", Kind::Check, nullptr},
         kSep,
         {10128, "Process Clipboard", "Process Clipboard", Kind::Check, nullptr},
         {10129, "Process Files with Results", "Process only Files with Results", Kind::Check, nullptr},
     }},
    {"Fav&orites",
     {
         {10115, "&Add to Favorites...", "Add the current settings to your favorites list", Kind::Normal,
          nullptr},
         {10118, "&Organize Favorites...", "Opens the favorites folder", Kind::Normal, nullptr},
     }},
    {"&Help",
     {
         {5015, "&Contents\tF1", "Help Contents", Kind::Normal, nullptr},
         kSep,
         {10123, "C&heck for updates...", "C&heck for updates", Kind::Normal, nullptr},
         {5014, "&About", "About", Kind::Normal, "about"},
     }},
};

// One tool. Its label, tooltip (shortHelp) and status-bar text (longHelp) are kept apart because
// they may differ for the same command.
struct ExpectedTool {
    int id;
    const char* label;
    // Null for separators alone; SameImage builds a file name from it and could not take a null.
    const char* art;
    Kind kind;
    const char* shortHelp;
    const char* longHelp;
};

const ExpectedTool kToolSep = {wxID_SEPARATOR, "", nullptr, Kind::Separator, "", ""};

// 21 entries: 18 tools and 3 separators.
const std::vector<ExpectedTool> kTools = {
    {10006, "Search", "search_jx", Kind::Normal, "Search", "Search"},
    {10097, "Replace", "replace", Kind::Normal, "Replace", "Replace"},
    {10034, "File Operations", "fileoperations", Kind::Normal, "File Operations", "File Operations"},
    kToolSep,
    {10049, "Case Sensitive", "casesens", Kind::Check, "Case Sensitive", "Case Sensitive"},
    {10032, "Search Subdirectories", "subdirs", Kind::Check, "Search Subdirectories",
     "Search Subdirectories"},
    {10050, "Whole Word", "wholeword", Kind::Check, "Whole Word", "Whole Word Match"},
    {10051, "Regular Expression", "regexp", Kind::Check, "Regular Expression", "Regular Expression"},
    {10113, "Search Archives", "archive", Kind::Check, "Search Archives", "Search Archives"},
    {10052, "Ignore Whitespace", "ignwhsp", Kind::Check, "Ignore Whitespace", "Ignore Whitespace"},
    {10047, "HTML Mode", "htmlmode", Kind::Check, "HTML Mode", "Handle HTML Special Characters"},
    kToolSep,
    {10033, "View Results as HTML", "viewhtml", Kind::Normal, "View as HTML", "View Results as HTML"},
    {5032, "Copy Results", "copy", Kind::Normal, "Copy Results", "Copy Results"},
    {10124, "Clear Results", "eraser", Kind::Normal, "Clear Results", "Clear Results"},
    {5010, "Print", "print", Kind::Normal, "Print", "Print Results"},
    {5013, "Print Preview", "printpreview", Kind::Normal, "Print Preview", "Print Preview"},
    {10120, "Script", "pairs", Kind::Normal, "String Pairs", "String Pairs"},
    {10031, "Options", "options", Kind::Normal, "Options", "Options"},
    kToolSep,
    {5006, "Exit", "quit", Kind::Normal, "Exit", "Exit the program"},
};

// Texts are compared after the catalogue lookup a test installs; none by default.
using Translate = std::string (*)(const std::string&);
// Default for the tr parameters below: the tables' texts are expected unchanged.
std::string AsIs(const std::string& text)
{
    return text;
}

// Separators and submenus are told apart first, since otherwise they would fall through to Normal.
// A radio item would be reported as Check, because the toolkit calls both checkable.
Kind KindOf(const wxMenuItem* item)
{
    if (item->IsSeparator())
        return Kind::Separator;
    if (item->IsSubMenu())
        return Kind::Submenu;
    return item->IsCheckable() ? Kind::Check : Kind::Normal;
}

// Readable names for failure messages, where the enum would print as a number.
const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Normal:
        return "normal";
    case Kind::Check:
        return "check";
    case Kind::Separator:
        return "separator";
    case Kind::Submenu:
        return "submenu";
    }
    // Reached only by a value outside the enum; it keeps a return on each path.
    return "?";
}

// Two images are the same when they draw the same pixels at the menus' and tool bar's size.
bool SameImage(const wxBitmapBundle& shown, const char* art)
{
    // "copy" becomes "../wx/art/copy.xpm", the form in which GetArtBundle is asked for an image.
    const wxBitmapBundle expected = GetArtBundle(wxString("../wx/art/") + art + ".xpm");
    // A missing image on either side counts as different, so an unknown name in the tables fails
    // instead of matching another missing image.
    if (!shown.IsOk() || !expected.IsOk())
        return false;
    const wxSize size(16, 16);
    const wxImage a = shown.GetBitmap(size).ConvertToImage();
    const wxImage b = expected.GetBitmap(size).ConvertToImage();
    // Must come before the comparisons below: with unequal sizes, or alpha on one side only,
    // memcmp would read past a buffer or through a null pointer.
    if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    // A 16 by 16 image has 256 pixels: 768 bytes of colour, three a pixel, and 256 bytes of alpha
    // in a separate buffer.
    const size_t pixels = size_t(a.GetWidth()) * a.GetHeight();
    if (std::memcmp(a.GetData(), b.GetData(), pixels * 3) != 0)
        return false;
    return !a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), pixels) == 0;
}

// The text after the tab of a label is its accelerator; the toolkit must have understood it, or the
// key would do nothing.
void ExpectAccelerator(const wxMenuItem* item, const std::string& label)
{
    // GetAccel() returns a new object that the caller has to delete.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    const auto tab = label.find('\t');
    if (tab == std::string::npos) {
        // A label without a tab must give no accelerator at all.
        EXPECT_EQ(accel, nullptr) << label;
        return;
    }
    // Fatal, because the next line dereferences it.
    ASSERT_NE(accel, nullptr) << label;
    // The raw form is not translated, so "&Search\tCtrl+F" has to give "Ctrl+F" in any language.
    EXPECT_EQ(accel->ToRawString(), wxString::FromUTF8(label.substr(tab + 1))) << label;
}

// Compares a menu with its table position by position. The where text names the menu in failure
// messages, and tr is applied to labels and help texts before they are compared.
void ExpectItems(const wxMenu* menu, const std::vector<ExpectedItem>& expected, const std::string& where,
                 Translate tr = AsIs)
{
    // Fatal, so that the loop never asks for a position the menu has not got. It ends this helper
    // only; the calling test goes on.
    ASSERT_EQ(menu->GetMenuItemCount(), expected.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedItem& e = expected[i];
        const wxMenuItem* item = menu->FindItemByPosition(i);
        const std::string at = where + " item " + std::to_string(i) + " (" + e.label + ")";
        EXPECT_EQ(KindOf(item), e.kind) << at << ": " << KindName(KindOf(item));
        // Nothing but the kind is defined for a separator.
        if (e.kind == Kind::Separator)
            continue;
        EXPECT_EQ(item->GetId(), e.id) << at;
        // Kept for ExpectAccelerator too, which looks for the tab in the translated label, the one
        // the item was built from.
        const std::string label = tr(e.label);
        EXPECT_EQ(item->GetItemLabel().utf8_string(), label) << at;
        EXPECT_EQ(item->GetHelp().utf8_string(), tr(e.help)) << at;
        ExpectAccelerator(item, label);
        // Both directions are checked: an image the table does not name is as much a failure as a
        // wrong one.
        if (e.art)
            EXPECT_TRUE(SameImage(item->GetBitmapBundle(), e.art)) << at << ": image " << e.art;
        else
            EXPECT_FALSE(item->GetBitmapBundle().IsOk()) << at << ": has an image";
        // The update check, 10123, is the one item expected to start disabled.
        EXPECT_EQ(item->IsEnabled(), e.id != 10123) << at;
        // IsChecked() is asked only of checkable items, for which it has a meaning.
        EXPECT_FALSE(item->IsCheckable() && item->IsChecked()) << at << ": starts checked";
    }
}

// Compares each menu's title and items with kMenus, then goes down into the one submenu, which
// ExpectItems does not enter.
void ExpectMenuBar(const wxMenuBar* bar, Translate tr = AsIs)
{
    // Fatal, since the indexes below rely on the bar having as many menus as the table.
    ASSERT_EQ(bar->GetMenuCount(), kMenus.size());
    for (size_t m = 0; m < kMenus.size(); ++m) {
        EXPECT_EQ(bar->GetMenuLabel(m).utf8_string(), tr(kMenus[m].title)) << "menu " << m;
        ExpectItems(bar->GetMenu(m), kMenus[m].items, kMenus[m].title, tr);
    }
    const wxMenuItem* copy = bar->GetMenu(1)->FindItemByPosition(0);
    // Fatal, because GetSubMenu() returns null for an item without a submenu.
    ASSERT_TRUE(copy->IsSubMenu());
    ExpectItems(copy->GetSubMenu(), kCopyItems, "copy submenu", tr);
}

void ExpectToolBar(wxToolBar* toolBar, Translate tr = AsIs)
{
    // Separators count as tools here, so this is compared with the whole table.
    ASSERT_EQ(toolBar->GetToolsCount(), kTools.size());
    for (size_t i = 0; i < kTools.size(); ++i) {
        const ExpectedTool& e = kTools[i];
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(int(i));
        const std::string at = "tool " + std::to_string(i) + " (" + e.label + ")";
        ASSERT_NE(tool, nullptr) << at;
        // Compared before the separator is skipped, so a tool in a separator's place is noticed as
        // well.
        EXPECT_EQ(tool->IsSeparator(), e.kind == Kind::Separator) << at;
        if (e.kind == Kind::Separator)
            continue;
        EXPECT_EQ(tool->GetId(), e.id) << at;
        EXPECT_EQ(tool->GetLabel().utf8_string(), tr(e.label)) << at;
        EXPECT_EQ(tool->GetKind(), e.kind == Kind::Check ? wxITEM_CHECK : wxITEM_NORMAL) << at;
        EXPECT_EQ(tool->GetShortHelp().utf8_string(), tr(e.shortHelp)) << at;
        EXPECT_EQ(tool->GetLongHelp().utf8_string(), tr(e.longHelp)) << at;
        EXPECT_TRUE(SameImage(tool->GetNormalBitmapBundle(), e.art)) << at << ": image " << e.art;
        // None is set, which leaves the greyed look to the toolkit.
        EXPECT_FALSE(tool->GetDisabledBitmapBundle().IsOk()) << at << ": has a disabled image";
        // Unlike the menus there is no exception: the disabled command 10123 has no tool.
        EXPECT_TRUE(tool->IsEnabled()) << at;
        EXPECT_FALSE(tool->IsToggled()) << at;
    }
}

// A plain frame carrying what the builders made, as the main window will.
class MainMenusTest : public ::testing::Test {
protected:
    void SetUp() override { m_frame = new wxFrame(nullptr, wxID_ANY, "menus"); }
    // Destroy() is how the toolkit wants a window to go; the bars attached to the frame go with
    // it.
    void TearDown() override { m_frame->Destroy(); }

    // Also sets m_favorites, so a test that reads that member has to call this first. The frame
    // owns the bar afterwards, and the returned pointer is only borrowed.
    wxMenuBar* BuildOnFrame()
    {
        wxMenuBar* bar = BuildMainMenuBar(&m_favorites);
        m_frame->SetMenuBar(bar);
        return bar;
    }
    // CreateToolBar() makes an empty bar that already belongs to the frame; FillMainToolBar then
    // adds the tools to it.
    wxToolBar* FillOnFrame()
    {
        wxToolBar* toolBar = m_frame->CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, 10001, "toolbar");
        FillMainToolBar(toolBar);
        return toolBar;
    }

    wxFrame* m_frame = nullptr;
    // Belongs to the menu bar and is null until BuildOnFrame has run.
    wxMenu* m_favorites = nullptr;
};

TEST_F(MainMenusTest, MenuBarHoldsEveryMenuAndItemInOrder)
{
    wxMenu* favorites = nullptr;
    // Built by hand instead of with BuildOnFrame, to look at the bar before a frame takes it.
    wxMenuBar* bar = BuildMainMenuBar(&favorites);
    // The bar is handed over unattached: the frame sets it.
    EXPECT_EQ(bar->GetFrame(), nullptr);
    m_frame->SetMenuBar(bar);
    ExpectMenuBar(bar);
}

TEST_F(MainMenusTest, ToolBarHoldsEveryToolInOrder)
{
    wxToolBar* toolBar = FillOnFrame();
    ExpectToolBar(toolBar);
    // Realised: the tools take room on the bar.
    EXPECT_GT(toolBar->GetSize().GetHeight(), 0);
    // The bar has worked out a size for its tools.
    EXPECT_GT(toolBar->GetToolSize().GetWidth(), 0);
}

// Spells out the texts that look like slips in the tables but are expected, so that nobody evens
// them out in one place.
TEST_F(MainMenusTest, TextsThatDifferBetweenPlaces)
{
    wxMenuBar* bar = BuildOnFrame();
    wxToolBar* toolBar = FillOnFrame();

    // FindItem() searches by id through all menus, so the test does not depend on positions.
    const wxMenuItem* filesWithResults = bar->FindItem(10129);
    ASSERT_NE(filesWithResults, nullptr);
    EXPECT_EQ(filesWithResults->GetItemLabel(), "Process Files with Results");
    EXPECT_EQ(filesWithResults->GetHelp(), "Process only Files with Results");

    const wxMenuItem* wholeWord = bar->FindItem(10050);
    ASSERT_NE(wholeWord, nullptr);
    EXPECT_EQ(wholeWord->GetItemLabel(), "&Whole Word Match");
    // Menu and tool swap the two texts: the menu is labelled "Whole Word Match" with help "Whole
    // Word", while the tool shows "Whole Word" and puts "Whole Word Match" in the status bar.
    EXPECT_EQ(wholeWord->GetHelp(), "Whole Word");
    const wxToolBarToolBase* wholeWordTool = toolBar->FindById(10050);
    ASSERT_NE(wholeWordTool, nullptr);
    EXPECT_EQ(wholeWordTool->GetShortHelp(), "Whole Word");
    EXPECT_EQ(wholeWordTool->GetLongHelp(), "Whole Word Match");

    const wxToolBarToolBase* pairs = toolBar->FindById(10120);
    ASSERT_NE(pairs, nullptr);
    // The tool's label is "Script", though its tooltip and the menu item both say "String Pairs".
    EXPECT_EQ(pairs->GetLabel(), "Script");
    EXPECT_EQ(pairs->GetShortHelp(), "String Pairs");
    EXPECT_EQ(bar->FindItem(10120)->GetItemLabel(), "&String Pairs");

    // The update check keeps the "&" in its status-bar text and starts disabled.
    const wxMenuItem* updates = bar->FindItem(10123);
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->GetHelp(), "C&heck for updates");
    EXPECT_FALSE(updates->IsEnabled());
    // Asked through the bar as well, the way code that holds only an id would ask.
    EXPECT_FALSE(bar->IsEnabled(10123));
}

TEST_F(MainMenusTest, ActionsEndWithExitAndEditStartsWithCopySubmenu)
{
    wxMenuBar* bar = BuildOnFrame();
    EXPECT_EQ(bar->GetMenuLabel(0), "&Actions");
    wxMenu* actions = bar->GetMenu(0);
    EXPECT_EQ(actions->FindItemByPosition(0)->GetId(), 10006);
    // Taken as the last position, whatever the number of items: with the five entries of Actions
    // this is position 4.
    const wxMenuItem* exit = actions->FindItemByPosition(actions->GetMenuItemCount() - 1);
    // The named constant ties the 5006 of the table to the toolkit's own id.
    EXPECT_EQ(exit->GetId(), wxID_EXIT);
    EXPECT_EQ(exit->GetItemLabel(), "E&xit");

    wxMenu* edit = bar->GetMenu(1);
    const wxMenuItem* copy = edit->FindItemByPosition(0);
    ASSERT_TRUE(copy->IsSubMenu());
    EXPECT_EQ(copy->GetId(), 10029);
    EXPECT_EQ(copy->GetItemLabel(), "&Copy");
    const wxMenu* sub = copy->GetSubMenu();
    ASSERT_EQ(sub->GetMenuItemCount(), 4u);
    EXPECT_EQ(sub->FindItemByPosition(0)->GetId(), wxID_COPY);
    EXPECT_TRUE(SameImage(sub->FindItemByPosition(0)->GetBitmapBundle(), "copy"));
    // Starts at 1, because entry 0 has an image and was checked above; the other three have
    // neither image nor help text.
    for (size_t i = 1; i < 4; ++i) {
        const wxMenuItem* item = sub->FindItemByPosition(i);
        EXPECT_FALSE(item->GetBitmapBundle().IsOk()) << item->GetId();
        EXPECT_TRUE(item->GetHelp().empty()) << item->GetId();
    }
    // The submenu's items are found through the bar, so their commands reach the frame.
    EXPECT_EQ(bar->FindItem(10131), sub->FindItemByPosition(3));
}

TEST_F(MainMenusTest, FavoritesMenuIsHandedBackWithItsTwoItems)
{
    wxMenuBar* bar = BuildOnFrame();
    ASSERT_NE(m_favorites, nullptr);
    // The very same menu object, so what the caller appends to it shows up in the bar.
    EXPECT_EQ(m_favorites, bar->GetMenu(4));
    EXPECT_EQ(m_favorites->GetMenuItemCount(), 2u);
    // The frame puts the favorites behind the fixed items, and they are reachable through the bar.
    m_favorites->AppendSeparator();
    m_favorites->Append(10100, "first.jxx");
    // Two fixed items at 0 and 1, the separator at 2, so the new entry is at 3.
    EXPECT_EQ(bar->FindItem(10100), m_favorites->FindItemByPosition(3));
    EXPECT_EQ(bar->GetMenuLabel(4), "Fav&orites");
}

// A check tool tied to a normal item, or the reverse, would let the two show different states for
// one command.
TEST_F(MainMenusTest, EveryToolRunsAMenuCommandOfTheSameKind)
{
    wxMenuBar* bar = BuildOnFrame();
    wxToolBar* toolBar = FillOnFrame();
    std::set<int> seen;
    for (size_t i = 0; i < toolBar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(int(i));
        if (tool->IsSeparator())
            continue;
        // insert() reports false in second when the id was there already, which means two tools
        // for one command.
        EXPECT_TRUE(seen.insert(tool->GetId()).second) << "tool " << tool->GetId() << " twice";
        const wxMenuItem* item = bar->FindItem(tool->GetId());
        // Fatal, because the item is dereferenced next.
        ASSERT_NE(item, nullptr) << "tool " << tool->GetId() << " has no menu item";
        EXPECT_EQ(item->IsCheckable(), tool->GetKind() == wxITEM_CHECK) << tool->GetId();
    }
    // The 21 entries of kTools less 3 separators.
    EXPECT_EQ(seen.size(), 18u);
}

TEST_F(MainMenusTest, MenuIdsAreUnique)
{
    wxMenuBar* bar = BuildOnFrame();
    // A multiset keeps repeated ids, which a set would drop unnoticed.
    std::multiset<int> ids;
    // Menus still to be visited: submenus are added as they are met, so nesting of any depth is
    // covered without recursion.
    std::vector<const wxMenu*> pending;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        pending.push_back(bar->GetMenu(m));
    while (!pending.empty()) {
        const wxMenu* menu = pending.back();
        pending.pop_back();
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            // Separators all share one id and would count as duplicates.
            if (item->IsSeparator())
                continue;
            // An item that opens a submenu has an id of its own and is counted along with the
            // entries inside.
            ids.insert(item->GetId());
            if (item->IsSubMenu())
                pending.push_back(item->GetSubMenu());
        }
    }
    // 36 items in the six menus, the Copy entry included, and 4 in its submenu.
    EXPECT_EQ(ids.size(), 40u);
    for (int id : ids)
        EXPECT_EQ(ids.count(id), 1u) << id;
}

// ---- translation

class MemoryCatalogueLoader : public wxTranslationsLoader {
public:
    explicit MemoryCatalogueLoader(std::string data) : m_data(std::move(data)) {}
    // Knows German only; null tells the toolkit that there is no catalogue for another language.
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        if (lang != "de")
            return nullptr;
        // The buffer points into m_data and copies nothing, so m_data has to stay alive and
        // unchanged while the catalogue uses it.
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_data.data(), m_data.size()),
                                            domain);
    }
    // The toolkit chooses a catalogue's language from this list, so "de" must be in it for
    // AddCatalog to load anything.
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString langs;
        langs.Add("de");
        return langs;
    }

private:
    // The whole catalogue as bytes, owned by the loader because the catalogue refers to them.
    std::string m_data;
};

// The German of the test: every English key with a mark in front.
std::string Marked(const std::string& text)
{
    // "&Search" becomes "DE &Search". An empty text stays empty: in a gettext catalogue the empty
    // key belongs to the header, so it must never be looked up.
    return text.empty() ? text : "DE " + text;
}

// Installs the catalogue as the program's translations while it lives.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const std::map<std::string, std::string>& entries)
    {
        auto* translations = new wxTranslations;
        // The translations object takes over the loader and deletes it.
        translations->SetLoader(new MemoryCatalogueLoader(MakeCatalogue(entries)));
        // Set before AddCatalog, which looks for a catalogue in the language chosen by then.
        translations->SetLanguage("de");
        m_loaded = translations->AddCatalog("quillmark-test");
        // Hands over ownership and makes lookups all over the program use it.
        wxTranslations::Set(translations);
    }
    // Set() deletes the installed object. It leaves no translations behind, not those that were
    // there before.
    ~ScopedCatalogue() { wxTranslations::Set(nullptr); }
    bool Loaded() const { return m_loaded; }

private:
    // Kept so that a test can tell a catalogue that failed to load from texts that were not
    // translated.
    bool m_loaded = false;
};

TEST_F(MainMenusTest, TextsComeFromTheCatalogueAndEmptyTextsStayEmpty)
{
    // ScopedCatalogue would delete translations already installed, so there must be none.
    ASSERT_EQ(wxTranslations::Get(), nullptr);
    std::map<std::string, std::string> entries;
    // Leaves empty texts out, and the map folds repeated ones: "Search" is in the tables several
    // times but becomes one entry.
    auto add = [&](const char* text) {
        if (*text)
            entries[text] = Marked(text);
    };
    for (const ExpectedMenu& menu : kMenus) {
        add(menu.title);
        for (const ExpectedItem& item : menu.items) {
            add(item.label);
            add(item.help);
        }
    }
    for (const ExpectedItem& item : kCopyItems) {
        add(item.label);
        add(item.help);
    }
    for (const ExpectedTool& tool : kTools) {
        add(tool.label);
        add(tool.shortHelp);
        add(tool.longHelp);
    }
    ScopedCatalogue catalogue(entries);
    ASSERT_TRUE(catalogue.Loaded());
    // Tries a lookup by itself first, so a broken catalogue fails here and not as a long list of
    // wrong labels.
    ASSERT_EQ(wxGetTranslation("Search"), "DE Search");

    // Built only now, with the catalogue in place, because the texts are looked up while the bars
    // are being built.
    wxMenuBar* bar = BuildOnFrame();
    // The mark stands in front, so "DE &Search\tCtrl+F" still ends in its accelerator and passes
    // the same check.
    ExpectMenuBar(bar, Marked);
    ExpectToolBar(FillOnFrame(), Marked);
}

} // namespace
