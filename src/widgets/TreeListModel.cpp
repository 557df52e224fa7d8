/*
 * Holds a tree as a flat run of rows in which only the levels say who belongs under whom. m_shown
 * maps display positions to row indexes and each shown row's displayPosition maps back, so the two
 * must change together: AddRow extends them at the end, and UpdateVisibleRows rebuilds them after
 * a change of mode or a row being opened or closed. Selecting by click, key or Find goes through
 * SetRowSelected and ClearSelection, which keep the count and span of the selection. Vertical
 * scrolling works in display positions, and SetGeometry has to supply the page size before page
 * steps move anything.
 */
#include "widgets/TreeListModel.h"

#include <algorithm>
#include <climits>

#include "widgets/TreeListFind.h"

namespace {

// Valid for levels 0 to 31 only: a shift by 32 or more is undefined, so callers pass the level
// through MaskLevel first.
inline uint32_t Bit(int level)
{
    return uint32_t(1) << level;
}
inline uint32_t BitsBelow(int level)
{
    return Bit(level) - 1;
}

} // namespace

// ---- rows

wxString TreeListModel::GetText(int64_t row) const
{
    if (!IsRow(row))
        return wxString();
    const TreeListRow& r = GetRow(row);
    return m_texts.Get(r.text, r.textBytes);
}

const char* TreeListModel::GetTextBytes(int64_t row, uint32_t* bytes) const
{
    if (!IsRow(row)) {
        *bytes = 0;
        return "";
    }
    const TreeListRow& r = GetRow(row);
    *bytes = r.textBytes;
    return m_texts.Data(r.text);
}

int64_t TreeListModel::Append(const wxString& text, int level, bool selected, bool expanded, bool show)
{
    TreeListRow row;
    // Clamped before the cast, because the stored level has only 16 bits: 40000 becomes 32767
    // instead of wrapping to a negative level.
    row.level = int16_t(std::clamp(level, 0, kMaxLevel));
    row.expanded = expanded;
    row.text = m_texts.Append(text, &row.textBytes);
    return AddRow(row, selected, show);
}

int64_t TreeListModel::AppendUtf8(const char* bytes, uint32_t length, int level, bool selected, bool expanded,
                                  bool show)
{
    TreeListRow row;
    row.level = int16_t(std::clamp(level, 0, kMaxLevel));
    row.expanded = expanded;
    row.text = m_texts.AppendUtf8(bytes, length, &row.textBytes);
    return AddRow(row, selected, show);
}

int64_t TreeListModel::AddRow(TreeListRow row, bool selected, bool show)
{
    const int64_t index = GetRowCount();
    m_rows.push_back(row);
    // Goes through SetRowSelected rather than the field, so that the selected count and span take
    // in the new row.
    if (selected)
        SetRowSelected(index, true);
    // A deeper row gives the shown row before it a button.
    if (index > 0 && GetRow(index - 1).displayPosition >= 0 && row.level > GetRow(index - 1).level)
        NoteChanged(GetRow(index - 1).displayPosition);
    if (!show)
        return index;

    // A shown row right before the new one opens: so a first child arrives shown.
    if (index > 0 && GetRow(index - 1).displayPosition >= 0 && !GetRow(index - 1).expanded) {
        Row(index - 1).expanded = true;
        NoteChanged(GetRow(index - 1).displayPosition);
    }
    // The new row is shown only where a full layout would show it, so a row arriving under a collapsed
    // row (or after a jump of levels) stays hidden with its siblings.
    int64_t limit = 0;
    if (!m_shown.empty()) {
        const TreeListRow& last = GetRow(m_shown.back());
        limit = int64_t(last.level) + (m_treeMode ? (last.expanded ? 1 : 0) : 1);
    }
    if (row.level > limit || GetShownCount() >= kMaxShown)
        return index;

    Row(index).displayPosition = int32_t(GetShownCount());
    NoteChanged(GetShownCount());
    m_shown.push_back(index);
    m_current = index;

    // Exact connector masks as the rows arrive: the new row's level runs up through the rows before it
    // until one of the same or a smaller level. A row that already carries the bit had it passed on
    // further back before, which bounds the walk.
    const int newLevel = MaskLevel(row.level);
    const uint32_t bit = Bit(newLevel);
    // Starts at the row just before the new one: the new row is the last in m_shown, and its own
    // mask stays 0 because nothing follows it.
    for (size_t p = m_shown.size() - 1; p-- > 0;) {
        TreeListRow& before = Row(m_shown[p]);
        if (before.lineMask & bit)
            break;
        before.lineMask |= bit;
        NoteChanged(int64_t(p));
        // Tested after the bit is set, since the row that ends the walk carries the line too. With
        // levels 0, 1, 2, 1 the last row marks the 2 and the first 1, then stops.
        if (MaskLevel(before.level) <= newLevel)
            break;
    }
    return index;
}

