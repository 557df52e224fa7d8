// The Options command: the options sheet over the window's settings, and what a change does to the
// window.
#include <wx/clrpicker.h>
#include <wx/config.h>

#include "app/FavoritesMenu.h"
#include "app/JxFrame.h"
#include "options/DarkTheme.h"
#include "options/FilterPage.h"
#include "options/OptionsSheet.h"
#include "widgets/ColorScheme.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"
#include "widgets/WindowUtils.h"

namespace {

// Copies the picker's colour into the scheme when it differs; true when it did.
bool TakeColour(const wxColourPickerCtrl* picker, const wxColour& current,
                void (CColorScheme::*set)(const wxColour&))
{
    // An invalid colour or one equal to the current leaves the scheme alone, and the false result
    // lets the caller skip saving.
    const wxColour chosen = picker->GetColour();
    if (!chosen.IsOk() || chosen == current)
        return false;
    (ColorScheme().*set)(chosen);
    return true;
}

} // namespace

// Works in three steps: the window's settings are copied into the sheet, the sheet runs modally,
// and on OK each value is compared with the one held and stored. A setting added here needs its
// line in both the filling and the storing part, or the sheet shows a wrong value or drops the
// user's choice.
void jxFrame::OnOptions(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;

    OptionsSheet sheet(this, OptionsSheet::ID_SHEET, _("Options"));
    OptionsSheetValues& v = sheet.m_values;
    // A negative chosen size means none was chosen in this window yet, so the run's size stands
    // in. Otherwise the chosen one is shown, because the run's copy may have been clamped: if 10
    // was chosen and runs got 64, the sheet must still show 10.
    const int heldBufferSize = m_chosenBufferSize >= 0 ? m_chosenBufferSize : m_options.bufferSize;
    const int heldMaxRegExpr = m_chosenMaxRegExpr >= 0 ? m_chosenMaxRegExpr : m_options.maxPatternSize;

    v.loadTreeClosed = m_loadTreeClosed;
    v.showTree = m_showTree;
    v.scrollResults = m_scrollResults;
    v.maxItemsSaved = m_historyLength;
    v.autoFillCombos = m_autoComplete;
    v.quietMode = m_quietMode;
    v.cacheFileList = m_cacheFileList;
    v.oneInstance = m_oneInstance;
    v.copyHeaderInfo = m_copyHeaderInfo;
    v.fixLineEndings = m_fixLineEndings;
    v.zipMasks = m_archiveMasks;
    v.applicationFont = m_applicationFont;
    v.defaultViewer = m_defaultViewer;
    v.favoritesPath = m_favoritesFolder;
    v.binaryEditor = m_binaryEditor;
    v.doubleClickOption = m_doubleClickAction;

    // The sheet asks the opposite of what the option stores; the value is negated again when it is
    // written back.
    v.separateLines = !m_options.hitsOnOneLine;
    sheet.m_filterPage->ShowFilter(m_options.filter);
    CColorScheme& scheme = ColorScheme();
    sheet.m_foundColourPicker->SetColour(scheme.GetFoundTextColour());
    sheet.m_fileColourPicker->SetColour(scheme.GetFileColour());
    sheet.m_selectedColourPicker->SetColour(scheme.GetSelectedFoundColour());
    // Index 0 stands for the system colours and 1 for the dark theme.
    v.themeIndex = scheme.UseSystemColours() ? 0 : 1;
    // Shifted by one because a list index cannot be negative: sort key -1 becomes entry 0, key 0
    // entry 1. Storing subtracts the one again.
    v.sortIndex = m_options.sortKey + 1;

    v.showFiles = m_options.showHitRows;
    v.showFilesWithoutHits = m_options.showFilesWithoutHits;
    v.displayReplaceString = m_options.showReplaceText;
    v.displayFileStats = m_options.showStatistics;
    v.showFileDateAndSize = m_options.showFileDateAndSize;
    v.beforeHit = m_options.beforeHit;
    v.afterHit = m_options.afterHit;
    v.linePrefix = m_options.linePrefix;
    v.binaryPrefix = m_options.offsetPrefix;
    v.maxDisplayChars = m_options.maxDisplayChars;
    v.maxRegExpr = heldMaxRegExpr;
    v.bufferSize = heldBufferSize;
    v.showProgressDialog = m_options.showProgressWindow;
    v.processBinaryFiles = m_options.processBinaryFiles;
    v.oneHit = m_options.oneHit;
    v.appendToOutputFile = m_options.appendToOutputFile;
    v.outputFile = m_options.outputFile;
    v.outputEncoding = m_options.outputEncoding;
    v.sortAscending = m_options.sortAscending;
    v.backupPath = m_options.backupFolder;
    v.writeToBackupDir = m_options.writeToBackupFolder;
    v.keepFileTimeStamp = m_options.keepFileTime;
    v.replaceProcessing = m_options.replaceProcessing;
    v.promptMode = m_options.promptMode;

    // Up to here only the sheet's own values were set, so leaving it without OK changes neither
    // the window nor the configuration.
    if (sheet.ShowModal() != wxID_OK)
        return;

    wxConfigBase& config = *wxConfigBase::Get();
    // The member is passed along with its key so that both take the new value together; the code
    // below relies on the members being current.
    WriteConfigIfChanged(config, "Load Tree Closed", m_loadTreeClosed, v.loadTreeClosed);
    WriteConfigIfChanged(config, "Show Tree", m_showTree, v.showTree);
    WriteConfigIfChanged(config, "Scroll Results", m_scrollResults, v.scrollResults);
    WriteConfigIfChanged(config, "Auto Fill Combos", m_autoComplete, v.autoFillCombos);
    WriteConfigIfChanged(config, "Quiet Mode", m_quietMode, v.quietMode);
    WriteConfigIfChanged(config, "Cache File List", m_cacheFileList, v.cacheFileList);
    WriteConfigIfChanged(config, "One Instance", m_oneInstance, v.oneInstance);
    WriteConfigIfChanged(config, "Max Items Saved", m_historyLength, v.maxItemsSaved);
    WriteConfigIfChanged(config, "Copy Header Info", m_copyHeaderInfo, v.copyHeaderInfo);
    WriteConfigIfChanged(config, "Default Viewer", m_defaultViewer, v.defaultViewer);
    WriteConfigIfChanged(config, "Binary Editor", m_binaryEditor, v.binaryEditor);
    WriteConfigIfChanged(config, "Double Click Option", m_doubleClickAction, v.doubleClickOption);
    WriteConfigIfChanged(config, "Fix Line Endings", m_fixLineEndings, v.fixLineEndings);
    WriteConfigIfChanged(config, "Application font", m_applicationFont, v.applicationFont);
    WriteConfigIfChanged(config, "ZIP Masks", m_archiveMasks, v.zipMasks);

    // Comes after the writes above, since the fields are set up with the new history length and
    // completion setting.
    for (VmComboBox* field : {m_searchField, m_replaceField, m_maskField, m_pathField}) {
        if (field)
            field->Setup(m_historyLength, m_autoComplete, false, true);
    }

    // The ignored bits go straight into the filter: the next run uses them, and the window writes
    // them with the filter when it closes.
    const FilterPageResult filter = sheet.m_filterPage->ReadFilter();
    m_options.filter.ignoreBits = filter.ignored;
    if (m_options.filter.Update(&config, filter.after, filter.before, filter.skip, filter.reverse,
                                filter.minSize, filter.maxSize))
        m_options.filter.TransferConfig(&config, true);

    using namespace OptionKeys;
    CSearchOptions& o = m_options;
    // These start from the sizes the sheet was given, not from the clamped ones in the options.
    // Otherwise an untouched size would look changed and be written.
    int bufferSize = heldBufferSize;
    int maxRegExpr = heldMaxRegExpr;
    WriteConfigIfChanged(config, ShowFiles, o.showHitRows, v.showFiles);
    WriteConfigIfChanged(config, ShowFilesWithoutHits, o.showFilesWithoutHits, v.showFilesWithoutHits);
    WriteConfigIfChanged(config, DisplayReplaceString, o.showReplaceText, v.displayReplaceString);
    WriteConfigIfChanged(config, DisplayFileStats, o.showStatistics, v.displayFileStats);
    WriteConfigIfChanged(config, ShowFileDateAndSize, o.showFileDateAndSize, v.showFileDateAndSize);
    WriteConfigIfChanged(config, BeforeHit, o.beforeHit, v.beforeHit);
    WriteConfigIfChanged(config, AfterHit, o.afterHit, v.afterHit);
    WriteConfigIfChanged(config, LinePrefix, o.linePrefix, v.linePrefix);
    WriteConfigIfChanged(config, BinaryPrefix, o.offsetPrefix, v.binaryPrefix);
    WriteConfigIfChanged(config, MaxDisplayChars, o.maxDisplayChars, v.maxDisplayChars);
    WriteConfigIfChanged(config, MaxRegExpr, maxRegExpr, v.maxRegExpr);
    WriteConfigIfChanged(config, BufferSize, bufferSize, v.bufferSize);
    WriteConfigIfChanged(config, ShowProgressDialog, o.showProgressWindow, v.showProgressDialog);
    WriteConfigIfChanged(config, ProcessBinaryFiles, o.processBinaryFiles, v.processBinaryFiles);
    WriteConfigIfChanged(config, OneHit, o.oneHit, v.oneHit);
    WriteConfigIfChanged(config, AppendToOutputFile, o.appendToOutputFile, v.appendToOutputFile);
    WriteConfigIfChanged(config, OutputFile, o.outputFile, v.outputFile);
    WriteConfigIfChanged(config, OutputEncoding, o.outputEncoding, v.outputEncoding);
    WriteConfigIfChanged(config, ShowHitsOnOneLine, o.hitsOnOneLine, !v.separateLines);
    WriteConfigIfChanged(config, SortAscending, o.sortAscending, v.sortAscending);
    WriteConfigIfChanged(config, SortFileNames, o.sortKey, v.sortIndex - 1);
    WriteConfigIfChanged(config, BackupPath, o.backupFolder, v.backupPath);
    WriteConfigIfChanged(config, WriteToBackupDir, o.writeToBackupFolder, v.writeToBackupDir);
    WriteConfigIfChanged(config, KeepFileTimeStamp, o.keepFileTime, v.keepFileTimeStamp);
    WriteConfigIfChanged(config, ReplaceProcessing, o.replaceProcessing, v.replaceProcessing);
    WriteConfigIfChanged(config, PromptFlag, o.promptMode, v.promptMode);
    // Stored and shown as chosen; runs get sizes they can work with.
    m_chosenBufferSize = bufferSize;
    m_chosenMaxRegExpr = maxRegExpr;
    o.bufferSize = bufferSize;
    o.maxPatternSize = maxRegExpr;
    // Has to follow the two assignments, which would undo the clamping. The m_chosen members keep
    // the unclamped numbers for the next time the sheet opens.
    ClampRunSizes(o);

    // The key itself is written when the window closes.
    if (v.favoritesPath != m_favoritesFolder) {
        // Set before the menu is built, because GetFavoritesPattern makes its pattern from this
        // member: D:\fav gives D:\fav\*.jxx.
        m_favoritesFolder = v.favoritesPath;
        if (m_favoritesMenu)
            BuildFavoritesMenu(m_favoritesMenu, GetFavoritesPattern());
    }

    // Joined with |= rather than ||, which would stop at the first changed colour and never take
    // the remaining pickers.
    bool schemeChanged =
        TakeColour(sheet.m_foundColourPicker, scheme.GetFoundTextColour(), &CColorScheme::SetFoundTextColour);
    schemeChanged |= TakeColour(sheet.m_selectedColourPicker, scheme.GetSelectedFoundColour(),
                                &CColorScheme::SetSelectedFoundColour);
    schemeChanged |=
        TakeColour(sheet.m_fileColourPicker, scheme.GetFileColour(), &CColorScheme::SetFileColour);
    const bool dark = v.themeIndex == 1;
    // Equal values mean the theme was switched, as the two flags are opposites: dark chosen while
    // the system colours are in use gives true == true. Dark chosen while already dark gives true
    // == false, and nothing is applied.
    if (dark == scheme.UseSystemColours()) {
        scheme.SetUseSystemColours(!dark);
        if (dark)
            SetTheme(scheme);
        scheme.ApplyToDialog(this);
        // Also covers colours picked in the same visit, so the branch below is needed only when
        // the theme stayed.
        scheme.Serialize(&config, false);
    } else if (schemeChanged) {
        scheme.Serialize(&config, false);
    }

    if (m_results) {
        m_results->SetHitMarkers(o.beforeHit, o.afterHit);
        m_results->Refresh();
        // The field is preferred because m_searchText can lag behind what was typed. With no
        // search text, the tree mode and the lines below are not set here.
        const wxString searchText = m_searchField ? m_searchField->GetValue() : m_searchText;
        if (!searchText.empty()) {
            m_results->SetTreeMode(m_showTree);
            m_results->SetLinesBelow(m_linesBelow);
        }
    }
    // The filter may have changed above, so the indicator is refreshed whether or not there is a
    // results list.
    UpdateFiltersIndicator();
}

void jxFrame::OnUpdateOptions(wxUpdateUIEvent& event)
{
    // A run works with the options this command rewrites, so the item is disabled until the run
    // ends.
    event.Enable(!IsRunActive());
}
