// How the program's dialogs meet the screen: a dialog opens at a size that shows all its controls and
// lies inside the work area of its monitor; where the work area is too small for that (a small screen,
// a large scale), its content scrolls (each page of a property sheet on its own) and its buttons stay.
#pragma once

class wxDialog;

// Lets the dialog's content scroll when it does not fit (the toolkit's layout adaptation, with the
// program's adapter installed once for all dialogs).
void EnableDialogFit(wxDialog* dialog);

// Before a dialog is shown: makes its content scroll when the dialog with all its controls is larger
// than the work area, then gives it the larger of its size and the size that shows all its controls,
// no larger than the work area, and moves it inside the work area, its centre kept where it can be.
void FitDialogInsideWorkArea(wxDialog* dialog);