void TreeListModel::Clear()
{
    // Rows and texts go together, since each row holds a reference into the text store. Tree mode,
    // geometry and the toggle count stay, so that count only grows.
    m_rows.clear();
    m_shown.clear();
    NoteChanged(0);
    m_texts.Clear();
    m_current = m_anchor = m_pendingClick = -1;
    m_selectedCount = 0;
    m_selLow = 0;
    m_selHigh = -1;
    m_lastToggled = -1;
    m_top = m_widest = m_hOffset = m_wheelRest = 0;
    m_parentOfRow = m_parentAnswer = -1;
}

void TreeListModel::SetTreeMode(bool tree)
{
    m_treeMode = tree;
    UpdateVisibleRows();
}

// ---- layout

void TreeListModel::UpdateVisibleRows()
{
    NoteChanged(0);
    m_shown.clear();
    m_parentOfRow = m_parentAnswer = -1;
    // The deepest level that may be shown next. Hidden rows do not move it, so a collapsed row at
    // level 0 followed by levels 1, 2, 0 hides the first two and shows the last.
    int64_t limit = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        TreeListRow& row = m_rows[i];
        if (row.level > limit) {
            row.displayPosition = -1;
            row.lineMask = 0;
            continue;
        }
        if (int64_t(m_shown.size()) >= kMaxShown) {
            row.displayPosition = -1;
            row.lineMask = 0;
            continue;
        }
        row.displayPosition = int32_t(m_shown.size());
        m_shown.push_back(int64_t(i));
        // An expanded row opens exactly one level below itself; in list mode each shown row does
        // so, whatever its flag.
        limit = int64_t(row.level) + (m_treeMode ? (row.expanded ? 1 : 0) : 1);
    }
    // A row's bit k is set when a later shown row of level k comes before any later shown row of a
    // smaller level.
    uint32_t bits = 0;
    // Runs from the last shown row up, so bits describes what comes below. Each row takes it
    // first, then adds its own level and drops the deeper ones. Levels 0, 1, 2, 1 give the masks
    // 2, 6, 2, 0.
    for (size_t p = m_shown.size(); p-- > 0;) {
        TreeListRow& row = Row(m_shown[p]);
        row.lineMask = bits;
        const int level = MaskLevel(row.level);
        bits = Bit(level) | (bits & BitsBelow(level));
    }
    if (IsRow(m_current) && !IsShown(m_current)) {
        const int64_t previous = PreviousShownRow(m_current);
        m_current = IsRow(previous) ? previous : 0;
    }
    m_top = std::min(m_top, MaxTop());
}

int64_t TreeListModel::RowAtPosition(int64_t position) const
{
    if (position < 0 || position >= GetShownCount())
        return GetRowCount();
    return m_shown[size_t(position)];
}

bool TreeListModel::HasChildren(int64_t row) const
{
    return IsRow(row) && IsRow(row + 1) && GetRow(row + 1).level > GetRow(row).level;
}

int64_t TreeListModel::ParentRow(int64_t row) const
{
    const int64_t none = GetRowCount();
    if (!IsRow(row) || GetRow(row).level <= 0)
        return none;
    const int32_t level = GetRow(row).level;
    int64_t answer = none;
    for (int64_t r = row - 1; r >= 0; --r) {
        const TreeListRow& candidate = GetRow(r);
        // A row of the same level has the same parent, and the last answer may be that row's.
        if (r == m_parentOfRow && candidate.level == level) {
            answer = m_parentAnswer;
            break;
        }
        if (m_treeMode && candidate.displayPosition < 0)
            continue;
        if (candidate.level < level) {
            answer = r;
            break;
        }
    }
    m_parentOfRow = row;
    m_parentAnswer = answer;
    return answer;
}

