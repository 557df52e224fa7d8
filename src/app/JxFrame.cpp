#include "app/JxFrame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/valgen.h>

#include "app/FavoritesMenu.h"
#include "app/MainMenus.h"
#include "app/StartContext.h"
#include "art/Art.h"
#include "run/ThreadEvents.h"
#include "widgets/Accessible.h"
#include "widgets/ApplicationFont.h"
#include "widgets/ColorScheme.h"
#include "widgets/FirstShow.h"
#include "widgets/FocusReturn.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"
#include "widgets/WindowUtils.h"

namespace {

// The window's own images; the "sel_" ones are the checked images of the flag items.
const wxString kArtNames[] = {
    "search_jx",     "replace",    "fileoperations", "quit",     "copy",        "print",
    "printpreview",  "filesaveas", "find",           "viewhtml", "eraser",      "viewctxt",
    "options",       "pairs",      "sel_casesens",   "casesens", "sel_subdirs", "subdirs",
    "sel_wholeword", "wholeword",  "sel_regexp",     "regexp",   "sel_archive", "archive",
    "sel_ignwhsp",   "ignwhsp",    "sel_htmlmode",   "htmlmode", "about",
};

wxString ArtPath(const wxString& name)
{
    return "../wx/art/" + name + ".xpm";
}

} // namespace

