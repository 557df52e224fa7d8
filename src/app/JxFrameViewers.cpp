// Opening the current row's file outside the program: with its associated program, with the viewer
// configured for its kind of hit, with a program the user picks, or in the file manager. Every
// program is started from an argument vector (ViewerCommand), never through a shell: the names of the
// files searched are not ours and must not be able to add or change an argument.
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "app/JxFrame.h"
#include "run/ViewerCommand.h"
#include "widgets/SearchList.h"

namespace {

bool IsFile(const wxString& path)
{
    return wxFileName::FileExists(path);
}

wxString JoinArguments(const std::vector<wxString>& argv)
{
    wxString text;
    for (const wxString& argument : argv) {
        if (!text.empty())
            text += ' ';
        text += argument;
    }
    return text;
}

// What to change when the program of a viewer setting showed nothing.
wxString SettingAdvice(const wxString& setting)
{
    return wxString::Format(_("If it cannot show this file, choose another program in \"%s\" on the General "
                              "page of the Options."),
                            setting);
}

wxString DesktopAdvice()
{
    return _(
        "If it cannot show this file, make another program the desktop's default for this kind of file.");
}

// The PDF viewer is made from the desktop's program for PDF files at every start.
wxString PdfAdvice()
{
    return _("If it cannot show this file, make another program the desktop's default for PDF files.");
}

// A program that refuses a file usually ends at once, and says so at most on a terminal the user
// never sees. Its end is heard through GLib's child watch; the box comes from the window's own event
// queue afterwards, and a window closed meanwhile shows none.
ProgramEndHandler ReportEndWithoutShowing(jxFrame* frame, std::vector<wxString> argv, wxString advice)
{
    const wxWeakRef<jxFrame> window(frame);
    return [window, argv = std::move(argv), advice = std::move(advice)](const ProgramEnd& end) {
        if (!EndedWithoutShowing(end) || !window || window->IsBeingDeleted())
            return;
        const wxString message = EndedWithoutShowingMessage(argv, end, advice);
        window->CallAfter([window, message] {
            if (window && !window->IsBeingDeleted())
                wxMessageBox(message, _("Message"), wxOK | wxICON_ERROR, window.get());
        });
    };
}

} // namespace

wxString jxFrame::GetRowFileToOpen(const wxString& rowPath)
{
    const size_t separator = FindMemberSeparator(rowPath, &IsFile);
    if (separator == wxString::npos)
        return rowPath;
    const wxString archive = rowPath.Left(separator);
    if (OpensAsWholeArchive(archive))
        return archive;
    const wxString copy = ExtractMemberCopy(archive, rowPath.Mid(separator + 3), ViewerCopyFolder());
    if (copy.empty()) {
        // Starting a viewer on a copy that is not there would only move the failure elsewhere.
        wxMessageBox(wxString::Format(_("The archive member could not be extracted:\n%s"), rowPath),
                     _("Message"), wxOK | wxICON_ERROR, this);
    }
    return copy;
}

void jxFrame::ShowNoProgramMessage(const wxString& path)
{
    wxMessageBox(wxString::Format(
                     _("No program is associated with this file, and no viewer is set for it:\n%s"), path),
                 _("Message"), wxOK | wxICON_INFORMATION, this);
}

void jxFrame::ShowStartFailure(const wxString& reason, const std::vector<wxString>& argv)
{
    wxMessageBox(wxString::Format(_("Error shelling: %s\n %s"), reason, JoinArguments(argv)), _("Message"),
                 wxOK, this);
}

void jxFrame::OpenFileWithAssociated(const wxString& path, bool handedOver)
{
    const ViewerLauncher& launcher = GetViewerLauncher();
    const wxString extension = wxFileName(path).GetExt();
    const wxString program = extension.empty() ? wxString() : launcher.associatedProgram(extension);
    if (program.empty()) {
        if (handedOver)
            ShowNoProgramMessage(path);
        else
            OpenFileWithViewer(path, true);
        return;
    }
    const std::vector<wxString> shown = {program, path};
    wxString reason;
    if (!launcher.openAssociated(path, &reason, ReportEndWithoutShowing(this, shown, DesktopAdvice())))
        ShowStartFailure(reason.empty() ? _("the desktop could not open the file") : reason, shown);
}

