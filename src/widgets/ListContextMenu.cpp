/*
 * Fills a list's context menu with the shared commands and works out where it opens. The items
 * carry the toolkit's standard ids and no handlers are bound here, so the window that shows the
 * menu has to answer them.
 */
#include "widgets/ListContextMenu.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "art/Art.h"

void AppendListCommandItems(wxMenu* menu, const wxString& findLabel)
{
    AppendMenuItemWithImage(menu, wxID_COPY, _("&Copy\tCtrl+C"), _("Copy to clipboard"),
                            "../wx/art/copy.xpm");
    menu->Append(wxID_SELECTALL, _("Select &All\tCtrl+A"));
    menu->Append(wxID_REVERT, _("&Unselect All\tCtrl+U"));
    menu->AppendSeparator();
    AppendMenuItemWithImage(menu, wxID_PRINT, _("&Print\tCtrl+P"), _("Print"), "../wx/art/print.xpm");
    AppendMenuItemWithImage(menu, wxID_PREVIEW, _("Print Pre&view"), _("Print Preview"),
                            "../wx/art/printpreview.xpm");
    menu->Append(wxID_PRINT_SETUP, _("P&rint Setup"));
    menu->AppendSeparator();
    AppendMenuItemWithImage(menu, wxID_FIND, findLabel, _("Find"), "../wx/art/find.xpm");
}

wxPoint ContextMenuPosition(const wxWindow* window, const wxContextMenuEvent& event)
{
    const wxPoint at = event.GetPosition();
    // The menu key leaves the position at its default; a client area of 300 by 200 then gives
    // (150, 100). A click comes in screen coordinates and is converted below.
    if (at == wxDefaultPosition) {
        const wxSize client = window->GetClientSize();
        return wxPoint(client.x / 2, client.y / 2);
    }
    return window->ScreenToClient(at);
}
