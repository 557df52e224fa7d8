// The program's main window. It holds the job (the four field texts, the run options, its own pair,
// the pair list, the file list and the key of the walk that built it), runs a search on its worker
// thread and a replace on its own thread, turns the run's reports into rows of the results list,
// the gauge and the status bar, and writes its settings and the pair list when it goes.
//
// A run is active from the moment a run is asked for until its last row is in the list: while the
// file list is walked, while the worker runs and its rows are still coming in, and while a run on the
// GUI thread goes on (it lets the window's events through between its hits). Every command that
// changes the job refuses while a run is active and is disabled by its update handler, because
// accelerators and events reach a handler without a menu item to disable. Closing the window during
// a run stops the run and closes the window once the run has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/FileListBuilder.h"
#include "app/FrameRunInterfaces.h"
#include "app/FrameWalkWindow.h"
#include "app/GaugeState.h"
#include "app/JxFrameGui.h"
#include "app/RowBatch.h"
#include "app/StopSwitch.h"
#include "dialogs/FavoriteEditor.h"
#include "filemodel/FileArray.h"
#include "run/PathText.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"
#include "run/StringPair.h"
#include "widgets/WindowGeometry.h"

struct CStartCommand;
class SearchList;
class ModalFocusReturn;
class VmComboBox;
class wxActivateEvent;
class wxButton;
class wxChildFocusEvent;
class wxContextMenuEvent;
class wxDropFilesEvent;
class wxGauge;
class wxMenu;
class wxPanel;
class wxStatusBar;
class wxToolBar;

// The main window's own identifiers; the single-instance check looks for 10001, 10002, 10003 and
// 10013, and the favorites use a range.
enum JxFrameId : int {
    ID_MAIN_FRAME = 10000,
    ID_TOOLBAR = 10001,
    ID_PANEL = 10002,
    ID_STATUSBAR = 10003,
    ID_MASK_FIELD = 10004,
    ID_SWAP_STRINGS = 10005,
    ID_SEARCH = 10006,
    ID_MASK_BROWSE = 10007,
    ID_PATH_FIELD = 10008,
    ID_PATH_BROWSE = 10009,
    ID_RESULTS_LIST = 10010,
    ID_REPLACE_FIELD = 10011,
    ID_REPLACE_BROWSE = 10012,
    ID_SEARCH_FIELD = 10013,
    ID_SEARCH_BROWSE = 10014,
    ID_GAUGE = 10015,
    ID_EXPLORE = 10028,
    ID_COPY_MENU = 10029,
    ID_COPY_FILE_NAME = 10030,
    ID_OPTIONS = 10031,
    ID_SEARCH_SUBDIRS = 10032,
    ID_VIEW_HTML = 10033,
    ID_FILE_OPERATIONS = 10034,
    ID_HTML_MODE = 10047,
    ID_VIEW_CONTEXT = 10048,
    ID_CASE_SENSITIVE = 10049,
    ID_WHOLE_WORD = 10050,
    ID_REGULAR_EXPRESSION = 10051,
    ID_IGNORE_WHITESPACE = 10052,
    ID_OPEN_ASSOCIATED = 10080,
    ID_OPEN_DEFAULT_VIEWER = 10081,
    ID_OPEN_WITH = 10082,
    ID_REPLACE = 10097,
    ID_FAVORITE_FIRST = 10100,
    ID_MORE_FAVORITES = 10111,
    ID_SEARCH_ARCHIVES = 10113,
    ID_ADD_FAVORITE = 10115,
    ID_ORGANIZE_FAVORITES = 10118,
    ID_STRING_PAIRS = 10120,
    ID_CHECK_UPDATES = 10123,
    ID_CLEAR_RESULTS = 10124,
    ID_PROCESS_CLIPBOARD = 10128,
    ID_PROCESS_FILES_WITH_RESULTS = 10129,
    ID_COPY_PATH = 10130,
    ID_COPY_FILE_PATH = 10131,
    ID_RUN_EVENT_TIMER = 10140, // the timer that takes what the worker reported
};

// Control and Shift held down together: a run started now goes over the clipboard.
bool ClipboardKeysHeld();

