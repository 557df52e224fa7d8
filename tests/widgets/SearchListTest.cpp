// The results list window: rows inserted as a run reports them, the hit records it owns, what it
// draws in which colour, its copies with and without the header, the files of its rows, the page
// and the text it writes, and the files a drag out carries.
#include "run/HitLocation.h"
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"
#include "widgets/SearchList.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace qmtest;

namespace {

const wxString F(kFileRowMarker);
const wxString S(kHitStartMarker);
const wxString E(kHitEndMarker);

// Fixed, distinct colours for the duration of a test; the scheme is put back after.
class SchemeColours {
public:
    SchemeColours() : m_saved(ColorScheme())
    {
        CColorScheme& scheme = ColorScheme();
        scheme.SetUseSystemColours(false);
        scheme.SetWindowColour(kWindow());
        scheme.SetTextColour(kText());
        scheme.SetSelectedWindowColour(kSelection());
        scheme.SetSelectedTextColour(kSelectedText());
        scheme.SetFoundTextColour(kHit());
        scheme.SetSelectedFoundColour(kSelectedHit());
        scheme.SetFileColour(kFile());
    }
    ~SchemeColours() { ColorScheme() = m_saved; }

    static wxColour kWindow() { return wxColour(255, 255, 255); }
    static wxColour kText() { return wxColour(0, 0, 0); }
    static wxColour kSelection() { return wxColour(40, 60, 160); }
    static wxColour kSelectedText() { return wxColour(250, 250, 250); }
    static wxColour kHit() { return wxColour(220, 0, 0); }
    static wxColour kSelectedHit() { return wxColour(255, 220, 0); }
    static wxColour kFile() { return wxColour(0, 140, 0); }

private:
    CColorScheme m_saved;
};

// A list that keeps the data of a drag instead of starting one (a real drag needs a held button).
class DragRecordingList : public SearchList {
public:
    using SearchList::SearchList;
    std::vector<wxArrayString> drags;

protected:
    void StartFileDrag(wxFileDataObject& data) override { drags.push_back(data.GetFilenames()); }
};

// A record whose only use here is its name: the shared name counts who still holds a record.
CContextHitInfo* Record(const CSharedPath& path, int64_t line)
{
    auto* record = new CContextHitInfo;
    record->path = path;
    record->line = line;
    record->matchLength = 3;
    return record;
}

class SearchListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "results", wxDefaultPosition, wxSize(560, 420));
        list = new DragRecordingList(frame, 10010);
        list->AddColumn("Search Results");
        frame->Show();
        ASSERT_TRUE(Pump([&] { return list->GetClientSize().y > 100; }));
    }
    void TearDown() override { frame->Destroy(); }

    // Rows as a run reports them: a file row, then its hit rows with their records.
    void AddFile(const wxString& path, const std::vector<wxString>& hits, bool show = true)
    {
        list->InsertItem(TreeListItem("Processing file : " + F + path, 0), show);
        const CSharedPath name(path);
        int64_t line = 0;
        for (const wxString& hit : hits) {
            const int64_t row = list->InsertItem(TreeListItem(hit, 1), show);
            EXPECT_TRUE(list->SetRowHitInfo(row, Record(name, ++line)));
        }
        list->FlushPendingUpdate();
    }

    wxImage Render()
    {
        return RenderToImage(list->GetClientSize(), [&](wxDC& dc) { list->Render(dc, false); });
    }
    wxRect Band(int position) const
    {
        return wxRect(0, list->GetHeaderHeight() + position * list->GetRowHeight(), list->GetClientSize().x,
                      list->GetRowHeight() - 1);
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
    DragRecordingList* list = nullptr;
};

} // namespace

TEST_F(SearchListTest, LoadTreeClosedShowsOnlyFileRows)
{
    // Rows inserted hidden, as "Load Tree Closed" has them: the run's own rows and the file rows show.
    list->InsertItem(TreeListItem("Search String: cat", 0), false);
    AddFile("/p/a.txt", {"Line 1 - " + S + "cat" + E, "Line 2 - " + S + "cat" + E}, false);
    AddFile("/p/b.txt", {"Line 5 - " + S + "cat" + E}, false);
    ASSERT_EQ(list->GetItemCount(), 6);
    EXPECT_EQ(list->GetShownCount(), 3);
    for (int64_t row : {0, 1, 4})
        EXPECT_TRUE(list->IsItemShown(row)) << row;
    for (int64_t row : {2, 3, 5})
        EXPECT_FALSE(list->IsItemShown(row)) << row;
    EXPECT_EQ(list->GetListedFiles().size(), 2u);

    // Expanding a file row shows its hits.
    list->SetExpanded(1, true);
    EXPECT_EQ(list->GetShownCount(), 5);
    EXPECT_TRUE(list->IsItemShown(2));
    EXPECT_TRUE(list->IsItemShown(3));
    EXPECT_FALSE(list->IsItemShown(5));

    // Shown at once, every row shows.
    list->DeleteAllItems();
    AddFile("/p/a.txt", {"Line 1 - " + S + "cat" + E});
    EXPECT_EQ(list->GetShownCount(), 2);
}

