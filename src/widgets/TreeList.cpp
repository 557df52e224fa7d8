/*
 * Draws and drives a tree list whose rows, selection and scroll state live in a model. Input
 * handlers ask the model to change and then call AfterChange, which reports a toggled selection
 * and brings bars and picture up to date. Added rows take another path: they are stored and
 * measured at once, while bars and painting wait for a shared update, run at idle time or by a
 * timer, that redraws only what changed. Row and header heights come from the font, and the client
 * size is passed to the model before bars are computed or rows are drawn.
 */
#include "widgets/TreeList.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "platform/Utf.h"
#include "widgets/Accessible.h"
#include "widgets/ColorScheme.h"
#include "widgets/ControlPrintout.h"
#include "widgets/ListContextMenu.h"
#include "widgets/TreeListFind.h"
#include "widgets/TreeListPrintout.h"

namespace {

// While rows stream in, the bars and the page catch up at idle times and on a timer, at most this often.
constexpr int kUpdateTickMs = 50;
// Connector lines are drawn for levels whose column starts left of this.
constexpr int kLineColumnsWidth = 544;

// Held to half the range of int so that two such values can still be added without overflow:
// 3000000000 becomes 1073741823. Scrolled positions of very wide rows need this before they reach
// the drawing calls.
int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN / 2, INT_MAX / 2));
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TreeList, wxPanel)
    EVT_PAINT(TreeList::OnPaint)
    EVT_SIZE(TreeList::OnSize)
    EVT_SCROLLWIN_TOP(TreeList::OnScrollWin)
    EVT_SCROLLWIN_BOTTOM(TreeList::OnScrollWin)
    EVT_SCROLLWIN_LINEUP(TreeList::OnScrollWin)
    EVT_SCROLLWIN_LINEDOWN(TreeList::OnScrollWin)
    EVT_SCROLLWIN_PAGEUP(TreeList::OnScrollWin)
    EVT_SCROLLWIN_PAGEDOWN(TreeList::OnScrollWin)
    EVT_SCROLLWIN_THUMBTRACK(TreeList::OnScrollWin)
    EVT_SCROLLWIN_THUMBRELEASE(TreeList::OnScrollWin)
    EVT_CHAR(TreeList::OnChar)
    EVT_KEY_DOWN(TreeList::OnKeyDown)
    EVT_KEY_UP(TreeList::OnKeyUp)
    EVT_LEFT_DOWN(TreeList::OnLeftDown)
    EVT_LEFT_UP(TreeList::OnLeftUp)
    EVT_MOTION(TreeList::OnMotion)
    EVT_LEFT_DCLICK(TreeList::OnLeftDClick)
    EVT_MOUSEWHEEL(TreeList::OnMouseWheel)
    EVT_CONTEXT_MENU(TreeList::OnContextMenu)
    EVT_MENU(wxID_COPY, TreeList::OnCopy)
    EVT_MENU(wxID_REVERT, TreeList::OnUnselectAll)
    EVT_MENU(wxID_SELECTALL, TreeList::OnSelectAll)
    EVT_MENU(wxID_FIND, TreeList::OnFind)
    EVT_MENU(wxID_PRINT, TreeList::OnPrint)
    EVT_MENU(wxID_PREVIEW, TreeList::OnPrintPreview)
    EVT_MENU(wxID_PRINT_SETUP, TreeList::OnPrintSetup)
    EVT_SET_FOCUS(TreeList::OnFocus)
    EVT_KILL_FOCUS(TreeList::OnFocus)
    EVT_IDLE(TreeList::OnIdle)
    EVT_TIMER(wxID_ANY, TreeList::OnUpdateTimer)
wxEND_EVENT_TABLE()
    // clang-format on

    TreeList::TreeList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL | wxWANTS_CHARS, wxPanelNameStr),
      m_updateTimer(this)
{
    // Nothing erases the background before a paint then, so Render must fill the whole client
    // area. The buffered paint DC used in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = parent && parent->GetFont().IsOk() ? parent->GetFont() : *wxNORMAL_FONT;
    // Must come before UpdateGeometry, which hands the row and header heights to the model.
    MeasureFont();
    InitListPageSetup(m_pageSetupData, m_printData);
    UpdateGeometry();
    // A screen reader reads the row the user is on; the rows are drawn, so GTK knows nothing of them.
    FollowCurrentRow(this, [this] {
        // Without a current row the title of the first column is read instead.
        const int64_t row = GetCurrentRow();
        return row >= 0 ? GetItemText(row, 0) : GetColumnTitle(0);
    });
}

TreeList::~TreeList()
{
    // No tick may arrive while the window is being taken down.
    m_updateTimer.Stop();
    // The dialog belongs to the top-level window and would outlive us, with our find data.
    m_find.Close();
}

