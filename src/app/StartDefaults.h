#pragma once
#include <functional>

#include <wx/string.h>

// Settings whose defaults depend on the machine: which programs show a text file, a PDF file and a
// file's bytes, and where the favorites live. The look-ups are parameters so that the rules can be
// checked without the desktop's real associations.

// Answers a question such as "the program for .txt" or "the program called X on PATH" with a full
// path, or "" when there is none.
using ProgramLookup = std::function<wxString(const wxString&)>;

// The viewer used when "Default Viewer" is empty: the program the desktop opens plain text with
// (asked as the program for ".txt"), else "xdg-open", which hands the file to whatever the desktop
// chooses.
wxString DefaultViewerCommand(const ProgramLookup& associatedProgram);
wxString DefaultViewerCommand();

// The "Binary Editor" command. A stored value naming a path (holding "/") is the user's and stays as it
// is, even when that program is gone. Otherwise the hex editor is looked for on PATH under its bare
// name, and when it is not there the bare name stands, to be found if it is installed later. The
// result is the program quoted, then "%path%" quoted, then /s%start% and /l%length%.
wxString BinaryEditorCommand(const wxString& stored, const ProgramLookup& findOnPath);
wxString BinaryEditorCommand(const wxString& stored);

// The "PDF Viewer" command: without an associated program the stored value; otherwise the associated
// program quoted, the page argument /A "page=%page%" when its path holds "Acro" (in that case), and
// "%path%" quoted. An association found at start always wins over the stored value.
wxString PdfViewerCommand(const wxString& stored, const wxString& associated);

// The favorites folder when "Favorites Path" is empty: "Quillmark/Favorites" in the home folder.
wxString DefaultFavoritesFolder();