int64_t TreeListModel::PreviousShownRow(int64_t row) const
{
    const int64_t count = GetRowCount();
    row = std::min(row, count);
    // LowerBound gives the first entry that is not before the row, so the entry in front of it is
    // the answer whether the row itself is shown or hidden.
    const size_t at = m_shown.LowerBound(row);
    return at == 0 ? count : m_shown[at - 1];
}

int64_t TreeListModel::FindShownRow(int64_t position, int64_t start) const
{
    // Shown rows hold the display positions 0, 1, 2, ... in row order.
    const int64_t fromStart = int64_t(m_shown.LowerBound(start));
    return RowAtPosition(std::max(fromStart, std::max<int64_t>(position, 0)));
}

bool TreeListModel::SetExpanded(int64_t row, bool expanded)
{
    if (!m_treeMode || !HasChildren(row) || GetRow(row).expanded == expanded)
        return false;
    Row(row).expanded = expanded;
    UpdateVisibleRows();
    return true;
}

bool TreeListModel::ExpandAll(bool expanded)
{
    if (!m_treeMode)
        return false;
    // Touches only rows whose next row is deeper; a row without children keeps its flag. One
    // layout at the end serves all the changes.
    for (int64_t r = 0; r + 1 < GetRowCount(); ++r)
        if (m_rows[size_t(r + 1)].level > m_rows[size_t(r)].level)
            m_rows[size_t(r)].expanded = expanded;
    UpdateVisibleRows();
    return true;
}

// ---- current row and selection

bool TreeListModel::SetCurrentRow(int64_t row)
{
    if (!IsShown(row))
        return false;
    m_current = row;
    const int64_t position = GetRow(row).displayPosition;
    if (position < m_top || position > m_top + m_fullRowsPerPage)
        ScrollTo(position);
    return true;
}

void TreeListModel::SetRowSelected(int64_t row, bool value)
{
    TreeListRow& r = Row(row);
    // Without this early return, setting a flag to the value it already has would throw the count
    // off.
    if (r.selected == value)
        return;
    r.selected = value;
    if (value) {
        ++m_selectedCount;
        if (m_selHigh < m_selLow) {
            m_selLow = m_selHigh = row;
        } else {
            m_selLow = std::min(m_selLow, row);
            m_selHigh = std::max(m_selHigh, row);
        }
    } else {
        // The span is not narrowed here. It may be wider than the selection but must not be
        // narrower, or ClearSelection would leave flags behind.
        --m_selectedCount;
    }
}

void TreeListModel::ClearSelection()
{
    if (m_selectedCount > 0)
        for (int64_t r = m_selLow; r <= m_selHigh && r < GetRowCount(); ++r)
            m_rows[size_t(r)].selected = false;
    m_selectedCount = 0;
    m_selLow = 0;
    m_selHigh = -1;
}

void TreeListModel::BringIntoView(int64_t row)
{
    // A hidden row (a Find hit under a collapsed row) has no place on the page to scroll to.
    const int64_t position = GetRow(row).displayPosition;
    if (position < 0)
        return;
    // At least 1, because with 0 the row already at the top would count as below the page and be
    // scrolled past. With 5 full rows and top 0, position 12 gives top 8, so the row lands last on
    // the page.
    const int64_t full = std::max<int64_t>(m_fullRowsPerPage, 1);
    if (position < m_top)
        ScrollTo(position);
    else if (position >= m_top + full)
        ScrollTo(position - full + 1);
}

bool TreeListModel::ToggleSelection(int64_t row, bool exclusive)
{
    if (!IsRow(row))
        return false;
    const bool wasSelected = GetRow(row).selected;
    m_current = row;
    if (exclusive)
        ClearSelection();
    SetRowSelected(row, !wasSelected);
    ++m_toggles;
    m_lastToggled = row;
    BringIntoView(row);
    return true;
}

void TreeListModel::SelectRange(int64_t first, int64_t last, bool value)
{
    // Hidden rows between the ends are included. Ends out of range are clamped, and in an empty
    // list last becomes -1, so the loop does not run.
    first = std::max<int64_t>(first, 0);
    last = std::min(last, GetRowCount() - 1);
    for (int64_t r = first; r <= last; ++r)
        SetRowSelected(r, value);
}

