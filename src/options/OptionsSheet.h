// The options sheet: six pages over a plain set of values. The opener fills the values, shows the
// sheet and, after OK, reads them back; the sheet itself never touches the configuration.
#pragma once

#include <wx/string.h>

#include "widgets/PropertySheetDialogEx.h"

// Forward declarations are enough because this header holds only pointers and references to these
// classes; a source that calls into one must include its full header.
class FilterPage;
class wxCheckBox;
class wxColourPickerCtrl;
class wxDatePickerCtrl;
class wxFontPickerCtrl;
class wxFontPickerEvent;
class wxRadioButton;
class wxTextCtrl;

// Every value the sheet edits, named after the setting it stands for.
struct OptionsSheetValues {
    // General
    wxString defaultViewer;
    wxString binaryEditor;
    wxString favoritesPath;
    int doubleClickOption = 0;
    bool cacheFileList = false;
    bool fixLineEndings = true;
    bool oneInstance = false;
    // Display
    // The history length the page offers; a value read from the configuration is held to it.
    static constexpr int kMinItemsSaved = 5;
    static constexpr int kMaxItemsSaved = 50;
    // The default is the lower bound itself, so raising the minimum moves the default along and it
    // can't fall below the range.
    int maxItemsSaved = kMinItemsSaved;
    bool autoFillCombos = false;
    int themeIndex = 0; // 0 system colours, 1 dark
    bool scrollResults = false;
    bool showTree = false;
    bool quietMode = false;
    bool loadTreeClosed = false;
    bool copyHeaderInfo = false;
    wxString applicationFont;
    // Search
    int bufferSize = 102400;
    int maxRegExpr = 300;
    int maxDisplayChars = 512;
    // The index runs one above the setting: a setting of 0 is index 1, and index 0 corresponds to
    // -1. Reading adds 1, so writing back has to subtract it.
    int sortIndex = 0; // "Sort File Names" + 1
    bool sortAscending = true;
    wxString zipMasks;
    bool oneHit = false;
    bool showProgressDialog = false;
    bool processBinaryFiles = false;
    // Holds the opposite of the setting, so it must be negated both when filled and when read
    // back.
    bool separateLines = false; // not "Show Hits on one line"
    // Replace
    int promptMode = 0;
    int replaceProcessing = 0;
    wxString backupPath;
    bool writeToBackupDir = false;
    bool keepFileTimeStamp = false;
    // Output
    bool showFilesWithoutHits = false;
    bool showFiles = false;
    bool displayFileStats = false;
    bool displayReplaceString = false;
    bool showFileDateAndSize = false;
    wxString beforeHit;
    wxString afterHit;
    // A printf format for one long, padded on the left to three columns: 7 gives "Line   7 - ",
    // while 1234 simply takes four.
    wxString linePrefix = "Line %3ld - ";
    // The number is hexadecimal, left-aligned in six columns: 255 becomes "ff" followed by four
    // blanks, then " - ".
    wxString binaryPrefix = "Offset 0x%-6lx - ";
    wxString outputFile;
    int outputEncoding = 0;
    bool appendToOutputFile = false;
};

class OptionsSheet : public wxPropertySheetDialogEx {
public:
    // The event table matches controls by these numbers, so each must stay unique. They lie above
    // wxID_HIGHEST (5999) and so can't clash with stock ids such as wxID_OK.
    enum {
        ID_SHEET = 10011,
        ID_DEFAULT_VIEWER = 10013,
        ID_BROWSE_DEFAULT_VIEWER = 10014,
        ID_BINARY_EDITOR = 10000,
        ID_BROWSE_BINARY_EDITOR = 10001,
        ID_FAVORITES_PATH = 10002,
        ID_BROWSE_FAVORITES_PATH = 10003,
        ID_DOUBLE_CLICK = 10079,
        ID_CACHE_FILE_LIST = 10071,
        ID_FIX_LINE_ENDINGS = 10007,
        ID_ONE_INSTANCE = 10072,
        ID_MAX_ITEMS = 10016,
        ID_AUTO_FILL = 10017,
        ID_FOUND_COLOUR = 10018,
        ID_FILE_COLOUR = 10004,
        ID_SELECTED_COLOUR = 10005,
        ID_THEME = 10008,
        ID_SCROLL_RESULTS = 10019,
        ID_SHOW_TREE = 10020,
        ID_QUIET_MODE = 10021,
        ID_LOAD_TREE_CLOSED = 10022,
        ID_COPY_HEADER = 10023,
        ID_FONT = 10009,
        ID_BUFFER_SIZE = 10065,
        ID_MAX_REG_EXPR = 10066,
        ID_MAX_DISPLAY_CHARS = 10063,
        ID_SORT = 10077,
        ID_SORT_ASCENDING = 10078,
        ID_ZIP_MASKS = 10010,
        ID_ONE_HIT = 10067,
        ID_SHOW_PROGRESS = 10068,
        ID_PROCESS_BINARY = 10069,
        ID_SEPARATE_LINES = 10006,
        ID_PROMPT_ALL = 10088,
        ID_PROMPT_EACH_FILE = 10089,
        ID_PROCESSING_NONE = 10090,
        ID_PROCESSING_CAPITALIZE = 10091,
        ID_PROCESSING_MATCH = 10092,
        ID_BACKUP_PATH = 10093,
        ID_BROWSE_BACKUP_PATH = 10094,
        ID_WRITE_TO_BACKUP = 10095,
        ID_KEEP_TIME_STAMP = 10096,
        ID_SHOW_FILES_WITHOUT_HITS = 10054,
        ID_SHOW_FILES = 10055,
        ID_DISPLAY_FILE_STATS = 10057,
        ID_DISPLAY_REPLACE_STRING = 10056,
        ID_SHOW_DATE_SIZE = 10058,
        ID_BEFORE_HIT = 10059,
        ID_AFTER_HIT = 10060,
        ID_LINE_PREFIX = 10061,
        ID_BINARY_PREFIX = 10062,
        ID_OUTPUT_FILE = 10073,
        ID_BROWSE_OUTPUT_FILE = 10074,
        ID_OUTPUT_ENCODING = 10075,
        ID_APPEND_OUTPUT = 10076,
        ID_GENERAL_PAGE = 10012,
        ID_DISPLAY_PAGE = 10015,
        ID_SEARCH_PAGE = 10064,
        ID_REPLACE_PAGE = 10087,
        ID_OUTPUT_PAGE = 10053
    };
    // The pages in the book's order.
    enum Page { PAGE_GENERAL, PAGE_DISPLAY, PAGE_SEARCH, PAGE_REPLACE, PAGE_OUTPUT, PAGE_FILTER };

