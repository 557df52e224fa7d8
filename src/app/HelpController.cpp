#include "app/HelpController.h"

#include "widgets/FirstShow.h"
#include "widgets/WindowGeometry.h"

#include <wx/html/helpfrm.h>
#include <wx/intl.h>

#include <algorithm>

wxHtmlHelpFrame* HelpController::CreateHelpFrame(wxHtmlHelpData* data)
{
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    if (!frame)
        return frame;
    // Until a page gives it its own title.
    if (frame->GetTitle().empty())
        frame->SetTitle(_("Help"));
    const wxRect area = GetWorkAreaOf(frame);
    wxRect rect = frame->GetRect();
    rect.width = std::min(rect.width, area.width);
    rect.height = std::min(rect.height, area.height);
    // A frame without a kept position opens in the middle of the work area.
    if (rect.x < area.x || rect.y < area.y || !area.Contains(rect)) {
        rect.x = area.x + (area.width - rect.width) / 2;
        rect.y = area.y + (area.height - rect.height) / 2;
    }
    frame->SetSize(FitRectInside(rect, area));
    PrepareFirstShow(frame);
    return frame;
}
