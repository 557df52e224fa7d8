// How printed lists are cut into pages and how long texts wrap, with a made-up device: every character
// is 10 units wide (except "W", 20) and every text 10 high, so each expected number can be worked out by
// hand.
#include "widgets/PrintLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class FakeSurface : public PrintSurface {
public:
    void SelectFont(bool bold) override { this->bold = bold; }
    PrintExtent Measure(const wxString& text) override
    {
        ++measures;
        int width = 0;
        for (wxUniChar c : text)
            width += c == 'W' ? 20 : 10;
        return PrintExtent{width, 10};
    }
    void DrawText(const wxString& text, int x, int y) override { drawn.push_back(Drawn{text, x, y, bold}); }

    struct Drawn {
        wxString text;
        int x, y;
        bool bold;
        bool operator==(const Drawn& o) const
        {
            return text == o.text && x == o.x && y == o.y && bold == o.bold;
        }
    };
    bool bold = false;
    int measures = 0;
    std::vector<Drawn> drawn;
};

std::ostream& operator<<(std::ostream& out, const FakeSurface::Drawn& d)
{
    return out << "\"" << d.text.utf8_string() << "\" at " << d.x << "," << d.y << (d.bold ? " bold" : "");
}

// A column: its title, or no header at all with a width of its own.
struct FakeColumn {
    const char* title;
    bool hasHeader = true;
    int width = 0;
};

class FakeSource : public PrintTableSource {
public:
    FakeSource(std::vector<FakeColumn> columns, std::vector<std::vector<const char*>> rows,
               bool skipEmpty = false)
        : m_columns(std::move(columns)), m_rows(std::move(rows)), m_skipEmpty(skipEmpty)
    {
    }
    int GetColumnCount() const override { return int(m_columns.size()); }
    size_t GetRowCount() const override { return m_rows.size(); }
    bool GetHeader(int column, wxString* title, int* width) const override
    {
        const FakeColumn& c = m_columns[size_t(column)];
        *title = c.title;
        *width = c.width;
        return c.hasHeader;
    }
    wxString GetCell(size_t row, int column) const override
    {
        const auto& cells = m_rows[row];
        return size_t(column) < cells.size() ? wxString(cells[size_t(column)]) : wxString();
    }
    bool SkipsEmptyCells() const override { return m_skipEmpty; }

private:
    std::vector<FakeColumn> m_columns;
    std::vector<std::vector<const char*>> m_rows;
    bool m_skipEmpty;
};

using Pages = std::vector<std::vector<uint32_t>>; // first row, rows, first column, columns

Pages PagesOf(const PrintLayout& layout)
{
    Pages pages;
    for (size_t i = 0; i < layout.GetPageCount(); ++i) {
        const PrintColPageInfo& p = layout.GetPage(i);
        pages.push_back({p.firstRow, p.rowCount, p.firstColumn, p.columnCount});
    }
    return pages;
}

struct PaginationCase {
    const char* name;
    FakeSource source;
    PrintArea area;
    Pages pages;
    std::vector<int> widths;
    std::vector<int> heights; // header first
};

} // namespace

