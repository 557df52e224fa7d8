/*
 * Works through a list of files one source at a time and records the outcomes as text lines. Run
 * settles the opening dialogs and the progress display, then for each index lets AskQuestions put
 * any question about the target and Perform do the work. The two share a Questions value: its "On"
 * flags say whether a question is still asked, the other two hold the answers in force. Declining
 * a file is no error and the loop goes on, while cancelling a question or the progress dialog ends
 * it.
 */
#include "dialogs/FileOperationJob.h"

#include "dialogs/AllPromptDlg.h"
#include "dialogs/FileOperationsPreview.h"
#include "platform/CreateParentDirectories.h"
#include "platform/FileInfo.h"
#include "platform/FileOperation.h"
#include "widgets/ProgressDialogEx.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <memory>

namespace {

// One of these bits is enough to make an existing target bring up the read-only question, and to
// have a file's mode reset before it is overwritten.
constexpr uint32_t kNotNormal = FileAttrReadOnly | FileAttrHidden | FileAttrSystem;

struct EntryFacts {
    bool exists = false;
    bool folder = false;
    bool notNormal = false; // read-only, hidden or system
    bool link = false;
    timespec writeTime{};
};

// With followLinks set, a link that leads nowhere is described by the link itself, so it still
// counts as existing. A path that cannot be read either way gives facts that are all false.
EntryFacts ReadFacts(const wxString& path, bool followLinks)
{
    EntryFacts facts;
    FileInfo info;
    if (!GetFileInfo(path, info, followLinks) && !(followLinks && GetFileInfo(path, info, false)))
        return facts;
    facts.exists = true;
    facts.folder = info.IsDirectory();
    facts.link = info.IsSymlink();
    facts.notNormal = (info.attributes & kNotNormal) != 0;
    facts.writeTime = info.writeTime;
    return facts;
}

wxString Describe(const wxString& path, const EntryFacts& facts)
{
    return "\n" + path + "\n" + TimespecToDateTime(facts.writeTime).Format("%c") + "\n";
}

// "Error <%s> deleting file <FromFileName>" with the error "busy" and the source "/a/b" becomes
// "Error <busy> deleting file /a/b". A template without "<%s>" ignores the error, and a null
// target leaves its placeholder alone.
wxString FillLine(wxString line, const wxString& source, const wxString* target, const wxString& error)
{
    line.Replace("<%s>", "<" + error + ">");
    line.Replace("<FromFileName>", source);
    if (target)
        line.Replace("<ToFileName>", *target);
    return line;
}

int ShowPreview(wxWindow* owner, const wxString& message, const wxArrayString& from, const wxArrayString* to,
                const wxArrayString* errors)
{
    FileOperationsPreview dlg(owner, FileOperationsPreview::kId, _("File Operation Preview"));
    dlg.SetMessage(message);
    dlg.SetFromList(from);
    if (to)
        dlg.SetToList(*to);
    if (errors)
        dlg.SetErrorList(*errors);
    return dlg.ShowModal();
}

} // namespace

int CopyFileKeepCreationTime(const wxString& source, const wxString& target, bool overwrite,
                             wxProgressDialogEx* progress, int base, wxString* error)
{
    CopyProgress onProgress;
    if (progress) {
        // Each file owns 100 steps: for the file at index 2 base is 200, so 50 of 200 bytes show
        // as 225. Update returns false after Cancel, which tells the copy to stop.
        onProgress = [progress, base](int64_t copied, int64_t total) {
            return progress->Update(base + int(copied * 100 / total));
        };
    }
    return CopyFileWithProgress(source, target, overwrite, onProgress, error) ? 1 : 0;
}

CFileOperationJob::~CFileOperationJob()
{
    m_sources.clear();
    m_targets.clear();
    m_results.clear();
}

// Sources and targets pair up by index, so a copy or move has to pass both in the same call; Run
// refuses lists of different length.
void CFileOperationJob::AddFile(const wchar_t* source, const wchar_t* target)
{
    if (source)
        m_sources.Add(source);
    if (target)
        m_targets.Add(target);
}