TEST_F(SearchListTest, TheListOwnsTheHitRecords)
{
    const CSharedPath name(wxString("/p/a.txt"));
    list->InsertItem(TreeListItem("Processing file : " + F + "/p/a.txt", 0));
    const int64_t hit = list->InsertItem(TreeListItem("Line 1 - " + S + "cat" + E, 1));
    EXPECT_EQ(list->GetRowHitInfo(0), nullptr);
    EXPECT_EQ(list->GetRowHitInfo(hit), nullptr);

    CContextHitInfo* first = Record(name, 1);
    EXPECT_TRUE(list->SetRowHitInfo(hit, first));
    EXPECT_EQ(list->GetRowHitInfo(hit), first);
    EXPECT_EQ(name.UseCount(), 2u);
    // Storing the same record again keeps it; another one takes its place and the first is deleted.
    EXPECT_TRUE(list->SetRowHitInfo(hit, first));
    EXPECT_EQ(name.UseCount(), 2u);
    EXPECT_TRUE(list->SetRowHitInfo(hit, Record(name, 2)));
    EXPECT_EQ(name.UseCount(), 2u);
    EXPECT_EQ(list->GetRowHitInfo(hit)->line, 2);

    // A row that does not exist stores nothing; the record stays the caller's.
    std::unique_ptr<CContextHitInfo> stray(Record(name, 9));
    EXPECT_FALSE(list->SetRowHitInfo(2, stray.get()));
    EXPECT_FALSE(list->SetRowHitInfo(-1, stray.get()));
    EXPECT_EQ(list->GetRowHitInfo(2), nullptr);
    EXPECT_EQ(list->GetRowHitInfo(-1), nullptr);
    EXPECT_EQ(name.UseCount(), 3u);
    stray.reset();

    // Clearing the rows deletes the records.
    list->DeleteAllItems();
    EXPECT_EQ(name.UseCount(), 1u);
    EXPECT_EQ(list->GetRowHitInfo(hit), nullptr);
    // New rows start with empty slots again.
    list->InsertItem(TreeListItem("a row", 0));
    EXPECT_EQ(list->GetRowHitInfo(0), nullptr);
    EXPECT_TRUE(list->SetRowHitInfo(0, Record(name, 3)));
    EXPECT_EQ(name.UseCount(), 2u);
}

TEST_F(SearchListTest, RowsShowTheUsersMarkersInCopiesAndFind)
{
    list->SetHeaderText("Header\r\n");
    AddFile("/p/a.txt", {"Line 1 - a " + S + "cat" + E + " b", "Line 2 - " + S + "dog" + E});
    EXPECT_EQ(list->GetItemText(0, 0), "Processing file : /p/a.txt");
    EXPECT_EQ(list->GetItemText(1, 0), "Line 1 - a <cat> b");
    EXPECT_EQ(list->GetItemText(7, 0), "");
    EXPECT_EQ(list->GetRowText(1), "Line 1 - a " + S + "cat" + E + " b");

    list->SetHitMarkers("[[", "]]");
    EXPECT_EQ(list->GetItemText(2, 0), "Line 2 - [[dog]]");
    // Find sees the row as it shows.
    list->SetCurrentRow(0);
    EXPECT_TRUE(list->FindText("[[dog", true, true, false));
    EXPECT_EQ(list->GetCurrentRow(), 2);

    // The copy command puts the header first; the list's own Ctrl+C copies the rows alone.
    list->SetSelected(-1, false);
    EXPECT_TRUE(SendCommand(list, wxID_COPY));
    EXPECT_EQ(ClipboardText(),
              "Header\r\nProcessing file : /p/a.txt\r\nLine 1 - a [[cat]] b\r\nLine 2 - [[dog]]\r\n");
    list->SetSelected(1, true);
    EXPECT_TRUE(SendCommand(list, wxID_COPY));
    EXPECT_EQ(ClipboardText(), "Header\r\nLine 1 - a [[cat]] b\r\n");
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.SetEventObject(list);
    key.m_keyCode = 'C';
    key.m_controlDown = true;
    list->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(ClipboardText(), "Line 1 - a [[cat]] b\r\n");

    // Plain text and page as the window saves and shows them.
    EXPECT_EQ(list->ToHtml(false), "Header\r\nLine 1 - a [[cat]] b\r\n");
    EXPECT_TRUE(list->ToHtml(true).StartsWith("<html>\r\n<head><title>Search Results</title>"));
    EXPECT_EQ(SearchList::RowToHtml(list->GetRowText(2)),
              "<NOBR>Line 2 &#45; <B><FONT COLOR=\"#dc3403\">dog</FONT></B></NOBR><BR>");
    list->DeleteAllItems();
    EXPECT_EQ(list->ToHtml(true), "");
    EXPECT_EQ(list->ToHtml(false), "");
}

