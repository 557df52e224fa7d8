/*
 * Measures a table, cuts it into pages and draws them. Paginate must run first: it fills the
 * column widths and row heights and groups both into pages, and DrawPage later steps through the
 * same numbers to place the cells. Measuring and drawing both wrap through FindWrapPosition, so a
 * row's counted lines match its drawn ones while the surface, the texts and the area's width stay
 * the same. The font selected on the surface is shared state: bold for headers, normal for cells.
 */
#include "widgets/PrintLayout.h"

#include <algorithm>
#include <climits>

const wchar_t* const kPrintWrapSeparators = L"\t\r\n -_.,;?!|";

namespace {

bool IsSeparator(wxUniChar c)
{
    for (const wchar_t* s = kPrintWrapSeparators; *s; ++s)
        if (c == *s)
            return true;
    return false;
}

int WidthOf(PrintSurface& surface, const wxString& text, size_t count)
{
    return surface.Measure(text.Left(count)).width;
}

int ClampToInt(int64_t value)
{
    // The limit leaves headroom, so DrawWrappedText can go on adding line heights to y in plain
    // int. A negative coordinate becomes 0.
    return int(std::clamp<int64_t>(value, 0, INT_MAX / 4));
}

wxString After(const wxString& text, size_t position)
{
    // For a text that fitted, `position` is its length, so the rest is empty and the callers'
    // loops end.
    return position + 1 < text.length() ? text.Mid(position + 1) : wxString();
}

} // namespace

size_t FindWrapPosition(PrintSurface& surface, const wxString& text, int textWidth, int available)
{
    if (textWidth <= available)
        return text.length();
    // The lines end at separators, the last one that lets the line fit winning. Widths grow with the
    // number of characters, so the fitting separators are found by halving rather than by measuring
    // each one from the end: a long row costs a few measurements, not one per separator.
    std::vector<size_t> separators;
    for (size_t i = 0; i < text.length(); ++i)
        if (IsSeparator(text[i]))
            separators.push_back(i);
    // Halving needs a lower end known to fit, so the first separator is tried beforehand. With
    // characters 10 wide and 60 available, "ab cd ef" has separators at 2 and 5; the six
    // characters up to 5 measure 60, so 5 is returned.
    if (!separators.empty() && WidthOf(surface, text, separators.front() + 1) <= available) {
        size_t low = 0, high = separators.size() - 1; // separators[low] fits
        while (low < high) {
            // Rounded up: when high is low + 1, rounding down would give low again and the loop
            // would never end.
            const size_t middle = low + (high - low + 1) / 2;
            if (WidthOf(surface, text, separators[middle] + 1) <= available)
                low = middle;
            else
                high = middle - 1;
        }
        return separators[low];
    }
    // Before the first separator (or in a text without one) the line is cut one character at a time
    // from the end, keeping as many characters as fit, at least one.
    const size_t most = separators.empty() ? text.length() : separators.front();
    // `most` is 0 when the text is empty or starts with a separator that does not fit.
    if (most < 1 || WidthOf(surface, text, 1) > available)
        return 0;
    size_t low = 1, high = most; // a first `low` characters fit
    while (low < high) {
        const size_t middle = low + (high - low + 1) / 2;
        if (WidthOf(surface, text, middle) <= available)
            low = middle;
        else
            high = middle - 1;
    }
    // `low` is a count, the result an index. For "abcdef", 10 wide each with 40 available, 4
    // characters fit and 5 do not, so 3 is returned.
    return low - 1;
}

int CountWrappedLines(PrintSurface& surface, const wxString& text, int textWidth, int available)
{
    wxString rest = text;
    size_t position = FindWrapPosition(surface, rest, textWidth, available);
    int lines = 1;
    // A separator that ends the text gives position + 1 == length and stops the count; an empty
    // text counts as one line.
    while (position + 1 < rest.length()) {
        rest = After(rest, position);
        position = FindWrapPosition(surface, rest, surface.Measure(rest).width, available);
        ++lines;
    }
    return lines;
}

void DrawWrappedText(PrintSurface& surface, const wxString& text, int x, int y, int textWidth, int available)
{
    wxString rest = text;
    int width = textWidth;
    while (!rest.empty()) {
        const size_t position = FindWrapPosition(surface, rest, width, available);
        surface.DrawText(rest.Left(position + 1), x, y);
        rest = After(rest, position);
        const PrintExtent extent = surface.Measure(rest);
        width = extent.width;
        y += extent.height;
    }
}

void PrintLayout::Clear()
{
    m_columnWidths.clear();
    m_rowHeights.clear();
    m_pages.clear();
}

void PrintLayout::NoteHeight(size_t entry, bool firstColumn, int height, int lines)
{
    const int needed = height * lines;
    if (firstColumn || m_rowHeights[entry] < needed)
        m_rowHeights[entry] = needed + kSpacing;
}

