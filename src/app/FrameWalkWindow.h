// What the main window lends a directory walk: the "Getting file list" progress dialog (when "Show
// Progress Dialog" is on), status-bar field 0 for the walk's progress texts, and a yield that lets the
// window's events run while a walk without a dialog goes on. The yield refuses to be entered again
// from inside itself; the window refuses to close while a walk is going on, so nothing the walk
// holds on its stack goes away under it.
#pragma once

#include <cstdint>

#include "app/FileListBuilder.h"
#include "filemodel/WalkProgress.h"

class jxFrame;

class CFrameWalkWindow : public IFileListWalkWindow, public CWalkStatusBar, public CWalkEventYield {
public:
    explicit CFrameWalkWindow(jxFrame& frame) : m_frame(frame) {}

    std::unique_ptr<CWalkProgressDialog> OpenWalkProgress() override;
    CWalkStatusBar* GetWalkStatusBar() override { return this; }
    CWalkEventYield* GetWalkEventYield() override { return this; }

    // A walk reports every folder; the bar shows a text at most every 100 ms, and the last one when
    // the walk ends. The yield runs the window's events at most every 10 ms.
    void SetStatusText(const wxString& text) override;
    void YieldForEvents() override;
    void BeginWalk();
    void EndWalk();

private:
    void Show(const wxString& text);

    jxFrame& m_frame;
    bool m_yielding = false;
    int64_t m_lastStatusMs = 0;
    int64_t m_lastYieldMs = 0;
    wxString m_pendingStatus;
    bool m_statusPending = false;
};
