// The help book's viewer as the program opens it: a frame with a title, inside the work area of the
// screen it opens on, never larger than that work area (a size kept from a larger screen included).
#pragma once

#include <wx/html/helpctrl.h>

class HelpController : public wxHtmlHelpController {
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;
};