// clang-format off
// Every command that changes the job has an update handler that disables it during a run, also the
// buttons, the favorites and the two commands that only accelerators reach.
wxBEGIN_EVENT_TABLE(jxFrame, wxFrame)
    EVT_THREAD(ID_THREAD_PROGRESS, jxFrame::OnThreadProgress)
    EVT_THREAD(ID_THREAD_HIT_LINE, jxFrame::OnThreadHitLine)
    EVT_THREAD(ID_THREAD_LINE, jxFrame::OnThreadLine)
    EVT_THREAD(ID_THREAD_STATE, jxFrame::OnThreadState)
    EVT_CLOSE(jxFrame::OnClose)
    EVT_SIZE(jxFrame::OnSize)
    EVT_MENU(ID_SEARCH, jxFrame::OnSearch)
    EVT_MENU(ID_REPLACE, jxFrame::OnReplace)
    EVT_UPDATE_UI(ID_REPLACE, jxFrame::OnUpdateReplace)
    EVT_MENU(wxID_EXIT, jxFrame::OnExit)
    EVT_MENU(wxID_COPY, jxFrame::OnCopyResults)
    EVT_UPDATE_UI(wxID_COPY, jxFrame::OnUpdateResults)
    EVT_MENU(ID_COPY_FILE_NAME, jxFrame::OnCopyFileName)
    EVT_UPDATE_UI(ID_COPY_FILE_NAME, jxFrame::OnUpdateResults)
    EVT_MENU(ID_COPY_PATH, jxFrame::OnCopyPath)
    EVT_UPDATE_UI(ID_COPY_PATH, jxFrame::OnUpdateResults)
    EVT_MENU(ID_COPY_FILE_PATH, jxFrame::OnCopyFilePath)
    EVT_UPDATE_UI(ID_COPY_FILE_PATH, jxFrame::OnUpdateResults)
    EVT_MENU(wxID_PRINT, jxFrame::OnPrint)
    EVT_UPDATE_UI(wxID_PRINT, jxFrame::OnUpdateResults)
    EVT_MENU(wxID_PREVIEW, jxFrame::OnPrintPreview)
    EVT_UPDATE_UI(wxID_PREVIEW, jxFrame::OnUpdateResults)
    EVT_MENU(wxID_PRINT_SETUP, jxFrame::OnPrintSetup)
    EVT_MENU(wxID_SAVE, jxFrame::OnSaveResults)
    EVT_UPDATE_UI(wxID_SAVE, jxFrame::OnUpdateResults)
    EVT_MENU(wxID_FIND, jxFrame::OnFindInResults)
    EVT_UPDATE_UI(wxID_FIND, jxFrame::OnUpdateResults)
    EVT_MENU(ID_VIEW_HTML, jxFrame::OnViewHtml)
    EVT_UPDATE_UI(ID_VIEW_HTML, jxFrame::OnUpdateResults)
    EVT_MENU(ID_SWAP_STRINGS, jxFrame::OnSwapStrings)
    EVT_UPDATE_UI(ID_SWAP_STRINGS, jxFrame::OnUpdateJobCommand)
    EVT_MENU(ID_CLEAR_RESULTS, jxFrame::OnClearResults)
    EVT_UPDATE_UI(ID_CLEAR_RESULTS, jxFrame::OnUpdateClearResults)
    EVT_MENU(ID_OPEN_ASSOCIATED, jxFrame::OpenWithAssociated)
    EVT_UPDATE_UI(ID_OPEN_ASSOCIATED, jxFrame::OnUpdateViewContext)
    EVT_MENU(ID_OPEN_DEFAULT_VIEWER, jxFrame::OpenWithViewer)
    EVT_UPDATE_UI(ID_OPEN_DEFAULT_VIEWER, jxFrame::OnUpdateViewContext)
    EVT_MENU(ID_OPEN_WITH, jxFrame::OpenWith)
    EVT_UPDATE_UI(ID_OPEN_WITH, jxFrame::OnUpdateViewContext)
    EVT_MENU(ID_VIEW_CONTEXT, jxFrame::OnViewContext)
    EVT_UPDATE_UI(ID_VIEW_CONTEXT, jxFrame::OnUpdateViewContext)
    EVT_MENU(ID_EXPLORE, jxFrame::OnExplore)
    EVT_UPDATE_UI(ID_EXPLORE, jxFrame::OnUpdateResults)
    EVT_MENU(wxID_ZOOM_OUT, jxFrame::OnExpandAll)
    EVT_UPDATE_UI(wxID_ZOOM_OUT, jxFrame::OnUpdateExpandCollapse)
    EVT_MENU(wxID_ZOOM_IN, jxFrame::OnCollapseAll)
    EVT_UPDATE_UI(wxID_ZOOM_IN, jxFrame::OnUpdateExpandCollapse)
    EVT_MENU(ID_OPTIONS, jxFrame::OnOptions)
    EVT_UPDATE_UI(ID_OPTIONS, jxFrame::OnUpdateOptions)
    EVT_MENU(ID_STRING_PAIRS, jxFrame::OnStringPairs)
    EVT_UPDATE_UI(ID_STRING_PAIRS, jxFrame::OnUpdateOptions)
    EVT_MENU(ID_CASE_SENSITIVE, jxFrame::OnCaseSensitive)
    EVT_UPDATE_UI(ID_CASE_SENSITIVE, jxFrame::OnUpdateCaseSensitive)
    EVT_MENU(ID_SEARCH_SUBDIRS, jxFrame::OnSearchSubdirectories)
    EVT_UPDATE_UI(ID_SEARCH_SUBDIRS, jxFrame::OnUpdateSearchSubdirectories)
    EVT_MENU(ID_WHOLE_WORD, jxFrame::OnWholeWord)
    EVT_UPDATE_UI(ID_WHOLE_WORD, jxFrame::OnUpdateWholeWord)
    EVT_MENU(ID_REGULAR_EXPRESSION, jxFrame::OnRegularExpression)
    EVT_UPDATE_UI(ID_REGULAR_EXPRESSION, jxFrame::OnUpdateRegularExpression)
    EVT_MENU(ID_SEARCH_ARCHIVES, jxFrame::OnSearchArchives)
    EVT_UPDATE_UI(ID_SEARCH_ARCHIVES, jxFrame::OnUpdateSearchArchives)
    EVT_MENU(ID_IGNORE_WHITESPACE, jxFrame::OnIgnoreWhitespace)
    EVT_UPDATE_UI(ID_IGNORE_WHITESPACE, jxFrame::OnUpdateIgnoreWhitespace)
    EVT_MENU(ID_HTML_MODE, jxFrame::OnHtmlMode)
    EVT_UPDATE_UI(ID_HTML_MODE, jxFrame::OnUpdateHtmlMode)
    EVT_MENU(ID_PROCESS_CLIPBOARD, jxFrame::OnProcessClipboard)
    EVT_UPDATE_UI(ID_PROCESS_CLIPBOARD, jxFrame::OnUpdateProcessClipboard)
    EVT_MENU(ID_PROCESS_FILES_WITH_RESULTS, jxFrame::OnProcessFilesWithResults)
    EVT_UPDATE_UI(ID_PROCESS_FILES_WITH_RESULTS, jxFrame::OnUpdateProcessFilesWithResults)
    EVT_MENU(ID_ADD_FAVORITE, jxFrame::OnAddFavorite)
    EVT_MENU(ID_ORGANIZE_FAVORITES, jxFrame::OnOrganizeFavorites)
    EVT_MENU(wxID_HELP_CONTENTS, jxFrame::OnHelpContents)
    EVT_MENU(ID_CHECK_UPDATES, jxFrame::OnCheckForUpdates)
    EVT_UPDATE_UI(ID_CHECK_UPDATES, jxFrame::OnUpdateCheckForUpdates)
    EVT_MENU(wxID_ABOUT, jxFrame::OnAbout)
    EVT_MENU(ID_FILE_OPERATIONS, jxFrame::OnFileOperations)
    EVT_UPDATE_UI(ID_FILE_OPERATIONS, jxFrame::OnUpdateFileOperations)
    EVT_BUTTON(ID_SEARCH_BROWSE, jxFrame::OnSearchBlock)
    EVT_UPDATE_UI(ID_SEARCH_BROWSE, jxFrame::OnUpdateJobCommand)
    EVT_BUTTON(ID_REPLACE_BROWSE, jxFrame::OnReplaceBlock)
    EVT_UPDATE_UI(ID_REPLACE_BROWSE, jxFrame::OnUpdateJobCommand)
    EVT_BUTTON(ID_MASK_BROWSE, jxFrame::OnIncludeExclude)
    EVT_UPDATE_UI(ID_MASK_BROWSE, jxFrame::OnUpdateJobCommand)
    EVT_BUTTON(ID_PATH_BROWSE, jxFrame::OnBrowsePath)
    EVT_UPDATE_UI(ID_PATH_BROWSE, jxFrame::OnUpdateJobCommand)
    EVT_MENU_RANGE(ID_FAVORITE_FIRST, ID_MORE_FAVORITES, jxFrame::OnOpenFavorite)
    EVT_UPDATE_UI_RANGE(ID_FAVORITE_FIRST, ID_MORE_FAVORITES, jxFrame::OnUpdateJobCommand)
    EVT_MENU(wxID_SELECTALL, jxFrame::OnSelectAll)
    EVT_UPDATE_UI(wxID_SELECTALL, jxFrame::OnUpdateClearResults)
    EVT_MENU(wxID_REVERT, jxFrame::OnUnselectAll)
    EVT_UPDATE_UI(wxID_REVERT, jxFrame::OnUpdateClearResults)
    EVT_CHAR_HOOK(jxFrame::OnCharHook)
    EVT_DROP_FILES(jxFrame::OnDropFiles)
    EVT_MENU(wxID_VIEW_DETAILS, jxFrame::OnSearchSelected)
    EVT_UPDATE_UI(wxID_VIEW_DETAILS, jxFrame::OnUpdateJobCommand)
    EVT_MENU(wxID_VIEW_LIST, jxFrame::OnReplaceSelected)
    EVT_UPDATE_UI(wxID_VIEW_LIST, jxFrame::OnUpdateJobCommand)
    EVT_MENU_OPEN(jxFrame::OnMenuOpen)
    EVT_MENU_CLOSE(jxFrame::OnMenuClose)
    EVT_TIMER(ID_RUN_EVENT_TIMER, jxFrame::OnRunEventTimer)
    EVT_IDLE(jxFrame::OnRunEventsIdle)
