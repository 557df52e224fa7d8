#include "widgets/ApplicationFont.h"

#include <wx/config.h>
#include <wx/font.h>
#include <wx/window.h>

bool ApplyApplicationFont(wxWindow* window)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || !window)
        return false;
    wxString description = config->Read("Application font", wxString());
    if (description.empty())
        return false;
    // Pango reads nearly any text as a description; one without a size would give a font of size 0,
    // which shrinks every control, so it is ignored like any other unusable value.
    wxFont font(description);
    if (!font.IsOk() || font.GetFractionalPointSize() <= 0)
        return false;
    window->SetFont(font);
    return true;
}