TEST_F(SearchListTest, FilesOfRowsAndTheirCopies)
{
    // A hit row before any file row (the tree keeps it hidden), two files, a row of the run.
    list->InsertItem(TreeListItem("1: a hit before any file", 1));
    AddFile("/home/me/notes.txt", {"Line 1 - " + S + "cat" + E, "Line 4 - " + S + "cat" + E});
    AddFile("/srv/a b/c.txt", {"Line 2 - " + S + "cat" + E});
    list->InsertItem(TreeListItem("Error reading file", 0));
    EXPECT_EQ(list->FindFileRow(0), -1);
    EXPECT_EQ(list->GetFilePathOfRow(0), "");
    EXPECT_EQ(list->FindFileRow(2), 1);
    EXPECT_EQ(list->GetFilePathOfRow(3), "/home/me/notes.txt");
    EXPECT_EQ(list->FindFileRow(5), 4);
    EXPECT_EQ(list->FindFileRow(6), -1);
    EXPECT_EQ(list->FindFileRow(7), -1);

    list->SetCurrentRow(5);
    EXPECT_EQ(list->GetRowFilePath(), "/srv/a b/c.txt");
    list->SetCurrentRow(6);
    EXPECT_EQ(list->GetRowFilePath(), "");

    // The orphan hit, a file row with its hits and a hit of the next file.
    list->SetSelected(-1, false);
    for (int64_t row : {0, 1, 2, 3, 5, 6})
        list->SetSelected(row, true);
    const wxArrayString selected = list->GetSelectedFiles();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], "/home/me/notes.txt");
    EXPECT_EQ(selected[1], "/srv/a b/c.txt");

    struct Case {
        int mode;
        const char* text;
    } cases[] = {
        {0, "notes.txt\r\nc.txt"}, {1, "/home/me\r\n/srv/a b"}, {2, "/home/me/notes.txt\r\n/srv/a b/c.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetClipboardText("before");
        list->CopyFileNames(c.mode);
        EXPECT_EQ(ClipboardText(), c.text);
    }
    // Nothing selected: an empty text goes on the clipboard.
    list->SetSelected(-1, false);
    list->CopyFileNames(2);
    EXPECT_TRUE(ClipboardText() == "" || ClipboardText() == "<none>") << ClipboardText();
    list->DeleteAllItems();
    EXPECT_EQ(list->GetRowFilePath(), "");
}

