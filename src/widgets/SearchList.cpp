/*
 * Shows search results as a tree of rows, with the hits in their own colour, and hands their texts
 * and files to the clipboard, to HTML and to drag and drop. The rows live in the TreeList base and
 * the hit records in m_hitInfos, matched by row number, so both must grow and be emptied together.
 * Most text work is passed to SearchListText, which reads the base's model; this class adds the
 * drawing, the clipboard and the events.
 */
#include "widgets/SearchList.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/listctrl.h>

#include "widgets/ColorScheme.h"
#include "widgets/SearchListText.h"

SearchList::SearchList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : TreeList(parent, id, pos, size, style)
{
}

SearchList::~SearchList() = default;

int64_t SearchList::InsertItem(const TreeListItem& item, bool show)
{
    // One call for each inserted row, with or without a record, keeps the record numbers equal to
    // the row numbers. Rows of level 0 or less are shown whatever `show` says, since no parent
    // could be expanded to reveal them.
    m_hitInfos.AddRow();
    return TreeList::InsertItem(item, show || item.level <= 0);
}

int64_t SearchList::AppendRow(const char* bytes, uint32_t length, int level, bool show,
                              CContextHitInfo* record)
{
    m_hitInfos.AddRow();
    const int64_t row = InsertUtf8(bytes, length, level, show || level <= 0);
    // The contents are moved out, so the caller must not count on what `*record` holds afterwards.
    // The store waits for the insertion because it needs the row's number.
    if (record)
        m_hitInfos.Store(row, std::move(*record));
    return row;
}

void SearchList::DeleteAllItems()
{
    // Records left behind would be matched with the new rows that take the same numbers.
    TreeList::DeleteAllItems();
    DeleteHitInfos();
}

void SearchList::DeleteHitInfos()
{
    m_hitInfos.Clear();
}

wxString SearchList::GetItemText(int64_t row, int) const
{
    if (!GetModel().IsRow(row))
        return wxString();
    uint32_t length = 0;
    // The text is passed on with its length, and the hit marks in it are replaced by the strings
    // given to SetHitMarkers.
    const char* bytes = GetModel().GetTextBytes(row, &length);
    return SearchListText::ReplaceMarkers(bytes, length, m_beforeHit, m_afterHit);
}

void SearchList::DrawItem(wxDC& dc, int64_t row, int, int x, int y, bool selected)
{
    // System colours are cached by the toolkit, so asking the scheme for each row costs little.
    const CColorScheme& scheme = ColorScheme();
    const wxColour text = scheme.GetTextColour(selected);
    const wxColour hit = scheme.GetRowFoundColour(selected);
    const wxColour file = scheme.GetRowFileColour(selected);
    int x0 = x + 1;
    const std::vector<SearchListText::DrawSegment> segments =
        SearchListText::SplitForDrawing(GetRowText(row));
    for (size_t i = 0; i < segments.size(); ++i) {
        const SearchListText::DrawSegment& segment = segments[i];
        // The gap lies before its segment. With x = 10, a first segment without gap and 30 wide,
        // and a second with a gap of 4, the texts start at 11 and at 11 + 30 + 4 = 45.
        x0 += segment.gap;
        switch (segment.kind) {
        case SearchListText::SegmentKind::Text:
            dc.SetTextForeground(text);
            break;
        case SearchListText::SegmentKind::File:
            dc.SetTextForeground(file);
            break;
        case SearchListText::SegmentKind::Hit:
            dc.SetTextForeground(hit);
            break;
        }
        dc.DrawText(segment.text, x0, y + 1);
        // Only the segments before the last need their widths.
        if (i + 1 < segments.size())
            x0 += SegmentWidth(dc, segment.text);
    }
}

