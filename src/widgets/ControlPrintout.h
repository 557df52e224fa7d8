// The printout of the program's lists: pages of row bands and column groups (laid out by PrintLayout),
// each framed with its number, the date and time, the maker's web address and the program's name. The
// lists' printouts derive from it and hand it their rows and columns. Also the three list commands that
// use it: print, print preview and page setup.
#pragma once

#include <memory>
#include <utility>

#include <wx/cmndata.h>
#include <wx/font.h>
#include <wx/print.h>

#include "widgets/PrintLayout.h"

class wxDC;

// The maker's web address in every printed page's footer: the setting "Maker Web Address", empty
// (no address printed) unless the user or the installation sets one.
wxString MakerWebAddress();

// The dc's current font with normal and with bold weight; `fallback` stands in for a dc without one.
std::pair<wxFont, wxFont> MakePrintFonts(wxDC& dc, const wxFont& fallback = wxFont());

// PrintSurface on a device context with the two print fonts.
class DcPrintSurface : public PrintSurface {
public:
    DcPrintSurface(wxDC& dc, const wxFont& fallback);
    void SelectFont(bool bold) override;
    PrintExtent Measure(const wxString& text) override;
    void DrawText(const wxString& text, int x, int y) override;

private:
    wxDC& m_dc;
    std::pair<wxFont, wxFont> m_fonts;
};

class ControlPrintout : public wxPrintout, public PrintTableSource {
public:
    // The page setup data belongs to the list and must outlive the printout.
    explicit ControlPrintout(wxPageSetupDialogData* pageSetup);
    ~ControlPrintout() override;

    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    // The number of pages, laid out at the first call with a device context and kept until reset.
    virtual size_t Paginate(bool reset);
    // Draws the headers and rows of one page.
    virtual void PrintPageContent(wxDC& dc, const PrintColPageInfo& page);

    // Nothing to print: no columns or no rows.
    bool IsEmpty() const { return GetColumnCount() <= 0 || GetRowCount() == 0; }
    const PrintLayout& GetLayout() const { return m_layout; }

protected:
    // The font used when the device context has none of its own.
    virtual wxFont GetFallbackFont() const;
    // The surface the pages are measured and drawn on; tests measure with one of their own.
    virtual std::unique_ptr<PrintSurface> MakeSurface(wxDC& dc);

private:
    void MapToMargins();
    PrintArea MarginsArea();
    void DrawPageFrame(wxDC& dc, int page);

    PrintLayout m_layout;
    wxPageSetupDialogData* m_pageSetup;
};

// Print: the printer dialog over `parent`, then the printout's pages. On success the printer's data
// becomes `printData`; only an error (never a cancel) shows the problem box. A list printout without
// rows or columns prints nothing.
void PrintListPrintout(wxWindow* parent, wxPrintData& printData, wxPrintout& printout);
// Print preview in a frame of 90 % of the display, centred on `parent`; the preview takes both
// printouts (one shown, one for printing from the preview). A list printout without rows or columns
// shows no preview.
void PreviewListPrintouts(wxWindow* parent, const wxPrintData& printData, wxPrintout* shown,
                          wxPrintout* forPrinting);
// The page setup dialog on the list's data; whatever closes it, its data is taken back.
void ShowPageSetupDialog(wxPrintData& printData, wxPageSetupDialogData& pageSetup, wxWindow* parent);
// The page setup data of a list: its print data with every margin 15 mm.
void InitListPageSetup(wxPageSetupDialogData& pageSetup, const wxPrintData& printData);
