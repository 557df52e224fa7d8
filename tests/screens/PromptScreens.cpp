// The questions of a replace: the confirmation before a hit (a file, its hit line with the hit
// marked, the line after the replace), the five-answer prompt before adding text at the top of a
// file, and the notice of a run that found no files.
#include "Screens.h"

#include "dialogs/AllPromptDlg.h"
#include "dialogs/NoFilesDlg.h"
#include "dialogs/ReplaceConfirmationDlg.h"
#include "run/HitLocation.h"

namespace {

wxWindow* MakeConfirmation()
{
    const wxString S(kHitStartMarker);
    const wxString E(kHitEndMarker);
    auto* dlg = new ReplaceConfirmationDlg(nullptr);
    dlg->AddRows("Processing file : /home/ann/project/src/palette.cpp",
                 "Line    40 - return " + S + "colour" + E + "s[index] ^ colourMask;",
                 "Replace - Line    40 - return colors[index] ^ colourMask;");
    return dlg;
}

wxWindow* MakePrompt()
{
    auto* dlg = new AllPromptDlg(nullptr);
    dlg->m_caption = "Quillmark";
    dlg->SetMessage("Prepend the replace string to file?");
    return dlg;
}

QM_SCREEN("replace-confirmation", MakeConfirmation, nullptr);
QM_SCREEN("yes-all-prompt", MakePrompt, nullptr);
QM_SCREEN(
    "no-files", [] { return static_cast<wxWindow*>(new NoFilesDlg(nullptr)); }, nullptr);

} // namespace
