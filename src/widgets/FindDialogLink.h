// The find dialog of one of the program's own controls (lists, check list, text view).
#pragma once

#include <functional>

#include <wx/fdrepdlg.h>

class wxWindow;

// At most one dialog is open per control. The toolkit makes the control's top-level window the
// dialog's parent, and that window never hands the dialog's events down to the control: they are
// taken at the dialog itself, where they also stay away from a find dialog of the window's own. The
// dialog would outlive the control, together with the control's find data, so the control closes it
// in its destructor.
class FindDialogLink {
public:
    using Find = std::function<void(const wxString& text, bool down, bool matchCase, bool wholeWord)>;

    FindDialogLink() = default;
    FindDialogLink(const FindDialogLink&) = delete;
    FindDialogLink& operator=(const FindDialogLink&) = delete;
    ~FindDialogLink() { Close(); }

    // Opens and shows the dialog over data; its events go to onEvent. False, and nothing opened, when
    // the control's dialog is already open.
    bool Open(wxWindow* owner, wxFindReplaceData* data, std::function<void(wxFindDialogEvent&)> onEvent);

    // The usual answer to the dialog's events: Find searches with the event's text and flags, Find Next
    // (only while the dialog is open) searches again from the control's find data, Close lets the dialog
    // go.
    void Handle(wxFindDialogEvent& event, const Find& find, const std::function<void()>& findAgain);

    // Destroys an open dialog at once.
    void Close();

    wxFindReplaceDialog* Get() const { return m_dialog; }

private:
    wxFindReplaceDialog* m_dialog = nullptr; // owned by the toolkit; destroyed on its close or by Close()
};