// Expects the normal font to be selected and leaves it so. Column 0 has to come first, because it
// sets the row heights that later columns compare with.
void PrintLayout::MeasureColumn(PrintSurface& surface, const PrintTableSource& source, int column,
                                int available)
{
    const bool first = column == 0;
    int width = 0;
    wxString title;
    int headerWidth = 0;
    if (source.GetHeader(column, &title, &headerWidth)) {
        surface.SelectFont(true);
        const PrintExtent extent = surface.Measure(title);
        width = std::max(extent.width, 0);
        int lines = 1;
        if (width > available) {
            lines = CountWrappedLines(surface, title, extent.width, available);
            width = available;
        }
        NoteHeight(0, first, extent.height, lines);
        surface.SelectFont(false);
    } else {
        // Entry 0 starts at 0 here, but a later column that has a header can still raise it.
        width = std::max(headerWidth, 0);
        if (first)
            m_rowHeights[0] = 0;
    }

    // A row whose text is left unmeasured still takes one line, so every row keeps a height of its own.
    const int emptyRowHeight = first && source.SkipsEmptyCells() ? surface.Measure("X").height : 0;
    const size_t rows = source.GetRowCount();
    for (size_t row = 0; row < rows; ++row) {
        const wxString text = source.GetCell(row, column);
        if (text.empty() && source.SkipsEmptyCells()) {
            if (first)
                m_rowHeights[row + 1] = emptyRowHeight + kSpacing;
            continue;
        }
        const PrintExtent extent = surface.Measure(text);
        width = std::max(width, extent.width);
        int lines = 1;
        if (width > available) {
            lines = CountWrappedLines(surface, text, extent.width, available);
            width = available;
        }
        NoteHeight(row + 1, first, extent.height, lines);
    }
    m_columnWidths[size_t(column)] = width;
}

size_t PrintLayout::Paginate(PrintSurface& surface, const PrintTableSource& source, const PrintArea& area)
{
    // Done before the early return, so a list that has become empty keeps no pages from an earlier
    // call.
    Clear();
    const int columns = source.GetColumnCount();
    const size_t rows = std::min<size_t>(source.GetRowCount(), UINT32_MAX);
    if (columns <= 0 || rows == 0)
        return 0;

    const int available = area.width - kSpacing;
    surface.SelectFont(false);
    m_columnWidths.assign(size_t(columns), 0);
    m_rowHeights.assign(rows + 1, 0);
    for (int column = 0; column < columns; ++column)
        MeasureColumn(surface, source, column, available);

    // Column groups: as many columns as fit the width, at least one.
    std::vector<std::pair<uint32_t, uint32_t>> groups;
    int64_t sum = 0;
    for (int column = 0; column < columns; ++column) {
        const int64_t width = int64_t(m_columnWidths[size_t(column)]) + kSpacing;
        // In an area 100 wide, three columns of 40 count 45 each: two make 90, a third would make
        // 135, so the groups are (0, 2) and (2, 1).
        if (groups.empty() || (sum + width > area.width && groups.back().second > 0)) {
            groups.emplace_back(uint32_t(column), 0);
            sum = 0;
        }
        sum += width;
        ++groups.back().second;
    }

    // Bands of rows below the header: as many rows as fit the height, at least one; each band is
    // printed group by group, left to right, before the next band.
    const int64_t header = int64_t(m_rowHeights[0]) + kSpacing;
    size_t row = 0;
    while (row < rows) {
        const size_t first = row;
        // Stored heights already hold one kSpacing; the second matches DrawPage's steps in y. In
        // an area 100 high, with header and rows stored as 25, the header and first row take 60,
        // the second row makes 90 and a third would make 120, so the band gets two rows.
        int64_t total = header + m_rowHeights[row + 1] + kSpacing;
        ++row;
        while (row < rows && total + m_rowHeights[row + 1] + kSpacing <= area.height) {
            total += m_rowHeights[row + 1] + kSpacing;
            ++row;
        }
        for (const auto& group : groups)
            m_pages.emplace_back(uint32_t(first), uint32_t(row - first), group.first, group.second);
    }
    return m_pages.size();
}

void PrintLayout::DrawCell(PrintSurface& surface, const wxString& text, int x, int y, int available) const
{
    const PrintExtent extent = surface.Measure(text);
    if (extent.width > available)
        DrawWrappedText(surface, text, x, y, extent.width, available);
    else
        surface.DrawText(text, x, y);
}

void PrintLayout::DrawPage(PrintSurface& surface, const PrintTableSource& source, const PrintArea& area,
                           const PrintColPageInfo& page) const
{
    // Nothing is laid out, and the size minus one below would wrap round to a huge limit.
    if (m_rowHeights.empty())
        return;
    const int available = area.width - kSpacing;
    const size_t rowLimit = std::min<size_t>(source.GetRowCount(), m_rowHeights.size() - 1);
    int64_t x = area.x;
    for (uint32_t c = 0; c < page.columnCount; ++c) {
        const uint32_t column = page.firstColumn + c;
        if (column >= m_columnWidths.size())
            break;
        int64_t y = area.y;
        wxString title;
        int ignored = 0;
        if (source.GetHeader(int(column), &title, &ignored)) {
            surface.SelectFont(true);
            DrawCell(surface, title, ClampToInt(x), ClampToInt(y), available);
        }
        surface.SelectFont(false);
        // Stepped over even when this column draws no header, so that rows line up across columns.
        y += m_rowHeights[0] + kSpacing;
        for (uint32_t r = 0; r < page.rowCount; ++r) {
            const size_t row = size_t(page.firstRow) + r;
            if (row >= rowLimit)
                break;
            const wxString text = source.GetCell(row, int(column));
            if (!(text.empty() && source.SkipsEmptyCells()))
                DrawCell(surface, text, ClampToInt(x), ClampToInt(y), available);
            y += m_rowHeights[row + 1] + kSpacing;
        }
        x += m_columnWidths[column] + kSpacing;
    }
}
