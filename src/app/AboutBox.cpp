/*
 * Fills the toolkit's About description from the application, the build's version and the maker's
 * address setting, and holds the replaceable functions that show the box and open a file. The
 * hooks are one shared object returned by reference, so a replacement lasts until it is put back.
 */
#include "app/AboutBox.h"

#include <wx/app.h>
#include <wx/intl.h>

#include "platform/Associations.h"
#include "widgets/ControlPrintout.h"
#include "widgets/WindowUtils.h"

#ifndef QM_PROGRAM_VERSION
#define QM_PROGRAM_VERSION ""
#endif

namespace {

// The first year of the copyright range.
const wxString kFirstYear = "2026";

} // namespace

wxAboutDialogInfo MakeAboutInfo()
{
    wxAboutDialogInfo info;
    info.SetName(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Quillmark"));
    info.SetVersion(QM_PROGRAM_VERSION);
    wxString copyright = _("Copyright (C) <COPYRIGHT_YEARS> Velmor Software Inc.");
    const wxString current = CurrentYearText();
    // The first replacement leaves the current-year marker in the text for the second to fill, so
    // the order matters.
    copyright.Replace("<COPYRIGHT_YEARS>",
                      current == kFirstYear ? wxString("<CUR_YEAR>") : kFirstYear + "-<CUR_YEAR>");
    copyright.Replace("<CUR_YEAR>", current);
    info.SetCopyright(copyright);
    const wxString address = MakerWebAddress();
    if (!address.empty())
        info.SetWebSite(address, address);
    return info;
}

AboutHooks& GetAboutHooks()
{
    static AboutHooks hooks{[](const wxAboutDialogInfo& info) { wxAboutBox(info); },
                            [](const wxString& path) { return OpenWithDefaultApplication(path); }};
    return hooks;
}