// Sets everything that depends on the font. A text height of 15 gives rows of 17 and a header of
// 19 pixels. The cached character widths belong to the font they were measured in, so they are
// dropped and measured again at the next estimate.
void TreeList::MeasureFont()
{
    int width = 0, height = 0;
    GetTextExtent("X", &width, &height, nullptr, nullptr, &m_font);
    m_rowHeight = height + 2;
    m_headerHeight = height + 4;
    m_haveCharWidths = false;
    m_widestAscii = 0;
    m_charWidths.clear();
}

// ---- the overridable operations

void TreeList::AddColumn(const wxString& title)
{
    m_columnTitles.Add(title);
    Refresh(false);
}

// Does not touch bars or screen: it stores the row, lets its width count and asks for a shared
// update, which keeps long runs of insertions cheap.
int64_t TreeList::InsertItem(const TreeListItem& item, bool show)
{
    const int64_t row = m_model.Append(item.text, item.level, item.selected, item.expanded, show);
    NoteWidth(row);
    ScheduleUpdate();
    return row;
}

// The same path for text that is UTF-8 already, so nothing is converted on the way. Such rows
// start unselected and closed.
int64_t TreeList::InsertUtf8(const char* bytes, uint32_t length, int level, bool show)
{
    const int64_t row = m_model.AppendUtf8(bytes, length, level, false, false, show);
    NoteWidth(row);
    ScheduleUpdate();
    return row;
}

void TreeList::DeleteAllItems()
{
    m_model.Clear();
    // Back to the start value, so the first row added next sets a record and is measured exactly.
    m_largestEstimate = -1;
    OnItemsDeleted();
    m_model.UpdateVisibleRows();
    // Bars and page are brought up to date right here. A timer that is still running then finds
    // nothing pending and does nothing.
    m_updatePending = false;
    UpdateScrollBars();
    Refresh(false);
}

wxString TreeList::GetItemText(int64_t row, int) const
{
    return m_model.GetText(row);
}

int TreeList::GetColumnCount() const
{
    return int(m_columnTitles.size());
}

int64_t TreeList::GetMaxItemWidth(int) const
{
    // Columns have no widths of their own: each is as wide as the widest row, whatever column is
    // asked for.
    return m_model.GetWidestRow();
}

wxString TreeList::GetColumnTitle(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columnTitles[size_t(column)] : wxString();
}

// Hook for derived classes, called by DeleteAllItems once the model has been cleared.
void TreeList::OnItemsDeleted() {}

// The column is ignored, so each column shows the same text here. A derived class that wants cells
// to differ has to override this.
void TreeList::DrawItem(wxDC& dc, int64_t row, int, int x, int y, bool selected)
{
    // Painting has the scheme's colours at hand; a cell drawn outside a paint reads them itself.
    dc.SetTextForeground(m_paint.text.IsOk() ? (selected ? m_paint.selectedText : m_paint.text)
                                             : ColorScheme().GetTextColour(selected));
    // One pixel below the band's top keeps the text inside its band of text height + 2.
    dc.DrawText(m_model.GetText(row), x + 1, y + 1);
}

// ---- rows

TreeListItem TreeList::GetItem(int64_t row) const
{
    // A row out of range gives an item with its default values.
    TreeListItem item;
    if (!m_model.IsRow(row))
        return item;
    const TreeListRow& r = m_model.GetRow(row);
    item.selected = r.selected;
    item.level = r.level;
    item.expanded = r.expanded;
    item.text = m_model.GetText(row);
    item.displayPosition = r.displayPosition;
    item.lineMask = r.lineMask;
    return item;
}

// ---- widths

int TreeList::TextWidthEstimate(const char* bytes, uint32_t length)
{
    // ASCII widths are measured once per font and kept in a table, together with the widest of
    // them, which NoteWidth uses as a bound.
    if (!m_haveCharWidths) {
        for (int c = 1; c < 128; ++c) {
            int width = 0, height = 0;
            GetTextExtent(wxString(wxUniChar(c)), &width, &height, nullptr, nullptr, &m_font);
            m_asciiWidth[c] = width;
            m_widestAscii = std::max(m_widestAscii, width);
        }
        m_haveCharWidths = true;
    }
    // Summed in 64 bits, since a very long row could exceed an int, and clamped at the end.
    int64_t total = 0;
    for (uint32_t i = 0; i < length;) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            total += m_asciiWidth[b];
            ++i;
            continue;
        }
        size_t used = 1;
        const char32_t c = DecodeUtf8Char(bytes + i, length - i, &used);
        i += uint32_t(used);
        // Characters beyond ASCII are measured when they first turn up, so the cost depends on how
        // many different ones occur, not on the length of the text.
        auto it = m_charWidths.find(c);
        if (it == m_charWidths.end()) {
            int width = 0, height = 0;
            wxString one;
            one.append(1, wchar_t(c));
            GetTextExtent(one, &width, &height, nullptr, nullptr, &m_font);
            it = m_charWidths.emplace(c, width).first;
        }
        total += it->second;
    }
    return ClampToInt(total);
}

