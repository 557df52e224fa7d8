/*
 * Builds the main window's menus and tool bar by walking constant tables in order and creating one
 * toolkit object per row. BuildMenu turns a table into a menu and calls itself for submenu rows,
 * BuildMainMenuBar does this for the top-level tables, and FillMainToolBar has a table of its own.
 * Texts pass through Translated and image names through ArtName on the way. Each tool carries the
 * id of a menu item, so both raise the same command, but the two builders share no state and can
 * run in either order.
 */
#include "app/MainMenus.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/JxFrame.h"
#include "art/Art.h"

namespace {

// The kind picks the branch a builder takes. Submenu has a meaning in menu tables only:
// FillMainToolBar would add such a row as a normal tool.
enum class ItemKind { Normal, Check, Separator, Submenu };

// Declared ahead because the two structs refer to each other: a row can point to a submenu's
// table, and a table points to its rows.
struct MenuTable;

// One item of a menu. The English texts are the translation keys; they are looked up when the menu is
// built, so a catalogue chosen at start applies.
struct MenuRow {
    // Sent with the menu event when the item is chosen. A separator's id is not read by BuildMenu.
    int id;
    const char* label; // "&" marks the mnemonic, "\t" starts the accelerator
    const char* help;  // shown in the status bar while the item is highlighted
    ItemKind kind;
    // A normal item's image. A check item's unchecked and checked images are kept with it but not
    // shown: a check item shows GTK's own check mark.
    const char* art;
    const char* checkedArt;
    // Must be set in a Submenu row, since BuildMenu dereferences it unchecked; null in rows of the
    // other kinds.
    const MenuTable* submenu;
    bool enabled; // the state right after the item is appended
};

// A view of a row array, not an owner: the array must outlive the table, which holds here because
// both are constants at namespace scope.
struct MenuTable {
    // The text on the menu bar. A submenu leaves it null, as its label comes from the row that
    // opens it.
    const char* title;
    const MenuRow* rows;
    size_t count;
};

// Takes the count from the array's type, so adding or removing a row cannot leave it stale.
// Separators count too: kActionsRows gives 5, four commands and one separator.
template <size_t N> constexpr MenuTable MakeTable(const char* title, const MenuRow (&rows)[N])
{
    return MenuTable{title, rows, N};
}

// Without art the item shows its text alone.
constexpr MenuRow Item(int id, const char* label, const char* help, const char* art = nullptr)
{
    return MenuRow{id, label, help, ItemKind::Normal, art, nullptr, nullptr, true};
}

// An item that stays disabled until the frame's update handler enables it.
constexpr MenuRow DisabledItem(int id, const char* label, const char* help)
{
    return MenuRow{id, label, help, ItemKind::Normal, nullptr, nullptr, nullptr, false};
}

constexpr MenuRow CheckItem(int id, const char* label, const char* help, const char* art = nullptr,
                            const char* checkedArt = nullptr)
{
    return MenuRow{id, label, help, ItemKind::Check, art, checkedArt, nullptr, true};
}

constexpr MenuRow Separator()
{
    return MenuRow{wxID_SEPARATOR, "", "", ItemKind::Separator, nullptr, nullptr, nullptr, true};
}

// The submenu's table is kept by address, so it has to be declared before the row array that names
// it, as kCopyMenu is before kEditRows.
constexpr MenuRow Submenu(int id, const char* label, const char* help, const MenuTable* submenu)
{
    return MenuRow{id, label, help, ItemKind::Submenu, nullptr, nullptr, submenu, true};
}

// In all these tables wxTRANSLATE only marks a literal for the message extraction and leaves it
// unchanged; the lookup itself happens in Translated. A text written without the mark would not be
// collected for the catalogues.
const MenuRow kActionsRows[] = {
    Item(ID_SEARCH, wxTRANSLATE("&Search\tCtrl+F"), wxTRANSLATE("Search"), "search_jx"),
    Item(ID_REPLACE, wxTRANSLATE("Search and &Replace\tCtrl+H"), wxTRANSLATE("Replace"), "replace"),
    Item(ID_FILE_OPERATIONS, wxTRANSLATE("&File Operations...\tF2"), wxTRANSLATE("File Operations"),
         "fileoperations"),
    Separator(),
    Item(wxID_EXIT, wxTRANSLATE("E&xit"), wxTRANSLATE("Exit the program"), "quit"),
};

const MenuRow kCopyRows[] = {
    Item(wxID_COPY, wxTRANSLATE("&Search Results\tCtrl+C"), wxTRANSLATE("Copy Results"), "copy"),
    Item(ID_COPY_FILE_NAME, wxTRANSLATE("File &Name"), ""),
    Item(ID_COPY_PATH, wxTRANSLATE("&Path"), ""),
    Item(ID_COPY_FILE_PATH, wxTRANSLATE("&File Path"), ""),
};
const MenuTable kCopyMenu = MakeTable(nullptr, kCopyRows);

const MenuRow kEditRows[] = {
    Submenu(ID_COPY_MENU, wxTRANSLATE("&Copy"), "", &kCopyMenu),
    Item(wxID_PRINT, wxTRANSLATE("&Print Search Results\tCtrl+P"), wxTRANSLATE("Print"), "print"),
    Item(wxID_PREVIEW, wxTRANSLATE("Print Pre&view"), wxTRANSLATE("Print Preview"), "printpreview"),
    Item(wxID_PRINT_SETUP, wxTRANSLATE("P&rint Setup"), wxTRANSLATE("Print Setup")),
    Item(wxID_SAVE, wxTRANSLATE("Save Search Res&ults\tCtrl+S"), wxTRANSLATE("Save Search Results"),
         "filesaveas"),
    Item(wxID_FIND, wxTRANSLATE("&Find in Search Results\tF3"), "", "find"),
    Item(ID_VIEW_HTML, wxTRANSLATE("View Results as &HTML"), wxTRANSLATE("View Results as HTML"), "viewhtml"),
    Separator(),
    Item(ID_SWAP_STRINGS, wxTRANSLATE("S&wap Strings\tCtrl+W"),
         wxTRANSLATE("Swap the search and replace strings")),
    Item(ID_CLEAR_RESULTS, wxTRANSLATE("C&lear Results\tCtrl+D"), wxTRANSLATE("Clear Results"), "eraser"),
};

// Expand All sends wxID_ZOOM_OUT and Collapse All sends wxID_ZOOM_IN: stock ids reused for the
// result rows. A handler has to follow this pairing, not the names of the ids.
const MenuRow kViewRows[] = {
    Item(ID_OPEN_ASSOCIATED, wxTRANSLATE("&Open with Associated Viewer"),
         wxTRANSLATE("Open with Associated Viewer")),
    Item(ID_OPEN_DEFAULT_VIEWER, wxTRANSLATE("Open with &Default Viewer"),
         wxTRANSLATE("Open with Default Viewer")),
    Item(ID_OPEN_WITH, wxTRANSLATE("Open &with..."), wxTRANSLATE("Open with")),
    Item(ID_VIEW_CONTEXT, wxTRANSLATE("&Context"), wxTRANSLATE("View Context"), "viewctxt"),
    Item(ID_EXPLORE, wxTRANSLATE("E&xplore from here"), wxTRANSLATE("Explore from this directory")),
    Separator(),
    Item(wxID_ZOOM_OUT, wxTRANSLATE("Ex&pand All"), wxTRANSLATE("Expand All")),
    Item(wxID_ZOOM_IN, wxTRANSLATE("Co&llapse All"), wxTRANSLATE("Collapse All")),
    Separator(),
    Item(ID_OPTIONS, wxTRANSLATE("Op&tions"), wxTRANSLATE("Options"), "options"),
    Item(ID_STRING_PAIRS, wxTRANSLATE("&String Pairs"), wxTRANSLATE("String Pairs"), "pairs"),
};

// These items are built unchecked; the tables hold no initial state. Seven of them also have a
// check tool with the same id, which is a separate widget with its own state, so whoever sets one
// must see to the other. The two Process items are in the menu only.
const MenuRow kFlagsRows[] = {
    CheckItem(ID_CASE_SENSITIVE, wxTRANSLATE("&Case Sensitive"), wxTRANSLATE("Case Sensitive"), "casesens",
              "sel_casesens"),
    CheckItem(ID_SEARCH_SUBDIRS, wxTRANSLATE("&Search Subdirectories"), wxTRANSLATE("Search Subdirectories"),
              "subdirs", "sel_subdirs"),
    CheckItem(ID_WHOLE_WORD, wxTRANSLATE("&Whole Word Match"), wxTRANSLATE("Whole Word"), "wholeword",
              "sel_wholeword"),
    CheckItem(ID_REGULAR_EXPRESSION, wxTRANSLATE("&Regular Expression"), wxTRANSLATE("Regular Expression"),
              "regexp", "sel_regexp"),
    CheckItem(ID_SEARCH_ARCHIVES, wxTRANSLATE("Search &Archives"), wxTRANSLATE("Search Archives"), "archive",
              "sel_archive"),
    CheckItem(ID_IGNORE_WHITESPACE, wxTRANSLATE("&Ignore Whitespace"), wxTRANSLATE("Ignore Whitespace"),
              "ignwhsp", "sel_ignwhsp"),
    CheckItem(ID_HTML_MODE, wxTRANSLATE("&HTML Mode"), wxTRANSLATE("Handle HTML Special Characters"),
              "htmlmode", "sel_htmlmode"),
    Separator(),
    CheckItem(ID_PROCESS_CLIPBOARD, wxTRANSLATE("Process Clipboard"), wxTRANSLATE("Process Clipboard")),
    CheckItem(ID_PROCESS_FILES_WITH_RESULTS, wxTRANSLATE("Process Files with Results"),
              wxTRANSLATE("Process only Files with Results")),
};

const MenuRow kFavoritesRows[] = {
    Item(ID_ADD_FAVORITE, wxTRANSLATE("&Add to Favorites..."),
         wxTRANSLATE("Add the current settings to your favorites list")),
    Item(ID_ORGANIZE_FAVORITES, wxTRANSLATE("&Organize Favorites..."),
         wxTRANSLATE("Opens the favorites folder")),
};

const MenuRow kHelpRows[] = {
    Item(wxID_HELP_CONTENTS, wxTRANSLATE("&Contents\tF1"), wxTRANSLATE("Help Contents")),
    Separator(),
    // Offered only once the frame knows the update-check library was found at start.
    DisabledItem(ID_CHECK_UPDATES, wxTRANSLATE("C&heck for updates..."), wxTRANSLATE("C&heck for updates")),
    Item(wxID_ABOUT, wxTRANSLATE("&About"), wxTRANSLATE("About"), "about"),
};

// The order here is the order on the menu bar, and kFavoritesMenuIndex depends on it.
const MenuTable kMenus[] = {
    MakeTable(wxTRANSLATE("&Actions"), kActionsRows),     MakeTable(wxTRANSLATE("&Edit"), kEditRows),
    MakeTable(wxTRANSLATE("&View"), kViewRows),           MakeTable(wxTRANSLATE("&Flags"), kFlagsRows),
    MakeTable(wxTRANSLATE("Fav&orites"), kFavoritesRows), MakeTable(wxTRANSLATE("&Help"), kHelpRows),
};
// Counted from 0: Actions 0, Edit 1, View 2, Flags 3, Favorites 4. Putting a menu in front of
// Favorites means raising this as well, or BuildMainMenuBar hands out the wrong menu.
const size_t kFavoritesMenuIndex = 4;

// Differs from MenuRow in having two help texts and neither a submenu nor an initial enabled
// state.
struct ToolRow {
    int id;
    const char* label;
    // Needed in every row but a separator: FillMainToolBar, unlike BuildMenu, makes an image name
    // from it without testing for null.
    const char* art;
    ItemKind kind; // Normal, Check or Separator
    // The tooltip; longHelp is the status bar text while the pointer is over the tool.
    const char* shortHelp;
    const char* longHelp;
};

constexpr ToolRow Tool(int id, const char* label, const char* art, const char* shortHelp,
                       const char* longHelp)
{
    return ToolRow{id, label, art, ItemKind::Normal, shortHelp, longHelp};
}

// A check tool shows its plain image in both states; the toolkit draws it pressed while checked.
constexpr ToolRow CheckTool(int id, const char* label, const char* art, const char* shortHelp,
                            const char* longHelp)
{
    return ToolRow{id, label, art, ItemKind::Check, shortHelp, longHelp};
}

// Its art is null, so the kind has to be tested before an image name is made from the row.
constexpr ToolRow ToolSeparator()
{
    return ToolRow{wxID_SEPARATOR, "", nullptr, ItemKind::Separator, "", ""};
}

// Left to right as shown. The labels are keys of their own and may differ from the menu's text for
// the same id: the tool labelled "Script" is the menu's String Pairs.
const ToolRow kTools[] = {
    Tool(ID_SEARCH, wxTRANSLATE("Search"), "search_jx", wxTRANSLATE("Search"), wxTRANSLATE("Search")),
    Tool(ID_REPLACE, wxTRANSLATE("Replace"), "replace", wxTRANSLATE("Replace"), wxTRANSLATE("Replace")),
    Tool(ID_FILE_OPERATIONS, wxTRANSLATE("File Operations"), "fileoperations", wxTRANSLATE("File Operations"),
         wxTRANSLATE("File Operations")),
    ToolSeparator(),
    CheckTool(ID_CASE_SENSITIVE, wxTRANSLATE("Case Sensitive"), "casesens", wxTRANSLATE("Case Sensitive"),
              wxTRANSLATE("Case Sensitive")),
    CheckTool(ID_SEARCH_SUBDIRS, wxTRANSLATE("Search Subdirectories"), "subdirs",
              wxTRANSLATE("Search Subdirectories"), wxTRANSLATE("Search Subdirectories")),
    CheckTool(ID_WHOLE_WORD, wxTRANSLATE("Whole Word"), "wholeword", wxTRANSLATE("Whole Word"),
              wxTRANSLATE("Whole Word Match")),
    CheckTool(ID_REGULAR_EXPRESSION, wxTRANSLATE("Regular Expression"), "regexp",
              wxTRANSLATE("Regular Expression"), wxTRANSLATE("Regular Expression")),
    CheckTool(ID_SEARCH_ARCHIVES, wxTRANSLATE("Search Archives"), "archive", wxTRANSLATE("Search Archives"),
              wxTRANSLATE("Search Archives")),
    CheckTool(ID_IGNORE_WHITESPACE, wxTRANSLATE("Ignore Whitespace"), "ignwhsp",
              wxTRANSLATE("Ignore Whitespace"), wxTRANSLATE("Ignore Whitespace")),
    CheckTool(ID_HTML_MODE, wxTRANSLATE("HTML Mode"), "htmlmode", wxTRANSLATE("HTML Mode"),
              wxTRANSLATE("Handle HTML Special Characters")),
    ToolSeparator(),
    Tool(ID_VIEW_HTML, wxTRANSLATE("View Results as HTML"), "viewhtml", wxTRANSLATE("View as HTML"),
         wxTRANSLATE("View Results as HTML")),
    Tool(wxID_COPY, wxTRANSLATE("Copy Results"), "copy", wxTRANSLATE("Copy Results"),
         wxTRANSLATE("Copy Results")),
    Tool(ID_CLEAR_RESULTS, wxTRANSLATE("Clear Results"), "eraser", wxTRANSLATE("Clear Results"),
         wxTRANSLATE("Clear Results")),
    Tool(wxID_PRINT, wxTRANSLATE("Print"), "print", wxTRANSLATE("Print"), wxTRANSLATE("Print Results")),
    Tool(wxID_PREVIEW, wxTRANSLATE("Print Preview"), "printpreview", wxTRANSLATE("Print Preview"),
         wxTRANSLATE("Print Preview")),
    Tool(ID_STRING_PAIRS, wxTRANSLATE("Script"), "pairs", wxTRANSLATE("String Pairs"),
         wxTRANSLATE("String Pairs")),
    Tool(ID_OPTIONS, wxTRANSLATE("Options"), "options", wxTRANSLATE("Options"), wxTRANSLATE("Options")),
    ToolSeparator(),
    Tool(wxID_EXIT, wxTRANSLATE("Exit"), "quit", wxTRANSLATE("Exit"), wxTRANSLATE("Exit the program")),
};

// Looks a table text up in the catalogues loaded at the time of the call; a text without a
// translation comes back as it is. The locale must therefore be set up before the menus and tools
// are built, as they are not translated again afterwards.
wxString Translated(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Turns the short name of a table row into the name GetArtBundle is asked for: "copy" gives
// "../wx/art/copy.xpm".
wxString ArtName(const char* art)
{
    return "../wx/art/" + wxString::FromUTF8(art) + ".xpm";
}

// The toolkit puts words of its own into an empty help text of a standard command ("Find in document"
// for Find); an item of these menus shows exactly its own help text, nothing when that is empty.
class TableMenuItem : public wxMenuItem {
public:
    TableMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help, wxItemKind kind)
        : wxMenuItem(menu, id, label, help, kind)
    {
        // Assigned after the base constructor has run, so that it replaces whatever text was put
        // in there.
        m_help = help;
    }
};

// The caller owns the returned menu until it is appended to a bar or to another menu. The
// recursion ends because no table leads back to itself.
wxMenu* BuildMenu(const MenuTable& table)
{
    auto* menu = new wxMenu;
    for (size_t i = 0; i < table.count; ++i) {
        const MenuRow& row = table.rows[i];
        // Separators and submenus leave the loop early, so the enabled field takes effect for
        // normal and check rows only.
        if (row.kind == ItemKind::Separator) {
            menu->AppendSeparator();
            continue;
        }
        const wxString label = Translated(row.label);
        const wxString help = Translated(row.help);
        if (row.kind == ItemKind::Submenu) {
            // The nested menu is complete before it is attached, and the parent then owns it.
            menu->Append(row.id, label, BuildMenu(*row.submenu), help);
            continue;
        }
        const bool check = row.kind == ItemKind::Check;
        auto* item = new TableMenuItem(menu, row.id, label, help, check ? wxITEM_CHECK : wxITEM_NORMAL);
        // GTK makes the item's widget when it is appended, so the image comes first; check items show
        // GTK's check mark instead of an image.
        if (!check && row.art) {
            const wxBitmapBundle image = GetArtBundle(ArtName(row.art));
            // A missing image is no error: the item is then appended with its text alone.
            if (image.IsOk())
                item->SetBitmap(image);
        }
        // The menu owns the item from here on. Enable finds an item by its id within the menu, so
        // a row can be disabled only after this.
        menu->Append(item);
        if (!row.enabled)
            menu->Enable(row.id, false);
    }
    return menu;
}

} // namespace

