/*
 * Answers the base printout's questions about columns, rows, cells and font by asking the list at
 * each call, so nothing is cached here.
 */
#include "widgets/VmListViewPrintout.h"

#include <algorithm>

#include "widgets/VmListView.h"

VmListViewPrintout::VmListViewPrintout(CVmListView* list)
    : ControlPrintout(&list->GetPageSetupData()), m_list(list)
{
}

int VmListViewPrintout::GetColumnCount() const
{
    return m_list->GetColumnCount();
}

size_t VmListViewPrintout::GetRowCount() const
{
    return size_t(std::max(m_list->GetItemCount(), 0));
}

// A column the list can describe yields its title and leaves width untouched; only when GetColumn
// fails is width written and false returned.
bool VmListViewPrintout::GetHeader(int column, wxString* title, int* width) const
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    if (m_list->GetColumn(column, item)) {
        *title = item.GetText();
        return true;
    }
    *width = m_list->GetColumnWidth(column);
    return false;
}

wxString VmListViewPrintout::GetCell(size_t row, int column) const
{
    return m_list->GetItemText(long(row), column);
}

wxFont VmListViewPrintout::GetFallbackFont() const
{
    return m_list->GetFont();
}