    // First half of two-step creation: no window exists until Create is called.
    OptionsSheet() { Init(); }
    // Default arguments are evaluated at each call, so the title is translated with the locale
    // active at that moment. Create repeats the same defaults; change both together.
    OptionsSheet(wxWindow* parent, wxWindowID id = ID_SHEET, const wxString& title = _("Options"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    ~OptionsSheet() override = default;

    bool Create(wxWindow* parent, wxWindowID id = ID_SHEET, const wxString& title = _("Options"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    // Runs from the default constructor before there is a window, so it must not create or use
    // controls.
    void Init();
    // Child controls need a created parent, so the dialog's own window has to exist first.
    void CreateControls();

    int GetAttributeBox(wxCheckBox* box, int bit);
    // Hands back two values, one as the result and one through the reference, so the caller must
    // pass a variable for the second.
    uint32_t GetAttributeFilter(uint32_t& ignored);
    void SetAttributeFilter(uint32_t skip, uint32_t ignored);

    // Held by value, so it is gone once the sheet is destroyed; read the results before that.
    OptionsSheetValues m_values;

    // Reached by the opener and the handlers directly.
    wxTextCtrl* m_defaultViewerText = nullptr;
    // Like the other control pointers here, null at first and not owned: wxWidgets deletes child
    // windows with their parent.
    wxTextCtrl* m_binaryEditorText = nullptr;
    wxTextCtrl* m_favoritesPathText = nullptr;
    // OptionsSheetValues has no colour fields, so colours are exchanged through the three pickers
    // and must be read while the sheet still exists.
    wxColourPickerCtrl* m_foundColourPicker = nullptr;
    wxColourPickerCtrl* m_fileColourPicker = nullptr;
    wxColourPickerCtrl* m_selectedColourPicker = nullptr;
    wxFontPickerCtrl* m_fontPicker = nullptr;
    wxRadioButton* m_promptAll = nullptr;
    wxRadioButton* m_promptEachFile = nullptr;
    wxRadioButton* m_promptNone = nullptr;
    wxRadioButton* m_processingNone = nullptr;
    wxRadioButton* m_processingCapitalize = nullptr;
    wxRadioButton* m_processingMatch = nullptr;
    wxTextCtrl* m_backupPathText = nullptr;
    wxTextCtrl* m_outputFileText = nullptr;
    wxTextCtrl* m_linePrefixText = nullptr;
    wxTextCtrl* m_binaryPrefixText = nullptr;
    FilterPage* m_filterPage = nullptr;

protected:
    // wxWidgets sends this event when the dialog is shown, so m_values should be filled before
    // then.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBrowseDefaultViewer(wxCommandEvent& event);
    void OnBrowseBinaryEditor(wxCommandEvent& event);
    void OnBrowseFavoritesPath(wxCommandEvent& event);
    void OnFontChanged(wxFontPickerEvent& event);
    void OnBrowseBackupPath(wxCommandEvent& event);
    void OnBrowseOutputFile(wxCommandEvent& event);
    // The stock OK handling runs only if a derived handler skips the event, so returning without
    // that or EndModal leaves the dialog open.
    void OnOk(wxCommandEvent& event);

private:
    // Taking the control and its value together lets one helper serve several path fields.
    void BrowseProgram(wxTextCtrl* text, wxString& value);
    void BrowseFolder(wxTextCtrl* text, wxString& value);
    // False (with the user told and the field focused) when a prefix is no single integer conversion.
    bool CheckPrefix(wxTextCtrl* text, wxString& value, const wxString& name);

    // Choices shown within their range; a stored value outside it stays unless the user picks another.
    int m_doubleClickShown = 0;
    // Suppose a stored index of 9 is shown as 0. If the control still reads 0 on OK, the 9 stays;
    // if it reads 2, 2 is stored. Without the remembered index, an untouched control would
    // overwrite the 9.
    int m_sortShown = 0;
    int m_themeShown = 0;
    int m_encodingShown = 0;
    bool m_fontChosen = false;

    // Run-time creation by class name uses the default constructor, so that must remain.
    wxDECLARE_DYNAMIC_CLASS(OptionsSheet);
    // Both macros contain access specifiers, so a member added after them would not be private;
    // keep them last.
    wxDECLARE_EVENT_TABLE();
};