// favoritesMenu may be null when the caller has no use for that menu. The pointer handed back is a
// borrowed one: the menu belongs to the bar and goes with it.
wxMenuBar* BuildMainMenuBar(wxMenu** favoritesMenu)
{
    auto* bar = new wxMenuBar;
    for (size_t i = 0; i < WXSIZEOF(kMenus); ++i) {
        wxMenu* menu = BuildMenu(kMenus[i]);
        bar->Append(menu, Translated(kMenus[i].title));
        if (i == kFavoritesMenuIndex && favoritesMenu)
            *favoritesMenu = menu;
    }
    return bar;
}

void FillMainToolBar(wxToolBar* toolBar)
{
    for (const ToolRow& row : kTools) {
        if (row.kind == ItemKind::Separator) {
            toolBar->AddSeparator();
            continue;
        }
        // The empty bundle stands in the place of the disabled image, which leaves the greyed look
        // to the toolkit.
        toolBar->AddTool(row.id, Translated(row.label), GetArtBundle(ArtName(row.art)), wxBitmapBundle(),
                         row.kind == ItemKind::Check ? wxITEM_CHECK : wxITEM_NORMAL,
                         Translated(row.shortHelp), Translated(row.longHelp));
    }
    // Has to follow the last AddTool: the toolkit lays the bar out here, and tools added later
    // need another call.
    toolBar->Realize();
}