void TreeListModel::SetSelected(int64_t row, bool value)
{
    if (row == -1) {
        if (!value) {
            ClearSelection();
            return;
        }
        for (size_t r = 0; r < m_rows.size(); ++r)
            m_rows[r].selected = true;
        m_selectedCount = GetRowCount();
        m_selLow = 0;
        m_selHigh = GetRowCount() - 1;
        return;
    }
    if (IsRow(row))
        SetRowSelected(row, value);
}

int64_t TreeListModel::ShiftAnchor(int64_t target) const
{
    // Shift may have gone down while another window had the keys: the range then starts at the current
    // row, or is the target alone.
    if (IsRow(m_anchor))
        return m_anchor;
    return IsRow(m_current) ? m_current : target;
}

void TreeListModel::SelectByClick(bool shift, bool ctrl, int64_t row)
{
    if (!IsRow(row))
        return;
    if (shift) {
        const int64_t anchor = ShiftAnchor(row);
        // After this no row is selected, so the toggle for a click on the anchor itself can only
        // switch it on.
        ClearSelection();
        if (row < anchor)
            SelectRange(row, anchor, true);
        else if (anchor < row)
            SelectRange(anchor, row, true);
        else
            ToggleSelection(row, !ctrl);
        // Set here because SetCurrentRow refuses a hidden row; for a shown one that call adds the
        // scrolling.
        m_current = row;
        SetCurrentRow(row);
        return;
    }
    // The toggle keeps the row's old state: a plain click on a selected row that is not current
    // leaves nothing selected.
    if (ctrl || row != m_current)
        ToggleSelection(row, !ctrl);
}

void TreeListModel::MoveTo(int64_t target, bool shift, bool ctrl)
{
    if (!IsRow(target))
        return;
    if (shift) {
        const int64_t anchor = ShiftAnchor(target);
        ClearSelection();
        if (target != anchor)
            SelectRange(std::min(anchor, target), std::max(anchor, target), true);
        else
            ToggleSelection(target, false);
        m_current = target;
        SetCurrentRow(target);
        return;
    }
    // With Ctrl the flag is cleared first so that the toggle sets it: moving onto a row adds it to
    // the selection and does not remove it.
    if (ctrl && GetRow(target).selected)
        SetRowSelected(target, false);
    ToggleSelection(target, !ctrl);
}

bool TreeListModel::KeyPress(TreeListKey key, bool shift, bool ctrl)
{
    const int64_t count = GetRowCount();
    if (count == 0)
        return false;
    const bool haveCurrent = IsRow(m_current);
    const int64_t lastShown = m_shown.empty() ? count : m_shown.back();
    // The row count stands for no target: the IsShown test after the switch turns it down, and the
    // key counts as having done nothing.
    int64_t target = count;
    switch (key) {
    case TreeListKey::Space:
        return haveCurrent && SetExpanded(m_current, !GetRow(m_current).expanded);
    case TreeListKey::Home:
        target = FindShownRow(0, 0);
        break;
    case TreeListKey::End:
        target = lastShown;
        break;
    case TreeListKey::Up:
        target = haveCurrent ? PreviousShownRow(m_current) : lastShown;
        break;
    case TreeListKey::Down:
        target = haveCurrent ? FindShownRow(0, m_current + 1) : FindShownRow(0, 0);
        break;
    case TreeListKey::Left:
        if (!haveCurrent)
            return false;
        // A collapsed row, or one without children, goes on to the search for its parent. In list
        // mode SetExpanded refuses, so the key does nothing on a row with children.
        if (HasChildren(m_current) && (!m_treeMode || GetRow(m_current).expanded))
            return SetExpanded(m_current, false);
        if (const int32_t level = GetRow(m_current).level; level > 0) {
            // From the last shown row before the current one, which may itself be hidden (a Find hit).
            size_t p = m_shown.LowerBound(m_current);
            while (p-- > 0)
                if (GetRow(m_shown[p]).level < level) {
                    target = m_shown[p];
                    break;
                }
        }
        break;
    case TreeListKey::Right:
        if (!haveCurrent || !HasChildren(m_current))
            return false;
        if (m_treeMode && !GetRow(m_current).expanded)
            return SetExpanded(m_current, true);
        // The first child directly follows its parent. A jump of levels can keep it hidden, and
        // then the test after the switch rejects it.
        target = m_current + 1;
        break;
    case TreeListKey::PageUp:
        return ScrollTo(m_top - m_fullRowsPerPage);
    case TreeListKey::PageDown:
        return ScrollTo(m_top + m_fullRowsPerPage);
    }
    if (!IsShown(target))
        return false;
    MoveTo(target, shift, ctrl);
    return true;
}