bool CFileOperationJob::Run(int operation, wxWindow* owner, bool prompt, bool preview)
{
    if (m_sources.empty())
        return false;
    if (operation != kDelete && m_targets.size() != m_sources.size())
        return false;
    // Silences the toolkit's log messages until Run returns; failures are reported through the
    // result lines and the error list.
    wxLogNull noToolkitMessages;

    Questions q;
    q.overwriteOn = prompt;
    if (operation == kDelete && prompt) {
        const wxString question =
            wxString::Format(_("Are you sure you want to delete %d file(s)?"), int(m_sources.size()));
        if (ShowPreview(owner, question, m_sources, nullptr, nullptr) != wxID_OK) {
            m_aborted = true;
            return false;
        }
        q.overwriteOn = false;
        // The delete question has just shown the same list, so a second preview would only repeat
        // it.
        preview = false;
    }
    const wxString message = operation == kCopy   ? _("Copying files...")
                             : operation == kMove ? _("Moving files...")
                                                  : _("Deleting files...");
    if (preview && ShowPreview(owner, message, m_sources, operation == kDelete ? nullptr : &m_targets,
                               nullptr) == wxID_CANCEL)
        return false;

    std::unique_ptr<wxProgressDialogEx> progress;
    // Short lists go without a progress dialog, but a first source on a removable drive brings it
    // up whatever the count and the SetShowProgress setting.
    if ((!m_noProgress && m_sources.size() > 3) || IsOnRemovableDrive(m_sources[0])) {
        progress = std::make_unique<wxProgressDialogEx>(
            _("File Operations"), message, int(m_sources.size()) * 100, owner,
            wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
        if (m_progressHook)
            m_progressHook(*progress);
    }

    // One line per source from the start, so a line always stands beside its own file.
    m_results.assign(m_sources.size(), wxString());
    // For a copy or move without prompt both questions are off, and the default answers, both
    // true, let existing targets be replaced, read-only ones included.
    q.readOnlyOn = q.overwriteOn;
    bool anyError = false;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (progress && !progress->Update(int(i) * 100))
            break;
        const wxString& source = m_sources[i];
        if (operation != kDelete && IsSameFile(source, m_targets[i])) {
            // Asked nothing: there is no other file to replace, and going on would lose this one.
            const wxString error = _("the source and the target are the same file");
            m_results[i] =
                FillLine(operation == kCopy ? _("Error <%s> copying file <FromFileName> to <ToFileName>")
                                            : _("Error <%s> moving file <FromFileName> to <ToFileName>"),
                         source, &m_targets[i], error);
            anyError = true;
            continue;
        }
        if (AskQuestions(i, owner, q) == Ask::Stop)
            break;
        // A last part of "." marks a folder entry: "/a/sub/." with the target "/b/sub/." only gets
        // the folder "/b/sub" made when it is missing. Its result line stays empty, and a delete
        // does nothing for it.
        if (source.AfterLast('/') == ".") {
            if (operation != kDelete && !wxDirExists(m_targets[i].BeforeLast('/')))
                CreateParentDirectories(m_targets[i]);
            continue;
        }
        bool isError = false;
        m_results[i] = Perform(operation, i, q, progress.get(), isError);
        anyError = anyError || isError;
    }
    // The progress dialog is application-modal, so it has to be gone before the error list opens.
    progress.reset();

    if (anyError && prompt)
        ShowPreview(owner, _("File Operations Errors"), m_sources, nullptr, &m_results);
    return true;
}

CFileOperationJob::Ask CFileOperationJob::AskQuestions(size_t i, wxWindow* owner, Questions& q)
{
    if (!q.overwriteOn && !q.readOnlyOn)
        return Ask::Go;
    if (i >= m_targets.size())
        return Ask::Go;
    const EntryFacts target = ReadFacts(m_targets[i], true);
    // While a question is still on, its last answer counted for one file only and is reset here.
    // An answer for all turns its question off, which is what keeps that answer for the files that
    // follow.
    if (q.readOnlyOn)
        q.readOnly = false;
    if (q.overwriteOn)
        q.overwrite = true;
    // After "yes to all" on replacing, overwriteOn is false and overwrite true: ordinary targets
    // pass in silence, but a read-only one still asks. After "no to all" overwrite is false, so
    // nothing more is asked and Perform writes the refusal line.
    if (!target.exists || !(q.overwriteOn || (q.overwrite && target.notNormal)))
        return Ask::Go;

    AllPromptDlg dlg(owner, ID_ALL_PROMPT_DLG, _("Prompt"), wxDefaultPosition, wxSize(228, 150),
                     FileOperationsPreview::kStyle);
    dlg.m_caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    // A file gets one question at most. For a read-only target this one takes the place of the
    // replace question, and overwrite keeps the true set above.
    const bool readOnlyQuestion = q.readOnlyOn && target.notNormal;
    wxString text;
    if (readOnlyQuestion) {
        text = _("Are you sure you want to overwrite read-only file <ToFileName>?");
        text.Replace("<ToFileName>", "\n" + m_targets[i]);
    } else {
        text = _("Are you sure you want to replace file <ToFileName> with <FromFileName>?");
        text.Replace("<FromFileName>", Describe(m_sources[i], ReadFacts(m_sources[i], true)));
        text.Replace("<ToFileName>", Describe(m_targets[i], target));
    }
    dlg.SetMessage(text);
    const int answer = dlg.ShowModal();
    // Cancelling or closing the prompt gives none of the four answers and ends the whole run;
    // files already done stay done.
    if (answer != wxID_YES && answer != wxID_YESTOALL && answer != wxID_NO && answer != wxID_NOTOALL)
        return Ask::Stop;
    const bool yes = answer == wxID_YES || answer == wxID_YESTOALL;
    const bool forAll = answer == wxID_YESTOALL || answer == wxID_NOTOALL;
    if (readOnlyQuestion) {
        q.readOnly = yes;
        if (forAll)
            q.readOnlyOn = false;
    } else {
        q.overwrite = yes;
        if (forAll)
            q.overwriteOn = false;
    }
    return Ask::Go;
}

