// The printout of a report-style list view: its column headings in bold and the items' texts, column by
// column.
#pragma once

#include "widgets/ControlPrintout.h"

class CVmListView;

class VmListViewPrintout : public ControlPrintout {
public:
    // The list must outlive the printout; its page setup data gives the margins.
    explicit VmListViewPrintout(CVmListView* list);

    int GetColumnCount() const override;
    size_t GetRowCount() const override;
    // Every column the list can describe has a header, even an empty one.
    bool GetHeader(int column, wxString* title, int* width) const override;
    wxString GetCell(size_t row, int column) const override;
    bool SkipsEmptyCells() const override { return false; }

protected:
    wxFont GetFallbackFont() const override;

private:
    CVmListView* m_list;
};