void TreeList::NoteWidth(int64_t row)
{
    // Measuring every row through the text layout would cost far more than storing it; the sum of its
    // characters' widths is close, and the row that sets a new record is measured for real.
    uint32_t length = 0;
    const char* bytes = m_model.GetTextBytes(row, &length);
    const int64_t indent = m_model.IndentOf(m_model.GetRow(row).level);
    // A row of plain ASCII no wider than its length in the widest ASCII character can set no record
    // once rows that wide were seen: its estimate is not summed.
    if (m_haveCharWidths) {
        // With a widest character of 12 pixels, a row of 40 bytes is at most 480 wide. If
        // estimates of 500 and a widest row of at least indent + 480 were seen, it can be skipped.
        // The scan for ASCII comes last because it is the one test that reads the text.
        const int64_t bound = int64_t(length) * m_widestAscii;
        if (bound <= m_largestEstimate && indent + bound <= m_model.GetWidestRow() &&
            AsciiPrefixLength(bytes, length) == length)
            return;
    }
    int64_t width = TextWidthEstimate(bytes, length);
    // The record is kept as an estimate without indent, so that it is compared with like values.
    // The exact width replaces the estimate only when it is larger.
    if (width > m_largestEstimate) {
        m_largestEstimate = width;
        int exact = 0, height = 0;
        GetTextExtent(m_model.GetText(row), &exact, &height, nullptr, nullptr, &m_font);
        width = std::max<int64_t>(width, exact);
    }
    // The indent is added here, so a short row on a deep level can still be the widest.
    m_model.NoteRowWidth(indent + width);
}

// ---- deferred updates while rows stream in

void TreeList::ScheduleUpdate()
{
    // The first row of a batch starts the timer; those after it find an update pending and return
    // at once.
    if (m_updatePending)
        return;
    m_updatePending = true;
    if (!m_updateTimer.IsRunning())
        m_updateTimer.StartOnce(kUpdateTickMs);
}

void TreeList::FlushPendingUpdate()
{
    if (!m_updatePending)
        return;
    // Cleared before the work, so a change made from here on can schedule an update of its own.
    m_updatePending = false;
    m_lastUpdate = std::chrono::steady_clock::now();
    // Must run before the page is read: a bar that comes or goes changes the client area and with
    // it the number of rows on a page.
    UpdateScrollBars();
    // What the page looked like is compared with the state at the last flush. A difference in top
    // row, current row or horizontal position can change more than the added rows.
    PageState page;
    page.top = m_model.GetTop();
    page.current = m_model.GetCurrentRow();
    page.hOffset = m_model.GetHorizontalOffset();
    page.widest = m_model.GetWidestRow();
    const int64_t changed = m_model.TakeFirstChangedPosition();
    // Rows streaming in below the page change nothing on it: only what did change is drawn again,
    // so a million rows do not draw the same page twenty times a second.
    if (m_fullRefreshDue || !(page == m_updatedPage) || GetColumnCount() > 1) {
        Refresh(false);
    } else {
        // The header is drawn from the widest row, so it is repainted when that has grown.
        const int width = GetClientSize().x;
        if (page.widest != m_updatedPage.widest)
            RefreshRect(wxRect(0, 0, width, m_headerHeight), false);
        if (changed < page.top + m_model.GetRowsPerPage()) {
            // Repaints from the first changed row down. With top 10, a change at 12, rows of 17
            // and a header of 19 pixels, that is from y = 2 * 17 + 19 = 53. A change above the top
            // repaints from the first row on the page.
            const int y = int((std::max(changed, page.top) - page.top) * m_rowHeight + m_headerHeight);
            RefreshRect(wxRect(0, y, width, std::max(GetClientSize().y - y, 0)), false);
        }
        // The current row's outline moved from one row to another.
        if (page.current != m_updatedPage.current)
            for (const int64_t row : {m_updatedPage.current, page.current})
                if (m_model.IsShown(row))
                    RefreshRow(m_model.GetRow(row).displayPosition);
    }
    // Both are updated only now, since the comparisons above need the old values.
    m_fullRefreshDue = false;
    m_updatedPage = page;
}

void TreeList::OnIdle(wxIdleEvent& event)
{
    // Rows come in batches with idle times between them: the page is drawn at most once a tick, and
    // the timer catches up with what came since.
    if (m_updatePending &&
        std::chrono::steady_clock::now() - m_lastUpdate >= std::chrono::milliseconds(kUpdateTickMs))
        FlushPendingUpdate();
    // Idle events are passed on so that other idle work still runs.
    event.Skip();
}

void TreeList::OnUpdateTimer(wxTimerEvent&)
{
    // Does not ask how long ago the last update was: it serves rows that came too soon after the
    // last flush or were followed by no idle time.
    FlushPendingUpdate();
}

// ---- layout

void TreeList::UpdateGeometry()
{
    // The model does all its page and bar arithmetic with these sizes, so this has to run after
    // each change of client area or font and before bars or page are asked for.
    const wxSize client = GetClientSize();
    m_model.SetGeometry(client.x, client.y, m_headerHeight, m_rowHeight);
}

