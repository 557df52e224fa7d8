// The main window's side of the run's reporting interface: rows into the results list, the Search or
// Replace tool turned into Stop and back, the gauge hidden at the end, texts into the status bar.
// Every call comes on the GUI thread: directly from a run on the GUI thread, or from the window's
// handling of what a run on the worker reported (in batches, or as single thread events).
#pragma once

#include <cstdint>

#include "run/JxGuiInterface.h"
#include "widgets/TreeListItem.h"

class jxFrame;

class JxFrameGui : public JxGuiInterface {
public:
    explicit JxFrameGui(jxFrame* frame = nullptr) : m_frame(frame) {}
    void SetFrame(jxFrame* frame) { m_frame = frame; }

    void BeginRun(bool replace) override;
    void EndRun(bool replace) override;
    void AddLine(const wxString& text, int level) override;
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override;
    void SetStatus(const wxString& text, int field) override;
    // A row from a worker's batch: its text as UTF-8 in the list's encoding; the content of a record
    // given (null for a text row) moves into the list.
    void AddRowUtf8(const char* bytes, uint32_t length, int level, CContextHitInfo* record);

private:
    // Appends a row; its index, or -1 without a results list.
    int64_t InsertRow(const wxString& text, int level);
    void ShowRow(int64_t row);

    jxFrame* m_frame;   // not owned: the frame holds this object
    TreeListItem m_row; // reused, so a row's text is copied into kept storage
};
