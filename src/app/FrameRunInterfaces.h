// What a run needs of the main window besides its rows: the questions and the busy cursor of a
// replace, the "Processing" progress dialog of a run on the GUI thread, quiet mode, the total size
// of the file list, and where thread events of a run go (the window). Questions and the dialog only
// ever come on the GUI thread: a run on the worker reports through the window's row batcher and is
// given no prompts.
#pragma once

#include <memory>

#include "run/RunInterfaces.h"

class jxFrame;
class wxProgressDialogEx;

class CFrameRunInterfaces : public IRunPrompts, public IRunProgress, public IRunHost {
public:
    explicit CFrameRunInterfaces(jxFrame& frame);
    ~CFrameRunInterfaces() override;
    CFrameRunInterfaces(const CFrameRunInterfaces&) = delete;
    CFrameRunInterfaces& operator=(const CFrameRunInterfaces&) = delete;

    // IRunPrompts: the replace confirmation, the Yes/No/Cancel questions, the Yes/Yes to All/No/No to
    // All/Cancel prompt and the error box, each shown modally over the main window.
    int ConfirmHit(const wxString& fileRow, const wxString& hitRow, const wxString& replaceRow) override;
    int AskYesNoCancel(QuestionKind kind, const wxString& text) override;
    int AskAll(AllKind kind, const wxString& text) override;
    bool ErrorBox(const wxString& text) override;
    void BeginBusy(bool replace) override;
    void EndBusy() override;

    // IRunProgress
    void Begin(int maximum) override;
    bool Update(int value, const wxString& message) override;
    void Show(bool show) override;
    void End() override;

    // IRunHost
    bool IsQuiet() const override;
    void SetQuiet() override;
    void AddToTotalSize(int64_t delta) override;
    wxEvtHandler* EventTarget() override;

private:
    jxFrame& m_frame;
    std::unique_ptr<wxProgressDialogEx> m_progress;
    int m_busy = 0;
};