void TreeList::UpdateScrollBars()
{
    UpdateGeometry();
    // A bar is set only when it differs from the one set last. Setting one may itself resize the
    // client area, so needless calls are avoided.
    const TreeListBar horizontal = m_model.HorizontalBar();
    if (horizontal != m_horizontalBar) {
        m_horizontalBar = horizontal;
        SetScrollbar(wxHORIZONTAL, horizontal.position, horizontal.thumb, horizontal.range);
    }
    // A bar that appeared or went away changes the client area.
    UpdateGeometry();
    // Computed after the second UpdateGeometry because a horizontal bar takes height away, which
    // leaves fewer rows on a page.
    const TreeListBar vertical = m_model.VerticalBar();
    if (vertical != m_verticalBar) {
        m_verticalBar = vertical;
        SetScrollbar(wxVERTICAL, vertical.position, vertical.thumb, vertical.range);
    }
}

// Common end of a change. The caller reads the toggle count before asking the model; a different
// count now means a selection changed, and an event is sent for the row toggled last. A caller
// that passes the present count asks for no event. The event is handled before bars and page are
// updated.
void TreeList::AfterChange(uint64_t togglesBefore)
{
    if (m_model.ToggleCount() != togglesBefore)
        SendSelectionEvent(m_model.LastToggledRow());
    // While rows stream in, the next tick brings bars and page up to date anyway.
    if (m_updatePending) {
        // The pending flush repaints only what it can tell has changed, and it cannot tell a
        // selection apart, so it is made to repaint everything.
        m_fullRefreshDue = true;
        return;
    }
    UpdateScrollBars();
    Refresh(false);
}

void TreeList::ScrollTo(int64_t position)
{
    const uint64_t toggles = m_model.ToggleCount();
    if (m_model.ScrollTo(position))
        AfterChange(toggles);
}

void TreeList::UpdateVisibleRows()
{
    m_model.UpdateVisibleRows();
    // Showing other rows is no selection, so the present count is passed and no event is sent.
    // SetTreeMode and the mouse wheel do the same.
    AfterChange(m_model.ToggleCount());
}

void TreeList::RefreshRow(int64_t displayPosition)
{
    // A position off the page needs no repaint. The page counts a row cut off at the bottom as
    // well, if the model does.
    const int64_t top = m_model.GetTop();
    if (displayPosition < top || displayPosition >= top + m_model.GetRowsPerPage())
        return;
    const int y = int((displayPosition - top) * m_rowHeight + m_headerHeight);
    RefreshRect(wxRect(0, y, GetClientSize().x, m_rowHeight), false);
}

// ---- current row, selection, expansion

void TreeList::SetCurrentRow(int64_t row)
{
    // The count is read first because moving the current row may toggle a selection too. A false
    // result means nothing changed, and then nothing is repainted.
    const uint64_t toggles = m_model.ToggleCount();
    if (m_model.SetCurrentRow(row))
        AfterChange(toggles);
}

void TreeList::ToggleSelection(int64_t row, bool exclusive)
{
    const uint64_t toggles = m_model.ToggleCount();
    if (m_model.ToggleSelection(row, exclusive))
        AfterChange(toggles);
}

void TreeList::SelectRange(int64_t first, int64_t last, bool value)
{
    // Selecting by range or through SetSelected repaints but sends no selection event; code that
    // needs to react to it must be told by the caller.
    m_model.SelectRange(first, last, value);
    Refresh(false);
}

void TreeList::SetSelected(int64_t row, bool value)
{
    // The select-all and unselect-all commands pass -1 as the row, so that value has to keep its
    // meaning in the model.
    m_model.SetSelected(row, value);
    Refresh(false);
}

void TreeList::SelectByClick(bool shift, bool ctrl, int64_t row)
{
    const uint64_t toggles = m_model.ToggleCount();
    // No result tells whether anything changed, so the list is updated after each click.
    m_model.SelectByClick(shift, ctrl, row);
    AfterChange(toggles);
}

void TreeList::SetExpanded(int64_t row, bool expanded)
{
    const uint64_t toggles = m_model.ToggleCount();
    if (m_model.SetExpanded(row, expanded))
        AfterChange(toggles);
}

void TreeList::ExpandAll(bool expanded)
{
    const uint64_t toggles = m_model.ToggleCount();
    if (m_model.ExpandAll(expanded))
        AfterChange(toggles);
}

void TreeList::SetTreeMode(bool tree)
{
    m_model.SetTreeMode(tree);
    AfterChange(m_model.ToggleCount());
}

void TreeList::SetLinesBelow(bool lines)
{
    m_linesBelow = lines;
    Refresh(false);
}

void TreeList::SendSelectionEvent(int64_t row)
{
    wxCommandEvent event(wxEVT_LISTBOX, GetId());
    event.SetEventObject(this);
    // The event carries an int, so a row number beyond its range is clamped. A handler that needs
    // the exact row should ask for the current one.
    event.SetInt(ClampToInt(row));
    GetEventHandler()->ProcessEvent(event);
}

// ---- find, copy, menu