wxEND_EVENT_TABLE()
    // clang-format on

    wxIMPLEMENT_CLASS(jxFrame, wxFrame);

bool ParseWindowRect(WindowGeometry& record, const wxString& text)
{
    if (text.empty())
        return false;
    record.Parse(text);
    return true;
}

wxString DropTrailingSeparator(const wxString& path)
{
    const size_t length = path.length();
    if (length < 2)
        return path;
    const wxUniChar last = path[length - 1];
    if (last != '/' && last != '\\')
        return path;
    // "/" alone, or as the whole of the last folder ("a;/"), is the root and stays.
    if (path[length - 2] == ';')
        return path;
    return path.Left(length - 1);
}

jxFrame::jxFrame()
    : wxThreadHelper(wxTHREAD_JOINABLE), m_gui(this), m_builder(m_files, m_listSizeTotal, m_reporter),
      m_runInterfaces(*this), m_walkWindow(*this), m_runEventTimer(this, ID_RUN_EVENT_TIMER)
{
    Init();
}

jxFrame::jxFrame(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                 const wxSize& size, long style)
    : jxFrame()
{
    Create(parent, id, caption, pos, size, style);
}

void jxFrame::Init()
{
    m_favoritesMenu = nullptr;
    m_toolBar = nullptr;
    m_panel = nullptr;
    m_searchField = m_replaceField = m_maskField = m_pathField = nullptr;
    m_searchButton = m_replaceButton = m_maskButton = m_pathButton = nullptr;
    m_results = nullptr;
    m_statusBar = nullptr;
    m_gauge = nullptr;
    m_maskText.clear();
    m_pathText.clear();
    m_replaceText.clear();
    m_searchText.clear();
    m_windowRect = WindowGeometry();
    m_showTree = true;
    m_linesBelow = true;
    m_loadTreeClosed = false;
    m_scrollResults = false;
    m_historyLength = 5;
    m_autoComplete = true;
    m_quietMode = false;
    m_cacheFileList = true;
    m_oneInstance = false;
    // The header tells a copy of the results what was searched; it costs nothing to keep.
    m_copyHeaderInfo = true;
    m_doubleClickAction = 0;
    m_searchArchives = true;
    m_escapeCloses = true;
    m_noReplace = false;
    m_processClipboard = false;
    m_resultsFilesOnly = false;
    m_fixLineEndings = true;
    m_listSizeTotal = 0;
    m_menuOpen = false;

    m_gui.SetFrame(this);
    m_reporter.SetHost(&m_runInterfaces);
    WireReporter(false);
    m_rowBatcher.SetStopSwitch(&m_stop);
    // A worker that finds the window behind wakes it once rather than waiting for its next tick.
    m_rowBatcher.SetFullCallback([this] {
        if (!m_wakeQueued.exchange(true))
            wxWakeUpIdle();
    });
}

