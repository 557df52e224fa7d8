// Small helpers several windows share: the year for texts, extra accelerators, configuration writes
// only when a value changed, and fitting a one-column list to its width.
#pragma once

#include <wx/accel.h>
#include <wx/dynarray.h>
#include <wx/string.h>

class wxConfigBase;
class wxFrame;
class wxListCtrl;

// Owns its entries: adding stores a heap copy (n copies with a count); clearing or destroying the
// array deletes them.
WX_DECLARE_OBJARRAY(wxAcceleratorEntry, AcceleratorEntryArray);

// The current year in decimal.
wxString CurrentYearText();

// Gives the frame an accelerator table of exactly these entries. Shortcuts written in the menu labels
// are not part of it; they keep working through the menu bar.
void BuildAcceleratorTable(wxFrame* frame, const AcceleratorEntryArray& entries);

// When value differs from cached (strings compared with case): cached := value, value is written
// under key, and the result is true. Otherwise nothing is written and the result is false. A failed
// write is not reported: cached stays the value the dialog last confirmed.
bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, int& cached, int value);
bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, wxString& cached, const wxString& value);
bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, bool& cached, bool value);

// For a list with at least one row: row 0 becomes selected and focused, and column 0 takes the client
// width less a vertical scroll bar's width. A list without rows is left as it is.
void FitListCtrlColumn(wxListCtrl* list);
