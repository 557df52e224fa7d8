/*
 * Shows the text around a search hit in an editor, steps through the hits of a result list and
 * saves changes to the file. GoToHit() is the center: it asks about unsaved changes when another
 * text is needed, has ShowFile() load it, then marks and selects the hit. ShowFile() first
 * extracts an archive member to a copy, and SaveFile() puts a changed copy back into its archive.
 * The editor may hold just a window of a large file, so file lines are converted through the first
 * loaded line. Edits must be settled before the path or loaded state changes, because saving
 * relies on both.
 */
#include "dialogs/ViewContextDlg.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "art/Art.h"
#include "dialogs/IncLineEndingsDlg.h"
#include "dialogs/ViewContextOptionsDlg.h"
#include "filemodel/ArchiveData.h"
#include "filemodel/TextForm.h"
#include "platform/CreateParentDirectories.h"
#include "platform/FileInfo.h"
#include "platform/TempDir.h"
#include "run/ViewerCommand.h"
#include "widgets/Accessible.h"
#include "widgets/VmStc.h"

namespace {

// Used both when the settings are read and when the options are accepted, so the two agree on one
// entry.
const char* const kTabKey = "View context tab spaces";
// Editor margins are addressed by index: 0 shows the line numbers and 1 the hit markers, the
// latter 16 pixels wide.
constexpr int kLineNumberMargin = 0;
constexpr int kHitMargin = 1;
constexpr int kHitMarginWidth = 16;

wxString AppName()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Quillmark");
}

// Where members are extracted when no "Unzip Dir" is set: a folder of this process's own inside
// the private temporary folder, apart from the copies a run or a viewer makes.
wxString PrivateExtractionFolder()
{
    // Returns an empty string when there is no temporary folder or the subfolder cannot be made. A
    // folder left by an earlier call is used again; a new one gets mode 0700, which limits it to
    // its owner.
    const wxString base = GetProcessTempDir();
    if (base.empty())
        return wxString();
    const wxString folder = base + "/context";
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0700))
        return wxString();
    return folder;
}

