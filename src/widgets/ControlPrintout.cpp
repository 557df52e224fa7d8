/*
 * Prints and previews the program's lists. The toolkit asks ControlPrintout for its page range and
 * then for single pages; the first such request with a device context lays out the whole list, and
 * later ones reuse that layout. Measuring and drawing go through a PrintSurface made for the
 * device context at hand, under the same mapping, so that page breaks match what is drawn. The
 * free functions below wrap this in the print, preview and page setup commands and carry the
 * printer settings between the list and the dialogs.
 */
#include "widgets/ControlPrintout.h"
#include "widgets/FirstShow.h"
#include "widgets/WindowGeometry.h"

#include <algorithm>
#include <climits>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

wxString MakerWebAddress()
{
    // With false, Get does not create a configuration when there is none; the address is then
    // empty.
    wxConfigBase* config = wxConfigBase::Get(false);
    return config ? config->Read("Maker Web Address", wxString()) : wxString();
}

// Both fonts come from the same base, so they differ in weight alone. SelectFont relies on the
// order: normal first, bold second.
std::pair<wxFont, wxFont> MakePrintFonts(wxDC& dc, const wxFont& fallback)
{
    wxFont font = dc.GetFont();
    if (!font.IsOk())
        font = fallback.IsOk() ? fallback : *wxNORMAL_FONT;
    wxFont normal = font;
    normal.SetWeight(wxFONTWEIGHT_NORMAL);
    wxFont bold = font;
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    return {normal, bold};
}

// ---- DcPrintSurface

DcPrintSurface::DcPrintSurface(wxDC& dc, const wxFont& fallback)
    : m_dc(dc), m_fonts(MakePrintFonts(dc, fallback))
{
}

void DcPrintSurface::SelectFont(bool bold)
{
    m_dc.SetFont(bold ? m_fonts.second : m_fonts.first);
}

PrintExtent DcPrintSurface::Measure(const wxString& text)
{
    PrintExtent extent;
    m_dc.GetTextExtent(text, &extent.width, &extent.height);
    return extent;
}

void DcPrintSurface::DrawText(const wxString& text, int x, int y)
{
    m_dc.DrawText(text, x, y);
}

// ---- ControlPrintout

ControlPrintout::ControlPrintout(wxPageSetupDialogData* pageSetup)
    : wxPrintout(wxEmptyString), m_pageSetup(pageSetup)
{
}

ControlPrintout::~ControlPrintout() = default;

bool ControlPrintout::HasPage(int page)
{
    return page >= 1 && size_t(page) <= Paginate(false);
}

void ControlPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    // The toolkit counts pages in int, so a larger count is capped. Without pages the range is 1
    // to 0, which is why the list commands turn empty lists away beforehand.
    const int pages = int(std::min<size_t>(Paginate(false), INT_MAX));
    *minPage = 1;
    *maxPage = pages;
    *selPageFrom = 1;
    *selPageTo = pages;
}

wxFont ControlPrintout::GetFallbackFont() const
{
    return *wxNORMAL_FONT;
}

std::unique_ptr<PrintSurface> ControlPrintout::MakeSurface(wxDC& dc)
{
    return std::make_unique<DcPrintSurface>(dc, GetFallbackFont());
}

void ControlPrintout::MapToMargins()
{
    // One logical unit is as large on paper as a pixel on the screen, from the margins' corner.
    if (m_pageSetup)
        MapScreenSizeToPageMargins(*m_pageSetup);
    else
        MapScreenSizeToPage();
}

// The rectangle is in logical units of the current mapping, so MapToMargins must have run on the
// device context first.
PrintArea ControlPrintout::MarginsArea()
{
    const wxRect rect = m_pageSetup ? GetLogicalPageMarginsRect(*m_pageSetup) : GetLogicalPageRect();
    return PrintArea{rect.x, rect.y, rect.width, rect.height};
}

size_t ControlPrintout::Paginate(bool reset)
{
    if (reset)
        m_layout.Clear();
    // The page count doubles as the "already laid out" mark, so a layout without pages is tried
    // again at each call.
    if (m_layout.GetPageCount() > 0)
        return m_layout.GetPageCount();
    wxDC* dc = GetDC();
    // Nothing can be measured yet; the count returned is 0 and a later call with a device context
    // does the layout.
    if (!dc)
        return m_layout.GetPageCount();
    MapToMargins();
    const std::unique_ptr<PrintSurface> surface = MakeSurface(*dc);
    return m_layout.Paginate(*surface, *this, MarginsArea());
}

// Sets no mapping itself: the caller must have mapped to the margins, as OnPrintPage does.
void ControlPrintout::PrintPageContent(wxDC& dc, const PrintColPageInfo& page)
{
    const std::unique_ptr<PrintSurface> surface = MakeSurface(dc);
    m_layout.DrawPage(*surface, *this, MarginsArea(), page);
}

bool ControlPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    // A list without pages shows an empty sheet in the preview.
    if (page < 1 || size_t(page) > Paginate(false))
        return true;
    // Needed even after Paginate, which returns early once the layout exists, and because the
    // frame of the page before has left the mapping at the whole page.
    MapToMargins();
    // The toolkit counts pages from 1, the layout from 0.
    PrintPageContent(*dc, m_layout.GetPage(size_t(page) - 1));
    DrawPageFrame(*dc, page);
    return true;
}

