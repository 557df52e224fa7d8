#include "app/JxFrameGui.h"

#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/statusbr.h>
#include <wx/thread.h>

#include "app/JxFrame.h"
#include "run/ContextHitInfo.h"
#include "widgets/SearchList.h"

namespace {

// Nothing on the worker may touch a window: its rows reach these calls through the window's own
// handling of what the worker reported.
void AssertGuiThread()
{
    wxASSERT_MSG(wxThread::IsMain(), "the run's reporting interface was called off the GUI thread");
}

} // namespace

void JxFrameGui::BeginRun(bool replace)
{
    AssertGuiThread();
    if (!m_frame)
        return;
    // With its progress dialog, a run on this thread shows its state there.
    if (!replace || !m_frame->m_options.showProgressWindow)
        m_frame->SetRunTool(replace ? ID_REPLACE : ID_SEARCH, true);
}

void JxFrameGui::EndRun(bool replace)
{
    AssertGuiThread();
    if (!m_frame)
        return;
    if (!replace || !m_frame->m_options.showProgressWindow)
        m_frame->SetRunTool(replace ? ID_REPLACE : ID_SEARCH, false);
    m_frame->m_resultsFilesOnly = false;
    m_frame->m_gaugeState.Hide();
    m_frame->SyncGauge();
}

int64_t JxFrameGui::InsertRow(const wxString& text, int level)
{
    SearchList* list = m_frame->m_results;
    if (!list)
        return -1;
    m_row.text = text;
    m_row.level = level;
    const int64_t current = list->GetCurrentRow();
    const int64_t row = list->InsertItem(m_row, !m_frame->m_loadTreeClosed);
    // Only "Scroll Results" follows the rows as they come. Otherwise the current row stays where the user
    // left it, none after a new run, so that Down or Home then starts at the first row rather than at a
    // last row out of sight.
    if (!m_frame->m_scrollResults)
        list->RestoreCurrentRow(current);
    return row;
}

void JxFrameGui::ShowRow(int64_t row)
{
    SearchList* list = m_frame->m_results;
    if (m_frame->m_scrollResults && list->IsItemShown(row))
        list->SetCurrentRow(row);
}

void JxFrameGui::AddLine(const wxString& text, int level)
{
    AssertGuiThread();
    if (!m_frame)
        return;
    const int64_t row = InsertRow(text, level);
    if (row >= 0)
        ShowRow(row);
}

void JxFrameGui::AddHitLine(const wxString& text, CContextHitInfo* record, int level)
{
    AssertGuiThread();
    if (!m_frame) {
        delete record;
        return;
    }
    const int64_t row = InsertRow(text, level);
    if (row < 0 || !m_frame->m_results->SetRowHitInfo(row, record))
        delete record;
    if (row >= 0)
        ShowRow(row);
    // A run on this thread keeps the window alive and stoppable between its hits; rows that came
    // from the worker are handled inside the window's own event handling already.
    if (!m_frame->IsHandlingRunEvents())
        m_frame->YieldDuringRun();
}

void JxFrameGui::AddRowUtf8(const char* bytes, uint32_t length, int level, CContextHitInfo* record)
{
    AssertGuiThread();
    SearchList* list = m_frame ? m_frame->m_results : nullptr;
    if (!list)
        return;
    // As InsertRow and ShowRow do for a row given as a string.
    const int64_t current = list->GetCurrentRow();
    const int64_t row = list->AppendRow(bytes, length, level, !m_frame->m_loadTreeClosed, record);
    if (!m_frame->m_scrollResults)
        list->RestoreCurrentRow(current);
    ShowRow(row);
}

void JxFrameGui::SetStatus(const wxString& text, int field)
{
    AssertGuiThread();
    if (!m_frame || !m_frame->m_statusBar)
        return;
    if (field >= 0 && field < m_frame->m_statusBar->GetFieldsCount())
        m_frame->m_statusBar->SetStatusText(text, field);
}