bool TreeList::FindText(const wxString& text, bool down, bool matchCase, bool wholeWord)
{
    // Built once per search and applied to many rows. What is searched is the text from
    // GetItemText, so a derived class that changes the text a row shows has its own version
    // searched.
    const TreeListMatcher matcher(text, matchCase, wholeWord);
    const uint64_t toggles = m_model.ToggleCount();
    if (!m_model.FindText(matcher, down, [this](int64_t row) { return GetItemText(row, 0); }))
        return false;
    AfterChange(toggles);
    return true;
}

bool TreeList::FindWithData()
{
    // Repeats the search with what the dialog last stored; each flag is a bit that becomes true or
    // false for FindText.
    const int flags = m_findData.GetFlags();
    return FindText(m_findData.GetFindString(), flags & wxFR_DOWN, flags & wxFR_MATCHCASE,
                    flags & wxFR_WHOLEWORD);
}

void TreeList::ShowFindDialog()
{
    // When the dialog could not be opened, the current row stays where it is. Otherwise the first
    // row becomes current, provided there is one.
    if (!m_find.Open(this, &m_findData, [this](wxFindDialogEvent& event) { OnFindDialog(event); }))
        return;
    if (m_model.GetRowCount() > 0) {
        m_model.SetCurrent(0);
        Refresh(false);
    }
}

void TreeList::OnFindDialog(wxFindDialogEvent& event)
{
    // The dialog's helper gets two ways to search: one with a text and options it passes in, the
    // other with the stored find data.
    m_find.Handle(
        event,
        [this](const wxString& text, bool down, bool matchCase, bool wholeWord) {
            FindText(text, down, matchCase, wholeWord);
        },
        [this] { FindWithData(); });
}

void TreeList::CopyToClipboard(const wxString& headerText)
{
    // Takes the rows' text as GetItemText gives it, with the header before it. If the model has
    // nothing to copy, the clipboard keeps its content.
    wxString text;
    if (!m_model.CopyText(
            headerText, [this](int64_t row) { return GetItemText(row, 0); }, &text))
        return;
    // Holds the clipboard open until the method returns. When another program keeps it locked,
    // nothing is copied.
    wxClipboardLocker clipboard;
    if (!clipboard)
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

void TreeList::AppendContextMenuItems(wxMenu* menu)
{
    AppendListCommandItems(menu, _("&Find\tF3"));
}

void TreeList::OnContextMenu(wxContextMenuEvent& event)
{
    // The menu may live on the stack because PopupMenu returns only after it has closed. The
    // chosen command comes back through the menu entries of the event table.
    wxMenu menu;
    AppendContextMenuItems(&menu);
    PopupMenu(&menu, ContextMenuPosition(this, event));
}

void TreeList::OnCopy(wxCommandEvent&)
{
    CopyToClipboard(wxString());
}

void TreeList::OnUnselectAll(wxCommandEvent&)
{
    SetSelected(-1, false);
}

void TreeList::OnSelectAll(wxCommandEvent&)
{
    SetSelected(-1, true);
}

void TreeList::OnFind(wxCommandEvent&)
{
    ShowFindDialog();
}

// ---- printing

wxPrintout* TreeList::CreatePrintout()
{
    // Made anew for each call and handed to the caller, who has to see to its deletion.
    return new TreeListPrintout(this);
}

void TreeList::Print()
{
    // Owned here and deleted when printing is over. A derived class may return null to print
    // nothing.
    std::unique_ptr<wxPrintout> printout(CreatePrintout());
    if (printout)
        PrintListPrintout(this, m_printData, *printout);
}

void TreeList::PrintPreview()
{
    // A preview needs two printouts, one to show and one to print from, so CreatePrintout runs
    // twice. Both are handed over and must not be deleted here.
    wxPrintout* shown = CreatePrintout();
    if (shown)
        PreviewListPrintouts(this, m_printData, shown, CreatePrintout());
}

void TreeList::PageSetup()
{
    ShowPageSetupDialog(m_printData, m_pageSetupData, this);
}

void TreeList::OnPrint(wxCommandEvent&)
{
    Print();
}

void TreeList::OnPrintPreview(wxCommandEvent&)
{
    PrintPreview();
}

void TreeList::OnPrintSetup(wxCommandEvent&)
{
    PageSetup();
}

// ---- painting

void TreeList::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The bounding box of the invalid area. Render leaves out rows far from it, which is what
    // makes repainting single rows cheap.
    const wxRect clip = GetUpdateRegion().GetBox();
    // Set around this one Render, so code called from it can tell drawing on the window from
    // drawing on another DC.
    m_paintingWindow = true;
    Render(dc, HasFocus(), &clip);
    m_paintingWindow = false;
}

void TreeList::Render(wxDC& dc)
{
    // Without a clip the whole page is drawn, as needed when the DC is not the window's own.
    Render(dc, HasFocus());
}

