// Everything the tree list knows apart from drawing: its rows with their levels, expanded and selected
// flags, display positions and connector masks; which rows are shown; the current row, the anchor of
// Shift ranges and the selection rules of clicks and keys; Find and the text of a copy; and the scroll
// arithmetic of a page of rows. No window is involved, so every rule is checked without a display.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "widgets/PagedVector.h"
#include "widgets/ShownRows.h"
#include "widgets/TreeListText.h"

class TreeListMatcher;

// One stored row: the fields of a TreeListItem, with the text kept in the list's shared store, in 24
// bytes (a million rows are 24 MB).
struct TreeListRow {
    TreeListText::Ref text = 0;
    int32_t displayPosition = -1; // among the shown rows; -1 while hidden
    uint32_t textBytes = 0;
    uint32_t lineMask = 0; // bit k: the connector line of level k passes through the row
    int16_t level = 0;
    bool selected = false;
    bool expanded = false;
};
static_assert(sizeof(TreeListRow) == 24, "a row stays small: lists hold millions");

// The keys that move, select, expand or scroll.
enum class TreeListKey { Space, Home, End, Up, Down, Left, Right, PageUp, PageDown };

// The scroll-bar requests a user makes, for both bars.
enum class TreeListScroll { Top, Bottom, LineUp, LineDown, PageUp, PageDown, Thumb };

// A scroll bar as the toolkit takes it (int units): no bar when the range does not exceed the thumb.
struct TreeListBar {
    int position = 0;
    int thumb = 0;
    int range = 0;
    bool operator==(const TreeListBar& o) const
    {
        return position == o.position && thumb == o.thumb && range == o.range;
    }
    bool operator!=(const TreeListBar& o) const { return !(*this == o); }
};

class TreeListModel {
public:
    static constexpr int kIndent = 17;       // pixels per level
    static constexpr int kMaxLineLevel = 31; // connector lines exist for levels 0 to 31
    static constexpr int kButtonSize = 9;
    static constexpr int kMaxLevel = INT16_MAX;
    static constexpr int64_t kMaxShown = INT32_MAX;

    using TextOf = std::function<wxString(int64_t row)>;

    // ---- rows
    int64_t GetRowCount() const { return int64_t(m_rows.size()); }
    bool IsRow(int64_t row) const { return row >= 0 && row < GetRowCount(); }
    // For a valid row only.
    const TreeListRow& GetRow(int64_t row) const { return m_rows[size_t(row)]; }
    // The stored text; empty for a row out of range.
    wxString GetText(int64_t row) const;
    const char* GetTextBytes(int64_t row, uint32_t* bytes) const;

    // Appends a row and returns its index. A shown row (show true) is placed after the shown rows and
    // becomes current, unless the tree hides it (its level lies deeper than the last shown row opens
    // to); a row appended with show false stays hidden until the rows are laid out again. A negative
    // level counts as 0, one above kMaxLevel as kMaxLevel; rows beyond kMaxShown stay hidden.
    int64_t Append(const wxString& text, int level, bool selected, bool expanded, bool show);
    // The same with the text as UTF-8 bytes in the store's own encoding (what TreeListText keeps), copied
    // as they are.
    int64_t AppendUtf8(const char* bytes, uint32_t length, int level, bool selected, bool expanded,
                       bool show);
    // Removes every row; current, anchor and pending click become none, top, offsets and widths 0.
    void Clear();

    bool IsTreeMode() const { return m_treeMode; }
    // Changes the mode and lays the rows out again.
    void SetTreeMode(bool tree);

    // ---- layout
    // Display positions from the levels and expanded flags, exact connector masks, the current row
    // moved up out of a collapsed part, top kept within the rows.
    void UpdateVisibleRows();
    int64_t GetShownCount() const { return int64_t(m_shown.size()); }
    bool IsShown(int64_t row) const { return IsRow(row) && GetRow(row).displayPosition >= 0; }
    // The row shown at a display position, or the row count.
    int64_t RowAtPosition(int64_t position) const;
    bool HasChildren(int64_t row) const;
    // The nearest earlier row with a smaller level (a shown one in tree mode); the row count when none.
    int64_t ParentRow(int64_t row) const;
    // The nearest shown row before `row` (capped at the row count); the row count when none.
    int64_t PreviousShownRow(int64_t row) const;
    // The first shown row from index `start` on whose display position is at least `position`; the
    // row count when none.
    int64_t FindShownRow(int64_t position, int64_t start) const;
    // In tree mode, for a row with children whose flag changes: sets it and lays the rows out.
    bool SetExpanded(int64_t row, bool expanded);
    // In tree mode, every row with children; then lays the rows out.
    bool ExpandAll(bool expanded);

    // ---- current row, anchor, pending click
    int64_t GetCurrentRow() const { return m_current; }
    // Makes a row current without anything else (the Find dialog makes row 0 current this way).
    void SetCurrent(int64_t row) { m_current = IsRow(row) ? row : -1; }
    // For a shown row: makes it current and scrolls it to the top unless it is on the page.
    bool SetCurrentRow(int64_t row);
    int64_t GetAnchorRow() const { return m_anchor; }
    // Shift went down (anchor = current row, or 0 without one) or up (no anchor).
    void ShiftPressed(bool down) { m_anchor = down ? (IsRow(m_current) ? m_current : 0) : -1; }
    int64_t GetPendingClickRow() const { return m_pendingClick; }
    void SetPendingClickRow(int64_t row) { m_pendingClick = row; }