// Without an error code the text stays empty; asking the system to describe code 0 would put a
// success message into a failure box.
wxString SaveErrorText(const ContextSaveResult& result)
{
    return result.error ? wxString(wxSysErrorMsgStr(result.error)) : wxString();
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(ViewContextDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(ViewContextDlg, wxDialogEx)
    EVT_INIT_DIALOG(ViewContextDlg::OnInitDialog)
    EVT_CLOSE(ViewContextDlg::OnClose)
    EVT_BUTTON(wxID_PREFERENCES, ViewContextDlg::OnOptions)
    EVT_BUTTON(wxID_HOME, ViewContextDlg::OnSelectedHit)
    EVT_BUTTON(ID_VIEW_CONTEXT_PREVIOUS, ViewContextDlg::OnPrevious)
    EVT_BUTTON(ID_VIEW_CONTEXT_NEXT, ViewContextDlg::OnNext)
    EVT_BUTTON(wxID_OK, ViewContextDlg::OnOkButton)
wxEND_EVENT_TABLE()
// clang-format on

ViewContextDlg::ViewContextDlg()
{
    Init();
}

ViewContextDlg::ViewContextDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Starts with an empty load result, so that the tests on m_loaded hold before any file has been
// read.
void ViewContextDlg::Init()
{
    m_loaded = ContextText();
}

// The window must exist before CreateControls() gives it children. If the base class fails, false
// returns with no controls made, and the methods that use the editor must not be called.
bool ViewContextDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    return true;
}

// Only the four pictures of the tool row are known here; another name gives wxNullBitmap. The 24
// by 24 size applies to all four.
wxBitmap ViewContextDlg::GetBitmapResource(const wxString& name)
{
    static const char* const names[] = {"../wx/art/options_big.xpm", "../wx/art/curhit.xpm",
                                        "../wx/art/prev_hit.xpm", "../wx/art/next_hit.xpm"};
    for (const char* known : names)
        if (name == known)
            return GetArtBitmap(name, wxSize(24, 24));
    return wxNullBitmap;
}

void ViewContextDlg::CreateControls()
{
    SetHelpText(_("131181"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // One row of five cells: the file label and four tools. Only column 0 grows, so extra width
    // goes to the path while the buttons keep their size.
    auto* row = new wxFlexGridSizer(1, 5, 0, 0);
    row->AddGrowableCol(0);
    top->Add(row, 0, wxEXPAND);
    m_fileLabel = new wxStaticText(this, wxID_STATIC, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    // A long path shortens in its middle (its tool tip holds it whole); it never pushes the four
    // tools out of the dialog.
    m_fileLabel->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(40, 0)).x, -1));
    row->Add(m_fileLabel, 0, wxEXPAND | wxALIGN_BOTTOM | wxALL, 5);
    const auto addButton = [&](int id, const char* picture, const wxString& tip, int sides) {
        auto* button = new wxBitmapButton(this, id, GetBitmapResource(picture), wxDefaultPosition,
                                          wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
        button->SetToolTip(tip);
        NameAfterToolTip(button);
        row->Add(button, 0, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL | sides, 5);
        return button;
    };
    addButton(wxID_PREFERENCES, "../wx/art/options_big.xpm", _("Options"), wxRIGHT | wxTOP | wxBOTTOM);
    addButton(wxID_HOME, "../wx/art/curhit.xpm", _("Selected hit"), wxRIGHT | wxTOP | wxBOTTOM);
    m_previous = addButton(ID_VIEW_CONTEXT_PREVIOUS, "../wx/art/prev_hit.xpm", _("Previous"), wxTOP | wxBOTTOM);
    m_next = addButton(ID_VIEW_CONTEXT_NEXT, "../wx/art/next_hit.xpm", _("Next"), wxALL);

    m_editor = new VmStc(this, ID_VIEW_CONTEXT_STC, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 150)),
                         wxVSCROLL | wxSUNKEN_BORDER, "stcwindow");
    top->Add(m_editor, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    SetupMarkers();

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    // Both calls work on m_editor and so come after it is made. Clearing leaves the view empty,
    // unmodified and read-only until a file is loaded.
    ReadSettings();
    ClearEditor();
}

// Works without a configuration too, falling back to a tab width of 4 and the default font. A
// missing entry is written with its default, so it exists in the configuration afterwards.
void ViewContextDlg::ReadSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    long tab = 4;
    if (config) {
        if (!config->Exists(kTabKey))
            config->Write(kTabKey, 4L);
        tab = config->ReadLong(kTabKey, 4);
    }
    // The stored number may have been edited by hand or come from elsewhere: 0 becomes 1 and 50
    // becomes 20, while values from 1 to 20 pass unchanged.
    tab = std::clamp(tab, 1L, 20L);
    if (m_editor->GetTabWidth() != tab)
        m_editor->SetTabWidth(int(tab));

    const wxString description = config ? config->Read(kViewContextFontKey, wxString()) : wxString();
    if (!description.empty()) {
        m_font = wxFont(description);
        if (m_font.IsOk()) {
            ApplyFont();
            return;
        }
    }
    // A description this toolkit cannot read (written elsewhere) is replaced like a missing one.
    m_font = *wxSWISS_FONT;
    if (config)
        config->Write(kViewContextFontKey, m_font.GetNativeFontInfoDesc());
}

void ViewContextDlg::ApplyFont()
{
    m_editor->StyleSetFont(wxSTC_STYLE_DEFAULT, m_font);
    // Only clearing the styles copies the default style to the others (there is no lexer to lose).
    m_editor->StyleClearAll();
    SetupMarkers();
}

