// The tree list window: what it draws, the keys and mouse events it takes, the wheel, its scroll bars
// while rows stream in, its commands, context menu and Find dialog. Events go in through ProcessEvent,
// never through the keyboard focus, so the tests can share a display.
#include "widgets/TreeList.h"
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <iterator>
#include <vector>

using namespace qmtest;

namespace {

// Fixed colours for the duration of a test, so pixels can be compared; the scheme is put back after.
class SchemeColours {
public:
    SchemeColours() : m_saved(ColorScheme())
    {
        CColorScheme& scheme = ColorScheme();
        scheme.SetUseSystemColours(false);
        scheme.SetWindowColour(kWindow());
        scheme.SetTextColour(kText());
        scheme.SetSelectedWindowColour(kSelection());
        scheme.SetSelectedTextColour(*wxWHITE);
        scheme.SetButtonColour(kButton());
        scheme.SetButtonTextColour(*wxBLACK);
    }
    ~SchemeColours() { ColorScheme() = m_saved; }

    static wxColour kWindow() { return wxColour(250, 250, 245); }
    static wxColour kText() { return wxColour(10, 20, 30); }
    static wxColour kSelection() { return wxColour(30, 90, 200); }
    static wxColour kButton() { return wxColour(200, 190, 160); }

private:
    CColorScheme m_saved;
};

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool Near(const wxColour& a, const wxColour& b)
{
    return std::abs(a.Red() - b.Red()) <= 8 && std::abs(a.Green() - b.Green()) <= 8 &&
           std::abs(a.Blue() - b.Blue()) <= 8;
}

class CountingList : public TreeList {
public:
    using TreeList::TreeList;
    void OnItemsDeleted() override { ++deleted; }
    // Leaving the texts out lets a test look for the lines alone.
    void DrawItem(wxDC& dc, int64_t row, int column, int x, int y, bool selected) override
    {
        if (drawText)
            TreeList::DrawItem(dc, row, column, x, y, selected);
    }
    int deleted = 0;
    bool drawText = true;
};

class TreeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "tree list", wxDefaultPosition, wxSize(520, 420));
        list = new CountingList(frame, 10010);
        list->AddColumn("Search Results");
        frame->Show();
        ASSERT_TRUE(Pump([&] { return list->GetClientSize().y > 100; }));
        list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
            selectionEvents.push_back(event.GetInt());
            EXPECT_EQ(event.GetId(), 10010);
        });
    }
    void TearDown() override { frame->Destroy(); }

    // File rows at level 0 with hit rows at level 1 under them.
    void AddTree(int files, int hitsPerFile)
    {
        for (int f = 0; f < files; ++f) {
            list->InsertItem(TreeListItem(wxString::Format("Processing file : /tmp/file%d.txt", f), 0));
            for (int h = 0; h < hitsPerFile; ++h)
                list->InsertItem(TreeListItem(wxString::Format("%d: a hit in file %d", h + 1, f), 1));
        }
        list->FlushPendingUpdate();
    }

    // A key as the toolkit delivers it: key down, then the character unless key down kept it.
    void Key(int code, bool shift = false, bool ctrl = false)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.SetEventObject(list);
        down.m_keyCode = code;
        down.m_shiftDown = shift;
        down.m_controlDown = ctrl;
        list->GetEventHandler()->ProcessEvent(down);
        if (!down.GetSkipped())
            return;
        wxKeyEvent typed(down);
        typed.SetEventType(wxEVT_CHAR);
        list->GetEventHandler()->ProcessEvent(typed);
    }

    void Mouse(wxEventType type, int x, int y, bool shift = false, bool ctrl = false, bool leftDown = true)
    {
        wxMouseEvent event(type);
        event.SetEventObject(list);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.m_shiftDown = shift;
        event.m_controlDown = ctrl;
        list->GetEventHandler()->ProcessEvent(event);
    }

    int RowY(int displayPosition) const
    {
        return list->GetHeaderHeight() + displayPosition * list->GetRowHeight() + list->GetRowHeight() / 2;
    }

    // The toolkit keeps a range of at least 1; the bar shows while the range exceeds the thumb.
    bool BarShown(int orientation) const
    {
        return list->GetScrollRange(orientation) > list->GetScrollThumb(orientation);
    }

    std::vector<int64_t> SelectedRows() const
    {
        std::vector<int64_t> rows;
        for (int64_t r = 0; r < list->GetItemCount(); ++r)
            if (list->IsItemSelected(r))
                rows.push_back(r);
        return rows;
    }

    wxImage Render(bool focused)
    {
        return RenderToImage(list->GetClientSize(), [&](wxDC& dc) { list->Render(dc, focused); });
    }

    static wxString ClipboardText()
    {
        wxClipboardLocker clipboard;
        wxTextDataObject data;
        if (!clipboard || !wxTheClipboard->GetData(data))
            return "<none>";
        return data.GetText();
    }

    static void SetClipboardText(const wxString& text)
    {
        wxClipboardLocker clipboard;
        ASSERT_FALSE(!clipboard);
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }

    wxFrame* frame = nullptr;
    CountingList* list = nullptr;
    std::vector<int> selectionEvents;
};

} // namespace

