// The button handlers that answer a question dialog with one identifier each. They are free
// functions so that any dialog binds them to its buttons; each ends the top-level dialog that holds
// the clicked button: a modal dialog leaves its loop with the identifier as result, a dialog shown
// without a loop takes it as return code and hides.
#pragma once

class wxCommandEvent;
class wxWindow;

void EndModalYes(wxCommandEvent& event);      // wxID_YES
void EndModalYesToAll(wxCommandEvent& event); // wxID_YESTOALL
void EndModalNo(wxCommandEvent& event);       // wxID_NO
void EndModalNoToAll(wxCommandEvent& event);  // wxID_NOTOALL
void EndModalCancel(wxCommandEvent& event);   // wxID_CANCEL
void EndModalOk(wxCommandEvent& event);       // wxID_OK

// Ends the dialog that window belongs to (the window itself when it is the dialog) with id. False,
// and nothing done, when the window lies in no dialog.
bool EndDialogOf(wxWindow* window, int id);
