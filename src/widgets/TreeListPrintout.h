// The printout of a tree list (and of the results list built on it): its column titles in bold and each
// row's text, as find and copy see it.
#pragma once

#include "widgets/ControlPrintout.h"

class TreeList;

class TreeListPrintout : public ControlPrintout {
public:
    // The list must outlive the printout; its page setup data gives the margins.
    explicit TreeListPrintout(TreeList* list);

    int GetColumnCount() const override;
    size_t GetRowCount() const override;
    // A column with an empty title has no header and is as wide as the list's widest row.
    bool GetHeader(int column, wxString* title, int* width) const override;
    wxString GetCell(size_t row, int column) const override;
    bool SkipsEmptyCells() const override { return true; }

protected:
    wxFont GetFallbackFont() const override;

private:
    TreeList* m_list;
};
