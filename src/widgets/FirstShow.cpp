#include "widgets/FirstShow.h"

#include <wx/bookctrl.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// Until the toolkit first shows a page of a book, the page keeps a window's small default size, and so
// do the windows inside it: a scroll bar laid out in that size has no room for itself, and says so on
// standard error. The pages get the book's room meanwhile; the toolkit gives each its exact room when
// it shows it.
void SizeBookPages(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* book = wxDynamicCast(child, wxBookCtrlBase)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                wxSize size = page->GetSize();
                size.IncTo(book->GetClientSize());
                page->SetSize(size);
                page->Layout();
            }
        }
        SizeBookPages(child);
    }
}

} // namespace

void PrepareFirstShow(wxTopLevelWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || gtk_widget_get_realized(widget))
        return;
    window->Layout();
    SizeBookPages(window);
    // The size it has now, also when an earlier call gave it another one.
    GtkAllocation allocation;
    const wxSize size = window->GetSize();
    allocation.x = 0;
    allocation.y = 0;
    allocation.width = std::max(size.x, 2);
    allocation.height = std::max(size.y, 1);
    gtk_widget_set_allocation(widget, &allocation);
}
