// What Organize Favorites asks of the window that opened it: a favorite's job file opened in the
// favorite sheet and written back on OK, as that window's own command does it. The main window
// offers it; a dialog knows only this.
#pragma once

#include <wx/string.h>

class IFavoriteEditor {
public:
    virtual ~IFavoriteEditor() = default;
    // False when the file was not written: it is no job file, or the sheet was not confirmed.
    virtual bool EditFavorite(const wxString& path) = 0;
};
