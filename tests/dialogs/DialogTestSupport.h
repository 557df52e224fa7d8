// Helpers of the dialog tests: clicking a button as the toolkit reports a click, pressing Escape,
// and running a dialog's modal loop with an action inside it.
#pragma once

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/tooltip.h>

#include <functional>

namespace qmtest {

// What a modal loop returns when the action inside it left the dialog open.
constexpr int kStillOpen = -4242;

inline void Click(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A key as the dialog's key hook sees it with the focus on window.
inline void SendKeyHook(wxWindow* window, int keyCode)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = keyCode;
    key.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(key);
}

inline void PressEscape(wxWindow* window)
{
    SendKeyHook(window, WXK_ESCAPE);
}

// Shows the dialog modally and runs action inside its loop; a dialog the action did not end is
// ended with kStillOpen, so a broken answer fails the test rather than hanging it.
inline int RunModal(wxDialog& dialog, const std::function<void()>& action)
{
    dialog.CallAfter([&] {
        action();
        if (dialog.IsModal())
            dialog.EndModal(kStillOpen);
    });
    return dialog.ShowModal();
}

} // namespace qmtest
