/*
 * Ends the dialog around a clicked control with a fixed answer, through plain functions that any
 * dialog can bind. Each handler gives its id to EndWith, which takes the window from the event and
 * has EndDialogOf close the dialog.
 */
#include "dialogs/EndModalHandlers.h"

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/toplevel.h>

bool EndDialogOf(wxWindow* window, int id)
{
    auto* dialog = window ? dynamic_cast<wxDialog*>(wxGetTopLevelParent(window)) : nullptr;
    if (!dialog)
        return false;
    // EndModal is valid only during ShowModal; a modeless dialog keeps the id as its return code
    // and is hidden, not destroyed.
    if (dialog->IsModal()) {
        dialog->EndModal(id);
    } else {
        dialog->SetReturnCode(id);
        dialog->Hide();
    }
    return true;
}

namespace {

void EndWith(wxCommandEvent& event, int id)
{
    // A click from outside any dialog is someone else's to handle.
    if (!EndDialogOf(dynamic_cast<wxWindow*>(event.GetEventObject()), id))
        event.Skip();
}

} // namespace

void EndModalYes(wxCommandEvent& event)
{
    EndWith(event, wxID_YES);
}

void EndModalYesToAll(wxCommandEvent& event)
{
    EndWith(event, wxID_YESTOALL);
}

void EndModalNo(wxCommandEvent& event)
{
    EndWith(event, wxID_NO);
}

void EndModalNoToAll(wxCommandEvent& event)
{
    EndWith(event, wxID_NOTOALL);
}

void EndModalCancel(wxCommandEvent& event)
{
    EndWith(event, wxID_CANCEL);
}

void EndModalOk(wxCommandEvent& event)
{
    EndWith(event, wxID_OK);
}