bool jxFrame::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    if (!wxFrame::Create(parent, id, caption, pos, size, style, "frame"))
        return false;
    SetHelpText(_("131174"));
    CreateControls();
    SetIcons(GetProgramIconBundle());
    PlaceWindow();
    return true;
}

void jxFrame::CreateControls()
{
    ApplyApplicationFont(this);
    SetMenuBar(BuildMainMenuBar(&m_favoritesMenu));
    m_toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, ID_TOOLBAR, "toolbar");
    FillMainToolBar(m_toolBar);

    m_panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxTAB_TRAVERSAL,
                          "panel");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_panel->SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND, 0);
    auto* grid = new wxFlexGridSizer(4, 3, 0, 0);
    row->Add(grid, 1, wxEXPAND, 0);

    const int border = m_panel->ConvertDialogToPixels(wxSize(5, 0)).x;
    const wxSize buttonSize = m_panel->ConvertDialogToPixels(wxSize(15, 13));
    auto addRow = [&](const wxString& label, int fieldId, int buttonId, VmComboBox*& field, wxButton*& button,
                      const wxString& buttonName) {
        auto* labelText =
            new wxStaticText(m_panel, wxID_STATIC, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
        grid->Add(labelText, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxLEFT, border);
        field = new VmComboBox(m_panel, fieldId, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxArrayString(), wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
        grid->Add(field, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, border);
        button = new wxButton(m_panel, buttonId, _("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                              wxDefaultValidator, "button");
        // The theme's padding may need more than the dialog units give; a button never clips its label.
        const wxSize best = button->GetBestSize();
        button->SetMinSize(wxSize(std::max(buttonSize.x, best.x), std::max(buttonSize.y, best.y)));
        grid->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxRIGHT, border);
        // A screen reader reads the field by its label, and the "..." button by the window it opens.
        NameAfterLabel(field, labelText);
        SetAccessibleName(button, buttonName);
    };
    addRow(_("&Search for:"), ID_SEARCH_FIELD, ID_SEARCH_BROWSE, m_searchField, m_searchButton,
           _("Multiple Lines"));
    addRow(_("&Replace with:"), ID_REPLACE_FIELD, ID_REPLACE_BROWSE, m_replaceField, m_replaceButton,
           _("Replace Block"));
    addRow(_("File &Mask:"), ID_MASK_FIELD, ID_MASK_BROWSE, m_maskField, m_maskButton,
           _("Include/Exclude Files and Directories"));
    addRow(_("&Path:"), ID_PATH_FIELD, ID_PATH_BROWSE, m_pathField, m_pathButton, _("Select Directory"));
    grid->AddGrowableRow(0, 0);
    grid->AddGrowableCol(1, 0);

    m_results = new SearchList(m_panel, ID_RESULTS_LIST, wxDefaultPosition,
                               m_panel->ConvertDialogToPixels(wxSize(400, 200)), wxSUNKEN_BORDER);
    column->Add(m_results, 1, wxEXPAND | wxALL, border);

    m_statusBar = CreateStatusBar(2, wxSTB_SIZEGRIP | wxNO_BORDER, ID_STATUSBAR, "statusBar");
    const int widths[] = {-3, -1};
    m_statusBar->SetStatusWidths(2, widths);
    m_gauge = new wxGauge(m_statusBar, ID_GAUGE, 100, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
    m_gauge->SetValue(1);
    m_gauge->Hide();
    // The status bar lays out its fields after the frame's own size event; the gauge follows both.
    m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        SyncGauge();
        event.Skip();
    });

    m_searchField->SetValidator(wxGenericValidator(&m_searchText));
    m_replaceField->SetValidator(wxGenericValidator(&m_replaceText));
    m_maskField->SetValidator(wxGenericValidator(&m_maskText));
    m_pathField->SetValidator(wxGenericValidator(&m_pathText));

    // Ahead of the list's own handlers: in this window a double click opens the row.
    m_results->Bind(wxEVT_LEFT_DCLICK, &jxFrame::OnResultsDoubleClick, this);
    m_results->Bind(wxEVT_CONTEXT_MENU, &jxFrame::OnResultsContextMenu, this);
    m_results->AddColumn(_("Search Results"));

    LoadSettings();
    DragAcceptFiles(true);
    ColorScheme().Serialize(wxConfigBase::Get(false), true);
    if (!ColorScheme().UseSystemColours())
        ColorScheme().ApplyToDialog(this);
    m_results->SetHitMarkers(m_options.beforeHit, m_options.afterHit);
    if (const int instance = GetStartContext().instanceNumber)
        SetTitle(wxString::Format("%s:%d", GetTitle(), instance));
    UpdateFiltersIndicator();
    ApplyStartJob();
    if (m_favoritesMenu)
        BuildFavoritesMenu(m_favoritesMenu, GetFavoritesPattern());

    InitFocusReturn();

    // Only accelerators reach these two: no menu item shows them.
    AcceleratorEntryArray accelerators;
    accelerators.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'F', wxID_VIEW_DETAILS));
    accelerators.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'H', wxID_VIEW_LIST));
    BuildAcceleratorTable(this, accelerators);
}

