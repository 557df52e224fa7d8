// The main window's settings: read when the window is built, written when it goes. Each key the
// window writes is read first, with its default, so a window never writes back initial values over
// what the user had.
#include <algorithm>
#include <climits>

#include <wx/config.h>
#include <wx/utils.h>

#include "app/CommandLine.h"
#include "app/JxFrame.h"
#include "app/StartContext.h"
#include "app/StartDefaults.h"
#include "app/UnattendedReport.h"
#include "options/OptionsSheet.h"
#include "platform/Associations.h"
#include "run/BlockText.h"
#include "run/ExpandLocalDrives.h"
#include "run/ScriptFile.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

namespace {

class SettingsReader {
public:
    explicit SettingsReader(wxConfigBase* config) : m_config(config) {}
    bool Bool(const wxString& key, bool fallback) const
    {
        bool value = fallback;
        if (m_config)
            m_config->Read(key, &value, fallback);
        return value;
    }
    // A value the program cannot use (a hand-edited file) is held to [low, high].
    int Int(const wxString& key, int fallback, int low = INT_MIN, int high = INT_MAX) const
    {
        long value = fallback;
        if (m_config)
            m_config->Read(key, &value, long(fallback));
        return int(std::clamp(value, long(low), long(high)));
    }
    wxString Text(const wxString& key, const wxString& fallback = wxString()) const
    {
        return m_config ? m_config->Read(key, fallback) : fallback;
    }

private:
    wxConfigBase* m_config;
};

} // namespace

void jxFrame::LoadSettings()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    const SettingsReader read(config);

    m_windowRectStored = ParseWindowRect(m_windowRect, read.Text("Main frame"));
    m_showTree = read.Bool("Show Tree", true);
    m_linesBelow = read.Bool("Lines Below", true);
    m_loadTreeClosed = read.Bool("Load Tree Closed", false);
    m_scrollResults = read.Bool("Scroll Results", false);
    m_autoComplete = read.Bool("Auto Fill Combos", true);
    m_quietMode = read.Bool("Quiet Mode", false);
    m_cacheFileList = read.Bool("Cache File List", true);
    m_oneInstance = read.Bool("One Instance", false);
    m_searchArchives = read.Bool("Search Archives", true);
    m_copyHeaderInfo = read.Bool("Copy Header Info", m_copyHeaderInfo);
    m_noReplace = read.Bool("No Replace", false);
    m_escapeCloses = read.Bool("ESC closes app", true);
    m_blockMarker = read.Text("Multiple Lines Marker", "...\t");
    m_batchMarker = read.Text("String Pairs Marker", "<><><>...\t");
    // Each field reads and writes this many history entries at every start and end.
    m_historyLength = read.Int("Max Items Saved", OptionsSheetValues::kMinItemsSaved,
                               OptionsSheetValues::kMinItemsSaved, OptionsSheetValues::kMaxItemsSaved);
    m_defaultViewer = read.Text("Default Viewer");
    if (m_defaultViewer.empty())
        m_defaultViewer = DefaultViewerCommand();
    m_fixLineEndings = read.Bool("Fix Line Endings", m_fixLineEndings);
    m_applicationFont = read.Text("Application font");
    m_archiveMasks = read.Text("ZIP Masks");
    m_binaryEditor = BinaryEditorCommand(read.Text("Binary Editor"));
    // The desktop's PDF program, when it has one, is the one the user expects to see.
    m_pdfViewer = PdfViewerCommand(read.Text("PDF Viewer"), GetAssociatedProgram(".pdf"));
    m_favoritesFolder = read.Text("Favorites Path");
    if (m_favoritesFolder.empty())
        m_favoritesFolder = DefaultFavoritesFolder();
    m_doubleClickAction = read.Int("Double Click Option", 0);

    for (VmComboBox* field : {m_maskField, m_pathField, m_searchField, m_replaceField}) {
        if (field)
            field->Setup(m_historyLength, m_autoComplete, false, true);
    }
    if (m_searchField)
        m_searchField->LoadHistory("Search", "Current");
    if (m_replaceField)
        m_replaceField->LoadHistory("Replace", "Current");
    if (m_pathField)
        m_pathField->LoadHistory("Path", "Current");
    if (m_maskField)
        m_maskField->LoadHistory("Mask", "Current");

    if (config) {
        m_options.TransferConfig(config, false);
        m_ownPair.TransferConfig(config, false);
    }
    m_ownPair.searchText = DecodeBlockTextSetting(read.Text("Binary Search"));
    m_ownPair.replaceText = DecodeBlockTextSetting(read.Text("Binary Replace"));
}

