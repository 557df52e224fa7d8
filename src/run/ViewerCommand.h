// How the main window opens a result row's file in another program: which configured viewer and
// which placeholder values a row's hit calls for, where an archive member's path splits, the file
// name a member is extracted under, and the one way out to other programs, which tests replace.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "platform/Launcher.h"

class CContextHitInfo;

// The configured viewer a row's hit calls for: "PDF Viewer", "Default Viewer" or "Binary Editor".
enum class ViewerKind { Pdf, Text, Binary };

struct ViewerChoice {
    ViewerKind kind = ViewerKind::Text;
    // The kind's own placeholders with their values; "%PATH%" is not among them.
    std::vector<CommandPlaceholder> placeholders;
};

// A hit on a page goes to the PDF viewer (%PAGE%), a hit on a line to the text viewer (%LINE%), a
// hit with neither to the binary editor (%START%, %LENGTH%, %END%); a row without a hit (hit null)
// opens in the text viewer at line 1.
ViewerChoice ChooseViewer(const CContextHitInfo* hit);

// The argument vector that starts the viewer on path: the template's words with the kind's
// placeholders and "%PATH%" filled in inside each word. A template of a program alone gets path as
// its only argument. Empty when the template names no program that can be found.
std::vector<wxString> BuildViewerArgv(const wxString& commandTemplate, const ViewerChoice& choice,
                                      const wxString& path);

// Whether a file of that path is there (a test gives its own answer).
using FileProbe = std::function<bool(const wxString& path)>;

// Where the " | " between an archive's path and its member's name stands in a result row's path;
// wxString::npos for a plain file. File names may hold " | " themselves: a path that names a file is
// that file, and otherwise the first " | " after which the archive exists wins (the first " | " at
// all when none does, as for an archive deleted since the run).
size_t FindMemberSeparator(const wxString& rowPath, const FileProbe& isFile);

// A member of an office document (.docx, .xlsx, .pptx: the archive's name ends in "x" or "X") opens
// as the document itself rather than as an extracted part of it.
bool OpensAsWholeArchive(const wxString& archivePath);

// The last component of a member's name (after "/" or "\"), the name its copy gets; "" for a name
// that would leave the copy's folder or be that folder ("", "." and "..").
wxString MemberCopyName(const wxString& memberName);

// The folder that copies of members opened in a viewer go into, inside this process's private
// temporary folder (created when needed); "" when there is none. Kept apart from the copies a run
// makes, so that opening a member never replaces a copy a run is reading.
wxString ViewerCopyFolder();

// Extracts the member into folder under MemberCopyName, replacing an older copy of that name; the
// copy's path, or "" when the name is refused or the extraction failed.
wxString ExtractMemberCopy(const wxString& archivePath, const wxString& memberName, const wxString& folder);

// How long after its start a program that ends with a failure is taken to have refused the file
// (rather than to have been closed by the user with a status of its own).
constexpr std::chrono::seconds kRefusalWindow{5};

// Whether a started program's end means that it showed nothing: a failure status or a signal within
// kRefusalWindow of its start.
bool EndedWithoutShowing(const ProgramEnd& end);

// The message for such an end: the program and its arguments (argv), how it ended, and advice, a
// line that names the setting to change (none when advice is empty).
wxString EndedWithoutShowingMessage(const std::vector<wxString>& argv, const ProgramEnd& end,
                                    const wxString& advice);

// Everything the viewer commands start or ask the desktop for goes through these.
struct ViewerLauncher {
    // Starts argv[0] with the other arguments; false with reason set when it could not be started.
    // onEnd (when set) hears how a started program ended.
    std::function<bool(const std::vector<wxString>& argv, wxString* reason, ProgramEndHandler onEnd)>
        startProgram;
    // Opens a file with the program the desktop associates with it, as startProgram does.
    std::function<bool(const wxString& path, wxString* reason, ProgramEndHandler onEnd)> openAssociated;
    // The program associated with an extension ("" for none).
    std::function<wxString(const wxString& extension)> associatedProgram;
    // Shows a file in the file manager.
    std::function<bool(const wxString& path)> showInFileManager;
};

// The desktop's own launcher: StartProgram, OpenWithDefaultApplication, GetAssociatedExecutable,
// ShowInFileManager.
ViewerLauncher DesktopViewerLauncher();

// The launcher in use: the desktop's, unless a ScopedViewerLauncher holds another.
const ViewerLauncher& GetViewerLauncher();

// Puts another launcher in use while it lives (a test records what would have been started).
class ScopedViewerLauncher {
public:
    explicit ScopedViewerLauncher(ViewerLauncher launcher);
    ~ScopedViewerLauncher();
    ScopedViewerLauncher(const ScopedViewerLauncher&) = delete;
    ScopedViewerLauncher& operator=(const ScopedViewerLauncher&) = delete;

private:
    ViewerLauncher m_previous;
};