jxFrame::~jxFrame()
{
    if (m_modalFocus)
        m_modalFocus->Unregister();
    m_runEventTimer.Stop();
    // A window destroyed while its worker runs (a close that could not wait) stops the worker and
    // waits for it: the worker reads the window's members to its last statement.
    if (m_workerActive) {
        m_stop.Request();
        m_rowBatcher.Release();
        if (wxThread* thread = GetThread())
            thread->Wait(wxTHREAD_WAIT_BLOCK);
        m_workerActive = false;
    }
    m_backlog.clear();
    m_reporter.SetInterface(nullptr);
    m_gui.SetFrame(nullptr);
    SaveSettings();
}

wxBitmapBundle jxFrame::GetBitmapResource(const wxString& name)
{
    for (const wxString& art : kArtNames) {
        if (name == ArtPath(art))
            return GetArtBundle(name);
    }
    return wxBitmapBundle();
}

void jxFrame::PlaceWindow()
{
    SetMinimumWindowSize();
    if (!m_windowRectStored || m_windowRect.IsRectOffScreen()) {
        // The first start (or a rectangle on a monitor that is gone): a size that suits the rows, but
        // never more than most of the screen, in the middle of the screen.
        const wxRect area = GetWorkAreaOf(this);
        wxSize size = ConvertDialogToPixels(wxSize(400, 400));
        size.x = std::min(size.x, area.width * 9 / 10);
        size.y = std::min(size.y, area.height * 9 / 10);
        size.IncTo(GetMinSize());
        const wxRect centred = FitRectInside(
            wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y),
            area);
        m_windowRect.x = centred.x;
        m_windowRect.y = centred.y;
        m_windowRect.width = centred.width;
        m_windowRect.height = centred.height;
    }
    // Position, size and state go to the window manager with the window's first show; a window
    // maximised there keeps this rectangle as the one it goes back to.
    m_windowRect.ApplyTo(this);
    if (m_windowRect.maximized)
        Maximize();
    PrepareFirstShow(this);
    m_windowRectFollower.Follow(this, &m_windowRect);
}