// Works from back to front: it fetches the colours, fills header and background, then draws titles
// and rows. DrawRow and DrawItem read their colours from m_paint, so it has to be filled before
// any row is drawn.
void TreeList::Render(wxDC& dc, bool focused, const wxRect* clip)
{
    UpdateGeometry();
    const wxSize client = GetClientSize();
    const CColorScheme& scheme = ColorScheme();
    const bool system = scheme.UseSystemColours();
    const wxColour windowColour = scheme.GetWindowColour(false);
    const wxColour textColour = scheme.GetTextColour(false);
    m_paint.window = windowColour;
    m_paint.text = textColour;
    m_paint.selection = scheme.GetWindowColour(true);
    m_paint.selectedText = scheme.GetTextColour(true);
    // Blends of window and text colour, so the lines stay visible but faint in light and dark
    // schemes alike.
    m_paint.lines = BlendColours(windowColour, textColour, 0.2);
    m_paint.connectors = BlendColours(windowColour, textColour, 0.4);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(
        wxBrush(system ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE) : scheme.GetButtonColour()));
    dc.DrawRectangle(0, 0, client.x, m_headerHeight);
    dc.SetBrush(wxBrush(windowColour));
    dc.DrawRectangle(0, m_headerHeight, client.x, client.y - m_headerHeight);

    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(system ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                : scheme.GetButtonTextColour());
    // Scrolling right moves everything left by the offset. The sum is kept in 64 bits and clamped
    // only where it is drawn, or many wide columns would overflow.
    int64_t x = -m_model.GetHorizontalOffset();
    for (int column = 0; column < GetColumnCount(); ++column) {
        const int64_t width = GetMaxItemWidth(column);
        if (system && width > 1)
            wxRendererNative::Get().DrawHeaderButton(
                this, dc, wxRect(ClampToInt(x), 0, ClampToInt(width - 1), m_headerHeight - 1));
        dc.DrawText(GetColumnTitle(column), ClampToInt(x + 3), 1);
        x += width;
    }

    const int64_t top = m_model.GetTop();
    // The page may reach past the last row, so the smaller of the two ends the loop. In an empty
    // list this equals the top, and no row is drawn.
    const int64_t end = std::min(top + m_model.GetRowsPerPage(), m_model.GetShownCount());
    // Advanced in the loop header, so a row skipped by the clip test still takes up its band.
    int y = m_headerHeight;
    for (int64_t position = top; position < end; ++position, y += m_rowHeight) {
        // Rows outside the area being drawn would be clipped away; they are not laid out at all. A
        // row's lines may reach a pixel into the next band, so the neighbours of the area are drawn.
        if (clip && (y + 2 * m_rowHeight <= clip->GetTop() || y - m_rowHeight > clip->GetBottom()))
            continue;
        DrawRow(dc, m_model.RowAtPosition(position), y, client.x);
    }

    // With no row to outline, the band of the first row is framed to show that the list has the
    // focus. Five points close the four sides.
    if (end <= top && focused) {
        dc.SetPen(wxPen(m_paint.lines));
        const wxPoint outline[] = {{0, m_headerHeight},
                                   {client.x, m_headerHeight},
                                   {client.x, m_headerHeight + m_rowHeight},
                                   {0, m_headerHeight + m_rowHeight},
                                   {0, m_headerHeight}};
        dc.DrawLines(5, outline);
    }
    // Emptied again, so that a cell drawn later outside a paint reads the colours then in force
    // and not these.
    m_paint = PaintColours();
}

