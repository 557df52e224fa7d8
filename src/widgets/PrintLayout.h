// How a printed list is cut into pages: every header and cell is measured, texts wider than the page are
// wrapped, rows are gathered into bands that fit a page's height and columns into groups that fit its
// width, and each band and group makes one page. The device is reached only through PrintSurface, so the
// arithmetic is checked with a made-up measurer and no printer or window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/object.h>
#include <wx/string.h>

struct PrintExtent {
    int width = 0;
    int height = 0;
};

// The device a printout measures and draws on, in logical units.
class PrintSurface {
public:
    virtual ~PrintSurface() = default;
    // Selects the normal or the bold font for what is measured and drawn next.
    virtual void SelectFont(bool bold) = 0;
    virtual PrintExtent Measure(const wxString& text) = 0;
    virtual void DrawText(const wxString& text, int x, int y) = 0;
};

// The rows and columns of the list being printed.
class PrintTableSource {
public:
    virtual ~PrintTableSource() = default;
    virtual int GetColumnCount() const = 0;
    virtual size_t GetRowCount() const = 0;
    // True with the column's title when the header is measured and drawn; false when it is not, the
    // column then being `*width` wide before its cells are measured.
    virtual bool GetHeader(int column, wxString* title, int* width) const = 0;
    virtual wxString GetCell(size_t row, int column) const = 0;
    // Whether empty cells are neither measured nor drawn.
    virtual bool SkipsEmptyCells() const = 0;
};

// The part of the page the rows go on, in logical units.
struct PrintArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One printed page: a band of rows in a group of columns.
class PrintColPageInfo : public wxObject {
public:
    PrintColPageInfo() = default;
    PrintColPageInfo(uint32_t row, uint32_t rows, uint32_t column, uint32_t columns)
        : firstRow(row), rowCount(rows), firstColumn(column), columnCount(columns)
    {
    }

    uint32_t firstRow = 0; // the row's index in the list
    uint32_t rowCount = 0;
    uint32_t firstColumn = 0;
    uint32_t columnCount = 0;
};

// Texts wrap after these characters, which stay at the end of their line.
extern const wchar_t* const kPrintWrapSeparators;

// The index of the last character of `text` that stays on its line when the text, `textWidth` wide, is
// put in `available`: the text's length when it fits; otherwise the line ends at the last separator that
// lets it fit, or, before the first separator, with as many characters as fit. 0 when not even one
// character fits: that character then takes the line alone, whole.
size_t FindWrapPosition(PrintSurface& surface, const wxString& text, int textWidth, int available);
// The number of lines the text takes when wrapped; an empty rest after a wrap adds none.
int CountWrappedLines(PrintSurface& surface, const wxString& text, int textWidth, int available);
// Draws the text wrapped, line below line, from (x, y).
void DrawWrappedText(PrintSurface& surface, const wxString& text, int x, int y, int textWidth, int available);

class PrintLayout {
public:
    // Space between columns and rows, and the part of the width a column may not take.
    static constexpr int kSpacing = 5;

    // Measures the list and lays its pages out in `area`; returns the number of pages. A list without
    // columns or without rows has none.
    size_t Paginate(PrintSurface& surface, const PrintTableSource& source, const PrintArea& area);
    // Draws the headers and cells of one page.
    void DrawPage(PrintSurface& surface, const PrintTableSource& source, const PrintArea& area,
                  const PrintColPageInfo& page) const;
    void Clear();

    size_t GetPageCount() const { return m_pages.size(); }
    const PrintColPageInfo& GetPage(size_t index) const { return m_pages[index]; }
    // One per column.
    const std::vector<int>& GetColumnWidths() const { return m_columnWidths; }
    // Entry 0 the header, entry r + 1 row r; each is lines × text height + kSpacing.
    const std::vector<int>& GetRowHeights() const { return m_rowHeights; }

private:
    void MeasureColumn(PrintSurface& surface, const PrintTableSource& source, int column, int available);
    void NoteHeight(size_t entry, bool firstColumn, int height, int lines);
    void DrawCell(PrintSurface& surface, const wxString& text, int x, int y, int available) const;

    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    std::vector<PrintColPageInfo> m_pages;
};