TEST_F(SearchListTest, HitsDrawInTheHitColourAndPathsInTheFileColour)
{
    SchemeColours colours;
    list->InsertItem(TreeListItem("Search String: cat", 0));
    AddFile("/p/some/folder/a.txt", {"Line 1 - the " + S + "cat" + E + " sat on the mat",
                                     S + "cat" + E + " at the start, and " + S + "cat" + E + " again",
                                     "Line 3 - another " + S + "cat" + E});
    list->InsertItem(TreeListItem("a plain row\r\nwith a line break", 1));
    list->SetSelected(4, true);
    list->FlushPendingUpdate();
    const wxImage image = Render();
    if (const char* path = std::getenv("QM_SEARCHLIST_PNG")) {
        wxImage::AddHandler(new wxPNGHandler);
        image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }

    // The run's row: text only. The file row: caption in the text colour, path in the file colour.
    EXPECT_TRUE(HasColour(image, SchemeColours::kText(), Band(0)));
    EXPECT_FALSE(HasColour(image, SchemeColours::kFile(), Band(0)));
    EXPECT_FALSE(HasColour(image, SchemeColours::kHit(), Band(0)));
    EXPECT_TRUE(HasColour(image, SchemeColours::kFile(), Band(1)));
    EXPECT_TRUE(HasColour(image, SchemeColours::kText(), Band(1)));
    EXPECT_FALSE(HasColour(image, SchemeColours::kHit(), Band(1)));
    // Hit rows: the hits in the hit colour, the rest in the text colour.
    for (int position : {2, 3}) {
        EXPECT_TRUE(HasColour(image, SchemeColours::kHit(), Band(position))) << position;
        EXPECT_TRUE(HasColour(image, SchemeColours::kText(), Band(position))) << position;
        EXPECT_FALSE(HasColour(image, SchemeColours::kFile(), Band(position))) << position;
    }
    // Both hits of a row are coloured: hit pixels lie left and right of the row's middle.
    const wxRect row3 = Band(3);
    int firstHitX = -1, lastHitX = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = row3.y; y < row3.GetBottom(); ++y)
            if (HasColour(image, SchemeColours::kHit(), wxRect(x, y, 1, 1))) {
                if (firstHitX < 0)
                    firstHitX = x;
                lastHitX = x;
            }
    ASSERT_GE(firstHitX, 0);
    const int textX = 2 * 17 + 1;
    EXPECT_LT(firstHitX - textX, 40) << "a hit at the start of the row";
    EXPECT_GT(lastHitX - firstHitX, 100) << "the second hit";
    // The selected hit row: the selected hit colour on the selection band.
    EXPECT_TRUE(HasColour(image, SchemeColours::kSelectedHit(), Band(4)));
    EXPECT_TRUE(HasColour(image, SchemeColours::kSelectedText(), Band(4)));
    EXPECT_FALSE(HasColour(image, SchemeColours::kHit(), Band(4)));
    // The plain row with CR LF is drawn on its own band only.
    EXPECT_TRUE(HasColour(image, SchemeColours::kText(), Band(5)));
    EXPECT_FALSE(HasColour(image, SchemeColours::kText(), Band(6), 60));
}

TEST_F(SearchListTest, DraggingOutCarriesTheFilesOfTheRows)
{
    const wxString odd = wxString::FromUTF8("/tmp/x/a b #1 %41 \xc3\xa9.txt");
    AddFile("/tmp/x/one.txt", {"Line 1 - " + S + "cat" + E});
    AddFile(odd, {"Line 1 - " + S + "cat" + E});
    AddFile("/tmp/x/three.txt", {"Line 1 - " + S + "cat" + E});

    // Nothing selected: every file.
    EXPECT_EQ(list->MakeDragData()->GetFilenames().size(), 3u);
    // Selected file rows: those only.
    list->SetSelected(-1, false);
    list->SetSelected(2, true);
    list->SetSelected(4, true);
    const std::unique_ptr<wxFileDataObject> data = list->MakeDragData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetFilenames().size(), 2u);
    EXPECT_EQ(data->GetFilenames()[0], odd);
    EXPECT_EQ(data->GetFilenames()[1], "/tmp/x/three.txt");
    // Other programs receive them as a list of file addresses.
    const size_t size = data->GetDataSize();
    std::vector<char> bytes(size + 1, '\0');
    ASSERT_TRUE(data->GetDataHere(bytes.data()));
    wxString uris = wxString::FromUTF8(bytes.data());
    const wxArrayString lines = wxSplit(uris.Trim(), '\n');
    ASSERT_EQ(lines.size(), 2u);
    wxString first = lines[0];
    first.Trim();
    EXPECT_EQ(first.Find('#'), wxNOT_FOUND) << first.utf8_string();
    EXPECT_EQ(wxFileName::URLToFileName(first).GetFullPath(), odd) << first.utf8_string();

    // The list's begin-drag (a move with the button held on a selected row) starts the drag.
    wxListEvent drag(wxEVT_LIST_BEGIN_DRAG, list->GetId());
    drag.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(drag);
    ASSERT_EQ(list->drags.size(), 1u);
    EXPECT_EQ(list->drags[0], data->GetFilenames());

    // Hit rows alone drag every listed file.
    list->SetSelected(-1, false);
    list->SetSelected(1, true);
    const int y = list->GetHeaderHeight() + list->GetRowHeight() + list->GetRowHeight() / 2;
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION}) {
        wxMouseEvent mouse(type);
        mouse.SetEventObject(list);
        mouse.m_x = 60;
        mouse.m_y = y;
        mouse.m_leftDown = true;
        list->GetEventHandler()->ProcessEvent(mouse);
    }
    ASSERT_EQ(list->drags.size(), 2u);
    EXPECT_EQ(list->drags[1].size(), 3u);

    // An empty list drags nothing.
    list->DeleteAllItems();
    EXPECT_EQ(list->MakeDragData(), nullptr);
    list->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(list->drags.size(), 2u);
}
