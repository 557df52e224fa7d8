#pragma once

#include <vector>

#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// The program's own images, compiled into it as SVG texts and drawn at whatever size a window asks for, so
// tool bars and buttons stay sharp at any scale. Windows look them up by the names they have always used,
// "../wx/art/<name>.xpm" or the shorter "art/<name>.xpm" (both name the same image), and "jxico.xpm" for the
// program icon. Any other name has no image.

// The image called `name`; its default size is `size`, or the image's own size (16 by 16, 24 by 24 for the
// view-context buttons) when `size` is wxDefaultSize. An empty bundle (IsOk() false) when no image has that
// name.
wxBitmapBundle GetArtBundle(const wxString& name, const wxSize& size = wxDefaultSize);

// The image drawn at `size` (its own size for wxDefaultSize); wxNullBitmap when no image has that name.
wxBitmap GetArtBitmap(const wxString& name, const wxSize& size = wxDefaultSize);

// True when an image has that name.
bool HasArt(const wxString& name);

// Every image name in its long form ("../wx/art/<name>.xpm", then "jxico.xpm"), sorted.
const std::vector<wxString>& ArtNames();

// The program icon in the sizes a window manager picks from (16 to 256 pixels).
wxIconBundle GetProgramIconBundle();

class wxMenu;
class wxMenuItem;
// Appends a menu item showing the image called `image` (none when no image has that name).
wxMenuItem* AppendMenuItemWithImage(wxMenu* menu, int id, const wxString& label, const wxString& help,
                                    const wxString& image);
