// The help book as Help > Contents (F1) opens it from the main window: the main window's page with the
// contents beside it.
#include "Screens.h"

#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>

#include "app/HelpController.h"
#include "platform/ProgramDir.h"

namespace {

wxWindow* MakeHelp()
{
    // Lives as long as the screens program: the frame it shows belongs to it.
    static HelpController* controller = nullptr;
    if (!controller) {
        // The book is a zip, read as the program reads it.
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        controller = new HelpController(wxHF_DEFAULT_STYLE, nullptr);
        controller->AddBook(wxFileName(GetProgramDir() + "/qm.htb"));
    }
    controller->DisplaySection(131174);
    return controller->GetFrame();
}

QM_SCREEN("help-book", MakeHelp, nullptr);

} // namespace
