// The help book beside the program: every help number a window carries opens the page written for
// it, the contents name each number once, and every page, index entry and link leads somewhere.
#include "support/GuiTestSupport.h"
#include "widgets/DialogContextHelpProvider.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/textfile.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#ifndef QM_HELP_SOURCE_DIR
#error "help/CMakeLists.txt gives this test the folder of the help sources"
#endif

using namespace qmtest;

namespace {

struct HelpTopic {
    int id;
    wxString page;
    wxString title;
};

// The one list of help numbers: the table rows "| 131174 | main-window.html | Main window | ... |"
// of help/README.md.
std::vector<HelpTopic> ReadHelpNumbers()
{
    std::vector<HelpTopic> topics;
    wxTextFile readme(QM_HELP_SOURCE_DIR "/README.md");
    if (!readme.Open(wxConvUTF8))
        return topics;
    for (wxString line = readme.GetFirstLine(); !readme.Eof(); line = readme.GetNextLine()) {
        if (!line.StartsWith("|"))
            continue;
        wxArrayString cells = wxSplit(line.Mid(1), '|', '\0');
        for (wxString& cell : cells)
            cell.Trim(true).Trim(false);
        long id = 0;
        if (cells.size() >= 3 && cells[0].length() == 6 && cells[0].ToLong(&id))
            topics.push_back({int(id), cells[1], cells[2]});
    }
    return topics;
}

// Texts compared as UTF-8, so a failure shows them as text.
std::string U8(const wxString& text)
{
    return text.ToStdString(wxConvUTF8);
}

wxString BookUrl()
{
    return wxFileSystem::FileNameToURL(wxFileName(QM_BINARY_DIR "/bin/qm.htb"));
}

// The book is a zip archive; the viewer reads inside it through the archive file-system handler,
// which the program registers at start.
void RegisterArchiveHandler()
{
    if (!wxFileSystem::HasHandlerForPath(BookUrl() + "#zip:qm.hhp"))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
}

wxString ReadBookFile(const wxString& url)
{
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(url));
    if (!file || !file->GetStream())
        return wxString();
    char buffer[4096];
    std::string bytes;
    while (file->GetStream()->Read(buffer, sizeof buffer).LastRead() > 0)
        bytes.append(buffer, file->GetStream()->LastRead());
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

std::vector<const wxHtmlHelpDataItem*> Items(const wxHtmlHelpDataItems& array)
{
    std::vector<const wxHtmlHelpDataItem*> items;
    for (size_t i = 0; i < array.size(); ++i)
        items.push_back(&array[i]);
    return items;
}

// Collects what the help viewer logs, so a book it cannot read fails the test instead of opening a box.
class RecordingLog : public wxLog {
public:
    RecordingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(m_previous); }
    const std::vector<wxString>& Errors() const { return m_errors; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            m_errors.push_back(msg);
    }

private:
    wxLog* m_previous;
    std::vector<wxString> m_errors;
};

class HelpBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterArchiveHandler();
        m_topics = ReadHelpNumbers();
        ASSERT_FALSE(m_topics.empty()) << "no help numbers read from " QM_HELP_SOURCE_DIR "/README.md";
        ASSERT_TRUE(wxFileName::FileExists(QM_BINARY_DIR "/bin/qm.htb"))
            << "the build makes qm.htb beside the program";
    }

    std::vector<HelpTopic> m_topics;
};

TEST_F(HelpBook, EveryHelpNumberOpensItsPageWithItsTitle)
{
    RecordingLog log;
    // The viewer sits in a frame that is never shown: a shown help frame would take the keyboard from
    // the GUI tests that run beside this one on the same display. The controller, the book and
    // Display are the program's; only the window around them differs.
    wxFrame* host = new wxFrame(nullptr, wxID_ANY, "help host");
    {
        wxHtmlHelpController help(host, wxHF_DEFAULT_STYLE | wxHF_EMBEDDED);
        EXPECT_TRUE(help.AddBook(wxFileName(QM_BINARY_DIR "/bin/qm.htb")));
        for (const HelpTopic& topic : m_topics) {
            SCOPED_TRACE(testing::Message() << topic.id << " " << topic.page);
            if (!help.Display(topic.id)) {
                ADD_FAILURE() << "Display gives false";
                continue;
            }
            wxHtmlWindow* html = help.GetHelpWindow()->GetHtmlWindow();
            EXPECT_EQ(U8(html->GetOpenedPageTitle()), U8(topic.title));
            EXPECT_TRUE(html->GetOpenedPage().EndsWith(":" + topic.page)) << html->GetOpenedPage();
            // The dialog bases route a help text through DisplaySection, which must agree.
            EXPECT_TRUE(help.DisplaySection(topic.id));
        }
        // Numbers no window carries, including near misses of real ones, open nothing.
        for (int unknown : {131175, 132616, 999999, 1}) {
            SCOPED_TRACE(unknown);
            EXPECT_FALSE(help.Display(unknown));
        }
        // Help > Contents opens the book at its first page.
        EXPECT_TRUE(help.DisplayContents());
        EXPECT_EQ(U8(help.GetHelpWindow()->GetHtmlWindow()->GetOpenedPageTitle()), "Welcome to Quillmark");
        // Help > Contents in the main window opens the Welcome page at its first search.
        EXPECT_TRUE(help.DisplaySection(kFirstSearchHelpSection));
        wxHtmlWindow* html = help.GetHelpWindow()->GetHtmlWindow();
        EXPECT_EQ(U8(html->GetOpenedPageTitle()), "Welcome to Quillmark");
        EXPECT_EQ(U8(html->GetOpenedAnchor()), "first-search");
        EXPECT_TRUE(ReadBookFile(BookUrl() + "#zip:index.html")
                        .Contains("<h3><a name=\"first-search\">A first search</a></h3>"));
        help.SetHelpWindow(nullptr); // the window goes with its host
    }
    host->Destroy();
    PumpFor(20);
    for (const wxString& error : log.Errors())
        ADD_FAILURE() << "help viewer: " << error;
}

