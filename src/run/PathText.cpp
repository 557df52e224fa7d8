#include "run/PathText.h"

#include <wx/arrstr.h>
#include <wx/tokenzr.h>

wxString ReplaceLastPath(const wxString& pathText, const wxString& chosen)
{
    const wxArrayString entries = wxStringTokenize(pathText, ";", wxTOKEN_RET_EMPTY_ALL);
    if (entries.empty())
        return chosen;
    wxString path;
    for (size_t i = 0; i < entries.size(); ++i) {
        const wxString entry = i + 1 == entries.size() ? chosen : entries[i];
        if (entry.empty())
            continue;
        // Only between entries: a list that began with an empty entry does not begin with ";".
        if (!path.empty())
            path += ";";
        path += entry;
    }
    return path;
}