void TreeList::DrawRow(wxDC& dc, int64_t row, int y, int clientWidth)
{
    const TreeListRow& r = m_model.GetRow(row);
    const int64_t offset = m_model.GetHorizontalOffset();
    const bool tree = m_model.IsTreeMode();
    // In a tree the text starts one indent right of its own level's column, which holds connector
    // and button: level 0 at one indent, level 2 at three. A flat list has no such columns.
    const int textX = ClampToInt(tree ? (int64_t(r.level) + 1) * TreeListModel::kIndent - offset : -offset);
    const int height = m_rowHeight;
    const wxColour& lineColour = m_paint.lines;

    if (m_linesBelow) {
        dc.SetPen(wxPen(lineColour));
        dc.DrawLine(textX, y + height - 1, clientWidth, y + height - 1);
    }
    if (tree) {
        dc.SetPen(wxPen(m_paint.connectors));
        for (int k = 0; k <= r.level && TreeListModel::kIndent * k < kLineColumnsWidth; ++k)
            if (r.lineMask & (uint32_t(1) << k)) {
                // The connector stands 8 pixels into its level's column. A set bit draws it
                // through the full height, so it joins the line of the next row.
                const int lineX = ClampToInt(int64_t(TreeListModel::kIndent) * k - offset + 8);
                dc.DrawLine(lineX, y, lineX, y + height);
            }
        dc.DrawLine(textX - 1, y + height / 2, textX - 9, y + height / 2);
        // Levels deeper than the mask can hold share its last bit, which also keeps the shift in
        // range.
        const int ownBit = std::min<int32_t>(r.level, TreeListModel::kMaxLineLevel);
        if (!(r.lineMask & (uint32_t(1) << ownBit))) {
            // With its own bit clear, the row ends its branch: the line stops at the middle, where
            // the stub to the text leaves. The added 1 is there because DrawLine leaves out its
            // end point.
            const int lineX = ClampToInt(int64_t(TreeListModel::kIndent) * r.level - offset + 8);
            dc.DrawLine(lineX, y, lineX, y + height / 2 + 1);
        }
        if (m_model.HasChildren(row)) {
            // Drawn after the connectors so that it covers them where they meet.
            const int size = TreeListModel::kButtonSize;
            wxRendererNative::Get().DrawTreeItemButton(
                this, dc, wxRect(textX - 13, y + (height - size) / 2, size, size),
                r.expanded ? int(wxCONTROL_EXPANDED) : 0);
        }
    }
    if (r.selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_paint.selection));
        // One pixel short of the band, which leaves the line below the row visible. It has to come
        // before the text, which is drawn on top of it.
        dc.DrawRectangle(textX, y, clientWidth - textX, height - 1);
    }
    int64_t cellX = int64_t(textX) + 1;
    for (int column = 0; column < GetColumnCount(); ++column) {
        DrawItem(dc, row, column, ClampToInt(cellX), y, r.selected);
        cellX += GetMaxItemWidth(column);
    }
    // Drawn last, over the selection. Its lower edge at height - 2 stays clear of the line below
    // the row at height - 1.
    if (row == m_model.GetCurrentRow()) {
        dc.SetPen(wxPen(lineColour));
        const wxPoint outline[] = {
            {textX, y}, {clientWidth, y}, {clientWidth, y + height - 2}, {textX, y + height - 2}, {textX, y}};
        dc.DrawLines(5, outline);
    }
}

// ---- size, scrolling, focus

void TreeList::OnSize(wxSizeEvent& event)
{
    // A new size changes how many rows fit and so both bars. The full repaint is needed because
    // lines and selection reach to the right edge.
    UpdateScrollBars();
    Refresh(false);
    event.Skip();
}

void TreeList::OnScrollWin(wxScrollWinEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Dragging and releasing the thumb are not named below and keep this value, so both move to
    // the position the event carries.
    TreeListScroll kind = TreeListScroll::Thumb;
    if (type == wxEVT_SCROLLWIN_TOP)
        kind = TreeListScroll::Top;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        kind = TreeListScroll::Bottom;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        kind = TreeListScroll::LineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        kind = TreeListScroll::LineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        kind = TreeListScroll::PageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        kind = TreeListScroll::PageDown;
    if (event.GetOrientation() == wxHORIZONTAL) {
        m_model.ScrollHorizontal(kind, event.GetPosition());
        // Values no real bar has, so the comparison in UpdateScrollBars fails and the bar is set
        // again even if the model did not move.
        m_horizontalBar = TreeListBar{-1, -1, -1};
    } else {
        m_model.ScrollVertical(kind, event.GetPosition());
        // The bar may stand where the rows could not follow (past the end): put it back.
        if (kind != TreeListScroll::Thumb)
            m_verticalBar = TreeListBar{-1, -1, -1};
    }
    UpdateScrollBars();
    Refresh(false);
}

void TreeList::OnMouseWheel(wxMouseEvent& event)
{
    // Sideways wheel movement is left to other handlers.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    if (m_model.Wheel(event.GetWheelRotation(), event.GetWheelDelta(), event.GetLinesPerAction()))
        AfterChange(m_model.ToggleCount());
}

void TreeList::OnFocus(wxFocusEvent& event)
{
    // The frame of an empty list depends on the focus. The event has to be skipped so that the
    // toolkit's own focus handling still runs.
    Refresh(false);
    event.Skip();
}

// ---- mouse

void TreeList::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const int64_t row = m_model.RowFromY(event.GetY());
    // A press below the last row gives the list the focus and nothing else.
    if (!m_model.IsRow(row))
        return;
    const int64_t level = m_model.GetRow(row).level;
    // Turned from a window position into one in the unscrolled row, since the columns are counted
    // from there.
    const int64_t x = event.GetX() + m_model.GetHorizontalOffset();
    // The whole indent column of the row's level counts as its button, not just the drawn box, and
    // only when there is something to expand. Such a click does not change the selection.
    if (m_model.IsTreeMode() && m_model.HasChildren(row) && x >= level * TreeListModel::kIndent &&
        x < (level + 1) * TreeListModel::kIndent) {
        SetExpanded(row, !m_model.GetRow(row).expanded);
    } else if (m_model.IsSelected(row)) {
        // Acted on at release, unless a drag of the selection starts first.
        m_model.SetPendingClickRow(row);
    } else {
        SelectByClick(event.ShiftDown(), event.ControlDown(), row);
    }
    event.Skip();
}