TEST(PrintLayoutTest, PaginationCases)
{
    const PrintArea wide{50, 60, 1000, 1000};
    const std::vector<PaginationCase> cases = {
        {"rows but no columns", FakeSource({}, {{"a"}, {"b"}}), wide, {}, {}, {}},
        {"columns but no rows", FakeSource({{"Name"}, {"Size"}}, {}), wide, {}, {}, {}},
        {"a column keeps its widest cell, or its title",
         FakeSource({{"Title"}, {"T"}}, {{"ab", "abcdefg"}, {"abcd", ""}, {"a", "x"}}),
         wide,
         {{0, 3, 0, 2}},
         {50, 70},
         {15, 15, 15, 15}},
        {"a cell wider than the page wraps, the column taking the page's width",
         FakeSource({{"T"}}, {{"aaaa bbbb"}, {"cc"}}),
         PrintArea{0, 0, 65, 1000},
         {{0, 2, 0, 1}},
         {60},
         {15, 25, 15}},
        {"a title wider than the page wraps in the header row",
         FakeSource({{"Long title"}}, {{"ab"}}),
         PrintArea{0, 0, 65, 1000},
         {{0, 1, 0, 1}},
         {60},
         {25, 15}},
        {"a later column's wrapped cell makes its row taller; a shorter one leaves it",
         FakeSource({{"A"}, {"B"}}, {{"x", "aaaa bbbb cccc"}, {"aaaa bbbb cccc dddd", "y"}}),
         PrintArea{0, 0, 65, 1000},
         {{0, 2, 0, 1}, {0, 2, 1, 1}},
         {60, 60},
         {15, 35, 45}},
        {"a row taller than a page stands alone on its page",
         FakeSource({{"T"}}, {{"a"}, {"aaaaa bbbbb ccccc ddddd eeeee"}, {"c"}, {"d"}, {"e"}}),
         PrintArea{0, 0, 65, 60},
         {{0, 1, 0, 1}, {1, 1, 0, 1}, {2, 2, 0, 1}, {4, 1, 0, 1}},
         {60},
         {15, 15, 55, 15, 15, 15}},
        {"wide content: several pages per band, left to right, band after band",
         FakeSource({{"aaaa"}, {"bbbb"}, {"cccc"}}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}),
         PrintArea{0, 0, 100, 60},
         {{0, 2, 0, 2}, {0, 2, 2, 1}, {2, 1, 0, 2}, {2, 1, 2, 1}},
         {40, 40, 40},
         {15, 15, 15, 15}},
        {"a column wider than the page alone still makes its own group",
         FakeSource({{"a"}, {"b"}}, {{"aaaaaaaaaaaaaaa", "x"}}),
         PrintArea{0, 0, 100, 1000},
         {{0, 1, 0, 1}, {0, 1, 1, 1}},
         {95, 10},
         {15, 25}},
        {"a column without a header starts from its own width; the header row is then empty",
         FakeSource({{"", false, 70}, {"", false, 5}}, {{"ab", "abcdef"}}),
         wide,
         {{0, 1, 0, 2}},
         {70, 60},
         {0, 15}},
        {"skipped empty cells: the row keeps one line of the normal font",
         FakeSource({{"T"}, {"U"}}, {{"", ""}, {"a", ""}, {"", "aaaa bbbb cccc"}}, true),
         PrintArea{0, 0, 65, 1000},
         {{0, 3, 0, 1}, {0, 3, 1, 1}},
         {10, 60},
         {15, 15, 15, 35}},
    };
    for (const PaginationCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurface surface;
        PrintLayout layout;
        const size_t pages = layout.Paginate(surface, c.source, c.area);
        EXPECT_EQ(pages, c.pages.size());
        EXPECT_EQ(PagesOf(layout), c.pages);
        EXPECT_EQ(layout.GetColumnWidths(), c.widths);
        EXPECT_EQ(layout.GetRowHeights(), c.heights);
    }
}

TEST(PrintLayoutTest, FindWrapPositionCases)
{
    struct Case {
        const char* text;
        int available;
        size_t expected; // index of the last character on the first line
    };
    const Case cases[] = {
        {"abc", 30, 3},         // fits: the length
        {"", 0, 0},             // nothing to wrap
        {"aaaa bbbb", 60, 4},   // after the space, which stays on the line
        {"aa bb cc dd", 70, 5}, // the last separator that lets the line fit
        {"aa-bb.cc,dd", 45, 2}, // any of the separators
        {"abcdefgh", 35, 2},    // no separator: as many characters as fit
        {"abcdefg hij", 50, 4}, // before the first separator: character by character
        {"aaaa bbbb", 40, 3},   // the first word fits only without its space
        {"aaaa bbbb", 35, 2},   // not even the first word fits
        {"W", 15, 0},           // a single character wider than the line
        {"WW", 15, 0},          // one wide character on a line
        {"ab", 5, 0},           // the first character alone
        {" aaaa", 5, 0},        // a separator first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeSurface surface;
        const wxString text(c.text);
        EXPECT_EQ(FindWrapPosition(surface, text, surface.Measure(text).width, c.available), c.expected);
    }
}