wxString CFileOperationJob::Perform(int operation, size_t i, const Questions& q, wxProgressDialogEx* progress,
                                    bool& isError)
{
    const wxString& source = m_sources[i];
    const wxString* target = i < m_targets.size() ? &m_targets[i] : nullptr;
    wxString error;
    isError = false;
    // Captures error by reference, so it must be called after the failing operation has filled in
    // the reason.
    auto errorLine = [&](const wxString& templ) {
        isError = true;
        return FillLine(templ, source, target, error);
    };

    if (operation == kDelete) {
        // Links are not followed here: a link to a folder is removed as a link and the folder's
        // tree is left alone.
        const EntryFacts facts = ReadFacts(source, false);
        if (facts.folder) {
            // A folder's tree is emptied; when that fails the user has to know which one.
            if (DeleteDirectoryTree(source, &error))
                return wxString();
            return errorLine(_("Error <%s> deleting file <FromFileName>"));
        }
        if (!facts.exists)
            return FillLine(_("File <FromFileName> was already deleted"), source, target, error);
        // Changing a link's mode would change the file it points to, which stays.
        if (facts.notNormal && !facts.link)
            SetFileModeNormal(source);
        if (DeleteFileNow(source, &error))
            return FillLine(_("File <FromFileName> was deleted"), source, target, error);
        return errorLine(_("Error <%s> deleting file <FromFileName>"));
    }

    const EntryFacts from = ReadFacts(source, true);
    // A folder given as source is not copied and gets no line.
    if (from.folder)
        return wxString();
    const EntryFacts to = ReadFacts(*target, true);
    // A missing target can always be written. An existing one needs overwrite, and a read-only,
    // hidden or system one needs readOnly as well: overwrite true with readOnly false replaces
    // ordinary files only.
    const bool mayCopy = !to.exists || (q.overwrite && (!to.notNormal || q.readOnly));
    if (!mayCopy) {
        return FillLine(operation == kCopy
                            ? _("User aborted copying over file <ToFileName> with <FromFileName>")
                            : _("User aborted replacing file <ToFileName> with <FromFileName>"),
                        source, target, error);
    }
    if (!to.exists)
        CreateParentDirectories(*target);
    else if (to.notNormal)
        SetFileModeNormal(*target);

    if (!CopyFileKeepCreationTime(source, *target, q.overwrite, progress, int(i) * 100, &error)) {
        return errorLine(operation == kCopy ? _("Error <%s> copying file <FromFileName> to <ToFileName>")
                                            : _("Error <%s> moving file <FromFileName> to <ToFileName>"));
    }
    if (operation == kCopy)
        return FillLine(_("File <FromFileName> was copied to <ToFileName>"), source, target, error);

    if (from.notNormal)
        SetFileModeNormal(source);
    // A move is a copy followed by this delete, so a failed copy leaves the source in place. If
    // the delete fails, both files exist and the line reports an error.
    if (DeleteFileNow(source, &error))
        return FillLine(_("File <FromFileName> was moved to <ToFileName>"), source, target, error);
    return errorLine(_("Error <%s> deleting file while moving <FromFileName> to <ToFileName>"));
}