void jxFrame::SetMinimumWindowSize()
{
    if (!m_panel || !m_results)
        return;
    // The four fields and a few rows of results: below that the list would vanish under the fields.
    m_results->SetMinSize(m_panel->ConvertDialogToPixels(wxSize(100, 40)));
    m_panel->InvalidateBestSize();
    wxSize least = ClientToWindowSize(m_panel->GetBestSize());
    // A window manager could not place a window whose least size is larger than the screen.
    least.DecTo(GetWorkAreaOf(this).GetSize());
    SetMinSize(least);
}

void jxFrame::RecordWindowRect()
{
    // The normal rectangle, also for a window closed while maximised or minimised: a maximised
    // rectangle kept as the normal one would come back un-maximised as a window of a menu bar alone.
    m_windowRect.FromNormalWindow(this);
    m_windowRect.maximized = IsMaximized();
    m_windowRect.iconized = false;
}

void jxFrame::OnSize(wxSizeEvent& event)
{
    SyncGauge();
    event.Skip();
}

void jxFrame::SyncGauge()
{
    if (!m_statusBar || !m_gauge)
        return;
    wxRect field;
    // A status bar not laid out yet has fields narrower than the gauge's margins.
    if (m_statusBar->GetFieldsCount() > 1 && m_statusBar->GetFieldRect(1, field))
        m_gauge->SetSize(field.x + 2, field.y + 2, std::max(field.width - 4, 0),
                         std::max(field.height - 4, 0));
    if (m_gaugeState.shown) {
        if (m_gauge->GetRange() != m_gaugeState.WidgetRange())
            m_gauge->SetRange(m_gaugeState.WidgetRange());
        if (m_gauge->GetValue() != m_gaugeState.WidgetPosition())
            m_gauge->SetValue(m_gaugeState.WidgetPosition());
    }
    if (m_gauge->IsShown() != m_gaugeState.shown)
        m_gauge->Show(m_gaugeState.shown);
}

void jxFrame::UpdateFiltersIndicator()
{
    if (m_statusBar && m_statusBar->GetFieldsCount() > 1)
        m_statusBar->SetStatusText(m_options.filter.IsActive() ? _("Filters") : wxString(), 1);
}

void jxFrame::SetRunTool(int id, bool stop)
{
    if (!m_toolBar || !m_toolBar->FindById(id))
        return;
    if (stop) {
        m_toolBar->SetToolNormalBitmap(id, GetArtBundle(ArtPath("stop")));
        m_toolBar->SetToolShortHelp(id, _("Stop"));
    } else {
        const bool replace = id == ID_REPLACE;
        m_toolBar->SetToolNormalBitmap(id, GetBitmapResource(ArtPath(replace ? "replace" : "search_jx")));
        m_toolBar->SetToolShortHelp(id, replace ? _("Replace") : _("Search"));
    }
    m_toolBar->Realize();
}

void jxFrame::OnClose(wxCloseEvent& event)
{
    // The walk and the run hold the window's members on their stacks: the window goes once they end.
    if (IsRunActive()) {
        m_closePending = true;
        RequestStop();
        if (event.CanVeto())
            event.Veto();
        return;
    }
    RecordWindowRect();
    for (VmComboBox* field : {m_searchField, m_replaceField, m_pathField, m_maskField}) {
        if (field)
            field->SaveHistory();
    }
    event.Skip();
}

void jxFrame::AfterRun()
{
    if (IsRunActive())
        return;
    if (m_focusListAfterRun) {
        m_focusListAfterRun = false;
        ReturnFocusTo(m_results);
    }
    // A command line's quit waits for the whole run: a close during a run would stop it.
    if (m_quitAfterRun) {
        m_quitAfterRun = false;
        auto* exit = new wxCommandEvent(wxEVT_MENU, wxID_EXIT);
        exit->SetEventObject(this);
        wxQueueEvent(this, exit);
    }
    // The window is closing: it stays so (no run starts any more) until the close below goes through.
    if (!m_closePending)
        return;
    CallAfter([this] { Close(); });
}