// ---- find and copy

int64_t TreeListModel::FindRow(const TreeListMatcher& matcher, bool down, const TextOf& textOf) const
{
    const int64_t count = GetRowCount();
    const int64_t step = down ? 1 : -1;
    // The current row itself is not tested, so repeating a search moves on from the last hit.
    // There is no wrap: running off either end gives -1.
    int64_t row = IsRow(m_current) ? m_current + step : (down ? 0 : count - 1);
    for (; row >= 0 && row < count; row += step)
        if (matcher.Matches(textOf(row)))
            return row;
    return -1;
}

bool TreeListModel::FindText(const TreeListMatcher& matcher, bool down, const TextOf& textOf)
{
    const int64_t row = FindRow(matcher, down, textOf);
    if (row < 0)
        return false;
    // The toggle clears the rest and makes the hit current, but it would switch off a hit that was
    // already selected; the second call makes sure it ends selected.
    ToggleSelection(row, true);
    SetRowSelected(row, true);
    return true;
}

bool TreeListModel::CopyText(const wxString& header, const TextOf& textOf, wxString* text) const
{
    if (m_rows.empty())
        return false;
    bool anySelected = false;
    // Only shown rows count here: when the whole selection is hidden, all shown rows are copied,
    // as with no selection.
    if (m_selectedCount > 0)
        for (size_t p = 0; p < m_shown.size(); ++p)
            if (GetRow(m_shown[p]).selected) {
                anySelected = true;
                break;
            }
    wxString out = header;
    for (size_t p = 0; p < m_shown.size(); ++p) {
        const int64_t row = m_shown[p];
        if (!anySelected || GetRow(row).selected)
            out << textOf(row) << "\r\n";
    }
    *text = out;
    return true;
}

// ---- page and scrolling

void TreeListModel::SetGeometry(int clientWidth, int clientHeight, int headerHeight, int rowHeight)
{
    m_clientWidth = std::max(clientWidth, 0);
    m_clientHeight = std::max(clientHeight, 0);
    m_headerHeight = std::max(headerHeight, 0);
    m_rowHeight = std::max(rowHeight, 1);
    const int64_t body = std::max(m_clientHeight - m_headerHeight, 0);
    // Rounds up, so a row cut off at the bottom counts: a body of 100 with rows of 16 gives 7 rows
    // on the page, 6 of them full.
    m_rowsPerPage = (body + m_rowHeight - 1) / m_rowHeight;
    m_fullRowsPerPage = body / m_rowHeight;
}

int64_t TreeListModel::MaxTop() const
{
    // Keeps the last page full: 10 shown rows with 6 to a page give a largest top of 4. When all
    // rows fit it is 0.
    return std::max<int64_t>(GetShownCount() - m_fullRowsPerPage, 0);
}

bool TreeListModel::ScrollTo(int64_t position)
{
    position = std::clamp<int64_t>(position, 0, MaxTop());
    if (position == m_top)
        return false;
    m_top = position;
    return true;
}

int64_t TreeListModel::VerticalScale() const
{
    // The toolkit's bars count in int: a list past a billion rows is shown in steps of several rows.
    const int64_t limit = int64_t(1) << 30;
    const int64_t shown = GetShownCount();
    return shown <= limit ? 1 : (shown + limit - 1) / limit;
}

bool TreeListModel::ScrollVertical(TreeListScroll kind, int thumbPosition)
{
    switch (kind) {
    case TreeListScroll::Top:
        return ScrollTo(0);
    case TreeListScroll::Bottom:
        return ScrollTo(GetShownCount());
    case TreeListScroll::LineUp:
        return ScrollTo(m_top - 1);
    case TreeListScroll::LineDown:
        return ScrollTo(m_top + 1);
    case TreeListScroll::PageUp:
        return ScrollTo(m_top - m_fullRowsPerPage);
    case TreeListScroll::PageDown:
        return ScrollTo(m_top + m_fullRowsPerPage);
    case TreeListScroll::Thumb:
        return ScrollTo(int64_t(thumbPosition) * VerticalScale());
    }
    return false;
}

