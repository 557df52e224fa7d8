// What screen readers are told about the program's controls. GTK tells them through ATK, which the
// toolkit does not reach: wxWindow::SetName only names the window inside the program, and there is no
// wxAccessible on GTK. So the names are set on the ATK objects of the control's own GTK widgets.
#pragma once

#include <functional>

#include <wx/string.h>

class wxStaticText;
class wxWindow;

// Names the control and the widget inside it that takes the keyboard focus (a combo box's entry, the
// drawing area of a panel or of an owner-drawn list), which is what a screen reader reads on focus.
void SetAccessibleName(wxWindow* control, const wxString& name);

// The name a screen reader reads when the control has the focus (empty when it has none).
wxString GetAccessibleName(wxWindow* control);

// The control is named by the text of the label beside it (without its mnemonic), and the label and the
// control are related as label and labelled.
void NameAfterLabel(wxWindow* control, wxStaticText* label);

// A control that shows no text of its own (a picture button, a radio button whose text is a label
// beside it) is named by its tooltip.
void NameAfterToolTip(wxWindow* control);

// Keeps the name of an owner-drawn list on what its current row says, so that a screen reader reads
// the row the user is on: currentText gives the current row's text, or the list's own title when no
// row is current. The name follows at idle time, and only when it changed (a run adds rows fast).
void FollowCurrentRow(wxWindow* list, std::function<wxString()> currentText);

// The same for a list control: the current item's columns, joined by ", ", else the first column's
// title.
void FollowCurrentItem(wxWindow* listCtrl);
