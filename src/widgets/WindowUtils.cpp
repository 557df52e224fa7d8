#include "widgets/WindowUtils.h"

#include <wx/arrimpl.cpp>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include <algorithm>
#include <vector>

WX_DEFINE_OBJARRAY(AcceleratorEntryArray);

wxString CurrentYearText()
{
    return wxString::Format("%d", wxDateTime::Now().GetYear());
}

void BuildAcceleratorTable(wxFrame* frame, const AcceleratorEntryArray& entries)
{
    if (!frame)
        return;
    std::vector<wxAcceleratorEntry> table;
    table.reserve(entries.GetCount());
    for (size_t i = 0; i < entries.GetCount(); ++i)
        table.push_back(entries[i]);
    frame->SetAcceleratorTable(wxAcceleratorTable(int(table.size()), table.data()));
}

namespace {

template <typename T>
bool WriteIfChanged(wxConfigBase& config, const wxString& key, T& cached, const T& value)
{
    if (cached == value)
        return false;
    cached = value;
    config.Write(key, value);
    return true;
}

} // namespace

bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, int& cached, int value)
{
    return WriteIfChanged(config, key, cached, value);
}

bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, wxString& cached, const wxString& value)
{
    return WriteIfChanged(config, key, cached, value);
}

bool WriteConfigIfChanged(wxConfigBase& config, const wxString& key, bool& cached, bool value)
{
    return WriteIfChanged(config, key, cached, value);
}

void FitListCtrlColumn(wxListCtrl* list)
{
    if (!list || list->GetItemCount() == 0)
        return;
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The metric is -1 when the theme does not tell; and a negative width would not shrink the column
    // but ask the list to size it to its contents (-1, -2), so a list narrower than a scroll bar gets 0.
    const int scrollBar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list));
    list->SetColumnWidth(0, std::max(0, list->GetClientSize().GetWidth() - scrollBar));
}