// Reads "x,y,width,height,maximized,iconized" into the record; false for an empty text.
bool ParseWindowRect(WindowGeometry& record, const wxString& text);

// The path text as a run uses it: a trailing "/" (or "\") goes, unless it is the root itself or the
// whole of the text's last folder.
wxString DropTrailingSeparator(const wxString& path);

class jxFrame : public wxFrame, public wxThreadHelper, public IFavoriteEditor {
public:
    jxFrame();
    explicit jxFrame(wxWindow* parent, wxWindowID id = ID_MAIN_FRAME, const wxString& caption = "Quillmark",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_FRAME_STYLE);
    ~jxFrame() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_MAIN_FRAME, const wxString& caption = "Quillmark",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);
    void Init();
    void CreateControls();

    // The compiled-in image of "../wx/art/<name>.xpm" for the window's own 29 names, compared
    // exactly; an empty bundle for any other name.
    static wxBitmapBundle GetBitmapResource(const wxString& name);

    // ---- runs
    bool IsRunActive() const { return m_runDepth > 0 || m_workerActive; }
    bool IsWorkerRunActive() const { return m_workerActive; }
    // Asks the walk or the run going on to stop; nothing when none is.
    void RequestStop();
    bool IsStopRequested() const { return m_stop.IsRequested(); }
    // Takes the fields, builds or keeps the file list and lists the files (empty search text), starts
    // the worker (a search) or runs on this thread (a replace, or a search whose worker cannot start).
    void StartRun(bool replace, bool keepFileList);
    // The file list from the path and mask texts (reused when nothing that shapes it changed); false
    // when the walk was cancelled.
    bool BuildFileList();
    // The files of the selected result rows become the file list; true when they hold a byte.
    bool SelectionToFileList();
    // Runs the job over the clipboard's text and puts the result back on the clipboard.
    void ProcessClipboard(bool replace);
    // The worker's body.
    void* Entry() override;
    bool IsFileListStale() const { return m_builder.IsFileListStale(); }
    const CFileListInfo& GetWalkKey() const { return m_builder.GetWalkKey(); }

    // ---- what the worker reports, in batches. A timer takes them about twenty times a second, and
    // the window's idle times one slice after the other while more are waiting; holding them leaves
    // them with the batcher (the worker then waits when too much is waiting).
    void HoldRunEvents(bool hold) { m_runEventsHeld = hold; }
    // Handles up to maxEvents reports now, in order, within about budgetMs; returns how many.
    size_t ProcessRunEvents(size_t maxEvents, int budgetMs);
    // The worker has returned from its body (its rows may still be waiting).
    bool IsWorkerFinished() const { return m_workerDone.load(); }
    CRowBatcher& GetRowBatcher() { return m_rowBatcher; }
    const CGaugeState& GetGaugeState() const { return m_gaugeState; }
    // Shows the gauge as its state says.
    void SyncGauge();

    // ---- small operations
    void UpdateFiltersIndicator();
    // Opens a favorite's job file in the favorite editor and writes it back on OK. False when it
    // was not written: the file is no job file, or the editor was not confirmed.
    bool EditFavorite(const wxString& path) override;
    // Lets the window's events through during a run on this thread, at most every few milliseconds
    // and never from inside another yield.
    void YieldDuringRun();
    bool IsHandlingRunEvents() const { return m_handlingRunEvents; }

    // ---- the job and the window's settings. Commands change them only while no run is active; a run
    // reads them.
    wxMenu* m_favoritesMenu = nullptr; // the controls belong to the window tree, the menu to its bar
    wxToolBar* m_toolBar = nullptr;
    wxPanel* m_panel = nullptr;
    VmComboBox* m_searchField = nullptr;
    wxButton* m_searchButton = nullptr;
    VmComboBox* m_replaceField = nullptr;
    wxButton* m_replaceButton = nullptr;
    VmComboBox* m_maskField = nullptr;
    wxButton* m_maskButton = nullptr;
    VmComboBox* m_pathField = nullptr;
    wxButton* m_pathButton = nullptr;
    SearchList* m_results = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxGauge* m_gauge = nullptr;
    wxString m_maskText;
    wxString m_pathText;
    wxString m_replaceText;
    wxString m_searchText;
    WindowGeometry m_windowRect; // "Main frame"
    bool m_windowRectStored = false;
    NormalRectFollower m_windowRectFollower;
    bool m_showTree;
    bool m_linesBelow;
    bool m_loadTreeClosed;
    bool m_scrollResults;
    int m_historyLength;
    bool m_autoComplete;
    CSearchOptions m_options;
    CStringPair m_ownPair;
    CStringPairArray m_pairList;
    // The list began as the string-pair list file's: an empty list then means the user emptied it.
    bool m_pairListFromFile = false;
    bool m_quietMode;
    bool m_cacheFileList;
    bool m_oneInstance;
    bool m_copyHeaderInfo;
    wxString m_defaultViewer;
    wxString m_favoritesFolder;
    wxString m_binaryEditor;
    wxString m_pdfViewer;
    int m_doubleClickAction;
    bool m_searchArchives;
    bool m_escapeCloses;
    wxString m_blockMarker; // "Multiple Lines Marker"
    wxString m_batchMarker; // "String Pairs Marker"
    bool m_noReplace;
    bool m_processClipboard;
    bool m_resultsFilesOnly;
    bool m_fixLineEndings;
    wxString m_archiveMasks;
    wxString m_applicationFont;
    CFileArray m_files;
    uint64_t m_listSizeTotal;
    CRunReporter m_reporter;
    JxFrameGui m_gui;
    bool m_menuOpen;