bool TreeListModel::ScrollHorizontal(TreeListScroll kind, int thumbPosition)
{
    const int64_t widest = m_widest;
    const int64_t line = std::max<int64_t>(widest / 20, 20);
    const int64_t page = std::max<int64_t>(widest / 5, 20);
    int64_t offset = m_hOffset;
    switch (kind) {
    case TreeListScroll::Top:
        offset = 0;
        break;
    case TreeListScroll::Bottom:
        offset = widest / 2;
        break;
    case TreeListScroll::LineUp:
        offset -= line;
        break;
    case TreeListScroll::LineDown:
        // Steps stop once half the width is reached, though the last may overshoot: with a widest
        // row of 1000, a line step from 480 goes to 530 and the next does nothing. The thumb is
        // held only by the clamp below.
        if (offset < widest / 2)
            offset += line;
        break;
    case TreeListScroll::PageUp:
        offset -= page;
        break;
    case TreeListScroll::PageDown:
        if (offset < widest / 2)
            offset += page;
        break;
    case TreeListScroll::Thumb:
        offset = thumbPosition;
        break;
    }
    offset = std::clamp<int64_t>(offset, 0, widest);
    if (offset == m_hOffset)
        return false;
    m_hOffset = offset;
    return true;
}

bool TreeListModel::Wheel(int rotation, int wheelDelta, int linesPerAction)
{
    if (wheelDelta <= 0)
        return false;
    // Smooth scrolling sends rotations far smaller than one delta; they add up instead of rounding
    // to nothing one by one.
    m_wheelRest += int64_t(rotation) * linesPerAction;
    // With a delta of 120 and 3 lines, a rotation of 30 adds 90 and moves nothing; the next makes
    // 180, which is one row and a rest of 60. Division rounds toward zero, so the rest keeps its
    // sign and both directions behave alike.
    const int64_t rows = m_wheelRest / wheelDelta;
    m_wheelRest -= rows * wheelDelta;
    return rows != 0 && ScrollTo(m_top - rows);
}

int64_t TreeListModel::RowFromY(int y) const
{
    if (y < m_headerHeight)
        return 0;
    return FindShownRow(m_top + (y - m_headerHeight) / m_rowHeight, 0);
}

bool TreeListModel::RowTop(int64_t row, int* y) const
{
    if (!IsShown(row))
        return false;
    const int64_t position = GetRow(row).displayPosition;
    // Tested against the rounded-up page, so a row cut off at the bottom has a place too. On
    // false, *y is left as it was.
    if (position < m_top || position >= m_top + m_rowsPerPage)
        return false;
    *y = int((position - m_top) * m_rowHeight + m_headerHeight);
    return true;
}

void TreeListModel::NoteRowWidth(int64_t width)
{
    // Only grows until Clear sets it back to 0, so a wide row goes on counting after it is hidden.
    m_widest = std::max(m_widest, width);
}

int64_t TreeListModel::IndentOf(int level) const
{
    return m_treeMode ? (int64_t(std::max(level, 0)) + 1) * kIndent : 2;
}

TreeListBar TreeListModel::VerticalBar() const
{
    const int64_t scale = VerticalScale();
    TreeListBar bar;
    bar.position = int(m_top / scale);
    // Scaling could round a page of one row down to 0, so the thumb stays at least 1 whenever a
    // full row fits.
    bar.thumb = int(std::max<int64_t>(m_fullRowsPerPage / scale, m_fullRowsPerPage > 0 ? 1 : 0));
    bar.range = int(GetShownCount() / scale);
    return bar;
}

TreeListBar TreeListModel::HorizontalBar() const
{
    TreeListBar bar;
    const int64_t widest = std::min<int64_t>(m_widest, INT_MAX);
    bar.position = int(std::min<int64_t>(m_hOffset, INT_MAX));
    // The widest row fits, so thumb and range stay 0 and no bar appears; the position is still
    // reported.
    if (widest < m_clientWidth)
        return bar;
    bar.thumb = int(std::min<int64_t>(m_clientWidth / 2, widest / 2));
    bar.range = int(widest - bar.thumb);
    return bar;
}

uint64_t TreeListModel::ReservedBytes() const
{
    return m_texts.ReservedBytes() + m_rows.capacity() * sizeof(TreeListRow) +
           m_shown.capacity() * sizeof(int64_t);
}