// Switches the mapping from the margins to the whole page, so it must follow the page's content.
// It selects no font and writes in the one the device context holds by then.
void ControlPrintout::DrawPageFrame(wxDC& dc, int page)
{
    MapScreenSizeToPage();
    const wxRect area = GetLogicalPageRect();
    const int width = area.width;
    const int height = area.height;
    wxCoord w = 0, h = 0;

    dc.DrawText(wxString::Format(_("PAGE %d"), page), 0, 0);
    const wxString now = wxDateTime::Now().Format("%c");
    dc.GetTextExtent(now, &w, &h);
    // Right-aligned by the measured width: on a page 800 units wide, a text of 150 starts at 650.
    dc.DrawText(now, width - w, 0);
    const wxString address = MakerWebAddress();
    if (!address.empty()) {
        dc.GetTextExtent(address, &w, &h);
        dc.DrawText(address, width - w, height - h);
    }
    const wxString name = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Quillmark");
    dc.GetTextExtent(name, &w, &h);
    dc.DrawText(name, 0, height - h);
}

// ---- the list commands

namespace {

// The toolkit takes a document without pages for a fault of the program (an assertion, then an error),
// in printing and in the preview alike: such a list is neither printed nor previewed.
bool HasNothingToPrint(const wxPrintout* printout)
{
    // A null pointer or a printout of another class fails the cast and counts as having something
    // to print.
    const auto* list = dynamic_cast<const ControlPrintout*>(printout);
    return list && list->IsEmpty();
}

} // namespace

void PrintListPrintout(wxWindow* parent, wxPrintData& printData, wxPrintout& printout)
{
    if (HasNothingToPrint(&printout))
        return;
    wxPrintDialogData data(printData);
    wxPrinter printer(&data);
    // Print returns false for a cancel as well as for a failure, so the last error has to tell
    // them apart.
    if (printer.Print(parent, &printout, true))
        printData = printer.GetPrintDialogData().GetPrintData();
    else if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        wxMessageBox(_("There was a problem printing.\nPerhaps your current printer is not set correctly?"),
                     _("Printing"), wxOK, parent);
}

namespace {

// The print preview's frame, whose tool row fits the work area: where the screen is narrow, the row
// leaves out the buttons to the first and last page, then the page number.
class FittingPreviewFrame : public wxPreviewFrame {
public:
    using wxPreviewFrame::wxPreviewFrame;

    // Called from the frame's Initialize. Tries the full row, then the two shorter ones, and stops
    // at the first that fits; the shortest stays even when it is still too wide.
    void CreateControlBar() override
    {
        const int room = GetWorkAreaOf(this).width;
        long buttons = wxPREVIEW_DEFAULT;
        if (m_printPreview->GetPrintoutForPrinting())
            buttons |= wxPREVIEW_PRINT;
        for (long leftOut : {0L, long(wxPREVIEW_FIRST | wxPREVIEW_LAST),
                             long(wxPREVIEW_FIRST | wxPREVIEW_LAST | wxPREVIEW_GOTO)}) {
            // Null on the first pass, the row that was too wide on later ones; deleting it also
            // removes it from the frame's children.
            delete m_controlBar;
            m_controlBar = new wxPreviewControlBar(m_printPreview, buttons & ~leftOut, this);
            m_controlBar->CreateButtons();
            if (m_controlBar->GetBestSize().x <= room)
                break;
        }
    }
};

} // namespace

void PreviewListPrintouts(wxWindow* parent, const wxPrintData& printData, wxPrintout* shown,
                          wxPrintout* forPrinting)
{
    if (HasNothingToPrint(shown)) {
        // No preview object exists yet to take the printouts over, so they are deleted here.
        delete shown;
        delete forPrinting;
        return;
    }
    wxPrintDialogData data(printData);
    auto* preview = new wxPrintPreview(shown, forPrinting, &data);
    if (!preview->IsOk()) {
        // The preview owns both printouts by now and deletes them with itself.
        delete preview;
        wxMessageBox(_("There was a problem previewing.\nPerhaps your current printer is not set correctly?"),
                     _("Previewing"), wxOK, parent);
        return;
    }
    // Most of the work area of the list's monitor, in its middle, under a title of its own.
    const wxRect area = GetWorkAreaOf(parent);
    // Multiplied before dividing, as 9 / 10 alone is 0 in integers. A work area 1920 wide gives
    // 1728, and the frame starts 96 from its left edge.
    const wxSize size(area.width * 9 / 10, area.height * 9 / 10);
    auto* frame = new FittingPreviewFrame(preview, parent, _("Print Preview"), wxDefaultPosition, size,
                                          wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame");
    // Builds the canvas and the tool row, so it must come before the frame is shown.
    frame->Initialize();
    frame->SetSize(FitRectInside(
        wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y),
        area));
    PrepareFirstShow(frame);
    frame->Show();
}

void ShowPageSetupDialog(wxPrintData& printData, wxPageSetupDialogData& pageSetup, wxWindow* parent)
{
    // The dialog starts from the list's current printer and paper. The print data travels inside
    // the page setup data, so it is copied in first and taken out last.
    pageSetup.SetPrintData(printData);
    wxPageSetupDialog dialog(parent, &pageSetup);
    dialog.ShowModal();
    pageSetup = dialog.GetPageSetupDialogData();
    printData = pageSetup.GetPrintData();
}

void InitListPageSetup(wxPageSetupDialogData& pageSetup, const wxPrintData& printData)
{
    pageSetup.SetPrintData(printData);
    // Each point holds two margins: x is left or right, y top or bottom.
    pageSetup.SetMarginTopLeft(wxPoint(15, 15));
    pageSetup.SetMarginBottomRight(wxPoint(15, 15));
}
