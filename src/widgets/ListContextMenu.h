// What the program's lists share in their context menus.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxContextMenuEvent;
class wxMenu;
class wxWindow;

// The list commands: copy, select all, unselect all, print, print preview, print setup and find.
// findLabel carries the Find item's key, which differs between the lists.
void AppendListCommandItems(wxMenu* menu, const wxString& findLabel);

// Where the window's context menu opens, in its client coordinates: at the click, or in the middle of
// the window when the menu key gives no position.
wxPoint ContextMenuPosition(const wxWindow* window, const wxContextMenuEvent& event);
