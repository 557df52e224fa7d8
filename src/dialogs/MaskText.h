// The texts behind the two mask editors: a mask list taken apart into rows and put back together,
// and one mask taken apart into the file mask dialog's choices and composed from them again.
// Everything composed here is read by ParseMaskList as the user meant it: folders are written
// with "/", and a "\" the user typed counts as "/".
#pragma once

#include "dialogs/ListButtonRow.h"

#include <wx/arrstr.h>
#include <wx/string.h>

// The rows of a ";"-separated mask list: an empty piece between two ";" (or before the first) is
// a row of its own; a ";" at the very end gives none.
wxArrayString SplitMaskList(const wxString& maskText);
// The rows that are not empty, joined with ";".
wxString JoinMaskList(const wxArrayString& rows);

// One mask as the file mask dialog shows it.
struct MaskParts {
    bool exclude = false;
    wxString fileText;
    wxString folderText;
    bool anyLevel = false;   // the folder may lie at any depth below the start folder
    bool subfolders = false; // the folder's subfolders count as well
};

// Takes a mask apart. A folder part of three characters or fewer keeps its "/*/" as typed.
MaskParts SplitMask(const wxString& mask);
// The mask for the choices. useFolder false ("All" chosen) or an empty folder text gives the file
// text alone and ignores both switches; an empty result stays empty even for an exclusion.
wxString ComposeMask(const MaskParts& parts, bool useFolder);

// Which of the list editor's buttons apply, given the number of rows and the selected row (-1 or
// an index past the end for none): the rule every list with the button row follows.
using MaskListButtons = ListButtonStates;
inline MaskListButtons MaskListButtonStates(long count, long selected)
{
    return ListButtonsFor(int(selected), int(count));
}
