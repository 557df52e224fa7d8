/*
 * Builds a six-page options dialog and moves settings between its controls and m_values. Create
 * makes the window and the pages, tying text, number and check fields to members of this object
 * through validators. OnInitDialog prepares the values that need translation and then transfers
 * the bound ones to the controls; the browse handlers update single fields while the dialog is
 * open. OnOk transfers back, checks the result and closes the dialog, or returns early and leaves
 * it open. The attribute calls go through to the Filter page, which holds its own values.
 */
#include "options/OptionsSheet.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontpicker.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "art/Art.h"
#include "options/FilterPage.h"
#include "platform/Launcher.h"
#include "run/SearchOptions.h"
#include "widgets/Accessible.h"
#include "widgets/ColorScheme.h"

wxIMPLEMENT_DYNAMIC_CLASS(OptionsSheet, wxPropertySheetDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(OptionsSheet, wxPropertySheetDialogEx)
    EVT_INIT_DIALOG(OptionsSheet::OnInitDialog)
    EVT_BUTTON(ID_BROWSE_DEFAULT_VIEWER, OptionsSheet::OnBrowseDefaultViewer)
    EVT_BUTTON(ID_BROWSE_BINARY_EDITOR, OptionsSheet::OnBrowseBinaryEditor)
    EVT_BUTTON(ID_BROWSE_FAVORITES_PATH, OptionsSheet::OnBrowseFavoritesPath)
    EVT_FONTPICKER_CHANGED(ID_FONT, OptionsSheet::OnFontChanged)
    EVT_BUTTON(ID_BROWSE_BACKUP_PATH, OptionsSheet::OnBrowseBackupPath)
    EVT_BUTTON(ID_BROWSE_OUTPUT_FILE, OptionsSheet::OnBrowseOutputFile)
    EVT_BUTTON(wxID_OK, OptionsSheet::OnOk)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{

    // Upper limit for the point size that the font picker on the Display page offers.
    constexpr int kLargestFontPoints = 20;

    // Brings a stored index into the range 0 to count - 1: with a count of 4, 7 becomes 3 and -2
    // becomes 0. The count must be at least 1, since std::clamp needs an upper limit that is not
    // below the lower one.
    int ClampIndex(int value, unsigned count)
    {
        return std::clamp(value, 0, static_cast<int>(count) - 1);
    }

    // Builds a page's controls row by row: labels before their fields in a two-column grid, check boxes
    // across both columns.
    class PageBuilder {
    public:
        PageBuilder(wxWindow* parent, wxSizer* outer) : m_parent(parent)
        {
            m_grid = new wxFlexGridSizer(2, 5, 10);
            // Columns count from 0, so the field column takes the spare width and the labels keep
            // theirs.
            m_grid->AddGrowableCol(1, 1);
            outer->Add(m_grid, 0, wxEXPAND | wxALL, 8);
        }

        void Label(const wxString& text)
        {
            m_grid->Add(new wxStaticText(m_parent, wxID_STATIC, text), 0, wxALIGN_CENTER_VERTICAL);
        }
        // The grid fills its cells in the order of the Add calls, so the label has to go in just
        // before its control. The control is returned with its own type, which lets a caller keep
        // the pointer; grow is false for controls that should keep their natural width.
        template <typename Control> Control* Field(const wxString& label, Control* control, bool grow = true)
        {
            Label(label);
            m_grid->Add(control, 0, (grow ? wxEXPAND : 0) | wxALIGN_CENTER_VERTICAL);
            return control;
        }
        // The validator stores the pointer and uses it at each transfer, so the string must live
        // as long as the control. It accepts any characters.
        wxTextCtrl* Text(const wxString& label, int id, wxString* value)
        {
            return Field(label, new wxTextCtrl(m_parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                               wxTextValidator(wxFILTER_NONE, value)));
        }
        // A text field with its "..." button at its right.
        wxTextCtrl* BrowseText(const wxString& label, int id, int buttonId, wxString* value)
        {
            Label(label);
            // Field and button share a row sizer, so together they fill one grid cell and the
            // two-column order holds.
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            auto* text = new wxTextCtrl(m_parent, id, wxString(), wxDefaultPosition, wxSize(260, -1), 0,
                                        wxTextValidator(wxFILTER_NONE, value));
            row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
            row->Add(new wxButton(m_parent, buttonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                     0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
            m_grid->Add(row, 0, wxEXPAND);
            return text;
        }
        // The validator moves the index of the selected item, not its text. The order of the items
        // therefore defines the meaning of the stored number.
        wxChoice* Choice(const wxString& label, int id, const wxArrayString& items, int* value)
        {
            return Field(label,
                         new wxChoice(m_parent, id, wxDefaultPosition, wxDefaultSize, items, 0,
                                      wxGenericValidator(value)),
                         false);
        }
        wxSpinCtrl* Spin(const wxString& label, int id, int low, int high, int initial, int* value)
        {
            auto* spin = new wxSpinCtrl(m_parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS, low, high, initial);
            // The spin control's constructor takes no validator, so it is attached afterwards. The
            // initial number lasts only until the first transfer puts the bound value in its
            // place.
            spin->SetValidator(wxGenericValidator(value));
            return Field(label, spin, false);
        }
        wxCheckBox* Check(const wxString& label, int id, bool* value)
        {
            auto* box = new wxCheckBox(m_parent, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                       wxGenericValidator(value));
            m_grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
            // The box carries its own label and takes the first cell. The empty spacer uses up the
            // second one; without it the next label would land in the field column and shift each
            // row after it.
            m_grid->AddSpacer(0);
            return box;
        }

    private:
        wxWindow* m_parent;
        // Belongs to the outer sizer it was added to, so the builder can go out of scope once its
        // rows are in place.
        wxFlexGridSizer* m_grid;
    };

    // Makes an empty page with a vertical sizer for the caller to fill. The caller also has to add
    // the page to the book.
    wxPanel* NewPage(wxWindow * book, int id, const wxString& help)
    {
        auto* page =
            new wxPanel(book, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
        // Some pages put their controls inside static boxes, one level below the page, and a
        // transfer has to reach those too.
        page->SetExtraStyle(page->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
        page->SetHelpText(help);
        page->SetSizer(new wxBoxSizer(wxVERTICAL));
        return page;
    }

    // A radio button with an empty label and its text in a label beside it.
    wxRadioButton* RadioRow(wxWindow * parent, wxSizer * grid, int id, const wxString& text, long style = 0)
    {
        // Passing wxRB_GROUP starts a new group, and rows without it join the group before them.
        // The first row of each group must therefore pass it.
        auto* radio = new wxRadioButton(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, style);
        grid->Add(radio, 0, wxALIGN_CENTER_VERTICAL);
        auto* label = new wxStaticText(parent, wxID_STATIC, text);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        NameAfterLabel(radio, label);
        return radio;
    }

} // namespace

OptionsSheet::OptionsSheet(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // Puts the defaults in place before Create binds controls to the fields of m_values.
    Init();
    Create(parent, id, title, pos, size, style);
}

bool OptionsSheet::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // Transfers reach the controls on every page; a click never travels on to the main window, whose
    // own buttons share some of these identifiers.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY | wxWS_EX_BLOCK_EVENTS);
    // The pages need the book that this call creates, so a failure stops here before any control
    // is built.
    if (!wxPropertySheetDialogEx::Create(parent, id, title, pos, size, style, "dialog"))
        return false;
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    CreateControls();
    SetIcon(GetArtBundle("../wx/art/options.xpm").GetIcon(wxSize(16, 16)));
    // Has to follow CreateControls, because the layout takes its size from the finished pages;
    // centring in turn needs that final size.
    LayoutDialog(wxBOTH);
    Centre(wxBOTH);
    return true;
}

// Replaces the whole structure, so settings filled in earlier are lost. Assigning in place keeps
// the addresses of the fields, which the validators depend on.
void OptionsSheet::Init()
{
    m_values = OptionsSheetValues();
    m_values.sortAscending = true;
    m_values.fixLineEndings = true;
}

// Only builds and binds: the controls show the real settings after OnInitDialog has run its
// transfer. A setting with a validator needs no further code here, while radio buttons, colour
// pickers and the font picker have none and are handled through their kept pointers.
void OptionsSheet::CreateControls()
{
    wxBookCtrlBase* book = GetBookCtrl();
    // A reference, not a copy: the validators keep addresses taken through v, and these must point
    // into the sheet's own member.
    OptionsSheetValues& v = m_values;

    // General
    wxPanel* general = NewPage(book, ID_GENERAL_PAGE, _("132610"));
    {
        PageBuilder rows(general, general->GetSizer());
        m_defaultViewerText = rows.BrowseText(_("If no &association use:"), ID_DEFAULT_VIEWER,
                                              ID_BROWSE_DEFAULT_VIEWER, &v.defaultViewer);
        m_binaryEditorText =
            rows.BrowseText(_("&Binary Editor:"), ID_BINARY_EDITOR, ID_BROWSE_BINARY_EDITOR, &v.binaryEditor);
        m_favoritesPathText = rows.BrowseText(_("Fa&vorites Path:"), ID_FAVORITES_PATH,
                                              ID_BROWSE_FAVORITES_PATH, &v.favoritesPath);
        // The position in this list is the number stored in doubleClickOption. A new action
        // changes the count of 4 that OnInitDialog and OnOk pass to ClampIndex, and both must
        // agree with the list.
        wxArrayString actions;
        actions.Add(_("View Context"));
        actions.Add(_("Open with Associated Viewer"));
        actions.Add(_("Open with Default Viewer"));
        actions.Add(_("File Operations"));
        // Bound to the shown index and not to the setting itself, so that OnOk can tell a user's
        // choice from a clamped value.
        rows.Choice(_("&Double-click on line action:"), ID_DOUBLE_CLICK, actions, &m_doubleClickShown);
        rows.Check(_("&Cache file list"), ID_CACHE_FILE_LIST, &v.cacheFileList);
        rows.Check(_("As&k to fix the line endings"), ID_FIX_LINE_ENDINGS, &v.fixLineEndings);
        rows.Check(_("&Single Instance Mode"), ID_ONE_INSTANCE, &v.oneInstance);
    }
    book->AddPage(general, _("General"));

    // Display
    wxPanel* display = NewPage(book, ID_DISPLAY_PAGE, _("136173"));
    {
        PageBuilder rows(display, display->GetSizer());
        rows.Spin(_("# of &Items to save:"), ID_MAX_ITEMS, OptionsSheetValues::kMinItemsSaved,
                  OptionsSheetValues::kMaxItemsSaved, OptionsSheetValues::kMinItemsSaved, &v.maxItemsSaved);
        rows.Check(_("&Auto-complete Combo Boxes"), ID_AUTO_FILL, &v.autoFillCombos);
        // The colour pickers carry no validator, so the window transfers leave them alone; their
        // colours are set and read through the kept pointers.
        m_foundColourPicker =
            rows.Field(_("Fo&und Color:"), new wxColourPickerCtrl(display, ID_FOUND_COLOUR), false);
        m_fileColourPicker =
            rows.Field(_("&File Color:"), new wxColourPickerCtrl(display, ID_FILE_COLOUR), false);
        m_selectedColourPicker =
            rows.Field(_("&Selected hit:"), new wxColourPickerCtrl(display, ID_SELECTED_COLOUR), false);
        // The count of 2 in the ClampIndex calls for themeIndex belongs to this list.
        wxArrayString themes;
        themes.Add(_("System theme"));
        themes.Add(_("Dark theme"));
        rows.Choice(_("&Theme"), ID_THEME, themes, &m_themeShown);
        rows.Check(_("Scr&oll results"), ID_SCROLL_RESULTS, &v.scrollResults);
        rows.Check(_("Sho&w results in a tree"), ID_SHOW_TREE, &v.showTree);
        rows.Check(_("&Quiet mode"), ID_QUIET_MODE, &v.quietMode);
        rows.Check(_("&Collapse result branches"), ID_LOAD_TREE_CLOSED, &v.loadTreeClosed);
        rows.Check(_("Cop&y search info to clipboard"), ID_COPY_HEADER, &v.copyHeaderInfo);
        // Starts without a font; OnInitDialog selects the stored one if its description can be
        // read.
        m_fontPicker =
            rows.Field(_("Application font:"),
                       new wxFontPickerCtrl(display, ID_FONT, wxNullFont, wxDefaultPosition, wxDefaultSize,
                                            wxFNTP_FONTDESC_AS_LABEL | wxFNTP_USEFONT_FOR_LABEL));
        // An empty label fills the first column, so the note below lands under the fields.
        rows.Label(wxString());
        rows.Label(_("Changes will take effect next time you start the program"));
    }
    book->AddPage(display, _("Display"));

    // Search
    wxPanel* search = NewPage(book, ID_SEARCH_PAGE, _("132612"));
    {
        PageBuilder rows(search, search->GetSizer());
        rows.Spin(_("&Buffer Size:"), ID_BUFFER_SIZE, 10240, 1024000, 102400, &v.bufferSize);
        // The spin ranges limit each number by itself. The relation between the two is kept
        // elsewhere: ClampRunSizes holds the pattern size of a run to half its buffer size.
        rows.Spin(_("Ma&ximum Regular Expression Size:"), ID_MAX_REG_EXPR, 50, 32768, 300, &v.maxRegExpr);
        rows.Spin(_("Ma&ximum characters to display on hit line:"), ID_MAX_DISPLAY_CHARS, 128, 4096, 512,
                  &v.maxDisplayChars);
        // The position in this list is the value of sortIndex, from 0 for unsorted to 5 for the
        // path. The matching count in the ClampIndex calls is 6.
        wxArrayString keys;
        keys.Add(_("Unsorted"));
        keys.Add(_("File Name"));
        keys.Add(_("File Extension"));
        keys.Add(_("File Date/Time"));
        keys.Add(_("File Size"));
        keys.Add(_("File Path"));
        rows.Choice(_("Sort Results B&y:"), ID_SORT, keys, &m_sortShown);
        rows.Check(_("Sort &Ascending"), ID_SORT_ASCENDING, &v.sortAscending);
        rows.Text(_("&Zip masks:"), ID_ZIP_MASKS, &v.zipMasks);
        rows.Check(_("&Stop processing after first hit in file"), ID_ONE_HIT, &v.oneHit);
        rows.Check(_("Show progress &window"), ID_SHOW_PROGRESS, &v.showProgressDialog);
        rows.Check(_("&Process binary files"), ID_PROCESS_BINARY, &v.processBinaryFiles);
        rows.Check(_("Show hits on se&parate lines"), ID_SEPARATE_LINES, &v.separateLines);
    }
    book->AddPage(search, _("Search"));

    // Replace
    wxPanel* replace = NewPage(book, ID_REPLACE_PAGE, _("132611"));
    {
        wxSizer* sizer = replace->GetSizer();
        // The radio buttons become children of the static box, and the page's own sizer only holds
        // the box.
        auto* prompts = new wxStaticBoxSizer(wxVERTICAL, replace, _(" Replace Prompts "));
        sizer->Add(prompts, 0, wxEXPAND | wxALL, 8);
        auto* promptGrid = new wxFlexGridSizer(2, 5, 5);
        prompts->Add(promptGrid, 0, wxALL, 5);
        wxStaticBox* promptBox = prompts->GetStaticBox();
        // The three rows stand for promptMode 0, 1 and 2. OnInitDialog and OnOk translate between
        // button and number, since no validator does it.
        m_promptAll = RadioRow(promptBox, promptGrid, ID_PROMPT_ALL, _("Prompt on all"), wxRB_GROUP);
        m_promptEachFile = RadioRow(promptBox, promptGrid, ID_PROMPT_EACH_FILE, _("Prompt on each file"));
        m_promptNone = RadioRow(promptBox, promptGrid, wxID_ANY, _("No Prompts"));

        auto* processing = new wxStaticBoxSizer(wxVERTICAL, replace, _(" Replace Processing "));
        sizer->Add(processing, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* processingGrid = new wxFlexGridSizer(2, 5, 5);
        processing->Add(processingGrid, 0, wxALL, 5);
        wxStaticBox* processingBox = processing->GetStaticBox();
        // Begins a second group, so a choice here leaves the prompt choice alone. The rows stand
        // for replaceProcessing 0, 1 and 2.
        m_processingNone = RadioRow(processingBox, processingGrid, ID_PROCESSING_NONE, _("None"), wxRB_GROUP);
        m_processingCapitalize = RadioRow(processingBox, processingGrid, ID_PROCESSING_CAPITALIZE,
                                          _("Capitalize first letter in each word"));
        m_processingMatch =
            RadioRow(processingBox, processingGrid, ID_PROCESSING_MATCH, _("Match Capitalization"));

        // Created after the two boxes because the constructor adds its grid to the page sizer at
        // once; an earlier builder would put these rows above them.
        PageBuilder rows(replace, sizer);
        m_backupPathText =
            rows.BrowseText(_("&Backup File Path:"), ID_BACKUP_PATH, ID_BROWSE_BACKUP_PATH, &v.backupPath);
        rows.Check(_("Write &Output files to Backup Path"), ID_WRITE_TO_BACKUP, &v.writeToBackupDir);
        rows.Check(_("&Do not change file date/time"), ID_KEEP_TIME_STAMP, &v.keepFileTimeStamp);
    }
    book->AddPage(replace, _("Replace"));

    // Output
    wxPanel* output = NewPage(book, ID_OUTPUT_PAGE, _("132613"));
    {
        wxSizer* sizer = output->GetSizer();
        auto* hitLines = new wxStaticBoxSizer(wxVERTICAL, output, _(" Hit Line Display "));
        sizer->Add(hitLines, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        wxStaticBox* box = hitLines->GetStaticBox();
        // Does the work of PageBuilder::Check for controls that sit in a static box, stacked in
        // one column and thus without a spacer.
        auto boxCheck = [&](const wxString& label, int id, bool* value) {
            hitLines->Add(new wxCheckBox(box, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                         wxGenericValidator(value)),
                          0, wxALL, 3);
        };
        boxCheck(_("Display Files &Without Hits"), ID_SHOW_FILES_WITHOUT_HITS, &v.showFilesWithoutHits);
        boxCheck(_("Display &First Hit Line"), ID_SHOW_FILES, &v.showFiles);
        boxCheck(_("Display &Number of Hits in File"), ID_DISPLAY_FILE_STATS, &v.displayFileStats);
        boxCheck(_("Display &Replace String"), ID_DISPLAY_REPLACE_STRING, &v.displayReplaceString);
        boxCheck(_("Display File Si&ze and Date/Time"), ID_SHOW_DATE_SIZE, &v.showFileDateAndSize);

        PageBuilder rows(output, sizer);
        rows.Text(_("&Before Hit String:"), ID_BEFORE_HIT, &v.beforeHit);
        rows.Text(_("&After Hit String:"), ID_AFTER_HIT, &v.afterHit);
        // Both prefix fields are kept as members so that CheckPrefix can put the focus on the one
        // it rejects.
        m_linePrefixText = rows.Text(_("&Text Line Prefix:"), ID_LINE_PREFIX, &v.linePrefix);
        m_binaryPrefixText = rows.Text(_("&Binary Line Prefix:"), ID_BINARY_PREFIX, &v.binaryPrefix);
        m_outputFileText = rows.BrowseText(_("Write &Output to File:"), ID_OUTPUT_FILE, ID_BROWSE_OUTPUT_FILE,
                                           &v.outputFile);
        // The position in this list is the value of outputEncoding, and its length is the 4 in the
        // ClampIndex calls.
        wxArrayString encodings;
        encodings.Add(_("ANSI"));
        encodings.Add(_("Unicode"));
        encodings.Add(_("Unicode big endian"));
        encodings.Add(_("UTF-8"));
        rows.Choice(_("Output Encoding:"), ID_OUTPUT_ENCODING, encodings, &m_encodingShown);
        rows.Check(_("A&ppend to Output File"), ID_APPEND_OUTPUT, &v.appendToOutputFile);
    }
    // CheckPrefix selects this page by its position through PAGE_OUTPUT, so inserting or moving a
    // page before it means adjusting that constant as well.
    book->AddPage(output, _("Output"));

    // Its bound texts and reverse switch live in the page object, not in m_values. The sheet's
    // recursive transfers still reach them.
    m_filterPage = new FilterPage(book);
    book->AddPage(m_filterPage, _("Filter"));
}

// This and the next two methods need the Filter page, so they may be called only after
// CreateControls has made it.
int OptionsSheet::GetAttributeBox(wxCheckBox* box, int bit)
{
    return m_filterPage->GetAttributeBox(box, bit);
}

uint32_t OptionsSheet::GetAttributeFilter(uint32_t& ignored)
{
    return m_filterPage->GetAttributeFilter(ignored);
}

void OptionsSheet::SetAttributeFilter(uint32_t skip, uint32_t ignored)
{
    m_filterPage->SetAttributeFilter(skip, ignored);
}

// Runs when the dialog is about to show. The event is not skipped, so the default handling does
// not follow and the transfer at the end is this method's own job.
void OptionsSheet::OnInitDialog(wxInitDialogEvent&)
{
    // Changes the bound texts, so it has to come before the transfer for the fields to appear
    // empty.
    m_filterPage->EmptyZeroSizes();

    // Exactly one of the three comparisons holds for a mode from 0 to 2; OnOk uses the same
    // numbers on the way back.
    m_promptAll->SetValue(m_values.promptMode == 0);
    m_promptEachFile->SetValue(m_values.promptMode == 1);
    m_promptNone->SetValue(m_values.promptMode == 2);
    m_processingNone->SetValue(m_values.replaceProcessing == 0);
    m_processingCapitalize->SetValue(m_values.replaceProcessing == 1);
    m_processingMatch->SetValue(m_values.replaceProcessing == 2);

    // A value edited by hand outside the choice's range shows as the nearest item.
    m_doubleClickShown = ClampIndex(m_values.doubleClickOption, 4);
    // A stored 9 appears as item 5, the file path. The setting itself keeps its 9 here.
    m_sortShown = ClampIndex(m_values.sortIndex, 6);
    m_themeShown = ClampIndex(m_values.themeIndex, 2);
    m_encodingShown = ClampIndex(m_values.outputEncoding, 4);

    // An empty description means no font was chosen. A description that cannot be read gives a
    // font that is not OK, and in both cases the picker is left as it was.
    const wxFont font = m_values.applicationFont.empty() ? wxNullFont : wxFont(m_values.applicationFont);
    if (font.IsOk())
        m_fontPicker->SetSelectedFont(font);
    m_fontPicker->SetMaxPointSize(kLargestFontPoints);
    // Cleared after the stored font is in the picker, so that only a change made by the user makes
    // OnOk write a description.
    m_fontChosen = false;

    // Must stay last: the shown indices and the size texts set above reach their controls through
    // this call.
    TransferDataToWindow();
}

// Replaces the program in a command line and keeps its arguments. If the field holds "/usr/bin/vi"
// -n and the user picks /usr/bin/nano, the result is "/usr/bin/nano" -n.
void OptionsSheet::BrowseProgram(wxTextCtrl* text, wxString& value)
{
    // Reads the control because text typed since the last transfer is not in the bound value yet.
    // The value keeps that text even if the file dialog is cancelled.
    value = text->GetValue();
    wxString program, arguments;
    const bool exists = SplitCommandLine(value, program, arguments);
    wxString folder, name;
    // The dialog opens at the current program only if that is an existing file; otherwise folder
    // and name stay empty.
    if (exists && wxFileName::FileExists(program)) {
        const wxFileName file(program);
        folder = file.GetPath();
        name = file.GetFullName();
    }
    // Any executable file is a program here; there is no extension that marks one.
    wxFileDialog dialog(this, _("Select a file"), folder, name, "*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The quotes keep a path with spaces together as one word when the line is split again.
    value = "\"" + dialog.GetPath() + "\"";
    if (!arguments.empty())
        value += " " + arguments;
    text->SetValue(value);
}

void OptionsSheet::OnBrowseDefaultViewer(wxCommandEvent&)
{
    BrowseProgram(m_defaultViewerText, m_values.defaultViewer);
}

void OptionsSheet::OnBrowseBinaryEditor(wxCommandEvent&)
{
    BrowseProgram(m_binaryEditorText, m_values.binaryEditor);
}

// Works like BrowseProgram, but the field holds a bare path: nothing is split off and no quotes
// are added.
void OptionsSheet::BrowseFolder(wxTextCtrl* text, wxString& value)
{
    value = text->GetValue();
    wxDirDialog dialog(this, _("Select Directory"), value, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    if (dialog.ShowModal() != wxID_OK)
        return;
    value = dialog.GetPath();
    // The control has to change as well, because the transfer in OnOk copies its text over the
    // value.
    text->SetValue(value);
}

void OptionsSheet::OnBrowseFavoritesPath(wxCommandEvent&)
{
    BrowseFolder(m_favoritesPathText, m_values.favoritesPath);
}

void OptionsSheet::OnBrowseBackupPath(wxCommandEvent&)
{
    BrowseFolder(m_backupPathText, m_values.backupPath);
}

void OptionsSheet::OnBrowseOutputFile(wxCommandEvent&)
{
    // Takes in what was typed, so the dialog starts at the folder and name now in the field and
    // not at those from the last transfer.
    m_values.outputFile = m_outputFileText->GetValue();
    const wxFileName current(m_values.outputFile);
    // A save dialog, so a new name is allowed; picking an existing file asks for confirmation
    // first.
    wxFileDialog dialog(this, _("Select an output file"), current.GetPath(), current.GetFullName(), "*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_values.outputFile = dialog.GetPath();
    if (!m_values.outputFile.empty())
        m_outputFileText->SetValue(m_values.outputFile);
}

void OptionsSheet::OnFontChanged(wxFontPickerEvent&)
{
    // Tells OnOk that the picker now holds a user's choice that should be stored.
    m_fontChosen = true;
    // With system colours in use the picker is left alone; otherwise the scheme is applied to it
    // again after the change and it is redrawn.
    if (!ColorScheme().UseSystemColours()) {
        ColorScheme().ApplyToDialog(m_fontPicker);
        m_fontPicker->Refresh();
    }
}

// Checks one line prefix and on success stores its normalized form, which may differ from the
// typed text. On failure the value stays as it is, a message names the field, and the false result
// makes OnOk keep the dialog open. In the message text each percent sign is doubled because it
// passes through Format: %%%% reaches the user as %%.
bool OptionsSheet::CheckPrefix(wxTextCtrl* text, wxString& value, const wxString& name)
{
    wxString normalized;
    if (CheckLongFormat(value, &normalized)) {
        value = normalized;
        return true;
    }
    // The reporter hands the prefix one number: any other conversion would read what is not there.
    wxMessageDialog(
        this,
        wxString::Format(_("The %s must hold exactly one whole-number conversion, such as %%ld or "
                           "%%-6lx; write a %% sign itself as %%%%."),
                         name),
        wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR)
        .ShowModal();
    // The Output page has to be in front before its field can take the focus, since the user may
    // have pressed OK on another page.
    GetBookCtrl()->SetSelection(PAGE_OUTPUT);
    text->SetFocus();
    return false;
}

// Takes the place of the default OK handling, so the dialog closes only through the EndModal at
// the end. Each early return leaves it open with the edits already in m_values; the next OK
// transfers the controls again and overwrites them.
void OptionsSheet::OnOk(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;

    // If no button of a group is selected, the setting keeps its earlier number.
    if (m_promptAll->GetValue())
        m_values.promptMode = 0;
    else if (m_promptEachFile->GetValue())
        m_values.promptMode = 1;
    else if (m_promptNone->GetValue())
        m_values.promptMode = 2;
    if (m_processingNone->GetValue())
        m_values.replaceProcessing = 0;
    else if (m_processingCapitalize->GetValue())
        m_values.replaceProcessing = 1;
    else if (m_processingMatch->GetValue())
        m_values.replaceProcessing = 2;

    // Writes the choice only if it differs from what was shown at the start. A stored 9 was shown
    // as 3: left alone, it stays 9, while picking item 1 stores 1. Picking item 3 counts as no
    // change. The three settings below follow the same rule.
    if (m_doubleClickShown != ClampIndex(m_values.doubleClickOption, 4))
        m_values.doubleClickOption = m_doubleClickShown;
    if (m_sortShown != ClampIndex(m_values.sortIndex, 6))
        m_values.sortIndex = m_sortShown;
    if (m_themeShown != ClampIndex(m_values.themeIndex, 2))
        m_values.themeIndex = m_themeShown;
    if (m_encodingShown != ClampIndex(m_values.outputEncoding, 4))
        m_values.outputEncoding = m_encodingShown;

    // Needs the transferred values, so it cannot move above the transfer. The second prefix is
    // checked only when the first one passes, so the user sees one message at a time.
    if (!CheckPrefix(m_linePrefixText, m_values.linePrefix, _("text line prefix")) ||
        !CheckPrefix(m_binaryPrefixText, m_values.binaryPrefix, _("binary line prefix")))
        return;

    // An empty backup path is accepted if the user confirms it; any answer other than Yes returns
    // to the sheet.
    if (m_values.backupPath.empty() && m_values.writeToBackupDir) {
        wxMessageDialog question(this,
                                 _("No backup directory was selected in Options\nDo you want to continue?"),
                                 wxTheApp->GetAppDisplayName(), wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
        if (question.ShowModal() != wxID_YES)
            return;
    }

    // Without a choice by the user the stored description stays untouched, even one that could not
    // be read and was never shown in the picker.
    if (m_fontChosen) {
        const wxFont font = m_fontPicker->GetSelectedFont();
        if (font.IsOk())
            m_values.applicationFont = font.GetNativeFontInfoDesc();
    }
    // Reached only after all checks have passed. The sheet must have been opened with ShowModal,
    // which returns this code to its caller.
    EndModal(wxID_OK);
}