TEST_F(TreeListTest, EmptyListPaintsHeaderBodyAndTheFocusOutline)
{
    SchemeColours colours;
    const wxSize client = list->GetClientSize();
    const int header = list->GetHeaderHeight();
    const wxColour outline = BlendColours(SchemeColours::kWindow(), SchemeColours::kText(), 0.2);

    const wxImage focused = Render(true);
    EXPECT_TRUE(Near(At(focused, client.x - 3, 2), SchemeColours::kButton()));
    EXPECT_TRUE(HasColour(focused, *wxBLACK, wxRect(0, 0, 120, header))) << "the column title";
    EXPECT_TRUE(Near(At(focused, client.x / 2, header + list->GetRowHeight() + 5), SchemeColours::kWindow()));
    EXPECT_TRUE(Near(At(focused, client.x / 2, header), outline));
    EXPECT_TRUE(Near(At(focused, client.x / 2, header + list->GetRowHeight()), outline));
    EXPECT_TRUE(Near(At(focused, 0, header + 3), outline));

    const wxImage unfocused = Render(false);
    EXPECT_FALSE(HasColour(unfocused, outline, wxRect(0, header, client.x, list->GetRowHeight() + 1), 2));
}

TEST_F(TreeListTest, RowsShowTheSelectionBandConnectorsAndTheCurrentRow)
{
    SchemeColours colours;
    AddTree(2, 2); // rows 0 (file), 1, 2 (hits), 3 (file), 4, 5 (hits)
    list->SetSelected(1, true);
    list->SetCurrentRow(3);
    const wxSize client = list->GetClientSize();
    const int rowHeight = list->GetRowHeight();
    const int header = list->GetHeaderHeight();
    const wxImage image = Render(false);
    if (const char* path = std::getenv("QM_TREELIST_PNG")) {
        wxImage::AddHandler(new wxPNGHandler);
        image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }
    auto rowTop = [&](int position) { return header + position * rowHeight; };
    const wxColour lines = BlendColours(SchemeColours::kWindow(), SchemeColours::kText(), 0.2);
    const wxColour connectors = BlendColours(SchemeColours::kWindow(), SchemeColours::kText(), 0.4);

    // The selected hit: its band from its text to the right edge in the selection colour.
    EXPECT_TRUE(Near(At(image, client.x - 4, rowTop(1) + 2), SchemeColours::kSelection()));
    EXPECT_TRUE(Near(At(image, 2 * 17 + 1, rowTop(1) + 1), SchemeColours::kSelection()));
    EXPECT_FALSE(Near(At(image, client.x - 4, rowTop(2) + 2), SchemeColours::kSelection()));
    EXPECT_TRUE(HasColour(image, *wxWHITE, wxRect(36, rowTop(1), 200, rowHeight - 1)))
        << "the selected text colour";
    // Connectors: the line of the files' column passes the first file's hits on to the next file; the
    // hits' column runs from the first hit to the last.
    EXPECT_TRUE(Near(At(image, 8, rowTop(1) + 2), connectors));
    EXPECT_TRUE(Near(At(image, 8, rowTop(2) + 2), connectors));
    EXPECT_TRUE(Near(At(image, 25, rowTop(1) + 2), connectors));
    EXPECT_TRUE(Near(At(image, 30, rowTop(1) + rowHeight / 2), connectors)) << "the hit's own connector";
    EXPECT_FALSE(Near(At(image, 8, rowTop(4) + 2), connectors)) << "no file follows the last one";
    // The expand buttons of the two files differ from the plain background.
    bool button = false;
    for (int x = 4; x < 13; ++x)
        for (int y = rowTop(0) + 1; y < rowTop(1) - 1; ++y)
            button |= !Near(At(image, x, y), SchemeColours::kWindow()) && !Near(At(image, x, y), connectors);
    EXPECT_TRUE(button);
    // The current row's outline, and the lines under the rows.
    EXPECT_TRUE(Near(At(image, client.x - 4, rowTop(3)), lines));
    EXPECT_TRUE(Near(At(image, 17, rowTop(3) + 3), lines));
    EXPECT_TRUE(Near(At(image, client.x - 4, rowTop(3) + rowHeight - 2), lines));
    EXPECT_FALSE(Near(At(image, 17, rowTop(0) + 3), lines)) << "row 0 is not current";
    EXPECT_TRUE(Near(At(image, client.x - 4, rowTop(4) + rowHeight - 1), lines));
    list->SetLinesBelow(false);
    EXPECT_FALSE(Near(At(Render(false), client.x - 4, rowTop(4) + rowHeight - 1), lines));

    // A plain list: no connectors, the band from the left edge.
    list->SetTreeMode(false);
    list->drawText = false;
    const wxImage plain = Render(false);
    list->drawText = true;
    EXPECT_FALSE(HasColour(plain, connectors, wxRect(0, header, 60, 6 * rowHeight), 2));
    EXPECT_TRUE(Near(At(plain, 1, rowTop(1) + 2), SchemeColours::kSelection()));

    // With the system colours the header is a themed button; it still draws without complaint.
    ColorScheme().SetUseSystemColours(true);
    const wxImage themed = Render(true);
    EXPECT_TRUE(themed.IsOk());
}

