#pragma once
#include <wx/string.h>

// What the desktop associates with files: the program for a kind of file, opening a file, folder or
// address with its usual program, and showing a file in the file manager. All of it follows the
// user's desktop settings (the shared MIME database and mimeapps.list) through GIO.

// The full path of the program the desktop opens files with this extension with (".pdf"; the dot may
// be left out), found on PATH when the desktop names it bare; "" when the extension is unknown, no
// program is associated with it, or the program cannot be found.
wxString GetAssociatedExecutable(const wxString& extension);

// Opens a file or folder with the program the desktop associates with it; false when there is none
// or it could not be started.
bool OpenWithDefaultApplication(const wxString& path);

// Opens an address ("https://...", "mailto:...") with the program the desktop uses for its scheme;
// false for a text that is not an address, or when no program could be started.
bool OpenUrl(const wxString& url);

// Shows a file or folder selected in its folder through the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus); when no file manager answers there, opens the
// folder holding it with the folder's default program instead. False when neither worked.
bool ShowInFileManager(const wxString& path);
