/*
 * Answers the printing base's questions by asking the list anew each time, so no counts, texts or
 * widths are kept here.
 */
#include "widgets/TreeListPrintout.h"

#include <algorithm>
#include <climits>

#include "widgets/TreeList.h"

TreeListPrintout::TreeListPrintout(TreeList* list) : ControlPrintout(&list->GetPageSetupData()), m_list(list)
{
}

int TreeListPrintout::GetColumnCount() const
{
    return m_list->GetColumnCount();
}

size_t TreeListPrintout::GetRowCount() const
{
    // A negative count would turn into a huge size_t, so it becomes 0 first.
    return size_t(std::max<int64_t>(m_list->GetItemCount(), 0));
}

bool TreeListPrintout::GetHeader(int column, wxString* title, int* width) const
{
    *title = m_list->GetColumnTitle(column);
    // A titled column returns before *width is written, leaving the caller's value.
    if (!title->empty())
        return true;
    *width = int(std::clamp<int64_t>(m_list->GetMaxItemWidth(column), 0, INT_MAX / 4));
    return false;
}

wxString TreeListPrintout::GetCell(size_t row, int column) const
{
    return m_list->GetItemText(int64_t(row), column);
}

wxFont TreeListPrintout::GetFallbackFont() const
{
    return m_list->GetFont();
}