void TreeList::OnLeftUp(wxMouseEvent& event)
{
    const int64_t pending = m_model.GetPendingClickRow();
    if (pending >= 0) {
        // Cleared before the click is carried out, so a handler run by it finds no click waiting.
        // Shift and Ctrl count as they are at release, not at the press.
        m_model.SetPendingClickRow(-1);
        SelectByClick(event.ShiftDown(), event.ControlDown(), pending);
    }
    event.Skip();
}

void TreeList::OnMotion(wxMouseEvent& event)
{
    if (event.ButtonIsDown(wxMOUSE_BTN_ANY) && m_model.GetPendingClickRow() >= 0) {
        // The first move with a button down turns the waiting click into a drag. Clearing the row
        // keeps the release from changing the selection and further moves from starting a second
        // drag.
        m_model.SetPendingClickRow(-1);
        wxListEvent drag(wxEVT_LIST_BEGIN_DRAG, GetId());
        drag.SetEventObject(this);
        GetEventHandler()->ProcessEvent(drag);
    }
    event.Skip();
}

void TreeList::OnLeftDClick(wxMouseEvent& event)
{
    const int64_t row = m_model.RowFromY(event.GetY());
    if (!m_model.IsRow(row))
        return;
    // A row without children is left as it is. The event goes on in either case, so that other
    // handlers can act on the row.
    if (m_model.HasChildren(row))
        SetExpanded(row, !m_model.GetRow(row).expanded);
    event.Skip();
}

// ---- keys

void TreeList::SendDoubleClickAtCurrent()
{
    // Lets the keyboard do what a double click does: it sends a made-up click at the current row,
    // provided that row is on the page.
    const int64_t current = m_model.GetCurrentRow();
    if (!m_model.IsShown(current))
        return;
    const int64_t position = m_model.GetRow(current).displayPosition;
    const int64_t top = m_model.GetTop();
    // The row after the last full one is still accepted, as it may show in part: with top 5 and 10
    // full rows, positions 5 to 15 pass.
    if (position < top || position > top + m_model.GetFullRowsPerPage())
        return;
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    // The added pixel puts the click inside the row's band and not on its upper edge, so RowFromY
    // finds the same row again.
    click.SetPosition(wxPoint(0, int((position - top) * m_rowHeight + m_headerHeight + 1)));
    click.SetLeftDown(true);
    click.SetEventObject(this);
    click.SetId(GetId());
    // Queued as a copy and handled later, after the key press has been dealt with.
    GetEventHandler()->AddPendingEvent(click);
}

void TreeList::OnChar(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // The window asks for all keys, so Tab does not move the focus by itself. The parent is asked
    // to do it, backward with Shift, and if it declines the key is passed on.
    if (code == WXK_TAB) {
        if (wxWindow* parent = GetParent()) {
            wxNavigationKeyEvent navigation;
            navigation.SetDirection(!event.ShiftDown());
            navigation.SetFromTab(true);
            navigation.SetCurrentFocus(this);
            navigation.SetEventObject(this);
            if (parent->GetEventHandler()->ProcessEvent(navigation))
                return;
        }
        event.Skip();
        return;
    }
    TreeListKey key;
    // Main and numeric keypad keys are mapped alike. A key without a meaning here leaves before
    // `key` would be read.
    switch (code) {
    case WXK_SPACE:
        key = TreeListKey::Space;
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        key = TreeListKey::Home;
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        key = TreeListKey::End;
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        key = TreeListKey::Up;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        key = TreeListKey::Down;
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        key = TreeListKey::Left;
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        key = TreeListKey::Right;
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        key = TreeListKey::PageUp;
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        key = TreeListKey::PageDown;
        break;
    case WXK_F5:
        SendDoubleClickAtCurrent();
        return;
    default:
        event.Skip();
        return;
    }
    const uint64_t toggles = m_model.ToggleCount();
    // The model decides what a key does to current row, selection, expansion and page; a key that
    // changes nothing causes no repaint.
    if (m_model.KeyPress(key, event.ShiftDown(), event.ControlDown()))
        AfterChange(toggles);
}

void TreeList::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // The model is told of Shift going down and up, as this event and OnKeyUp are the two places
    // where that is seen.
    if (code == WXK_SHIFT)
        m_model.ShiftPressed(true);
    if (event.ControlDown()) {
        if (code == 'A' || code == 'a')
            SetSelected(-1, true);
        else if (code == 'U' || code == 'u')
            SetSelected(-1, false);
        else if (code == 'C' || code == 'c')
            CopyToClipboard(wxString());
        else if (code == 'F')
            ShowFindDialog();
    }
    // Repeats the last search, but only while the find dialog exists.
    if (code == WXK_F3 && m_find.Get())
        FindWithData();
    // The event ends here for this key, with or without Ctrl, so no character event follows.
    if (code == 'C' || code == 'c')
        return;
    // Needed for OnChar: arrows, paging and the other keys handled there arrive as character
    // events only if their key-down event is skipped.
    event.Skip();
}

void TreeList::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SHIFT)
        m_model.ShiftPressed(false);
    // Passed on whichever key it was, since the list only takes note of Shift.
    event.Skip();
}
