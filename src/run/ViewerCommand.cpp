#include "run/ViewerCommand.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/ArchiveData.h"
#include "platform/Associations.h"
#include "platform/TempDir.h"
#include "run/ContextHitInfo.h"

namespace {

const wxString kMemberSeparator = " | ";

wxString Decimal(int64_t value)
{
    return wxString::Format("%lld", static_cast<long long>(value));
}

ViewerLauncher& CurrentLauncher()
{
    static ViewerLauncher launcher = DesktopViewerLauncher();
    return launcher;
}

} // namespace

ViewerChoice ChooseViewer(const CContextHitInfo* hit)
{
    ViewerChoice choice;
    if (!hit) {
        choice.kind = ViewerKind::Text;
        choice.placeholders = {{"%LINE%", "1"}};
    } else if (hit->page > 0) {
        choice.kind = ViewerKind::Pdf;
        choice.placeholders = {{"%PAGE%", Decimal(hit->page)}};
    } else if (hit->line > 0) {
        choice.kind = ViewerKind::Text;
        choice.placeholders = {{"%LINE%", Decimal(hit->line)}};
    } else {
        choice.kind = ViewerKind::Binary;
        choice.placeholders = {{"%START%", Decimal(hit->offset)},
                               {"%LENGTH%", Decimal(hit->matchLength)},
                               {"%END%", Decimal(hit->offset + hit->matchLength)}};
    }
    return choice;
}

std::vector<wxString> BuildViewerArgv(const wxString& commandTemplate, const ViewerChoice& choice,
                                      const wxString& path)
{
    std::vector<CommandPlaceholder> placeholders = choice.placeholders;
    placeholders.push_back({"%PATH%", path});
    return BuildCommandArgv(commandTemplate, placeholders, path);
}

size_t FindMemberSeparator(const wxString& rowPath, const FileProbe& isFile)
{
    const size_t first = rowPath.find(kMemberSeparator);
    if (first == wxString::npos || (isFile && isFile(rowPath)))
        return wxString::npos;
    if (isFile) {
        for (size_t at = first; at != wxString::npos; at = rowPath.find(kMemberSeparator, at + 1)) {
            if (isFile(rowPath.Left(at)))
                return at;
        }
    }
    return first;
}

bool OpensAsWholeArchive(const wxString& archivePath)
{
    return !archivePath.empty() && (archivePath.Last() == 'x' || archivePath.Last() == 'X');
}

wxString MemberCopyName(const wxString& memberName)
{
    const size_t cut = memberName.find_last_of("/\\");
    const wxString name = cut == wxString::npos ? memberName : memberName.Mid(cut + 1);
    if (name.empty() || name == "." || name == "..")
        return wxString();
    return name;
}

wxString ViewerCopyFolder()
{
    wxString base = GetProcessTempDir();
    if (base.empty())
        base = GetPrivateTempDir();
    if (base.empty())
        return wxString();
    const wxString folder = base + "/viewed";
    const wxCharBuffer name = folder.fn_str();
    if (::mkdir(name, 0700) != 0 && errno != EEXIST)
        return wxString();
    // The private folder is ours alone, but a copy is only ever written into a real folder.
    struct stat info;
    if (::lstat(name, &info) != 0 || !S_ISDIR(info.st_mode))
        return wxString();
    return folder;
}

wxString ExtractMemberCopy(const wxString& archivePath, const wxString& memberName, const wxString& folder)
{
    const wxString name = MemberCopyName(memberName);
    if (name.empty() || folder.empty())
        return wxString();
    const wxString target = folder.EndsWith("/") ? folder + name : folder + "/" + name;
    wxLogNull quiet; // an archive that cannot be read is the caller's to report
    return ExtractArchiveMember(archivePath, memberName, target) ? target : wxString();
}

bool EndedWithoutShowing(const ProgramEnd& end)
{
    return end.Failed() && end.running < kRefusalWindow;
}

wxString EndedWithoutShowingMessage(const std::vector<wxString>& argv, const ProgramEnd& end,
                                    const wxString& advice)
{
    wxString command;
    for (const wxString& argument : argv) {
        if (!command.empty())
            command += ' ';
        command += argument;
    }
    wxString text = end.signal != 0
                        ? wxString::Format(_("The program was ended by signal %d right after it was "
                                             "started, and showed nothing:\n %s"),
                                           end.signal, command)
                        : wxString::Format(_("The program ended with exit status %d right after it was "
                                             "started, and showed nothing:\n %s"),
                                           end.exitStatus, command);
    if (!advice.empty())
        text += "\n" + advice;
    return text;
}

ViewerLauncher DesktopViewerLauncher()
{
    ViewerLauncher launcher;
    launcher.startProgram = [](const std::vector<wxString>& argv, wxString* reason, ProgramEndHandler onEnd) {
        return StartProgram(argv, reason, std::move(onEnd));
    };
    launcher.openAssociated = [](const wxString& path, wxString* reason, ProgramEndHandler onEnd) {
        return OpenWithDefaultApplication(path, reason, std::move(onEnd));
    };
    launcher.associatedProgram = [](const wxString& extension) { return GetAssociatedExecutable(extension); };
    launcher.showInFileManager = [](const wxString& path) { return ShowInFileManager(path); };
    return launcher;
}

const ViewerLauncher& GetViewerLauncher()
{
    return CurrentLauncher();
}

ScopedViewerLauncher::ScopedViewerLauncher(ViewerLauncher launcher) : m_previous(CurrentLauncher())
{
    CurrentLauncher() = std::move(launcher);
}

ScopedViewerLauncher::~ScopedViewerLauncher()
{
    CurrentLauncher() = std::move(m_previous);
}