int SearchList::SegmentWidth(wxDC& dc, const wxString& text)
{
    // While rows stream in, the same page is drawn again and again with the same texts: on the
    // window, a text's width is laid out once for the font it is drawn in. Other devices (printing,
    // drawing into memory) measure each time.
    if (!IsPaintingWindow())
        return dc.GetTextExtent(text).x;
    // Must come before the lookup: a width kept from another font would misplace the following
    // segments. The size test bounds the memory by dropping all widths at once when more than 4096
    // are held.
    if (!(dc.GetFont() == m_segmentFont) || m_segmentWidths.size() > 4096) {
        m_segmentWidths.clear();
        m_segmentFont = dc.GetFont();
    }
    auto it = m_segmentWidths.find(text);
    if (it == m_segmentWidths.end())
        it = m_segmentWidths.emplace(text, dc.GetTextExtent(text).x).first;
    return it->second;
}

void SearchList::SetHitMarkers(const wxString& before, const wxString& after)
{
    m_beforeHit = before;
    m_afterHit = after;
    // Needed because no row has changed, so nothing else would ask for a repaint; false leaves the
    // background unerased.
    Refresh(false);
}

bool SearchList::SetRowHitInfo(int64_t row, CContextHitInfo* record)
{
    return m_hitInfos.Set(row, record);
}

CContextHitInfo* SearchList::GetRowHitInfo(int64_t row) const
{
    return m_hitInfos.Get(row);
}

wxString SearchList::GetFilePathOfRow(int64_t row) const
{
    return SearchListText::FilePathOfRow(GetModel(), row);
}

int64_t SearchList::FindFileRow(int64_t row) const
{
    return SearchListText::FindFileRow(GetModel(), row);
}

wxString SearchList::GetRowFilePath() const
{
    const int64_t current = GetCurrentRow();
    // A negative row means that there is no current row.
    return current < 0 ? wxString() : GetFilePathOfRow(current);
}

wxArrayString SearchList::GetSelectedFiles() const
{
    return SearchListText::SelectedFiles(GetModel());
}

wxArrayString SearchList::GetListedFiles() const
{
    return SearchListText::ListedFiles(GetModel());
}

void SearchList::CopyFileNames(int mode)
{
    const wxString text = SearchListText::FileNamesText(GetSelectedFiles(), mode);
    wxClipboardLocker clipboard;
    if (!clipboard)
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here. The locker
    // closes the clipboard on return.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

wxString SearchList::ToHtml(bool html) const
{
    return SearchListText::ResultsText(GetModel(), m_headerText, html, _("Search Results"), m_beforeHit,
                                       m_afterHit);
}

wxString SearchList::RowToHtml(const wxString& text)
{
    return SearchListText::RowToHtml(text);
}

std::unique_ptr<wxFileDataObject> SearchList::MakeDragData() const
{
    const wxArrayString files = SearchListText::DragFiles(GetModel());
    // Null tells OnBeginDrag not to start a drag.
    if (files.empty())
        return nullptr;
    auto data = std::make_unique<wxFileDataObject>();
    for (const wxString& file : files)
        data->AddFile(file);
    return data;
}

void SearchList::StartFileDrag(wxFileDataObject& data)
{
    wxDropSource source(data, this);
    // Returns only when the drag is over, so the data owned by OnBeginDrag outlives it. Copy-only
    // keeps a drop target from moving the found files away.
    source.DoDragDrop(wxDrag_CopyOnly);
}

void SearchList::OnBeginDrag(wxListEvent&)
{
    if (std::unique_ptr<wxFileDataObject> data = MakeDragData())
        StartFileDrag(*data);
}

void SearchList::OnCopy(wxCommandEvent&)
{
    // The same header text also goes into the output of ToHtml.
    CopyToClipboard(m_headerText);
}

// clang-format off
wxBEGIN_EVENT_TABLE(SearchList, TreeList)
    EVT_LIST_BEGIN_DRAG(wxID_ANY, SearchList::OnBeginDrag)
    EVT_MENU(wxID_COPY, SearchList::OnCopy)
wxEND_EVENT_TABLE()
    // clang-format on