    // ---- selection
    // Flips the row's flag (after clearing all others when exclusive), makes it current and brings it
    // into view; counted in ToggleCount so the window can tell its parents.
    bool ToggleSelection(int64_t row, bool exclusive);
    void SelectRange(int64_t first, int64_t last, bool value);
    // One row, or every row (hidden ones too) for -1.
    void SetSelected(int64_t row, bool value);
    bool IsSelected(int64_t row) const { return IsRow(row) && GetRow(row).selected; }
    int64_t GetSelectedCount() const { return m_selectedCount; }
    // A click (or a release after a press on a selected row) with the key states of that moment.
    void SelectByClick(bool shift, bool ctrl, int64_t row);
    // A key as the list reacts to it; false when it did nothing.
    bool KeyPress(TreeListKey key, bool shift, bool ctrl);
    uint64_t ToggleCount() const { return m_toggles; }
    int64_t LastToggledRow() const { return m_lastToggled; }

    // ---- find and copy
    // The first row after the current one in the direction (from row 0 going down or the last row going
    // up when there is none) whose text matches, hidden rows included; -1 when none.
    int64_t FindRow(const TreeListMatcher& matcher, bool down, const TextOf& textOf) const;
    // Finds as above; a hit becomes the only selected row and current, without being shown.
    bool FindText(const TreeListMatcher& matcher, bool down, const TextOf& textOf);
    // The header, then each shown selected row (every shown row when none is selected) with CR LF.
    // False, with the text untouched, when there are no rows.
    bool CopyText(const wxString& header, const TextOf& textOf, wxString* text) const;

    // ---- page and scrolling
    // The client area and the heights the rows are drawn with.
    void SetGeometry(int clientWidth, int clientHeight, int headerHeight, int rowHeight);
    int GetClientWidth() const { return m_clientWidth; }
    int GetHeaderHeight() const { return m_headerHeight; }
    int GetRowHeight() const { return m_rowHeight; }
    int64_t GetRowsPerPage() const { return m_rowsPerPage; }
    int64_t GetFullRowsPerPage() const { return m_fullRowsPerPage; }
    int64_t GetTop() const { return m_top; }
    // Clamps to the rows; true when top changed.
    bool ScrollTo(int64_t position);
    bool ScrollVertical(TreeListScroll kind, int thumbPosition);
    bool ScrollHorizontal(TreeListScroll kind, int thumbPosition);
    // A wheel rotation; what does not yet make a whole row is kept for the next one.
    bool Wheel(int rotation, int wheelDelta, int linesPerAction);
    // 0 above the header's bottom; else the shown row at that height, or the row count.
    int64_t RowFromY(int y) const;
    // The y of a shown row's band, when it lies on the page.
    bool RowTop(int64_t row, int* y) const;

    // The smallest display position whose row may look different since the last call (a row shown
    // there, its connector lines or its button); INT64_MAX when none. Rows appended and laid out again
    // count; what the window changes itself (selection, scrolling) it draws itself.
    int64_t TakeFirstChangedPosition()
    {
        const int64_t first = m_firstChanged;
        m_firstChanged = INT64_MAX;
        return first;
    }

    int64_t GetWidestRow() const { return m_widest; }
    void NoteRowWidth(int64_t width);
    int64_t GetHorizontalOffset() const { return m_hOffset; }
    // Indentation of a level's text: (level + 1) steps in tree mode, 2 pixels otherwise.
    int64_t IndentOf(int level) const;

    TreeListBar VerticalBar() const;
    TreeListBar HorizontalBar() const;

    // Rows and texts held, for the benchmark.
    uint64_t ReservedBytes() const;

private:
    TreeListRow& Row(int64_t row) { return m_rows[size_t(row)]; }
    static int MaskLevel(int32_t level) { return level > kMaxLineLevel ? kMaxLineLevel : level; }
    void SetRowSelected(int64_t row, bool value);
    void ClearSelection();
    void BringIntoView(int64_t row);
    void MoveTo(int64_t target, bool shift, bool ctrl);
    int64_t ShiftAnchor(int64_t target) const;
    int64_t MaxTop() const;
    int64_t VerticalScale() const;

    int64_t AddRow(TreeListRow row, bool selected, bool show);

    PagedVector<TreeListRow> m_rows;
    TreeListText m_texts;
    ShownRows m_shown; // display position -> row
    bool m_treeMode = true;

    int64_t m_current = -1;
    int64_t m_anchor = -1;
    int64_t m_pendingClick = -1;
    int64_t m_selectedCount = 0;
    // Every selected row lies within [m_selLow, m_selHigh], so clearing looks there only.
    int64_t m_selLow = 0;
    int64_t m_selHigh = -1;
    uint64_t m_toggles = 0;
    int64_t m_lastToggled = -1;

    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_headerHeight = 0;
    int m_rowHeight = 1;
    int64_t m_rowsPerPage = 0;
    int64_t m_fullRowsPerPage = 0;
    int64_t m_top = 0;
    int64_t m_widest = 0;
    int64_t m_hOffset = 0;
    int64_t m_wheelRest = 0;

    int64_t m_firstChanged = INT64_MAX;
    void NoteChanged(int64_t position) { m_firstChanged = std::min(m_firstChanged, position); }

    // The last ParentRow answer: walking rows in order asks for the same parent again and again.
    mutable int64_t m_parentOfRow = -1;
    mutable int64_t m_parentAnswer = -1;
};
