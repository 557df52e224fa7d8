/*
 * Gives a window that is not yet realized an allocation of its own requested size, so GTK does not
 * start from the one-pixel default. It has to be called before the window is first shown.
 */
#include "app/FirstShow.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>

void PrepareFirstShow(wxTopLevelWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || gtk_widget_get_realized(widget))
        return;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // Only the toolkit's untouched allocation (one pixel wide) is replaced.
    if (allocation.width > 1)
        return;
    const wxSize size = window->GetSize();
    allocation.x = 0;
    allocation.y = 0;
    // At least 2, so a repeated call sees the allocation as already set.
    allocation.width = std::max(size.x, 2);
    allocation.height = std::max(size.y, 1);
    gtk_widget_set_allocation(widget, &allocation);
}
