#pragma once
#include <cstdint>

#include <wx/string.h>

class wxEvtHandler;

// The questions, boxes and busy cursor of a run. Only ever called on the GUI thread: a run on
// the worker thread asks nothing.
class IRunPrompts {
public:
    enum QuestionKind { PerFile, ReadOnly, Binary };
    enum AllKind { Prepend, Append };

    virtual ~IRunPrompts() = default;
    // The replace confirmation for one hit; returns the wxID_* of the button pressed.
    virtual int ConfirmHit(const wxString& fileRow, const wxString& hitRow, const wxString& replaceRow) = 0;
    // A Yes/No/Cancel box; returns wxYES, wxNO or wxCANCEL.
    virtual int AskYesNoCancel(QuestionKind kind, const wxString& text) = 0;
    // Yes, Yes to All, No, No to All, Cancel; returns the wxID_* of the answer.
    virtual int AskAll(AllKind kind, const wxString& text) = 0;
    // An OK/Cancel error box; true when Cancel was chosen.
    virtual bool ErrorBox(const wxString& text) = 0;
    virtual void BeginBusy(bool replace) = 0;
    virtual void EndBusy() = 0;
};

// The progress window of a run on the GUI thread.
class IRunProgress {
public:
    virtual ~IRunProgress() = default;
    // Opens the window with the range 0..maximum.
    virtual void Begin(int maximum) = 0;
    // Moves the bar; an empty message keeps the one shown. False once the user cancelled.
    virtual bool Update(int value, const wxString& message) = 0;
    virtual void Show(bool show) = 0;
    // Closes the window.
    virtual void End() = 0;
};

// What the run needs of the main window itself.
class IRunHost {
public:
    virtual ~IRunHost() = default;
    virtual bool IsQuiet() const = 0;
    virtual void SetQuiet() = 0;
    // Adds a size change of a replaced file to the total size of the file list.
    virtual void AddToTotalSize(int64_t delta) = 0;
    // Where a run on the worker thread queues its events.
    virtual wxEvtHandler* EventTarget() = 0;
};
