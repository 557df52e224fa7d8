#include "widgets/DialogFit.h"

#include "widgets/WindowGeometry.h"

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

namespace {

// The dialog's size with every control at its least size, its frame included. The sizer's own
// fitting sizes stop at the monitor's size and so never tell that a dialog is too large.
wxSize ContentWindowSize(wxDialog* dialog)
{
    wxSizer* sizer = dialog->GetSizer();
    return sizer ? dialog->ClientToWindowSize(sizer->GetMinSize()) : dialog->GetMinSize();
}

class WorkAreaLayoutAdapter : public wxStandardDialogLayoutAdapter {
public:
    // A property sheet scrolls page by page; its tabs and buttons stay. Unlike the toolkit's own
    // adapter, the controls move into the scrolled window before the sizer that places them does: a
    // sizer expects its windows inside its own window.
    bool DoLayoutAdaptation(wxDialog* dialog) override
    {
        auto* book = wxDynamicCast(dialog->GetContentWindow(), wxBookCtrlBase);
        if (!book || !dialog->GetSizer())
            return wxStandardDialogLayoutAdapter::DoLayoutAdaptation(dialog);
        wxWindowList scrolledPages;
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            wxWindow* page = book->GetPage(i);
            if (auto* scrolled = wxDynamicCast(page, wxScrolledWindow)) {
                scrolledPages.Append(scrolled);
                continue;
            }
            wxSizer* sizer = page->GetSizer();
            if (!sizer)
                continue;
            wxScrolledWindow* scrolled = CreateScrolledWindow(page);
            ReparentControls(page, scrolled);
            page->SetSizer(nullptr, false);
            scrolled->SetSizer(sizer);
            auto* holder = new wxBoxSizer(wxVERTICAL);
            holder->Add(scrolled, 1, wxEXPAND);
            page->SetSizer(holder);
            scrolledPages.Append(scrolled);
        }
        FitWithScrolling(dialog, scrolledPages);
        dialog->SetLayoutAdaptationDone(true);
        return true;
    }

    // Compared with the work area, not with the whole monitor, and with the dialog's frame counted.
    int MustScroll(wxDialog* dialog, wxSize& windowSize, wxSize& displaySize) override
    {
        windowSize = ContentWindowSize(dialog);
        windowSize.IncTo(dialog->GetSize());
        displaySize = GetWorkAreaOf(dialog).GetSize();
        int flags = 0;
        if (windowSize.y > displaySize.y)
            flags |= wxVERTICAL;
        if (windowSize.x > displaySize.x)
            flags |= wxHORIZONTAL;
        return flags;
    }

    // The scroll bars are drawn whenever there is more to see, not only while the pointer is over the
    // window: a form cut off at its edge must show that it goes on.
    wxScrolledWindow* CreateScrolledWindow(wxWindow* parent) override
    {
        // As large as what it will hold from the start: a page not shown is laid out only when it is
        // chosen, and a scroll bar first given the toolkit's small default size of a window has no
        // room for itself.
        wxSize size = parent->GetClientSize();
        if (wxSizer* sizer = parent->GetSizer())
            size.IncTo(sizer->GetMinSize());
        auto* scrolled = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, size,
                                              wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL | wxBORDER_NONE);
        if (GTK_IS_SCROLLED_WINDOW(scrolled->GetHandle()))
            gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled->GetHandle()), FALSE);
        // Hidden while the controls move in: controls moved into a shown window are hidden until the
        // next idle time, and a scroll before it (to the control that takes the focus) moves hidden
        // controls, which GTK reports on standard error. FitWithScrolling shows it.
        scrolled->Hide();
        return scrolled;
    }

    bool FitWithScrolling(wxDialog* dialog, wxScrolledWindow* scrolled) override
    {
        wxWindowList windows;
        windows.Append(scrolled);
        return FitWithScrolling(dialog, windows);
    }

    // The scrolled parts may become small; how large the dialog gets is FitDialogInsideWorkArea's
    // business.
    bool FitWithScrolling(wxDialog* dialog, wxWindowList& windows) override
    {
        for (wxWindow* window : windows) {
            auto* scrolled = wxDynamicCast(window, wxScrolledWindow);
            if (!scrolled)
                continue;
            scrolled->Show();
            const wxSize step = scrolled->ConvertDialogToPixels(wxSize(4, 8));
            scrolled->SetScrollRate(step.x, step.y);
            scrolled->SetMinSize(scrolled->ConvertDialogToPixels(wxSize(60, 40)));
        }
        if (wxSizer* sizer = dialog->GetSizer())
            sizer->SetSizeHints(dialog);
        return true;
    }
};

} // namespace

void EnableDialogFit(wxDialog* dialog)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        delete wxDialog::SetLayoutAdapter(new WorkAreaLayoutAdapter);
    }
    dialog->SetLayoutAdaptationMode(wxDIALOG_ADAPTATION_MODE_ENABLED);
}

void FitDialogInsideWorkArea(wxDialog* dialog)
{
    const wxRect area = GetWorkAreaOf(dialog);
    const wxRect before = dialog->GetRect();
    wxSize wanted = before.GetSize();
    wanted.IncTo(ContentWindowSize(dialog));
    if (dialog->CanDoLayoutAdaptation()) {
        dialog->DoLayoutAdaptation();
        // A scroll bar across takes room downwards from what fitted there, and one downwards room
        // across: the dialog grows by it where the work area lets it.
        if (wanted.x > area.width && wanted.y <= area.height)
            wanted.y += 2 * wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, dialog);
        if (wanted.y > area.height && wanted.x <= area.width)
            wanted.x += 2 * wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, dialog);
    }
    // A window manager could not place a dialog whose least size is larger than the work area.
    wxSize least = dialog->GetMinSize();
    if (least.x > area.width || least.y > area.height) {
        least.DecTo(area.GetSize());
        dialog->SetMinSize(least);
    }
    wanted.DecTo(area.GetSize());
    const wxPoint centre(before.x + before.width / 2, before.y + before.height / 2);
    const wxRect rect =
        FitRectInside(wxRect(centre.x - wanted.x / 2, centre.y - wanted.y / 2, wanted.x, wanted.y), area);
    if (rect != dialog->GetRect())
        dialog->SetSize(rect);
}
