#pragma once
#include <wx/string.h>

// What the directory walk needs of the window while it runs. The walk lives in the core and runs
// without a display; the GUI implements these over its progress dialog and main window.

// The walk's progress dialog (the GUI wraps its wxProgressDialogEx).
class CWalkProgressDialog {
public:
    virtual ~CWalkProgressDialog() = default;
    // Shows the message with a moving bar; false when the user pressed Cancel.
    virtual bool Pulse(const wxString& message) = 0;
};

// The main window's status bar, whose first field repeats the walk's progress text.
class CWalkStatusBar {
public:
    virtual ~CWalkStatusBar() = default;
    virtual void SetStatusText(const wxString& text) = 0;
};

// Lets pending window events run while a walk without a dialog goes on, so that the Stop command
// can reach the cancel flag. The walk is on the stack meanwhile: the implementation (the main
// window) must refuse to close, or turn a close into a cancel, while a yield is under way, and
// must do nothing when it is asked again from inside one.
class CWalkEventYield {
public:
    virtual ~CWalkEventYield() = default;
    virtual void YieldForEvents() = 0;
};
