// The Context command: a hit shown, and edited, in its file.
#include "app/JxFrame.h"
#include "dialogs/ViewContextDlg.h"
#include "widgets/SearchList.h"

namespace {

// The results list's rows and hit records as the dialog steps through them; rows a running
// search appends meanwhile are seen as they come.
class SearchListHits : public ContextHitList {
public:
    explicit SearchListHits(const SearchList& list) : m_list(list) {}
    int64_t GetRowCount() const override { return m_list.GetItemCount(); }
    const CContextHitInfo* GetHit(int64_t row) const override { return m_list.GetRowHitInfo(row); }

private:
    const SearchList& m_list;
};

} // namespace

void jxFrame::OnViewContext(wxCommandEvent& event)
{
    m_menuOpen = false;
    const int64_t current = m_results->GetCurrentRow();
    const CContextHitInfo* hit = current >= 0 ? m_results->GetRowHitInfo(current) : nullptr;
    if (hit && hit->line == 0) {
        // A hit without lines (a file searched as binary) has nothing to show as text.
        OpenWithViewer(event);
        return;
    }
    int64_t row = -1;
    if (hit) {
        row = current;
    } else if (current >= 0) {
        const int64_t header = m_results->FindFileRow(current);
        if (header < 0)
            return;
        row = header + 1;
    }

    SearchListHits hits(*m_results);
    ViewContextDlg dlg(this, ID_VIEW_CONTEXT_DLG, _("View Context"));
    dlg.m_extractionFolder = m_options.extractionFolder;
    dlg.m_filePath = m_results->GetRowFilePath();
    dlg.m_hits = &hits;
    dlg.m_currentRow = row;
    dlg.ShowModal();
}

void jxFrame::OnUpdateViewContext(wxUpdateUIEvent& event)
{
    event.Enable(m_reporter.GetFilesListed() != 0);
}