void ViewContextDlg::SetupMarkers()
{
    m_editor->SetupHitIndicator();
    m_editor->SetMarginWidth(kHitMargin, kHitMarginWidth);
    // The mask has one bit per marker number, so this margin shows the two hit markers and no
    // others. A marker numbered 3, for example, would need bit value 8.
    m_editor->SetMarginMask(kHitMargin, (1 << kViewContextHitMarker) | (1 << kViewContextOtherHitMarker));
    m_editor->MarkerDefine(kViewContextOtherHitMarker, wxSTC_MARK_SMALLRECT);
    m_editor->MarkerSetBackground(kViewContextOtherHitMarker,
                                  wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
}

// Reads both the path and the load result, so it has to be called again whenever either changes.
// The note in parentheses appears only for a loaded text that is read-only and has a note to show.
void ViewContextDlg::ShowFileLabel()
{
    wxString label = m_filePath;
    if (m_loaded.IsLoaded() && m_loaded.readOnly && !m_loaded.note.empty())
        label += "  (" + m_loaded.note + ")";
    m_fileLabel->SetLabel(label);
    m_fileLabel->SetToolTip(label);
}

void ViewContextDlg::OnInitDialog(wxInitDialogEvent& event)
{
    ShowFileLabel();
    if (m_currentRow < 0)
        ShowFile(1);
    else
        GoToHit(m_currentRow, true);
    UpdateButtons();
    m_editor->SetFocus();
    event.Skip();
}

// The read-only state has to be lifted first, since it blocks the clearing as well. Recording is
// off meanwhile and the save point is set afterwards, so the user cannot undo back to the old text
// and AskSaveChanges() finds nothing to save.
void ViewContextDlg::ClearEditor()
{
    m_editor->SetReadOnly(false);
    m_editor->SetUndoCollection(false);
    m_editor->ClearAll();
    m_editor->SetUndoCollection(true);
    m_editor->EmptyUndoBuffer();
    m_editor->SetSavePoint();
    m_editor->MarkerDeleteAll(-1);
    m_editor->SetMarginWidth(kLineNumberMargin, 0);
    m_editor->SetReadOnly(true);
}

void ViewContextDlg::ShowLoaded()
{
    // The same order as in ClearEditor(): make the view writable, replace the text without
    // recording it, then set the save point. The final read-only state comes last, because the
    // insertion would otherwise be ignored.
    m_editor->SetReadOnly(false);
    m_editor->SetUndoCollection(false);
    m_editor->ClearAll();
    // With its length: text set as a C string would end at its first NUL.
    if (!m_loaded.utf8.empty())
        m_editor->AddTextRaw(m_loaded.utf8.data(), int(m_loaded.utf8.size()));
    m_editor->SetUndoCollection(true);
    m_editor->EmptyUndoBuffer();
    m_editor->SetSavePoint();
    m_editor->GotoPos(0);
    m_editor->SetReadOnly(m_loaded.readOnly);
    // The view keeps its own copy.
    std::string().swap(m_loaded.utf8);
}

// Returns true only when the text is in the view. False has two meanings that the caller tells
// apart by the status: with Fixed the file should be loaded again, otherwise it could not be shown
// and the view is empty.
bool ViewContextDlg::LoadText(uint64_t line, bool mayAsk)
{
    ContextLoadRequest request;
    request.wantedLine = line;
    // Read before m_loaded is replaced below. ShowFile() resets it for a new file, so a second
    // load after a line ending fix passes on what the first load left there.
    request.encoding = m_loaded.encoding;
    if (m_hits && m_currentRow >= 0)
        if (const CContextHitInfo* hit = m_hits->GetHit(m_currentRow))
            request.utf8Hint = hit->textForm == TextFormUtf8;
    wxConfigBase* config = wxConfigBase::Get();
    if (mayAsk && (!config || config->ReadBool("Fix Line Endings", true))) {
        // The question is handed over only when asking is allowed and the setting is on. Declining
        // gives 0, so the choices are shifted by one: the first choice, 0, is reported as 1 and
        // cannot be taken for a refusal.
        request.askLineEndingStyle = [this] {
            IncLineEndingsDlg dlg(this);
            if (dlg.ShowModal() != wxID_YES)
                return 0;
            return dlg.m_choice + 1;
        };
    }
    m_loaded = ContextTextLoader(m_windowSize, m_blockSize).Load(m_filePath, request);
    if (m_loaded.status == ContextLoadStatus::Fixed) {
        // A failed fix is reported but still counts as Fixed, so ShowFile() goes on to load the
        // file without asking again.
        if (m_loaded.fixError)
            wxMessageBox(wxString::Format(_("The line endings could not be fixed:\n%s\n%s"), m_filePath,
                                          wxSysErrorMsgStr(m_loaded.fixError)),
                         AppName(), wxOK | wxICON_ERROR, this);
        return false;
    }
    if (!m_loaded.IsLoaded()) {
        // Whatever the view held belongs to another file: it must never be saved under this name.
        ClearEditor();
        return false;
    }
    ShowLoaded();
    return true;
}

// Loads m_filePath around the given line and marks that line, counted from 1 in the file. For an
// archive member m_filePath is changed to the extracted copy. It does not ask about unsaved text;
// that must be settled by the caller.
void ViewContextDlg::ShowFile(uint64_t line)
{
    wxBusyCursor busy;
    const size_t separator = FindMemberSeparator(m_filePath, [](const wxString& path) {
        return wxFileName::FileExists(path);
    });
    if (separator != wxString::npos) {
        m_archivePath = m_filePath.Left(separator);
        // The separator takes three characters. For "a.zip | b.txt" it is found at 5: the left
        // part is "a.zip" and the member name starts at 8.
        m_memberName = m_filePath.Mid(separator + 3);
        const wxString folder = m_extractionFolder.empty() ? PrivateExtractionFolder() : m_extractionFolder;
        // A chosen "Unzip Dir" that is not there yet is made, as a run makes it.
        if (!m_extractionFolder.empty() && !wxFileName::DirExists(folder))
            CreateParentDirectories(folder + "/");
        const wxString copy = ExtractMemberCopy(m_archivePath, m_memberName, folder);
        if (copy.empty()) {
            // Nothing of this member is shown, so nothing can be written back into the archive.
            m_archivePath.clear();
            m_memberName.clear();
            m_extractedCopy.clear();
            m_loaded = ContextText();
            ClearEditor();
            ShowFileLabel();
            return;
        }
        m_filePath = copy;
        m_extractedCopy = copy;
    } else if (m_filePath != m_extractedCopy) {
        m_archivePath.clear();
        m_memberName.clear();
        m_extractedCopy.clear();
    }

    // The encoding of the previous file must not carry over to this one.
    m_loaded.encoding = -1;
    // The second attempt follows only a Fixed result and may not ask, so the user sees the line
    // ending question at most once per call.
    if (!LoadText(line, true) && m_loaded.status == ContextLoadStatus::Fixed)
        LoadText(line, false);
    ShowFileLabel();
    if (!m_loaded.IsLoaded())
        return;

    m_editor->MarkerDeleteAll(-1);
    if (m_loaded.firstLine == 1 && m_editor->GetLineCount() > 0) {
        m_editor->SetMarginType(kLineNumberMargin, wxSTC_MARGIN_NUMBER);
        const int width = m_editor->TextWidth(wxSTC_STYLE_LINENUMBER,
                                              wxString::Format("%d ", m_editor->GetLineCount()));
        m_editor->SetMarginWidth(kLineNumberMargin, width);
    } else {
        m_editor->SetMarginWidth(kLineNumberMargin, 0);
    }
    SetupMarkers();
    if (line >= m_loaded.firstLine)
        m_editor->MarkerAdd(int(line - m_loaded.firstLine), kViewContextHitMarker);
    MarkOtherHits(line);
}

// Marks the other hits of the current file that fall inside the loaded window. Rows of one file
// are expected next to each other: the search runs up and down from the current row and stops at
// the first row with another path or without a hit.
void ViewContextDlg::MarkOtherHits(uint64_t line)
{
    if (!m_hits || m_currentRow < 0)
        return;
    const CContextHitInfo* current = m_hits->GetHit(m_currentRow);
    if (!current)
        return;
    const auto sameFile = [&](int64_t row) {
        const CContextHitInfo* hit = m_hits->GetHit(row);
        return hit && hit->path.Get() == current->path.Get();
    };
    int64_t first = m_currentRow;
    while (first > 0 && sameFile(first - 1))
        --first;
    int64_t last = m_currentRow;
    while (last + 1 < m_hits->GetRowCount() && sameFile(last + 1))
        ++last;
    const uint64_t lines = uint64_t(m_editor->GetLineCount());
    for (int64_t row = first; row <= last; ++row) {
        if (row == m_currentRow)
            continue;
        const CContextHitInfo* hit = m_hits->GetHit(row);
        const uint64_t hitLine = uint64_t(hit->line);
        if (hit->line <= 0 || hitLine == line || hitLine < m_loaded.firstLine ||
            hitLine >= m_loaded.firstLine + lines)
            continue;
        m_editor->MarkerAdd(int(hitLine - m_loaded.firstLine), kViewContextOtherHitMarker);
    }
}

// Moves to a row's hit, loading only when needed. `load` forces a reload and skips the question
// about changes; with false the text in the view is kept if it already covers the hit. A negative
// row, which the row searches give for no further hit, is ignored.
void ViewContextDlg::GoToHit(int64_t row, bool load)
{
    if (row < 0 || !m_hits)
        return;
    const CContextHitInfo* hit = m_hits->GetHit(row);
    if (!hit || hit->line == 0) {
        ShowFile(1);
        return;
    }
    const uint64_t line = uint64_t(hit->line);
    const bool otherFile = hit->path.Get() != m_filePath;
    // Only a partial text can miss the line; a whole file covers it by definition.
    const bool outsideWindow =
        !m_loaded.IsWhole() && (line < m_loaded.firstLine || line > m_loaded.lastLineEnds);
    if (otherFile || outsideWindow || !m_loaded.IsLoaded()) {
        // Asked while m_filePath and m_currentRow still describe the old text, because saving
        // writes to m_filePath. Cancel leaves the view and the row as they were; a "no" lets the
        // load below discard the edits.
        if (!load && AskSaveChanges() == wxCANCEL)
            return;
        load = true;
    }
    m_currentRow = row;
    if (load) {
        m_filePath = hit->path.Get();
        ShowFileLabel();
        ShowFile(line);
    } else {
        m_editor->MarkerDeleteAll(-1);
        m_editor->MarkerAdd(int(line - m_loaded.firstLine), kViewContextHitMarker);
        MarkOtherHits(line);
    }
    SelectHit(*hit);
    UpdateButtons();
}

// Selects the hit in the loaded text and scrolls to it. Nothing happens when the line lies before
// the window or past its end, so the caller need not check that.
void ViewContextDlg::SelectHit(const CContextHitInfo& hit)
{
    if (!m_loaded.IsLoaded() || hit.line <= 0 || uint64_t(hit.line) < m_loaded.firstLine)
        return;
    const uint64_t d = uint64_t(hit.line) - m_loaded.firstLine;
    if (d >= uint64_t(m_editor->GetLineCount()))
        return;
    const int lineStart = m_editor->PositionFromLine(int(d));
    m_editor->GotoPos(lineStart);
    // Editor positions are byte offsets into its UTF-8 text, so the hit's offset and length are
    // mapped to bytes before they are used as a selection.
    const ByteRange range = MapHitToBytes(m_editor->GetCharacterPointer(), size_t(m_editor->GetLength()),
                                          size_t(lineStart), hit.offset, hit.matchLength);
    m_editor->SetSelection(int(range.start), int(range.end));
    const int lastLine = m_editor->LineFromPosition(int(range.end));
    m_editor->SetFirstVisibleLine(std::max(0, lastLine - m_editor->LinesOnScreen() / 2));
}

// Depends on m_currentRow, so it has to follow a change of row; -1 means there is no hit in that
// direction.
void ViewContextDlg::UpdateButtons()
{
    m_previous->Enable(FindPreviousHitRow(m_hits, m_currentRow) != -1);
    m_next->Enable(FindNextHitRow(m_hits, m_currentRow) != -1);
}

// Tells the caller how to go on: wxYES when nothing is unsaved or the save worked, wxNO when the
// edits may be dropped, wxCANCEL when the text must stay. A failed save also gives wxCANCEL, so
// the edits are not lost by moving on.
int ViewContextDlg::AskSaveChanges()
{
    if (!m_editor->GetModify())
        return wxYES;
    const int answer = wxMessageBox(_("Save changes?"), AppName(), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer != wxYES)
        return answer;
    wxBusyCursor busy;
    FileInfo info;
    const bool known = GetFileInfo(m_filePath, info);
    // A file whose attributes cannot be read is treated like a protected one, so the user confirms
    // before it is replaced. "No" here means the same as in the first question.
    if (!known || (info.attributes & (FileAttrReadOnly | FileAttrHidden | FileAttrSystem))) {
        const int replace = wxMessageBox(_("File is Read-Only, System or Hidden.\nReplace anyway?"), AppName(),
                                         wxYES_NO | wxCANCEL);
        if (replace != wxYES)
            return replace;
    }
    // The replace keeps the file's own mode (a read-only file stays read-only) and owner.
    return SaveFile();
}

// Writes the view's text to m_filePath and, for an archive member, on into the archive. Returns
// wxYES or wxCANCEL only. On a failure the save point is not moved, so the text still counts as
// changed and can be saved again.
int ViewContextDlg::SaveFile()
{
    // The raw bytes go on with their length, so a NUL inside the text does not cut it short.
    const wxCharBuffer text = m_editor->GetTextRaw();
    const ContextSaveResult result =
        ContextTextSaver(m_blockSize).Save(m_filePath, m_loaded, text.data(), text.length());
    switch (result.status) {
    case ContextSaveStatus::Saved:
        break;
    case ContextSaveStatus::NotRepresentable:
        wxMessageBox(wxString::Format(_("The text holds characters that the file's encoding cannot hold. "
                                        "The file was not saved:\n%s"),
                                      m_filePath),
                     AppName(), wxOK | wxICON_ERROR, this);
        return wxCANCEL;
    case ContextSaveStatus::Refused:
        wxMessageBox(wxString::Format(_("This text cannot be saved back to the file:\n%s"), m_filePath), AppName(),
                     wxOK | wxICON_ERROR, this);
        return wxCANCEL;
    case ContextSaveStatus::ReadFailed:
    case ContextSaveStatus::WriteFailed:
        wxMessageBox(wxString::Format(_("The file could not be saved; it was left as it was:\n%s\n%s"), m_filePath,
                                      SaveErrorText(result)),
                     AppName(), wxOK | wxICON_ERROR, this);
        return wxCANCEL;
    }
    // For a member the file just saved is only the extracted copy; the archive changes in this
    // second step. Log output is silenced because the message box reports a failure itself.
    if (!m_memberName.empty()) {
        wxLogNull quiet;
        if (!ReplaceArchiveMember(m_archivePath, m_memberName, m_filePath)) {
            wxMessageBox(wxString::Format(_("The changed member could not be written back into its archive:\n%s "
                                            "| %s"),
                                          m_archivePath, m_memberName),
                         AppName(), wxOK | wxICON_ERROR, this);
            return wxCANCEL;
        }
    }
    // Reached only after both steps succeeded; from here the editor counts as unmodified.
    m_editor->SetSavePoint();
    return wxYES;
}

// The result code follows the answer: wxID_OK when saved or unchanged, wxID_CANCEL when the edits
// are dropped. On wxCANCEL neither branch runs and the dialog stays open.
void ViewContextDlg::CloseAsked()
{
    const int answer = AskSaveChanges();
    if (answer == wxYES)
        EndModal(wxID_OK);
    else if (answer == wxNO)
        EndModal(wxID_CANCEL);
}

void ViewContextDlg::OnClose(wxCloseEvent& event)
{
    // EndModal() is valid only for a modal dialog, so otherwise the default close handling takes
    // over without a question about changes.
    if (!IsModal()) {
        event.Skip();
        return;
    }
    CloseAsked();
}

void ViewContextDlg::OnOkButton(wxCommandEvent&)
{
    CloseAsked();
}

void ViewContextDlg::OnOptions(wxCommandEvent&)
{
    ViewContextOptionsDlg dlg(this, ID_VIEW_CONTEXT_OPTIONS_DLG, _("Options"), wxDefaultPosition,
                              wxSize(228, 150), GetWindowStyle());
    // The options dialog gets the address of the member itself, not a copy. The old description
    // must therefore be taken before it is shown, or there would be nothing left to compare with.
    dlg.m_font = &m_font;
    dlg.m_tabSize = m_editor->GetTabWidth();
    const wxString before = m_font.GetNativeFontInfoDesc();
    if (dlg.ShowModal() != wxID_OK)
        return;
    wxConfigBase* config = wxConfigBase::Get();
    const wxString after = m_font.GetNativeFontInfoDesc();
    // Font and tab width are applied and stored separately, each only if it changed, so an
    // untouched setting is not written.
    if (after != before) {
        ApplyFont();
        if (config)
            config->Write(kViewContextFontKey, after);
    }
    if (dlg.m_tabSize != m_editor->GetTabWidth()) {
        m_editor->SetTabWidth(dlg.m_tabSize);
        if (config)
            config->Write(kTabKey, long(dlg.m_tabSize));
    }
}

// Brings the view back to the current hit after the user has scrolled or moved the caret. Nothing
// is loaded, so edits stay in place.
void ViewContextDlg::OnSelectedHit(wxCommandEvent&)
{
    if (!m_hits || m_currentRow < 0)
        return;
    if (const CContextHitInfo* hit = m_hits->GetHit(m_currentRow))
        if (hit->line > 0)
            SelectHit(*hit);
}

// Passing false lets GoToHit() keep the loaded text where it can and ask about changes where it
// cannot; OnNext() does the same in the other direction.
void ViewContextDlg::OnPrevious(wxCommandEvent&)
{
    GoToHit(FindPreviousHitRow(m_hits, m_currentRow), false);
}

void ViewContextDlg::OnNext(wxCommandEvent&)
{
    GoToHit(FindNextHitRow(m_hits, m_currentRow), false);
}
