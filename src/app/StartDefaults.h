#pragma once
#include <functional>

#include <wx/string.h>

#include "platform/Associations.h"

// Settings whose defaults depend on the machine: which programs show a text file, a PDF file and a
// file's bytes, where the favorites live, and the folder a first start searches. The look-ups are
// parameters so that the rules can be checked without the desktop's real associations.

// Answers a question such as "the program called X on PATH" with a full path, or "" when there is none.
using ProgramLookup = std::function<wxString(const wxString&)>;

// Answers "the program the desktop opens files with this extension with".
using AssociationLookup = std::function<AssociatedProgram(const wxString& extension)>;

// The viewer used when "Default Viewer" is empty: the program the desktop opens plain text with (asked
// as the program for ".txt") when it shows a window of its own. A terminal program (Terminal=true)
// started alone shows nothing, so then the result is empty: the viewer command hands the file to the
// desktop, which starts that program in a terminal. Without any program, "xdg-open", which hands the
// file to whatever the desktop chooses.
wxString DefaultViewerCommand(const AssociationLookup& associatedProgram);
wxString DefaultViewerCommand();

// The "Binary Editor" command. A stored value naming a path (holding "/") is the user's and stays as it
// is, even when that program is gone. Otherwise the first of the hex editors ghex, okteta and bless
// found on PATH, quoted, with the file ("%path%" quoted) as its argument; "" when none is installed,
// so that the command says which setting to fill in.
wxString BinaryEditorCommand(const wxString& stored, const ProgramLookup& findOnPath);
wxString BinaryEditorCommand(const wxString& stored);

// The "PDF Viewer" command: without an associated program that shows a window, the stored value;
// otherwise the associated program quoted, the page argument /A "page=%page%" when its path holds
// "Acro" (in that case), and "%path%" quoted. Such an association found at start always wins over the
// stored value.
wxString PdfViewerCommand(const wxString& stored, const AssociatedProgram& associated);

// The favorites folder when "Favorites Path" is empty: "Quillmark/Favorites" in the home folder.
wxString DefaultFavoritesFolder();

// The folder the path field shows at a first start: the user's home folder, without a trailing "/"
// (the program's own folder holds nothing a user would search).
wxString FirstStartFolder();
