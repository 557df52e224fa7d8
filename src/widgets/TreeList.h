// The program's own owner-drawn list of levelled text rows: a header band with column titles, rows with
// tree connectors and expand buttons, selection, a focus outline, its own scroll bars, keys, mouse, a
// modeless Find dialog, copying, a context menu and printing. The rows and every rule about them live in
// TreeListModel; this window draws them and turns events into the model's operations.
#pragma once

#include <chrono>
#include <cstdint>
#include <unordered_map>

#include <wx/cmndata.h>
#include <wx/fdrepdlg.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "widgets/FindDialogLink.h"
#include "widgets/TreeListItem.h"
#include "widgets/TreeListModel.h"

class wxMenu;
class wxPrintout;

class TreeList : public wxPanel {
public:
    TreeList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~TreeList() override;

    // ---- the operations lists built on this one may override, in this order
    virtual void AddColumn(const wxString& title);
    // Appends a copy of the item and returns its index. A shown row (show true) becomes current. The
    // scroll bars and the page follow on the next idle time or timer tick, never once per row.
    virtual int64_t InsertItem(const TreeListItem& item, bool show = true);
    virtual void DeleteAllItems();
    // The row's text as find, copy and printing see it; empty out of range. The column is not used.
    virtual wxString GetItemText(int64_t row, int column) const;
    virtual int GetColumnCount() const;
    virtual int64_t GetMaxItemWidth(int column) const;
    virtual wxString GetColumnTitle(int column) const;
    // Called by DeleteAllItems after the rows are gone.
    virtual void OnItemsDeleted();
    // Draws one cell; this list draws the row's text in the scheme's text colour.
    virtual void DrawItem(wxDC& dc, int64_t row, int column, int x, int y, bool selected);

    // ---- rows
    int64_t GetItemCount() const { return m_model.GetRowCount(); }
    // A copy of the row's record (text, level, flags, display position, line mask); an empty item out
    // of range.
    TreeListItem GetItem(int64_t row) const;
    // The stored text, as inserted.
    wxString GetRowText(int64_t row) const { return m_model.GetText(row); }
    int GetItemLevel(int64_t row) const { return m_model.IsRow(row) ? m_model.GetRow(row).level : 0; }
    bool IsItemSelected(int64_t row) const { return m_model.IsSelected(row); }
    bool IsItemShown(int64_t row) const { return m_model.IsShown(row); }
    bool IsItemExpanded(int64_t row) const { return m_model.IsRow(row) && m_model.GetRow(row).expanded; }
    int64_t GetShownCount() const { return m_model.GetShownCount(); }
    int64_t GetCurrentRow() const { return m_model.GetCurrentRow(); }
    int64_t GetTopPosition() const { return m_model.GetTop(); }
    int64_t GetHorizontalOffset() const { return m_model.GetHorizontalOffset(); }
    const TreeListModel& GetModel() const { return m_model; }

    bool HasChildren(int64_t row) const { return m_model.HasChildren(row); }
    int64_t ParentRow(int64_t row) const { return m_model.ParentRow(row); }
    int64_t PreviousShownRow(int64_t row) const { return m_model.PreviousShownRow(row); }
    int64_t FindShownRow(int64_t position, int64_t start) const
    {
        return m_model.FindShownRow(position, start);
    }
    int64_t RowFromY(int y) const { return m_model.RowFromY(y); }

    // ---- current row, selection, expansion
    // For a shown row: current, and scrolled to the top unless it is on the page.
    void SetCurrentRow(int64_t row);
    // Puts the current row back to row (none for -1) without scrolling, after rows were inserted that
    // need not take it along.
    void RestoreCurrentRow(int64_t row) { m_model.SetCurrent(row); }
    // Each toggle tells the parents with a list-box selection event carrying the list's id.
    void ToggleSelection(int64_t row, bool exclusive);
    void SelectRange(int64_t first, int64_t last, bool value);
    void SetSelected(int64_t row, bool value);
    void SelectByClick(bool shift, bool ctrl, int64_t row);
    void SetExpanded(int64_t row, bool expanded);
    void ExpandAll(bool expanded);

    bool IsTreeMode() const { return m_model.IsTreeMode(); }
    void SetTreeMode(bool tree);
    bool HasLinesBelow() const { return m_linesBelow; }
    void SetLinesBelow(bool lines);