TEST_F(TreeListTest, KeysMoveTheCurrentRowAndTheSelection)
{
    AddTree(3, 3); // files at rows 0, 4, 8
    list->SetCurrentRow(0);
    list->SetSelected(-1, false);
    selectionEvents.clear();

    Key(WXK_DOWN);
    EXPECT_EQ(list->GetCurrentRow(), 1);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{1});
    EXPECT_EQ(selectionEvents, std::vector<int>{1});
    Key(WXK_SHIFT);
    Key(WXK_DOWN, true);
    Key(WXK_DOWN, true);
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(list->GetCurrentRow(), 3);
    wxKeyEvent shiftUp(wxEVT_KEY_UP);
    shiftUp.m_keyCode = WXK_SHIFT;
    list->GetEventHandler()->ProcessEvent(shiftUp);
    Key(WXK_UP, false, true); // Ctrl keeps the others
    EXPECT_EQ(list->GetCurrentRow(), 2);
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{1, 2, 3}));
    Key(WXK_END);
    EXPECT_EQ(list->GetCurrentRow(), 11);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{11});
    Key(WXK_HOME);
    EXPECT_EQ(list->GetCurrentRow(), 0);

    // Left on an open file closes it; Right opens it again and then steps into it.
    Key(WXK_LEFT);
    EXPECT_FALSE(list->IsItemExpanded(0));
    EXPECT_FALSE(list->IsItemShown(1));
    EXPECT_EQ(list->GetShownCount(), 9);
    Key(WXK_RIGHT);
    EXPECT_TRUE(list->IsItemExpanded(0));
    Key(WXK_RIGHT);
    EXPECT_EQ(list->GetCurrentRow(), 1);
    Key(WXK_LEFT); // from a hit to its file
    EXPECT_EQ(list->GetCurrentRow(), 0);
    Key(WXK_SPACE);
    EXPECT_FALSE(list->IsItemExpanded(0));
    Key(WXK_SPACE);
    EXPECT_TRUE(list->IsItemExpanded(0));

    // Ctrl+A and Ctrl+U take hidden rows too.
    list->SetExpanded(4, false);
    Key('A', false, true);
    EXPECT_EQ(SelectedRows().size(), 12u);
    Key('u', false, true);
    EXPECT_TRUE(SelectedRows().empty());
    list->SetExpanded(4, true);

    // Page keys scroll and leave the current row and the selection where they are.
    frame->SetClientSize(520, list->GetHeaderHeight() + 4 * list->GetRowHeight() + 60);
    list->SetSize(frame->GetClientSize().x, list->GetHeaderHeight() + 4 * list->GetRowHeight() + 3);
    ASSERT_TRUE(Pump([&] { return list->GetModel().GetFullRowsPerPage() == 4; }));
    list->SetSelected(0, true);
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(list->GetTopPosition(), 4);
    EXPECT_EQ(list->GetCurrentRow(), 0);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{0});
    Key(WXK_PAGEDOWN);
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(list->GetTopPosition(), 8);
    EXPECT_EQ(list->GetScrollPos(wxVERTICAL), 8);
    Key(WXK_PAGEUP);
    EXPECT_EQ(list->GetTopPosition(), 4);

    // F5 acts as a double click on the current row when it is on the page.
    std::vector<int64_t> opened;
    list->Bind(wxEVT_LEFT_DCLICK, [&](wxMouseEvent& event) {
        opened.push_back(list->RowFromY(event.GetY()));
        event.Skip();
    });
    list->SetCurrentRow(5);
    Key(WXK_F5);
    PumpFor(30);
    EXPECT_EQ(opened, std::vector<int64_t>{5});
    list->ScrollTo(0);
    Key(WXK_F5);
    PumpFor(30);
    EXPECT_EQ(opened.size(), 1u) << "off the page: nothing";
}