void jxFrame::ApplyStartJob()
{
    if (const CCommandLine* args = GetStartContext().commandLine) {
        ApplyStartCommand(PlanCommandLine(*args));
        return;
    }
    // A first start (or histories cleared): fields that show what goes where.
    if (m_searchField && m_maskField && m_pathField && m_searchField->GetCount() == 0 &&
        m_maskField->GetCount() == 0 && m_pathField->GetCount() == 0) {
        m_searchText = "Search";
        m_maskText = "*.txt;*.hlp";
        m_pathText = FirstStartFolder();
        m_searchField->SetValue(m_searchText);
        m_maskField->SetValue(m_maskText);
        m_pathField->SetValue(m_pathText);
    }
    m_pairListFromFile = LoadStringPairList(m_pairList);
}

void jxFrame::ApplyStartCommand(const CStartCommand& command)
{
    if (!command.pathOnly) {
        m_ownPair.caseSensitive = command.caseSensitive;
        m_options.searchSubfolders = command.subfolders;
        m_ownPair.wholeWord = command.wholeWord;
        m_ownPair.regularExpression = command.regularExpression;
        m_ownPair.ignoreWhitespace = command.ignoreWhitespace;
        m_quietMode = command.quiet;
        if (command.quiet) {
            m_unattended = true;
            // Each failure a run reports is told on the spot, from whichever thread reports it.
            m_reporter.SetProblemSink([](const wxString& row) { CUnattendedReport::Get().Error(row); });
            m_startRows.swap(GetStartContext().startRows);
        }
        if (command.noPrompt)
            m_options.promptMode = 2;
        if (command.searchText) {
            m_searchText = *command.searchText;
            if (m_searchField)
                m_searchField->SetValue(m_searchText);
        }
        if (command.replaceText) {
            m_replaceText = *command.replaceText;
            if (m_replaceField)
                m_replaceField->SetValue(m_replaceText);
        }
        if (command.outputFile)
            m_options.outputFile = *command.outputFile;
    }
    if (command.path && command.mask) {
        m_pathText = *command.path;
        m_maskText = *command.mask;
        if (m_pathField)
            m_pathField->SetValue(m_pathText);
        if (m_maskField)
            m_maskField->SetValue(m_maskText);
    }
    if (command.pathOnly)
        return;
    if (command.backupFolder)
        m_options.backupFolder = *command.backupFolder;
    // Handled once the event loop runs, after the window is shown.
    int queued = int(command.run);
    const CCommandLine* args = GetStartContext().commandLine;
    if (command.run == StartRun::None && m_unattended && args && args->Has('q')) {
        // Nothing would ever be run after which to quit: a quiet job must not keep the window open.
        CUnattendedReport::Get().Error(_("The command line has no search text (-s): nothing was run."));
        queued = wxID_EXIT;
    }
    if (queued != int(StartRun::None)) {
        auto* event = new wxCommandEvent(wxEVT_MENU, queued);
        event->SetEventObject(this);
        wxQueueEvent(this, event);
    }
}

void jxFrame::SaveSettings()
{
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Write("Main frame", m_windowRect.Format());
        config->Write("Lines Below", m_linesBelow);
        config->Write("Search Archives", m_searchArchives);
        config->Write("PDF Viewer", m_pdfViewer);
        config->Write("Favorites Path", m_favoritesFolder);
        config->Write("Multiple Lines Marker", m_blockMarker);
        config->Write("String Pairs Marker", m_batchMarker);
        config->Write("Binary Search", EncodeBlockTextSetting(m_ownPair.searchText));
        config->Write("Binary Replace", EncodeBlockTextSetting(m_ownPair.replaceText));
        m_options.TransferConfig(config, true);
        m_ownPair.TransferConfig(config, true);
    }
    // An empty list read from the file was emptied here, and is written so that the pairs do not come
    // back; a list that never came from the file (a start with a command line) leaves the file alone.
    if (!m_pairList.empty() || m_pairListFromFile)
        SaveStringPairList(m_pairList);
    m_pairList.clear();
}