    // ---- find, copy, menu
    bool FindText(const wxString& text, bool down, bool matchCase, bool wholeWord);
    void ShowFindDialog();
    wxFindReplaceDialog* GetFindDialog() const { return m_find.Get(); }
    wxFindReplaceData& GetFindData() { return m_findData; }
    // The header text and the shown rows (the selected ones, or all when none is) with CR LF; a list
    // without rows leaves the clipboard alone.
    void CopyToClipboard(const wxString& headerText);
    void AppendContextMenuItems(wxMenu* menu);

    // ---- layout
    void ScrollTo(int64_t position);
    void UpdateScrollBars();
    void UpdateVisibleRows();
    // Repaints the band of a display position when it is on the page.
    void RefreshRow(int64_t displayPosition);
    // Brings the scroll bars and the page up to date now with rows inserted since the last tick.
    void FlushPendingUpdate();
    int GetRowHeight() const { return m_rowHeight; }
    int GetHeaderHeight() const { return m_headerHeight; }

    // ---- printing; the pages come from CreatePrintout
    void Print();
    void PrintPreview();
    void PageSetup();
    wxPrintData& GetPrintData() { return m_printData; }
    wxPageSetupDialogData& GetPageSetupData() { return m_pageSetupData; }

    // Draws the whole client area as painting does, into any device context (tests draw into memory).
    void Render(wxDC& dc);
    // Draws what lies within clip (the whole area for null).
    void Render(wxDC& dc, bool focused, const wxRect* clip = nullptr);

protected:
    // Whether the list is drawing itself on the window now (not into memory or onto a printer).
    bool IsPaintingWindow() const { return m_paintingWindow; }
    // InsertItem for a text given as UTF-8 bytes in the row store's encoding, copied as they are.
    int64_t InsertUtf8(const char* bytes, uint32_t length, int level, bool show);
    // A new printout of this list for printing and preview; the list owns nothing it returns.
    virtual wxPrintout* CreatePrintout();

private:
    void MeasureFont();
    void NoteWidth(int64_t row);
    int TextWidthEstimate(const char* bytes, uint32_t length);
    void ScheduleUpdate();
    void UpdateGeometry();
    // Tells the parents of any toggle the model made, then brings bars and page up to date.
    void AfterChange(uint64_t togglesBefore);
    void SendSelectionEvent(int64_t row);
    void SendDoubleClickAtCurrent();
    bool FindWithData();
    void DrawRow(wxDC& dc, int64_t row, int y, int clientWidth);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUnselectAll(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnPrintSetup(wxCommandEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnUpdateTimer(wxTimerEvent& event);

    TreeListModel m_model;
    wxArrayString m_columnTitles;
    wxFont m_font;
    int m_rowHeight = 0;
    int m_headerHeight = 0;
    bool m_linesBelow = true;
    // The colours of the paint going on, read from the scheme once rather than once per row (each system
    // colour costs a theme lookup); empty between paints.
    struct PaintColours {
        wxColour window, text, selection, selectedText, lines, connectors;
    };
    PaintColours m_paint;
    bool m_paintingWindow = false;

    wxFindReplaceData m_findData{wxFR_DOWN};
    FindDialogLink m_find;
    wxPrintData m_printData;
    wxPageSetupDialogData m_pageSetupData;

    // Widths: each row is estimated from the widths of its characters; a row whose estimate is the
    // largest so far is measured exactly.
    int m_asciiWidth[128] = {};
    int m_widestAscii = 0;
    std::unordered_map<char32_t, int> m_charWidths;
    bool m_haveCharWidths = false;
    int64_t m_largestEstimate = -1;

    // Rows inserted since the last idle time or tick.
    bool m_updatePending = false;
    // Something else changed while rows came in: the whole page is drawn again at the next update.
    bool m_fullRefreshDue = false;
    // What the page showed at the last update: rows appended below it leave it as it was.
    struct PageState {
        int64_t top = -1;
        int64_t current = -1;
        int64_t hOffset = -1;
        int64_t widest = -1;
        // Whether the page shows the same rows in the same places.
        bool operator==(const PageState& o) const { return top == o.top && hOffset == o.hOffset; }
    };
    PageState m_updatedPage;
    std::chrono::steady_clock::time_point m_lastUpdate;
    wxTimer m_updateTimer;
    TreeListBar m_verticalBar{-1, -1, -1};
    TreeListBar m_horizontalBar{-1, -1, -1};

    wxDECLARE_EVENT_TABLE();
};