TEST(PrintLayoutTest, CountAndDrawWrappedLines)
{
    struct Case {
        const char* text;
        int available;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"aaaa bbbb", 60, {"aaaa ", "bbbb"}},   {"abc", 60, {"abc"}},
        {"abcdefgh", 35, {"abc", "def", "gh"}}, {"W", 5, {"W"}},
        {"WWW", 15, {"W", "W", "W"}},           {"aa bb cc dd ee", 60, {"aa bb ", "cc dd ", "ee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeSurface surface;
        const wxString text(c.text);
        const int width = surface.Measure(text).width;
        EXPECT_EQ(CountWrappedLines(surface, text, width, c.available), int(c.lines.size()));
        DrawWrappedText(surface, text, 7, 100, width, c.available);
        std::vector<FakeSurface::Drawn> expected;
        for (size_t i = 0; i < c.lines.size(); ++i)
            expected.push_back({c.lines[i], 7, int(100 + 10 * i), false});
        EXPECT_EQ(surface.drawn, expected);
    }
}

TEST(PrintLayoutTest, AWrapOnTheLastCharacterAddsNoLine)
{
    // Told the text is wider than it measures, the line ends at its final separator: nothing is left
    // for a second line.
    FakeSurface surface;
    EXPECT_EQ(FindWrapPosition(surface, "aaa-", 100, 50), 3u);
    EXPECT_EQ(CountWrappedLines(surface, "aaa-", 100, 50), 1);
}

namespace {

// The wrapping rule one cut at a time: cut at the last separator (or, without one, before the last
// character) and try again with what is left, until the cut text fits.
long ReferenceWrap(FakeSurface& surface, const wxString& text, int width, int available)
{
    if (width <= available)
        return long(text.length());
    long p = -1;
    for (size_t i = text.length(); i-- > 0;)
        if (wxString(kPrintWrapSeparators).Find(text[i]) != wxNOT_FOUND) {
            p = long(i);
            break;
        }
    if (p < 0)
        p = long(text.length()) - 1;
    if (p < 0)
        return 0;
    return ReferenceWrap(surface, text.Left(size_t(p)), surface.Measure(text.Left(size_t(p) + 1)).width,
                         available);
}

} // namespace

TEST(PrintLayoutTest, WrapMatchesTheOneCutAtATimeRuleOnRandomTexts)
{
    std::mt19937 random(20261218);
    const char alphabet[] = "abW -.|\t";
    for (int round = 0; round < 3000; ++round) {
        wxString text;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            text += wxUniChar(alphabet[random() % (sizeof alphabet - 1)]);
        const int available = 5 + int(random() % 300);
        FakeSurface surface;
        const int width = surface.Measure(text).width;
        ASSERT_EQ(long(FindWrapPosition(surface, text, width, available)),
                  ReferenceWrap(surface, text, width, available))
            << "\"" << text.utf8_string() << "\" in " << available;
    }
}

TEST(PrintLayoutTest, DrawPagePlacesHeadersAndCellsColumnByColumn)
{
    FakeSource source({{"Name"}, {"Size"}}, {{"aaaa bbbb", "1"}, {"", "22"}, {"c", "333"}});
    FakeSurface surface;
    PrintLayout layout;
    const PrintArea area{50, 60, 65, 1000};
    ASSERT_EQ(layout.Paginate(surface, source, area), 2u); // the wrapped column fills the width
    ASSERT_EQ(layout.GetColumnWidths(), (std::vector<int>{60, 40}));
    ASSERT_EQ(layout.GetRowHeights(), (std::vector<int>{15, 25, 15, 15}));

    surface.drawn.clear();
    layout.DrawPage(surface, source, area, layout.GetPage(0));
    const std::vector<FakeSurface::Drawn> first = {
        {"Name", 50, 60, true}, {"aaaa ", 50, 80, false}, {"bbbb", 50, 90, false},
        {"", 50, 110, false},   {"c", 50, 130, false},
    };
    EXPECT_EQ(surface.drawn, first);

    surface.drawn.clear();
    layout.DrawPage(surface, source, area, layout.GetPage(1));
    const std::vector<FakeSurface::Drawn> second = {
        {"Size", 50, 60, true}, {"1", 50, 80, false}, {"22", 50, 110, false}, {"333", 50, 130, false}};
    EXPECT_EQ(surface.drawn, second);
}

TEST(PrintLayoutTest, SkippedEmptyCellsAndMissingHeadersAreNotDrawn)
{
    FakeSource source({{"", false, 30}, {"T"}}, {{"", "x"}, {"a", ""}}, true);
    FakeSurface surface;
    PrintLayout layout;
    const PrintArea area{0, 0, 1000, 1000};
    ASSERT_EQ(layout.Paginate(surface, source, area), 1u);
    surface.drawn.clear();
    layout.DrawPage(surface, source, area, layout.GetPage(0));
    // The second column's title makes the header row 15 + 5 high; rows are 15 + 5 each and the first
    // column 30 + 5 wide.
    EXPECT_EQ(layout.GetRowHeights(), (std::vector<int>{15, 15, 15}));
    const std::vector<FakeSurface::Drawn> expected = {
        {"a", 0, 40, false}, {"T", 35, 0, true}, {"x", 35, 20, false}};
    EXPECT_EQ(surface.drawn, expected);
}