protected:
    // ---- events
    void OnThreadProgress(wxThreadEvent& event);
    void OnThreadHitLine(wxThreadEvent& event);
    void OnThreadLine(wxThreadEvent& event);
    void OnThreadState(wxThreadEvent& event);
    void OnRunEventTimer(wxTimerEvent& event);
    void OnRunEventsIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);

    void OnSearch(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnUpdateReplace(wxUpdateUIEvent& event);
    // ---- file operations
    void OnFileOperations(wxCommandEvent& event);
    void OnUpdateFileOperations(wxUpdateUIEvent& event);
    void OnExit(wxCommandEvent& event);

    // ---- the results
    void OnCopyResults(wxCommandEvent& event);
    void OnCopyFileName(wxCommandEvent& event);
    void OnCopyPath(wxCommandEvent& event);
    void OnCopyFilePath(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnPrintSetup(wxCommandEvent& event);
    void OnSaveResults(wxCommandEvent& event);
    void OnFindInResults(wxCommandEvent& event);
    void OnViewHtml(wxCommandEvent& event);
    void OnClearResults(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnUnselectAll(wxCommandEvent& event);
    void OnExpandAll(wxCommandEvent& event);
    void OnCollapseAll(wxCommandEvent& event);
    void OnUpdateResults(wxUpdateUIEvent& event);
    void OnUpdateClearResults(wxUpdateUIEvent& event);
    void OnUpdateExpandCollapse(wxUpdateUIEvent& event);
    void OnResultsDoubleClick(wxMouseEvent& event);
    void OnResultsContextMenu(wxContextMenuEvent& event);

    // ---- viewers
    // The file the current row stands for as a program outside gets it: an office document's member
    // as the document, another archive member as a fresh copy of it; "" when there is none (a
    // failed extraction has been reported).
    wxString GetRowFileToOpen(const wxString& rowPath);
    // handedOver: the other of the two commands has passed the file on already, so this one ends
    // with a message rather than passing it back.
    void OpenFileWithAssociated(const wxString& path, bool handedOver);
    void OpenFileWithViewer(const wxString& path, bool handedOver);
    void ShowNoProgramMessage(const wxString& path);
    void ShowStartFailure(const wxString& reason, const std::vector<wxString>& argv);
    void OpenWithAssociated(wxCommandEvent& event);
    void OpenWithViewer(wxCommandEvent& event);
    void OpenWith(wxCommandEvent& event);
    void OnExplore(wxCommandEvent& event);
    // ---- view context
    void OnViewContext(wxCommandEvent& event);
    void OnUpdateViewContext(wxUpdateUIEvent& event);

    // ---- favorites
public:
    // "<favorites folder>/*.jxx".
    wxString GetFavoritesPattern() const;
    // Loads the favorite's job into the window: its file set always, its pairs as their number says.
    // False, with nothing changed, when the file is no job file or a run is active.
    bool OpenFavorite(const wxString& path);
    // Writes the window's job as a favorite: the whole pair list when both fields show the String
    // Pairs Marker, else the own pair with the fields' texts. False when the file could not be written.
    bool SaveFavorite(const wxString& path);

protected:
    void OnAddFavorite(wxCommandEvent& event);
    void OnOrganizeFavorites(wxCommandEvent& event);

    // ---- help and the window
    void OnHelpContents(wxCommandEvent& event);
    void OnCheckForUpdates(wxCommandEvent& event);
    void OnUpdateCheckForUpdates(wxUpdateUIEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    // ---- the keyboard focus (JxFrameFocus.cpp)
    void OnChildFocus(wxChildFocusEvent& event);
    void OnActivateFocus(wxActivateEvent& event);
    void OnSearchSelected(wxCommandEvent& event);
    void OnReplaceSelected(wxCommandEvent& event);
    void OnSwapStrings(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnSearchBlock(wxCommandEvent& event);
    void OnReplaceBlock(wxCommandEvent& event);
    void OnIncludeExclude(wxCommandEvent& event);
    void OnBrowsePath(wxCommandEvent& event);
    void OnOpenFavorite(wxCommandEvent& event);
    void OnStringPairs(wxCommandEvent& event);
    // ---- options
    void OnOptions(wxCommandEvent& event);
    void OnUpdateOptions(wxUpdateUIEvent& event);
    // The buffer and pattern sizes as last chosen in the options sheet (-1: as the run options hold
    // them). A run works with them clamped to what it can use; the sheet shows and stores them as
    // chosen.
    int m_chosenBufferSize = -1;
    int m_chosenMaxRegExpr = -1;
    // Disabled while a run is active.
    void OnUpdateJobCommand(wxUpdateUIEvent& event);

    void OnCaseSensitive(wxCommandEvent& event);
    void OnSearchSubdirectories(wxCommandEvent& event);
    void OnWholeWord(wxCommandEvent& event);
    void OnRegularExpression(wxCommandEvent& event);
    void OnSearchArchives(wxCommandEvent& event);
    void OnIgnoreWhitespace(wxCommandEvent& event);
    void OnHtmlMode(wxCommandEvent& event);
    void OnProcessClipboard(wxCommandEvent& event);
    void OnProcessFilesWithResults(wxCommandEvent& event);
    void OnUpdateCaseSensitive(wxUpdateUIEvent& event);
    void OnUpdateSearchSubdirectories(wxUpdateUIEvent& event);
    void OnUpdateWholeWord(wxUpdateUIEvent& event);
    void OnUpdateRegularExpression(wxUpdateUIEvent& event);
    void OnUpdateSearchArchives(wxUpdateUIEvent& event);
    void OnUpdateIgnoreWhitespace(wxUpdateUIEvent& event);
    void OnUpdateHtmlMode(wxUpdateUIEvent& event);
    void OnUpdateProcessClipboard(wxUpdateUIEvent& event);
    void OnUpdateProcessFilesWithResults(wxUpdateUIEvent& event);

private:
    friend class JxFrameGui;
    friend class CFrameRunInterfaces;
    friend class CFrameWalkWindow;

    // The settings the destructor writes, read back with their defaults, so that a window that goes
    // writes what it found rather than its initial values.
    void LoadSettings();
    // The command line's job, or on a first start the fields' first texts and the saved pair list.
    void ApplyStartJob();
    void ApplyStartCommand(const CStartCommand& command);
    void SaveSettings();
    void PlaceWindow();
    void SetMinimumWindowSize();
    void RecordWindowRect();

    // A handler that changes the job calls this first and returns when it gives true.
    bool RefuseWhileRunning() const { return IsRunActive(); }
    // Sets everything the run reads, on this thread: the pairs, the header, the step total.
    void PrepareRun();
    void ListFilesOnly();
    void ShowNoFilesNotice();
    // A quiet job's start: folders of the path that could not be walked, and an empty file list,
    // told where nobody has to answer them.
    void TellUnwalkedFolders();
    void TellNoFiles();
    // The rows a quiet job's start left for the first run, after its header; once.
    void ReportStartRows();
    // A search or replace over the selected result rows' files (the path and mask when they hold none).
    void RunOnSelection(bool replace);
    // Notes that the program ends after this run when its command line asked for it.
    void QuitAfterRunIfAsked();
    // False when the worker could not be created or started.
    bool StartWorker();
    void RunOnGuiThread(bool replace);
    // Where a run's files come from: the file list, whose runs begin with the report header and the
    // start rows and end on Stop, or the clipboard's work file, which gets no backup.
    enum class RunSource { FileList, Clipboard };
    // Every run of the window is built here: over the files with the pairs, through the window's
    // reporter (begun, not ended) with the window's options. Gives the number of files replaced.
    int64_t ExecuteRun(CFileArray& files, const std::vector<CStringPair*>& pairs, uint64_t stepTotal,
                       bool replace, RunSource source);
    void HandleRunEvent(wxThreadEvent& event);
    void HandleRunEntry(CRunBatch& batch, CRunEntry& entry);
    // Whether reports taken from the batcher wait to be handled.
    bool IsBacklogLeft() const
    {
        // Batches are never handed over empty.
        return m_backlog.size() > 1 || (!m_backlog.empty() && m_backlogNext < m_backlog.front().size());
    }
    // The reporter as every run but a worker's uses it, and as a worker's does.
    void WireReporter(bool worker);
    // Handles reports within the budget; take: a new batch may be taken from the batcher.
    size_t HandleRunEvents(size_t maxEvents, int budgetMs, bool take);
    void DrainRunEvents(bool take);
    // The worker has returned and all its rows are in: the run is over.
    void FinishWorkerRun();
    void AfterRun();
    void SetRunTool(int id, bool stop);
    // Every dialog gives the focus back to the control that had it; the window, activated again with
    // no control focused, gives it to the control that had it last, or to the results list.
    void InitFocusReturn();
    void ReturnFocus();

    CFileListBuilder m_builder;
    CFrameRunInterfaces m_runInterfaces;
    CFrameWalkWindow m_walkWindow;
    CStopSwitch m_stop;
    CRowBatcher m_rowBatcher;
    // A worker run's reporter reads these: the window's options, and its progress always reported.
    CSearchOptions m_workerOptions;
    wxTimer m_runEventTimer;
    std::deque<CRunBatch> m_backlog; // taken from the batcher, not yet handled
    size_t m_backlogNext = 0;        // in the first of them
    bool m_runEventsHeld = false;
    bool m_continuationPending = false;    // more reports are handled on the next idle time
    std::atomic<bool> m_wakeQueued{false}; // the worker asked for the window's next idle time
    bool m_handlingRunEvents = false;
    // The last status text of each field in the events being handled.
    std::map<int, wxString> m_pendingStatus;
    CGaugeState m_gaugeState;

    int m_runDepth = 0;          // a run, or the walk before it, on this thread
    bool m_workerActive = false; // from before the worker starts until its last row is in
    std::atomic<bool> m_workerDone{false};
    bool m_closePending = false; // a close came during a run
    bool m_quitAfterRun = false; // the command line asked to quit once the run has ended
    // The command line's quiet switch: nobody is there to answer a question or read a box.
    bool m_unattended = false;
    std::vector<wxString> m_startRows;
    // A run started from the keyboard leaves the keys with its rows once it has ended.
    bool m_focusListAfterRun = false;
    wxWeakRef<wxWindow> m_lastFocus;
    std::unique_ptr<ModalFocusReturn> m_modalFocus;
    int64_t m_lastYieldMs = 0;

    // What the worker reads, set on this thread before it starts.
    std::vector<wxString> m_runStartRows;
    std::vector<CStringPair*> m_runPairs;
    uint64_t m_runStepTotal = 0;
    wxString m_runHeader;

    wxDECLARE_CLASS(jxFrame);
    wxDECLARE_EVENT_TABLE();
};
