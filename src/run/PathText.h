// The job's path text: folders and files separated by ";".
#pragma once

#include <wx/string.h>

// The path text after the folder chooser: its last ";"-separated entry becomes the chosen folder, the
// other empty entries go, and the rest stay in their order.
wxString ReplaceLastPath(const wxString& pathText, const wxString& chosen);
