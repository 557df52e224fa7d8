#include "widgets/FindDialogLink.h"

#include <wx/dialog.h>
#include <wx/intl.h>

#include <gtk/gtk.h>

namespace {

// Whether the control sits in a dialog shown modally: GTK then sends every key and click meant for
// another window of the program to that dialog's focused control instead.
bool InModalDialog(wxWindow* owner)
{
    auto* dialog = wxDynamicCast(wxGetTopLevelParent(owner), wxDialog);
    return dialog && dialog->IsModal();
}

// The dialog's grab holds for the windows of its window group, which every window joins by default; a
// find box of a window group of its own is left out of it and gets its keys and clicks as a modeless box
// does over the main window, while the main window behind stays shut out.
void KeepOutOfModalGrab(wxTopLevelWindow* box)
{
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(box->GetHandle()));
    g_object_unref(group); // the window holds it
}

} // namespace

bool FindDialogLink::Open(wxWindow* owner, wxFindReplaceData* data,
                          std::function<void(wxFindDialogEvent&)> onEvent)
{
    if (m_dialog)
        return false;
    auto* dialog = new wxFindReplaceDialog(owner, data, _("Find Text"), 0);
    m_dialog = dialog;
    if (InModalDialog(owner))
        KeepOutOfModalGrab(dialog);
    for (const auto& type :
         {wxEVT_FIND, wxEVT_FIND_NEXT, wxEVT_FIND_REPLACE, wxEVT_FIND_REPLACE_ALL, wxEVT_FIND_CLOSE})
        dialog->Bind(type, onEvent);
    dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == dialog && m_dialog == dialog)
            m_dialog = nullptr;
        event.Skip();
    });
    dialog->Show();
    return true;
}

void FindDialogLink::Handle(wxFindDialogEvent& event, const Find& find,
                            const std::function<void()>& findAgain)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_FIND) {
        const int flags = event.GetFlags();
        find(event.GetFindString(), flags & wxFR_DOWN, flags & wxFR_MATCHCASE, flags & wxFR_WHOLEWORD);
    } else if (type == wxEVT_FIND_NEXT) {
        if (m_dialog)
            findAgain();
    } else if (type == wxEVT_FIND_CLOSE) {
        wxFindReplaceDialog* dialog = event.GetDialog();
        if (dialog == m_dialog)
            m_dialog = nullptr;
        if (dialog)
            dialog->Destroy();
    }
}

void FindDialogLink::Close()
{
    if (wxFindReplaceDialog* dialog = m_dialog) {
        m_dialog = nullptr;
        delete dialog;
    }
}