TEST_F(HelpBook, ContentsNameEveryHelpNumberOnceAndNoOther)
{
    RecordingLog log;
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(BookUrl()));
    ASSERT_EQ(data.GetBookRecArray().size(), 1u);
    EXPECT_EQ(U8(data.GetBookRecArray()[0].GetTitle()), "Quillmark Help");
    EXPECT_EQ(U8(data.GetBookRecArray()[0].GetStart()), "index.html");

    std::map<int, const wxHtmlHelpDataItem*> byId;
    for (const wxHtmlHelpDataItem* item : Items(data.GetContentsArray())) {
        if (item->level == 0 || item->id == wxID_ANY)
            continue; // the book itself, and pages without a help number
        EXPECT_TRUE(byId.emplace(item->id, item).second) << "help number " << item->id << " appears twice";
    }

    std::set<int> listed;
    for (const HelpTopic& topic : m_topics) {
        SCOPED_TRACE(testing::Message() << topic.id << " " << topic.page);
        EXPECT_TRUE(listed.insert(topic.id).second) << "listed twice in README.md";
        auto found = byId.find(topic.id);
        ASSERT_TRUE(found != byId.end()) << "no contents entry";
        EXPECT_EQ(U8(found->second->page), U8(topic.page));
        EXPECT_EQ(U8(found->second->name), U8(topic.title));
        EXPECT_EQ(U8(data.FindPageById(topic.id)), U8(found->second->GetFullPath()));
    }
    for (const auto& entry : byId)
        EXPECT_TRUE(listed.count(entry.first))
            << "help number " << entry.first << " (" << entry.second->page << ") is missing from README.md";
    EXPECT_TRUE(data.FindPageById(131175).empty());
    for (const wxString& error : log.Errors())
        ADD_FAILURE() << "help data: " << error;
}

TEST_F(HelpBook, EveryPageIsInTheContentsAndEveryLinkLeadsToAPage)
{
    RecordingLog log;
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(BookUrl()));
    const wxString base = data.GetBookRecArray()[0].GetBasePath();

    std::map<wxString, wxString> titleOfPage; // contents name of each page
    for (const wxHtmlHelpDataItem* item : Items(data.GetContentsArray())) {
        if (item->level > 0) {
            EXPECT_TRUE(titleOfPage.emplace(item->page, item->name).second)
                << item->page << " is in the contents twice";
        }
    }

    std::set<wxString> pagesInBook;
    wxFileSystem fs;
    for (wxString name = fs.FindFirst(BookUrl() + "#zip:*.html", wxFILE); !name.empty(); name = fs.FindNext())
        pagesInBook.insert(name.AfterLast(':'));
    ASSERT_FALSE(pagesInBook.empty());

    for (const auto& entry : titleOfPage)
        EXPECT_TRUE(pagesInBook.count(entry.first))
            << "contents name " << entry.first << ", which the book lacks";
    for (const wxHtmlHelpDataItem* item : Items(data.GetIndexArray()))
        EXPECT_TRUE(pagesInBook.count(item->page)) << "index entry " << item->name << " names " << item->page;

    // Each page shows under the title the contents give it, and links only to pages of the book.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "help pages");
    wxHtmlWindow* html = new wxHtmlWindow(frame);
    for (const wxString& page : pagesInBook) {
        SCOPED_TRACE(page);
        auto title = titleOfPage.find(page);
        EXPECT_TRUE(title != titleOfPage.end()) << "page not in the contents";
        const wxString text = ReadBookFile(base + page);
        if (!html->LoadPage(base + page) || text.empty()) {
            ADD_FAILURE() << "cannot read the page";
            continue;
        }
        if (title != titleOfPage.end()) {
            EXPECT_EQ(U8(html->GetOpenedPageTitle()), U8(title->second));
        }
        for (size_t at = text.find("href=\""); at != wxString::npos; at = text.find("href=\"", at + 1)) {
            const size_t start = at + 6;
            const wxString target = text.Mid(start, text.find('"', start) - start).BeforeFirst('#');
            EXPECT_TRUE(pagesInBook.count(target)) << "link to " << target;
        }
    }
    frame->Destroy();
    PumpFor(20);
    for (const wxString& error : log.Errors())
        ADD_FAILURE() << "help pages: " << error;
}

} // namespace