TEST_F(TreeListTest, CopyFindAndTheirKeys)
{
    AddTree(2, 2);
    list->SetSelected(-1, false);
    SetClipboardText("kept");
    Key('C', false, true);
    EXPECT_EQ(ClipboardText(),
              "Processing file : /tmp/file0.txt\r\n1: a hit in file 0\r\n2: a hit in file 0\r\n"
              "Processing file : /tmp/file1.txt\r\n1: a hit in file 1\r\n2: a hit in file 1\r\n");
    list->SetSelected(4, true);
    EXPECT_TRUE(SendCommand(list, wxID_COPY));
    EXPECT_EQ(ClipboardText(), "1: a hit in file 1\r\n");
    list->CopyToClipboard("Header\r\n");
    EXPECT_EQ(ClipboardText(), "Header\r\n1: a hit in file 1\r\n");
    EXPECT_TRUE(SendCommand(list, wxID_SELECTALL));
    EXPECT_EQ(SelectedRows().size(), 6u);
    EXPECT_TRUE(SendCommand(list, wxID_REVERT));
    EXPECT_TRUE(SelectedRows().empty());

    // F3 without a dialog does nothing; Ctrl+F opens one, only one, and makes row 0 current.
    list->SetCurrentRow(2);
    Key(WXK_F3);
    EXPECT_EQ(list->GetFindDialog(), nullptr);
    Key('F', false, true);
    wxFindReplaceDialog* dialog = list->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Find Text");
    EXPECT_EQ(list->GetCurrentRow(), 0);
    EXPECT_TRUE(SendCommand(list, wxID_FIND));
    EXPECT_EQ(list->GetFindDialog(), dialog);

    // The first find starts after row 0, although row 0 holds the text too.
    wxTextCtrl* field = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (!field)
            field = dynamic_cast<wxTextCtrl*>(child);
    ASSERT_NE(field, nullptr);
    field->SetValue("file");
    wxCommandEvent press(wxEVT_BUTTON, wxID_FIND);
    press.SetEventObject(dialog->FindWindow(wxID_FIND));
    dialog->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetCurrentRow(), 1);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{1});
    Key(WXK_F3);
    EXPECT_EQ(list->GetCurrentRow(), 2);
    // A hit in a collapsed file is selected and current without being shown.
    list->SetExpanded(3, false);
    Key(WXK_F3);
    Key(WXK_F3);
    EXPECT_EQ(list->GetCurrentRow(), 4);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{4});
    EXPECT_FALSE(list->IsItemShown(4));
    EXPECT_FALSE(list->IsItemExpanded(3));

    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(list->GetFindDialog(), nullptr);
    PumpFor(20);

    // An empty list ignores every key and leaves the clipboard alone.
    list->DeleteAllItems();
    SetClipboardText("kept");
    for (int code : {WXK_HOME, WXK_END, WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT, WXK_PAGEUP, WXK_PAGEDOWN,
                     WXK_SPACE, WXK_F5, WXK_F3})
        Key(code);
    Key('C', false, true);
    Key('A', false, true);
    EXPECT_EQ(ClipboardText(), "kept");
    EXPECT_EQ(list->GetCurrentRow(), -1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(TreeListTest, SmallWheelRotationsAddUp)
{
    AddTree(10, 9); // 100 rows
    ASSERT_EQ(list->GetTopPosition(), 0);
    ASSERT_GT(list->GetModel().GetFullRowsPerPage(), 3);
    auto wheel = [&](int rotation, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(list);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.m_wheelAxis = axis;
        list->GetEventHandler()->ProcessEvent(event);
    };
    for (int i = 0; i < 20; ++i)
        wheel(-12);
    EXPECT_EQ(list->GetTopPosition(), 6);
    EXPECT_EQ(list->GetScrollPos(wxVERTICAL), 6);
    wheel(-120);
    EXPECT_EQ(list->GetTopPosition(), 9);
    for (int i = 0; i < 5; ++i)
        wheel(24, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_EQ(list->GetTopPosition(), 9) << "a sideways swipe does not scroll the rows";
    wheel(480);
    EXPECT_EQ(list->GetTopPosition(), 0);
}

TEST_F(TreeListTest, ScrollBarsFollowStreamedRowsOncePerTick)
{
    const int before = list->GetScrollRange(wxVERTICAL);
    for (int i = 0; i < 500; ++i)
        list->InsertItem(TreeListItem(wxString::Format("row %d", i), i % 10 == 0 ? 0 : 1));
    EXPECT_EQ(list->GetScrollRange(wxVERTICAL), before) << "no bar work per row";
    EXPECT_EQ(list->GetCurrentRow(), 499);
    ASSERT_TRUE(Pump([&] { return list->GetScrollRange(wxVERTICAL) == 500; }));
    EXPECT_EQ(list->GetScrollThumb(wxVERTICAL), list->GetModel().GetFullRowsPerPage());

    // The horizontal bar exists only while a row is wider than the client area.
    EXPECT_FALSE(BarShown(wxHORIZONTAL));
    EXPECT_TRUE(BarShown(wxVERTICAL));
    list->InsertItem(TreeListItem(wxString('w', 400), 1));
    list->FlushPendingUpdate();
    EXPECT_GT(list->GetMaxItemWidth(0), list->GetClientSize().x);
    EXPECT_TRUE(BarShown(wxHORIZONTAL));
    wxScrollWinEvent right(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxHORIZONTAL);
    list->GetEventHandler()->ProcessEvent(right);
    EXPECT_GT(list->GetHorizontalOffset(), 0);
    wxScrollWinEvent home(wxEVT_SCROLLWIN_TOP, 0, wxHORIZONTAL);
    list->GetEventHandler()->ProcessEvent(home);
    EXPECT_EQ(list->GetHorizontalOffset(), 0);
    wxScrollWinEvent down(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    list->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(list->GetTopPosition(), 1);
    wxScrollWinEvent thumb(wxEVT_SCROLLWIN_THUMBTRACK, 200, wxVERTICAL);
    list->GetEventHandler()->ProcessEvent(thumb);
    EXPECT_EQ(list->GetTopPosition(), 200);

    list->DeleteAllItems();
    EXPECT_EQ(list->deleted, 1);
    EXPECT_FALSE(BarShown(wxHORIZONTAL));
    EXPECT_FALSE(BarShown(wxVERTICAL));
    EXPECT_EQ(list->GetTopPosition(), 0);
    EXPECT_EQ(list->GetMaxItemWidth(0), 0);
}

// What the list has asked the toolkit to draw again and not yet drawn: a box around it, empty for none.
// Asking hands the area over, so the next question starts from nothing.
wxRect TakePendingDrawing(TreeList* list)
{
    GdkWindow* window = list->GTKGetDrawingWindow();
    cairo_region_t* area = window ? gdk_window_get_update_area(window) : nullptr;
    if (!area)
        return wxRect();
    cairo_rectangle_int_t box;
    cairo_region_get_extents(area, &box);
    cairo_region_destroy(area);
    return wxRect(box.x, box.y, box.width, box.height);
}

TEST_F(TreeListTest, StreamedRowsDrawOnlyWhatChangedOnThePage)
{
    // A file row and its hits, more than a page of them.
    AddTree(1, 100);
    const int64_t page = list->GetModel().GetRowsPerPage();
    ASSERT_LT(page, 100);
    TakePendingDrawing(list);

    // More hits below the page: nothing on the page looks different.
    for (int i = 0; i < 20; ++i)
        list->InsertItem(TreeListItem("a hit below the page", 1));
    list->FlushPendingUpdate();
    EXPECT_TRUE(TakePendingDrawing(list).IsEmpty());

    // A second file row below the page carries the first file's connector line through every hit on
    // the page: the rows are drawn again, the header is not.
    list->InsertItem(TreeListItem("Processing file : /a", 0));
    list->FlushPendingUpdate();
    wxRect drawn = TakePendingDrawing(list);
    EXPECT_LE(drawn.GetTop(), list->GetHeaderHeight() + list->GetRowHeight());
    EXPECT_GE(drawn.GetTop(), list->GetHeaderHeight());
    EXPECT_GE(drawn.GetBottom(), list->GetHeaderHeight() + int(page - 1) * list->GetRowHeight());

    // A row wider than all before it (yet narrower than the list), below the page: the header (its
    // column's width) alone.
    const int64_t widest = list->GetMaxItemWidth(0);
    list->InsertItem(TreeListItem("Processing file : /tmp/file0.txt and a little more", 1));
    list->FlushPendingUpdate();
    ASSERT_GT(list->GetMaxItemWidth(0), widest);
    ASSERT_LT(list->GetMaxItemWidth(0), list->GetClientSize().x);
    drawn = TakePendingDrawing(list);
    EXPECT_EQ(drawn.GetTop(), 0);
    EXPECT_LE(drawn.GetBottom(), list->GetHeaderHeight());

    // What moves the page draws all of it, also while rows come in.
    list->InsertItem(TreeListItem("a hit", 1));
    list->ScrollTo(5);
    list->FlushPendingUpdate();
    drawn = TakePendingDrawing(list);
    EXPECT_EQ(drawn.GetTop(), 0);
    EXPECT_GE(drawn.GetBottom(), list->GetClientSize().y - 1);
}

TEST_F(TreeListTest, DrawingPartOfTheListGivesThosePixelsOfTheWholeDrawing)
{
    AddTree(3, 12);
    list->SetCurrentRow(2);
    list->SetSelected(4, true);
    const wxSize size = list->GetClientSize();
    const wxImage whole = Render(false);
    const wxRect clips[] = {
        wxRect(0, 0, size.x, list->GetHeaderHeight()),
        wxRect(0, list->GetHeaderHeight() + 3 * list->GetRowHeight(), size.x, 2 * list->GetRowHeight()),
        wxRect(0, list->GetHeaderHeight() + 2 * list->GetRowHeight() + 3, size.x, 5),
        wxRect(0, size.y / 2, size.x, size.y - size.y / 2),
    };
    for (const wxRect& clip : clips) {
        SCOPED_TRACE(clip.y);
        const wxImage part = RenderToImage(size, [&](wxDC& dc) {
            dc.SetClippingRegion(clip);
            list->Render(dc, false, &clip);
        });
        int differing = 0;
        for (int y = clip.GetTop(); y <= clip.GetBottom(); ++y)
            for (int x = clip.GetLeft(); x <= clip.GetRight(); ++x)
                if (!Near(At(part, x, y), At(whole, x, y)))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(TreeListTest, MouseClicksExpandSelectAndStartDrags)
{
    AddTree(3, 2); // files at rows 0, 3, 6
    list->SetSelected(-1, false);
    list->SetCurrentRow(0);
    selectionEvents.clear();
    int drags = 0;
    list->Bind(wxEVT_LIST_BEGIN_DRAG, [&](wxListEvent& event) {
        ++drags;
        EXPECT_EQ(event.GetId(), 10010);
    });

    // The expand button's column toggles the file and leaves the selection.
    Mouse(wxEVT_LEFT_DOWN, 8, RowY(3));
    EXPECT_FALSE(list->IsItemExpanded(3));
    EXPECT_TRUE(SelectedRows().empty());
    Mouse(wxEVT_LEFT_DOWN, 8, RowY(3));
    EXPECT_TRUE(list->IsItemExpanded(3));

    Mouse(wxEVT_LEFT_DOWN, 100, RowY(1));
    Mouse(wxEVT_LEFT_UP, 100, RowY(1), false, false, false);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{1});
    EXPECT_EQ(list->GetCurrentRow(), 1);
    Mouse(wxEVT_LEFT_DOWN, 100, RowY(4), false, true);
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{1, 4}));
    Mouse(wxEVT_LEFT_DOWN, 100, RowY(2), true, false);
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{2, 3, 4}))
        << "Shift without an anchor starts at the current row";
    EXPECT_EQ(selectionEvents.size(), 2u);

    // A press on a selected row waits for the release; a drag in between keeps the selection.
    Mouse(wxEVT_LEFT_DOWN, 100, RowY(3));
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{2, 3, 4}));
    Mouse(wxEVT_MOTION, 120, RowY(5));
    EXPECT_EQ(drags, 1);
    Mouse(wxEVT_LEFT_UP, 120, RowY(5), false, false, false);
    EXPECT_EQ(SelectedRows(), (std::vector<int64_t>{2, 3, 4}));
    // Without a drag, the release on a selected row that is not current leaves none selected.
    Mouse(wxEVT_LEFT_DOWN, 100, RowY(3));
    Mouse(wxEVT_LEFT_UP, 100, RowY(3), false, false, false);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(list->GetCurrentRow(), 3);

    // A double click toggles a file; the header stands for row 0; past the rows nothing happens.
    Mouse(wxEVT_LEFT_DCLICK, 100, RowY(6));
    EXPECT_FALSE(list->IsItemExpanded(6));
    Mouse(wxEVT_LEFT_DOWN, 100, 2);
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{0});
    Mouse(wxEVT_LEFT_DOWN, 100, RowY(40));
    Mouse(wxEVT_LEFT_DCLICK, 100, RowY(40));
    EXPECT_EQ(SelectedRows(), std::vector<int64_t>{0});
    EXPECT_EQ(drags, 1);
}

