// Where the keyboard focus goes back to once a window in front has gone. Under GTK a window that a
// progress window disables loses its focused control for good (a control made insensitive drops the
// focus and never takes it back), and a window the desktop activates again after a dialog has no
// say in which control gets the keys: with no focused control the keys reach nothing, not even the
// window's key hook. So whoever shows such a window notes the focused control first and hands the
// focus back to it afterwards.
#pragma once

#include <map>

#include <wx/modalhook.h>
#include <wx/weakref.h>
#include <wx/window.h>

// Gives the focus to the window when it is still there, shown and enabled; false otherwise. Setting
// the focus in a window that is not the active one only marks the control the window hands the keys
// to once it is activated: the keys are never taken from another window.
bool ReturnFocusTo(wxWindow* window);

// Notes the control that has the focus when it is made and gives the focus back to it when it goes.
class ScopedFocusReturn {
public:
    ScopedFocusReturn();
    ~ScopedFocusReturn();
    ScopedFocusReturn(const ScopedFocusReturn&) = delete;
    ScopedFocusReturn& operator=(const ScopedFocusReturn&) = delete;

    wxWindow* GetNoted() const { return m_focus.get(); }

private:
    wxWeakRef<wxWindow> m_focus;
};

// While it is registered, every modal dialog (message and question boxes included) gives the focus
// back, when it closes, to the control that had it when the dialog opened.
class ModalFocusReturn : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    // By dialog: a hook that answers a dialog itself keeps the others from seeing it at all, and then
    // its Exit never comes; a dialog gone without one leaves an entry that the next one clears.
    std::map<wxDialog*, std::pair<wxWeakRef<wxDialog>, wxWeakRef<wxWindow>>> m_noted;
};
