#pragma once
#include <wx/string.h>

#include "platform/Launcher.h"

// What the desktop associates with files: the program for a kind of file, opening a file, folder or
// address with its usual program, and showing a file in the file manager. All of it follows the
// user's desktop settings (the shared MIME database and mimeapps.list) through GIO.

// The program the desktop opens a kind of file with.
struct AssociatedProgram {
    wxString path;              // its full path; "" when there is none
    bool needsTerminal = false; // its desktop entry says Terminal=true: started alone it shows no window
};

// The program the desktop opens files with this extension with (".pdf"; the dot may be left out),
// found on PATH when the desktop names it bare; an empty path when the extension is unknown, no
// program is associated with it, or the program cannot be found.
AssociatedProgram GetAssociatedProgram(const wxString& extension);

// GetAssociatedProgram's path alone.
wxString GetAssociatedExecutable(const wxString& extension);

// Opens a file or folder with the program the desktop associates with it, started as the desktop
// starts it: from its desktop entry, in a terminal emulator when the entry asks for one (one GLib
// knows, else the one the system names "x-terminal-emulator"). False when there is none or it could
// not be started; reason then receives the desktop's explanation. With onEnd, the started program's
// end is reported to it (a program the desktop starts over D-Bus reports nothing).
bool OpenWithDefaultApplication(const wxString& path, wxString* reason = nullptr,
                                ProgramEndHandler onEnd = ProgramEndHandler());

// Opens an address ("https://...", "mailto:...") with the program the desktop uses for its scheme;
// false for a text that is not an address, or when no program could be started.
bool OpenUrl(const wxString& url);

// Shows a file or folder selected in its folder through the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus); when no file manager answers there, opens the
// folder holding it with the folder's default program instead. False when neither worked.
bool ShowInFileManager(const wxString& path);