TEST_F(TreeListTest, ContextMenuItemsAndPrintData)
{
    wxMenu menu;
    list->AppendContextMenuItems(&menu);
    struct Item {
        int id;
        const char* label;
        const char* help;
        bool image;
    } items[] = {
        {wxID_COPY, "&Copy\tCtrl+C", "Copy to clipboard", true},
        {wxID_SELECTALL, "Select &All\tCtrl+A", "", false},
        {wxID_REVERT, "&Unselect All\tCtrl+U", "", false},
        {wxID_SEPARATOR, "", "", false},
        {wxID_PRINT, "&Print\tCtrl+P", "Print", true},
        {wxID_PREVIEW, "Print Pre&view", "Print Preview", true},
        {wxID_PRINT_SETUP, "P&rint Setup", "", false},
        {wxID_SEPARATOR, "", "", false},
        {wxID_FIND, "&Find\tF3", "Find", true},
    };
    ASSERT_EQ(menu.GetMenuItemCount(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        SCOPED_TRACE(items[i].label);
        if (items[i].id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(item->GetId(), items[i].id);
        EXPECT_EQ(item->GetItemLabel(), items[i].label);
        EXPECT_EQ(item->GetHelp(), items[i].help);
        EXPECT_EQ(item->GetBitmapBundle().IsOk(), items[i].image);
    }
    EXPECT_EQ(list->GetPageSetupData().GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_EQ(list->GetPageSetupData().GetMarginBottomRight(), wxPoint(15, 15));
    // Without a printout nothing is printed and nothing asks.
    ModalAnswerer answers([](wxDialog*) { return wxID_CANCEL; });
    EXPECT_TRUE(SendCommand(list, wxID_PRINT));
    EXPECT_TRUE(SendCommand(list, wxID_PREVIEW));
    EXPECT_EQ(answers.Count(), 0);
}

TEST_F(TreeListTest, TextsTitlesAndRecords)
{
    list->InsertItem(TreeListItem("first", 0));
    TreeListItem hidden("hidden", 1);
    hidden.selected = true;
    list->InsertItem(hidden, false);
    EXPECT_EQ(list->GetItemText(0, 0), "first");
    EXPECT_EQ(list->GetItemText(5, 0), "");
    EXPECT_EQ(list->GetItemText(-1, 0), "");
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(list->GetColumnTitle(0), "Search Results");
    EXPECT_EQ(list->GetColumnTitle(1), "");
    const TreeListItem record = list->GetItem(1);
    EXPECT_EQ(record.GetText(), "hidden");
    EXPECT_EQ(record.level, 1);
    EXPECT_TRUE(record.selected);
    EXPECT_EQ(record.displayPosition, -1);
    EXPECT_EQ(list->GetShownCount(), 1);
    EXPECT_EQ(list->GetCurrentRow(), 0);
    EXPECT_GE(list->GetMaxItemWidth(0), 2 * 17);
}

namespace {

// A list that shows its rows otherwise than it stores them, as the results list does with its markers.
class MarkerList : public TreeList {
public:
    using TreeList::TreeList;
    wxString GetItemText(int64_t row, int column) const override
    {
        wxString text = TreeList::GetItemText(row, column);
        text.Replace("\x01\x02", "");
        text.Replace("\x01\x03", "");
        return text;
    }
};

} // namespace

TEST_F(TreeListTest, FindAndCopySeeTheTextAListShows)
{
    auto* shown = new MarkerList(frame, wxID_ANY);
    auto* plain = new TreeList(frame, wxID_ANY);
    for (TreeList* each : {static_cast<TreeList*>(shown), plain}) {
        each->InsertItem(TreeListItem("file", 0));
        each->InsertItem(TreeListItem("x fo\x01\x02o\x01\x03 bar", 1));
        each->SetCurrentRow(0);
    }
    EXPECT_TRUE(shown->FindText("foo", true, true, true));
    EXPECT_EQ(shown->GetCurrentRow(), 1);
    EXPECT_FALSE(plain->FindText("foo", true, true, true)) << "the stored text holds markers";
    EXPECT_TRUE(plain->FindText("fo\x01\x02o", true, true, false));
    EXPECT_EQ(plain->GetCurrentRow(), 1);

    shown->SetSelected(-1, false);
    SetClipboardText("kept");
    shown->CopyToClipboard(wxString());
    EXPECT_EQ(ClipboardText(), "file\r\nx foo bar\r\n");
}