void jxFrame::OpenFileWithViewer(const wxString& path, bool handedOver)
{
    const ViewerChoice choice = ChooseViewer(m_results->GetRowHitInfo(m_results->GetCurrentRow()));
    const wxString& commandTemplate = choice.kind == ViewerKind::Pdf    ? m_pdfViewer
                                      : choice.kind == ViewerKind::Text ? m_defaultViewer
                                                                        : m_binaryEditor;
    const bool binary = choice.kind == ViewerKind::Binary;
    const auto showBinaryEditorMessage = [this](const wxString& reason) {
        // There is no one binary editor to point the user to: the setting is where one is named.
        wxMessageBox(wxString::Format(_("The binary editor could not be started: %s\nChoose one in the "
                                        "\"Binary Editor\" setting of the Options."),
                                      reason),
                     wxTheApp->GetAppDisplayName(), wxOK | wxICON_INFORMATION, this);
    };

    if (wxString(commandTemplate).Trim().Trim(false).empty()) {
        if (binary)
            showBinaryEditorMessage(_("no binary editor is set"));
        else if (handedOver)
            ShowNoProgramMessage(path);
        else
            OpenFileWithAssociated(path, true);
        return;
    }

    const std::vector<wxString> argv = BuildViewerArgv(commandTemplate, choice, path);
    const wxString advice = choice.kind == ViewerKind::Pdf    ? PdfAdvice()
                            : choice.kind == ViewerKind::Text ? SettingAdvice(_("If no association use"))
                                                              : SettingAdvice(_("Binary Editor"));
    wxString reason;
    if (argv.empty())
        reason = wxString::Format(_("the program of \"%s\" is not found"), commandTemplate);
    else if (GetViewerLauncher().startProgram(argv, &reason, ReportEndWithoutShowing(this, argv, advice)))
        return;
    if (binary)
        showBinaryEditorMessage(reason);
    else
        ShowStartFailure(reason, argv.empty() ? std::vector<wxString>{commandTemplate} : argv);
}

void jxFrame::OpenWithAssociated(wxCommandEvent&)
{
    m_menuOpen = false;
    const wxString rowPath = m_results->GetRowFilePath();
    if (rowPath.empty())
        return;
    const wxString path = GetRowFileToOpen(rowPath);
    if (!path.empty())
        OpenFileWithAssociated(path, false);
}

void jxFrame::OpenWithViewer(wxCommandEvent&)
{
    m_menuOpen = false;
    const wxString rowPath = m_results->GetRowFilePath();
    if (rowPath.empty())
        return;
    const wxString path = GetRowFileToOpen(rowPath);
    if (!path.empty())
        OpenFileWithViewer(path, false);
}

void jxFrame::OpenWith(wxCommandEvent&)
{
    m_menuOpen = false;
    const wxString rowPath = m_results->GetRowFilePath();
    if (rowPath.empty())
        return;
    wxFileDialog dialog(this, _("Select a file"), wxString(), wxString(), wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString program = dialog.GetPath();
    if (program.empty())
        return;
    const wxString path = GetRowFileToOpen(rowPath);
    if (path.empty())
        return;
    // The program gets the file as one argument of its own, whatever its name holds.
    const std::vector<wxString> argv = {program, path};
    wxString reason;
    if (!GetViewerLauncher().startProgram(argv, &reason, ReportEndWithoutShowing(this, argv, wxString())))
        ShowStartFailure(reason, argv);
}

void jxFrame::OnExplore(wxCommandEvent&)
{
    m_menuOpen = false;
    const wxString rowPath = m_results->GetRowFilePath();
    if (rowPath.empty())
        return;
    const size_t separator = FindMemberSeparator(rowPath, &IsFile);
    const wxString path = separator == wxString::npos ? rowPath : rowPath.Left(separator);
    if (wxFileName::Exists(path))
        GetViewerLauncher().showInFileManager(path);
}
