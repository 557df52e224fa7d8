// The main window's commands on its results after a real search over a temporary folder: the saved
// file's bytes and rows, a save that cannot be written, the clipboard texts, the HTML page in the
// private folder and the address handed to the browser, the pop-up menu, the double click and F5, Clear
// Results, selecting, expanding and collapsing, and the update handlers that enable all of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <wx/clipbrd.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/uri.h>

#include "FrameTestSupport.h"
#include "app/ResultsHandOver.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"
#include "platform/Utf.h"
#include "run/HitLocation.h"
#include "support/ScreenLock.h"

using namespace frametest;
using namespace qmtest;

namespace {

// A frame whose pop-up menus are recorded rather than shown (a shown one waits for a click).
class MenuRecordingFrame : public jxFrame {
public:
    MenuRecordingFrame() : jxFrame(nullptr) {}

    // Plain values copied out of a wxMenuItem, so the test can read the record without holding on
    // to the menu it came from. A submenu nests as a vector of the same type, which std::vector
    // allows while Item is still incomplete.
    struct Item {
        int id;
        wxString label;
        wxString help;
        bool hasImage;
        std::vector<Item> submenu;
    };
    // Walks the menu in display order and calls itself for each submenu, so the record keeps the
    // same nesting as the menu.
    static std::vector<Item> Items(const wxMenu* menu)
    {
        std::vector<Item> items;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            // GetItemLabel keeps the & mnemonics and the accelerator after the tab, so an expected
            // label has to be written as "&Copy\tCtrl+C", not "Copy".
            Item record{item->GetId(), item->GetItemLabel(), item->GetHelp(), item->GetBitmap().IsOk(), {}};
            // Gives separators one known id, whatever the item itself reports, so a table of
            // expected ids can name them.
            if (item->IsSeparator())
                record.id = wxID_SEPARATOR;
            if (const wxMenu* sub = item->GetSubMenu())
                record.submenu = Items(sub);
            items.push_back(record);
        }
        return items;
    }

    // The number of menus asked for, then the position and contents of the latest one. Each pop-up
    // overwrites the last two, and the position is in the frame's client coordinates.
    int popups = 0;
    wxPoint at;
    std::vector<Item> items;

protected:
    // wxWindow::PopupMenu ends up here. Returning true reports the menu as shown, while nothing
    // blocks and no item's command is sent.
    bool DoPopupMenu(wxMenu* menu, int x, int y) override
    {
        ++popups;
        at = wxPoint(x, y);
        items = Items(menu);
        return true;
    }
};

// Creates and shows a frame of a derived type with options fit for an unattended test. The options
// are set before Show so that they already hold when the first events are pumped. The caller ends
// the frame with DestroyFrame.
template <class Frame = jxFrame> Frame* MakeResultsFrame()
{
    auto* frame = new Frame();
    frame->m_options.showProgressWindow = false;
    frame->m_options.promptMode = 2;
    frame->m_options.searchSubfolders = true;
    frame->Show();
    PumpFor(20);
    return frame;
}

// A plain jxFrame comes from the shared helper instead. The template's default argument makes
// MakeResultsFrame() land here, and the specialization has to stand before the first such call or
// the general version would be instantiated.
template <> jxFrame* MakeResultsFrame<jxFrame>()
{
    return MakeFrame();
}

// a.txt with two hits, sub/b.txt with one, c.txt with none.
void MakeFixture(const Folder& folder)
{
    // The word falls at the end of one line and at the start of another, and only sub/b.txt has it
    // after "a ", which lets a test pick out that row by its text.
    folder.File("a.txt", "one needle\nnothing\nneedle two\n");
    folder.File("sub/b.txt", "a needle\n");
    folder.File("c.txt", "nothing here\n");
}

// Runs one search from job to finished rows. An ASSERT that fails here returns from this helper
// only; the calling test goes on with whatever rows there are. An empty search text lists the
// files without looking for hits.
void RunSearch(jxFrame* frame, const Folder& folder, const wxString& search = "needle")
{
    SetJob(frame, search, folder.root);
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    ASSERT_GT(frame->m_results->GetItemCount(), 0);
}

// The row whose stored text ends with text; -1 when none does.
int64_t RowEndingWith(const SearchList* list, const wxString& text)
{
    // Compares the stored text, where a hit is still wrapped in its marker characters, so a caller
    // looking for a hit row must include the markers. The first match from the top wins.
    for (int64_t row = 0; row < list->GetItemCount(); ++row)
        if (list->GetRowText(row).EndsWith(text))
            return row;
    return -1;
}

// A file row as the user reads it, without the marker character that must not reach a saved file.
wxString FileRowText(const wxString& path)
{
    return "Processing file : " + path;
}

// What the list shows, each shown row followed by CR LF.
wxString ShownRowsText(const SearchList* list, bool selectedOnly)
{
    // Builds the expected text from the list itself, so a row hidden under a collapsed parent is
    // left out. With selectedOnly a row has to be both shown and selected.
    wxString text;
    for (int64_t row = 0; row < list->GetItemCount(); ++row)
        if (list->IsItemShown(row) && (!selectedOnly || list->IsItemSelected(row)))
            text += list->GetItemText(row, 0) + "\r\n";
    return text;
}

std::string ReadBytes(const wxString& path)
{
    // Binary mode keeps CR LF as two bytes. A file that cannot be opened reads as an empty string,
    // which DecodeUtf16Le then turns into "<no mark>".
    std::ifstream in(Folder::Bytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text after the byte-order mark, read as UTF-16LE; "<no mark>" when the bytes do not begin
// with FF FE or hold an odd count.
wxString DecodeUtf16Le(const std::string& bytes)
{
    // The mark takes two bytes and each UTF-16 unit two more, so a good file has an even size: FF
    // FE 61 00 is four bytes and decodes to "a". A mark alone passes and gives an empty text.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2 != 0)
        return "<no mark>";
    return Utf16ToWx(BytesToUtf16(bytes.data() + 2, bytes.size() - 2, false));
}

// Any failure of stat counts as not there, so a path whose parent folder has been removed gives
// false too.
bool Exists(const wxString& path)
{
    struct stat st;
    return ::stat(Folder::Bytes(path).c_str(), &st) == 0;
}

// Names of files and folders directly in the folder, not below it. wxDir's default flags include
// hidden entries, so a leftover temporary whose name starts with a dot would show up. A folder
// that cannot be opened gives an empty set.
std::set<wxString> FileNames(const wxString& folder)
{
    std::set<wxString> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name); more; more = dir.GetNext(&name))
        names.insert(name);
    return names;
}

wxString ClipboardText()
{
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return "<none>";
    return data.GetText();
}

// Answers the save dialog with path and records every message box.
struct SaveAnswers {
    // chosen: runs once the dialog holds the path, before the window reads it.
    explicit SaveAnswers(const wxString& path, std::function<void()> chosen = nullptr)
        : answerer([this, path, chosen](wxDialog* dialog) {
              // The file dialog's message, wildcard and style are noted before the answer, because
              // the dialog belongs to the window and is out of reach once the command has
              // returned.
              if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
                  ++fileDialogs;
                  message = files->GetMessage();
                  wildcard = files->GetWildcard();
                  style = files->GetWindowStyle();
                  // GTK's chooser takes a new folder on its own time; the path reads back once
                  // it has.
                  files->SetPath(path);
                  EXPECT_TRUE(Pump([&] { return files->GetPath() == path; }, 3000)) << files->GetPath();
                  if (chosen)
                      chosen();
                  return int(wxID_OK);
              }
              // A message box is recorded as an error and answered with OK; a dialog of another
              // kind gets OK without a record.
              if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                  errors.push_back(box->GetMessage());
              return int(wxID_OK);
          })
    {
    }
    int fileDialogs = 0;
    wxString message, wildcard;
    long style = 0;
    std::vector<wxString> errors;
    // Declared last on purpose: the callback writes to the members above through this, so they
    // have to exist before the answerer starts and outlive it when the object is destroyed. For
    // the same reason a copy of this object would still report to the original.
    ModalAnswerer answerer;
};

// An environment variable set for the length of a scope and put back afterwards.
class ScopedEnv {
public:
    // Keeps the pointer to the name, not a copy, so pass a string literal or something else that
    // outlives the scope.
    ScopedEnv(const char* name, const wxString& value) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // m_had tells a variable that was unset from one that was set to an empty string, so the
        // destructor can restore either state.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv(name, Folder::Bytes(value).c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// The browser hand-over, recorded for a scope.
class RecordedOpener {
public:
    // Stands in for the browser: each address is stored and true reports the hand-over as done.
    // The callback holds this, so the destructor has to take it out again before urls goes away.
    RecordedOpener()
    {
        SetResultsPageOpener([this](const wxString& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~RecordedOpener() { SetResultsPageOpener(nullptr); }
    std::vector<wxString> urls;
};

} // namespace

// Saves three times from the same list: without a selection, with one row selected, and with the
// dialog cancelled. The expected text is built from the list's own rows, and the file is checked
// first as bytes, then as decoded text.
TEST(JxFrameResults, SaveWritesUtf16WithCrLfTheHeaderFirstAndOnlyTheShownRows)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    frame->m_copyHeaderInfo = true;
    RunSearch(frame, folder);
    SearchList* list = frame->m_results;
    const wxString header = list->GetHeaderText();
    ASSERT_TRUE(header.EndsWith("\r\n")) << header;

    // a.txt's hits are folded away, nothing is selected: every shown row, none of a.txt's hits.
    const int64_t fileA = RowEndingWith(list, folder.Path("a.txt"));
    ASSERT_GE(fileA, 0);
    list->SetExpanded(fileA, false);
    // A file's hits follow its row directly, so fileA + 1 is a.txt's first hit. The check proves
    // that the fold took effect before the save relies on it.
    ASSERT_FALSE(list->IsItemShown(fileA + 1));
    const wxString out = folder.Path("saved results.txt");
    {
        // The block ends this answerer before the next part of the test installs its own.
        SaveAnswers answers(out);
        SendCommand(frame, wxID_SAVE);
        EXPECT_EQ(answers.fileDialogs, 1);
        EXPECT_EQ(answers.message, "Select an output file");
        EXPECT_EQ(answers.wildcard, "*.txt");
        EXPECT_TRUE(answers.style & wxFD_SAVE);
        // Asking before an existing file is replaced is left to the dialog, through this style
        // flag.
        EXPECT_TRUE(answers.style & wxFD_OVERWRITE_PROMPT);
        EXPECT_TRUE(answers.errors.empty());
    }
    const std::string bytes = ReadBytes(out);
    // Bytes 2 and 3 are indexed below, so the file has to hold the mark and at least one unit.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The header's first character, a digit of the date, as one little-endian unit.
    EXPECT_EQ(bytes[2], char(header[0].GetValue()));
    EXPECT_EQ(bytes[3], '\0');
    const wxString text = DecodeUtf16Le(bytes);
    EXPECT_EQ(text, header + ShownRowsText(list, false));
    EXPECT_TRUE(text.StartsWith(header));
    EXPECT_NE(text.find(FileRowText(folder.Path("a.txt")) + "\r\n"), wxString::npos) << text;
    EXPECT_NE(text.find(FileRowText(folder.Path("sub/b.txt")) + "\r\n"), wxString::npos) << text;
    // The marker characters around a hit are written as angle brackets, so the line "a needle"
    // ends its row as "a <needle>".
    EXPECT_NE(text.find(" - a <needle>\r\n"), wxString::npos) << text;
    EXPECT_EQ(text.find("one <needle>"), wxString::npos) << "a folded hit: " << text;
    EXPECT_EQ(text.find(kFileRowMarker), wxString::npos);
    // Checks both directions, since a lone LF and a lone CR are different mistakes: "\r\r\n" would
    // pass the LF test but fail at its first CR.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a line end without CR at " << i;
        } else if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a CR without LF at " << i;
        }
    }

    // With a selection only the selected rows follow the header; the old file is replaced whole.
    const int64_t hitB = RowEndingWith(list, wxString("a ") + kHitStartMarker + "needle" + kHitEndMarker);
    // In a.txt the hit is preceded by "one ", so only the row of sub/b.txt ends with "a " and the
    // marked word.
    ASSERT_GE(hitB, 0);
    list->SetSelected(hitB, true);
    {
        SaveAnswers answers(out);
        SendCommand(frame, wxID_SAVE);
        EXPECT_TRUE(answers.errors.empty());
    }
    EXPECT_EQ(DecodeUtf16Le(ReadBytes(out)), header + list->GetItemText(hitB, 0) + "\r\n");
    EXPECT_TRUE(list->GetItemText(hitB, 0).EndsWith(" - a <needle>")) << list->GetItemText(hitB, 0);

    // Cancelling the dialog writes nothing.
    {
        ModalAnswerer cancel([](wxDialog*) { return int(wxID_CANCEL); });
        // Taken with the dialog still to come, so a file created under whatever name would make
        // the two sets differ.
        const std::set<wxString> before = FileNames(folder.root);
        SendCommand(frame, wxID_SAVE);
        EXPECT_EQ(cancel.Count(), 1);
        EXPECT_EQ(FileNames(folder.root), before);
    }
    DestroyFrame(frame);
}

namespace {

// The errno value that FailWrites hands to the save; 0 lets the step go ahead. It is a global
// because the hook is a plain function and cannot capture anything.
int g_injectedError = 0;
// Fails the write step alone. The other steps get 0 and run for real, so the clean-up after the
// failure is the real one too.
int FailWrites(FileStep step)
{
    return step == FileStep::Write ? g_injectedError : 0;
}

} // namespace

// Each case expects one message box that names the path, and no file under that path. The last
// part injects a failing write over an existing file, where the old contents have to survive.
TEST(JxFrameResults, ASaveThatCannotBeWrittenShowsAnErrorAndLeavesNoFile)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    RunSearch(frame, folder);

    // The dialog only offers folders that exist; the folder can still refuse the file, or be gone
    // by the time the file is written.
    folder.File("gone/keep.txt", "");
    struct Case {
        const char* what;
        wxString path;
        std::function<void()> chosen;
    };
    // Creating a file in /proc is refused even to root, so the first case holds whoever runs the
    // test. The second removes the folder in the chosen callback, which runs after the dialog has
    // accepted the path and before the window writes.
    std::vector<Case> cases = {
        {"a folder nobody may write to", "/proc/quillmark-results.txt", nullptr},
        {"a folder removed after it was chosen", folder.Path("gone/results.txt"),
         [&] { std::system(("rm -rf '" + Folder::Bytes(folder.Path("gone")) + "'").c_str()); }},
    };
    // Root is not held back by permission bits, so this case would fail for it. Mode 0555 still
    // lets the folder be entered and listed, which the dialog and FileNames need.
    if (::geteuid() != 0) {
        folder.File("locked/keep.txt", "");
        ::chmod(Folder::Bytes(folder.Path("locked")).c_str(), 0555);
        cases.push_back({"a folder without write permission", folder.Path("locked/results.txt"), nullptr});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveAnswers answers(c.path, c.chosen);
        SendCommand(frame, wxID_SAVE);
        ASSERT_EQ(answers.errors.size(), 1u);
        EXPECT_NE(answers.errors[0].find(c.path), wxString::npos) << answers.errors[0];
        EXPECT_FALSE(Exists(c.path));
    }
    if (::geteuid() != 0) {
        // Listed before the mode is put back. Without write permission on the folder its entries
        // could not be deleted afterwards by an ordinary user.
        EXPECT_EQ(FileNames(folder.Path("locked")), std::set<wxString>{"keep.txt"});
        ::chmod(Folder::Bytes(folder.Path("locked")).c_str(), 0755);
    }

    // A write that fails half way over an existing file: the old file stays as it was, and no
    // temporary file is left beside it.
    folder.File("old.txt", "the old results\n");
    // Taken after old.txt was created, so the set already holds it and a difference later can only
    // come from the save.
    const std::set<wxString> before = FileNames(folder.root);
    g_injectedError = ENOSPC;
    SetFileStepHook(&FailWrites);
    {
        SaveAnswers answers(folder.Path("old.txt"));
        SendCommand(frame, wxID_SAVE);
        ASSERT_EQ(answers.errors.size(), 1u);
        EXPECT_NE(answers.errors[0].find(folder.Path("old.txt")), wxString::npos) << answers.errors[0];
        // The system's own text for the injected error has to reach the user, not just the path.
        EXPECT_NE(answers.errors[0].find(wxString(std::strerror(ENOSPC))), wxString::npos)
            << answers.errors[0];
    }
    // The hook outlasts the frame and this test, so later saves would fail as well if it stayed
    // set.
    SetFileStepHook(nullptr);
    EXPECT_EQ(folder.Read("old.txt"), "the old results\n");
    EXPECT_EQ(FileNames(folder.root), before);
    DestroyFrame(frame);
}

// Copies once with nothing selected and then sends four commands against one fixed selection, so
// the differences in the results come from the commands alone.
TEST(JxFrameResults, CopyCommandsPutTheResultsAndTheirFilesOnTheClipboard)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    frame->m_copyHeaderInfo = true;
    RunSearch(frame, folder);
    SearchList* list = frame->m_results;
    const wxString header = list->GetHeaderText();
    ASSERT_FALSE(header.empty());
    // Other test programs use the same display's clipboard.
    ScreenLock lock;

    SendCommand(frame, wxID_COPY);
    EXPECT_EQ(ClipboardText(), header + ShownRowsText(list, false));

    // One hit of a.txt, and both of sub/b.txt's rows: each file once.
    const int64_t fileA = RowEndingWith(list, folder.Path("a.txt"));
    const int64_t fileB = RowEndingWith(list, folder.Path("sub/b.txt"));
    ASSERT_GE(fileA, 0);
    ASSERT_GE(fileB, 0);
    // Selects a hit of a.txt without its file row, and the file row of sub/b.txt together with its
    // hit. The first shows that a hit leads to its file, the second that two rows of one file name
    // it once.
    list->SetSelected(fileA + 1, true);
    list->SetSelected(fileB, true);
    list->SetSelected(fileB + 1, true);

    struct Case {
        int id;
        wxString expected;
    };
    // Copied rows follow the header and each ends with CR LF. The name and path commands leave out
    // the header and put CR LF only between entries, so two files give "a.txt\r\nb.txt" with
    // nothing after the last. The order is that of the list.
    const Case cases[] = {
        {wxID_COPY, header + list->GetItemText(fileA + 1, 0) + "\r\n" + list->GetItemText(fileB, 0) + "\r\n" +
                        list->GetItemText(fileB + 1, 0) + "\r\n"},
        {ID_COPY_FILE_NAME, "a.txt\r\nb.txt"},
        {ID_COPY_PATH, folder.root + "\r\n" + folder.Path("sub")},
        {ID_COPY_FILE_PATH, folder.Path("a.txt") + "\r\n" + folder.Path("sub/b.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SendCommand(frame, c.id);
        EXPECT_EQ(ClipboardText(), c.expected);
    }
    DestroyFrame(frame);
}

TEST(JxFrameResults, PageAddressesRoundTripWhateverThePathHolds)
{
    // Each path holds characters with a meaning of their own in an address: # would begin a
    // fragment, ? a query, and a literal %41 would read back as "A" unless its percent sign is
    // escaped. The last one needs UTF-8 escapes.
    const wxString paths[] = {
        "/tmp/a b/JxOut.html",
        "/tmp/#1 %41 100%/JxOut.html",
        "/tmp/what?/x&y=z;'q'\"/JxOut.html",
        "/tmp/été/日本/JxOut.html",
    };
    for (const wxString& path : paths) {
        SCOPED_TRACE(path.utf8_string());
        const wxString url = ResultsPageUrl(path);
        EXPECT_TRUE(url.StartsWith("file:///")) << url;
        for (const char c : {' ', '#', '?', '"'})
            EXPECT_EQ(url.find(c), wxString::npos) << url;
        const wxURI uri(url);
        EXPECT_EQ(uri.GetScheme(), "file");
        EXPECT_FALSE(uri.HasFragment());
        EXPECT_FALSE(uri.HasQuery());
        EXPECT_EQ(wxFileName::URLToFileName(url).GetFullPath(), path);
    }
}

// Follows one page from the command to the browser: folder, address, contents, permissions, a
// second view over the first page, and a page whose name is taken.
TEST(JxFrameResults, ViewHtmlWritesThePageInThePrivateFolderAndHandsItsAddressToTheBrowser)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    // A temporary folder whose path needs escaping in an address.
    const wxString runtime = folder.Path("run time #1 %41");
    ASSERT_EQ(::mkdir(Folder::Bytes(runtime).c_str(), 0700), 0);
    // Set before the command first needs the private folder, which is expected to lie below this
    // one.
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    RecordedOpener opener;

    jxFrame* frame = MakeResultsFrame();
    frame->m_copyHeaderInfo = true;
    RunSearch(frame, folder);
    SearchList* list = frame->m_results;

    SendCommand(frame, ID_VIEW_HTML);
    const wxString privateFolder = GetPrivateTempDir();
    ASSERT_TRUE(privateFolder.StartsWith(runtime + "/")) << privateFolder;
    const wxString page = privateFolder + "/JxOut.html";
    ASSERT_EQ(opener.urls.size(), 1u);
    const wxString url = opener.urls[0];
    EXPECT_TRUE(url.StartsWith("file:///")) << url;
    EXPECT_EQ(url.find(' '), wxString::npos) << url;
    EXPECT_EQ(url.find('#'), wxString::npos) << url;
    // The folder name escaped piece by piece: a space becomes %20, # becomes %23 and % becomes
    // %25, so the literal "%41" turns into "%2541" and does not decode to "A".
    EXPECT_NE(url.find("run%20time%20%231%20%2541"), wxString::npos) << url;
    EXPECT_EQ(wxFileName::URLToFileName(url).GetFullPath(), page);

    const std::string bytes = ReadBytes(page);
    const wxString html = DecodeUtf16Le(bytes);
    EXPECT_EQ(html, list->ToHtml(true));
    EXPECT_TRUE(html.StartsWith("<html>")) << html;
    EXPECT_NE(html.find("Search Results"), wxString::npos);
    struct stat st;
    ASSERT_EQ(::stat(Folder::Bytes(page).c_str(), &st), 0);
    // The mask 077 covers the group's and others' bits: 0600 & 077 is 0, while 0644 & 077 is 044
    // and would fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "only the user reads the page";

    // A second view writes the page anew, leaves no temporary beside it and hands the same address
    // over.
    list->SetSelected(RowEndingWith(list, folder.Path("sub/b.txt")), true);
    SendCommand(frame, ID_VIEW_HTML);
    ASSERT_EQ(opener.urls.size(), 2u);
    EXPECT_EQ(opener.urls[1], url);
    EXPECT_EQ(DecodeUtf16Le(ReadBytes(page)), list->ToHtml(true));
    EXPECT_EQ(list->ToHtml(true).find("a.txt"), wxString::npos) << "only the selected row";
    // Other entries in the private folder are allowed; only a name that begins like the page but
    // is not the page counts as a leftover.
    for (const wxString& name : FileNames(privateFolder))
        EXPECT_FALSE(name.StartsWith("JxOut") && name != "JxOut.html") << name;

    // A page that cannot take its name (a folder stands there): an error box, no browser, and no
    // temporary left behind.
    ASSERT_EQ(std::remove(Folder::Bytes(page).c_str()), 0);
    // The page has to go first, since mkdir fails on an existing name. A file cannot be renamed
    // over a folder, not even by root, so the new page cannot take its place.
    ASSERT_EQ(::mkdir(Folder::Bytes(page).c_str(), 0700), 0);
    {
        std::vector<wxString> errors;
        ModalAnswerer answerer([&](wxDialog* dialog) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                errors.push_back(box->GetMessage());
            return int(wxID_OK);
        });
        SendCommand(frame, ID_VIEW_HTML);
        EXPECT_EQ(errors.size(), 1u);
        // Still the two addresses from before: the failed view added none.
        EXPECT_EQ(opener.urls.size(), 2u);
    }
    for (const wxString& name : FileNames(privateFolder))
        EXPECT_FALSE(name.StartsWith("JxOut") && name != "JxOut.html") << name;
    ::rmdir(Folder::Bytes(page).c_str());
    DestroyFrame(frame);
}

// Needs no search, because the menu is expected to be complete with an empty list too. Two events
// are sent, one with a position and one without, and the recording frame keeps what would have
// popped up.
TEST(JxFrameResults, ContextMenuListsItsItemsInOrderAtTheClickOrTheWindowCentre)
{
    ScopedTestConfig config;
    auto* frame = MakeResultsFrame<MenuRecordingFrame>();

    // A context menu event carries screen coordinates, while the recorded position is relative to
    // the frame, hence the conversion there and back.
    const wxPoint screen = frame->m_results->ClientToScreen(wxPoint(30, 40));
    wxContextMenuEvent click(wxEVT_CONTEXT_MENU, ID_RESULTS_LIST, screen);
    click.SetEventObject(frame->m_results);
    // The event goes to the list, as a real click would, and has to travel up to its parent for
    // the frame to answer it.
    frame->m_results->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(frame->popups, 1) << "the frame's menu, not the list's own";
    EXPECT_EQ(frame->at, frame->ScreenToClient(screen));

    using Item = MenuRecordingFrame::Item;
    const std::vector<std::pair<int, wxString>> expected = {
        {ID_OPEN_ASSOCIATED, "&Open with Associated Viewer"},
        {ID_OPEN_DEFAULT_VIEWER, "Open with &Default Viewer"},
        {ID_OPEN_WITH, "Open &with..."},
        {ID_VIEW_CONTEXT, "&Context"},
        {wxID_SEPARATOR, ""},
        {wxID_COPY, "&Copy\tCtrl+C"},
        {wxID_SELECTALL, "Select &All\tCtrl+A"},
        {wxID_REVERT, "&Unselect All\tCtrl+U"},
        {wxID_SEPARATOR, ""},
        {wxID_PRINT, "&Print\tCtrl+P"},
        {wxID_PREVIEW, "Print Pre&view"},
        {wxID_PRINT_SETUP, "P&rint Setup"},
        {wxID_SEPARATOR, ""},
        {wxID_FIND, "&Find\tF3"},
        {wxID_SEPARATOR, ""},
        {ID_COPY_MENU, "Cop&y"},
        {wxID_SAVE, "Save Search Res&ults\tCtrl+S"},
        {ID_VIEW_HTML, "View Results as &HTML"},
        {ID_FILE_OPERATIONS, "&File Operations...\tF2"},
        {ID_EXPLORE, "E&xplore from here"},
    };
    const std::vector<Item>& items = frame->items;
    // Stops here on a different count, since the loop and the fixed positions below index both
    // lists.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, expected[i].first);
        if (expected[i].first != wxID_SEPARATOR) {
            EXPECT_EQ(items[i].label, expected[i].second);
        }
    }
    EXPECT_EQ(items[3].help, "View Context");
    EXPECT_EQ(items.back().help, "Explore from this directory");
    // Context, Save Search Results, View Results as HTML and File Operations, counted from 0 with
    // the separators included.
    for (size_t i : {3, 16, 17, 18})
        EXPECT_TRUE(items[i].hasImage) << i;

    // Refers into the frame's recorded items, which the next pop-up replaces, so the submenu has
    // to be checked before the keyboard event is sent.
    const std::vector<Item>& copy = items[15].submenu;
    const std::vector<std::pair<int, wxString>> copyExpected = {
        {wxID_COPY, "&Search Results\tCtrl+C"},
        {ID_COPY_FILE_NAME, "File &Name"},
        {ID_COPY_PATH, "&Path"},
        {ID_COPY_FILE_PATH, "&File Path"},
    };
    ASSERT_EQ(copy.size(), copyExpected.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_EQ(copy[i].id, copyExpected[i].first);
        EXPECT_EQ(copy[i].label, copyExpected[i].second);
    }
    EXPECT_EQ(copy[0].help, "Copy to clipboard");
    EXPECT_TRUE(copy[0].hasImage);

    // From the keyboard the event has no position: the menu opens in the middle of the window.
    wxContextMenuEvent key(wxEVT_CONTEXT_MENU, ID_RESULTS_LIST, wxDefaultPosition);
    key.SetEventObject(frame->m_results);
    frame->m_results->GetEventHandler()->ProcessEvent(key);
    ASSERT_EQ(frame->popups, 2);
    const wxSize client = frame->GetClientSize();
    // Integer halves of the frame's client area, not the list's: 801 by 600 would give (400, 300).
    EXPECT_EQ(frame->at, wxPoint(client.x / 2, client.y / 2));
    DestroyFrame(frame);
}

// Sends made-up mouse and key events to the list and records which command the frame receives for
// each option value.
TEST(JxFrameResults, DoubleClickAndF5OpenTheCurrentRowAsTheOptionSays)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    RunSearch(frame, folder);
    SearchList* list = frame->m_results;
    ASSERT_TRUE(list->IsTreeMode());

    // Filled by handlers bound after the frame was built, which wxWidgets tries before the frame's
    // own. They do not call Skip, so the command ends there and no viewer or dialog opens.
    std::vector<int> ran;
    for (int id : {ID_OPEN_ASSOCIATED, ID_OPEN_DEFAULT_VIEWER, ID_FILE_OPERATIONS, ID_VIEW_CONTEXT})
        frame->Bind(
            wxEVT_MENU, [&ran](wxCommandEvent& event) { ran.push_back(event.GetId()); }, id);

    const int64_t fileA = RowEndingWith(list, folder.Path("a.txt"));
    ASSERT_GE(fileA, 0);
    ASSERT_TRUE(list->HasChildren(fileA));
    ASSERT_TRUE(list->IsItemExpanded(fileA));
    // A point two pixels inside a.txt's row: the header's height plus the rows between the top of
    // the view and this one. With a header of 20, rows of 16, position 3 and top 1 it would be 20
    // + 2 * 16 + 2 = 54.
    const int y = list->GetHeaderHeight() +
                  int(list->GetItem(fileA).displayPosition - list->GetTopPosition()) * list->GetRowHeight() +
                  2;

    // Values 0 to 3 each have a command; 4, -1 and 99 stand for values outside that range, as a
    // damaged setting might hold, and fall back to View Context.
    const struct {
        int option;
        int command;
    } cases[] = {
        {0, ID_VIEW_CONTEXT}, {1, ID_OPEN_ASSOCIATED}, {2, ID_OPEN_DEFAULT_VIEWER}, {3, ID_FILE_OPERATIONS},
        {4, ID_VIEW_CONTEXT}, {-1, ID_VIEW_CONTEXT},   {99, ID_VIEW_CONTEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        frame->m_doubleClickAction = c.option;
        ran.clear();
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetPosition(wxPoint(40, y));
        click.SetLeftDown(true);
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
        // Compares the whole vector, so a command sent twice fails as well as a wrong one.
        EXPECT_EQ(ran, std::vector<int>{c.command});
        // The list's own double click (folding the row) did not run as well.
        EXPECT_TRUE(list->IsItemExpanded(fileA));
    }

    // F5 on the current row opens it like a double click.
    frame->m_doubleClickAction = 2;
    list->SetCurrentRow(fileA + 1);
    ran.clear();
    wxKeyEvent f5(wxEVT_CHAR);
    f5.m_keyCode = WXK_F5;
    f5.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(f5);
    // The command may arrive only after further events have been handled, so the test pumps until
    // it does, unlike the double click, whose result is read at once.
    EXPECT_TRUE(Pump([&] { return !ran.empty(); }, 2000));
    EXPECT_EQ(ran, std::vector<int>{ID_OPEN_DEFAULT_VIEWER});
    DestroyFrame(frame);
}

TEST(JxFrameResults, ClearResultsEmptiesTheListAndDisablesWhatNeedsAFileRow)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    RunSearch(frame, folder);
    // a.txt and sub/b.txt; c.txt has no hit and is not counted.
    EXPECT_EQ(frame->m_reporter.GetFilesListed(), 2u);

    const int needRows[] = {ID_OPEN_ASSOCIATED, ID_OPEN_DEFAULT_VIEWER, ID_OPEN_WITH,
                            ID_VIEW_CONTEXT,    ID_FILE_OPERATIONS,     wxID_COPY,
                            wxID_SAVE,          ID_VIEW_HTML,           ID_CLEAR_RESULTS,
                            wxID_SELECTALL,     wxID_ZOOM_OUT,          ID_EXPLORE};
    for (int id : needRows)
        EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;

    SendCommand(frame, ID_CLEAR_RESULTS);
    EXPECT_EQ(frame->m_results->GetItemCount(), 0);
    // What is stored about a row's hit has to go with the row, or a command could still act on a
    // file that is no longer listed.
    EXPECT_EQ(frame->m_results->GetRowHitInfo(0), nullptr);
    EXPECT_EQ(frame->m_reporter.GetFilesListed(), 0u);
    for (int id : needRows) {
        // Both flags matter: setEnabled shows that a handler gave an answer, and enabled that the
        // answer was no.
        const UpdateUiState state = QueryUpdateUi(frame, id);
        EXPECT_TRUE(state.setEnabled && !state.enabled) << id;
    }
    // Print Setup needs no rows.
    EXPECT_FALSE(QueryUpdateUi(frame, wxID_PRINT_SETUP).setEnabled);

    // The next run's file rows enable them again.
    RunSearch(frame, folder);
    EXPECT_TRUE(QueryUpdateUi(frame, ID_OPEN_ASSOCIATED).enabled);
    EXPECT_TRUE(QueryUpdateUi(frame, ID_FILE_OPERATIONS).enabled);
    DestroyFrame(frame);
}

TEST(JxFrameResults, SelectExpandAndCollapseCommandsActOnEveryRow)
{
    ScopedTestConfig config;
    Folder folder;
    MakeFixture(folder);
    jxFrame* frame = MakeResultsFrame();
    RunSearch(frame, folder);
    SearchList* list = frame->m_results;
    const int64_t rows = list->GetItemCount();
    int64_t topLevel = 0;
    for (int64_t row = 0; row < rows; ++row)
        topLevel += list->GetItemLevel(row) == 0 ? 1 : 0;
    // Without rows below the top level, collapsing would change nothing and the checks on the
    // shown count would prove nothing.
    ASSERT_LT(topLevel, rows);

    // Counts over all rows, folded or not. The row total can be fixed beforehand because selecting
    // and folding do not add or remove rows.
    auto countSelected = [&] {
        int64_t n = 0;
        for (int64_t row = 0; row < rows; ++row)
            n += list->IsItemSelected(row) ? 1 : 0;
        return n;
    };

    SendCommand(frame, wxID_ZOOM_IN); // Collapse All
    EXPECT_EQ(list->GetShownCount(), topLevel);
    // Select All takes the folded rows too.
    SendCommand(frame, wxID_SELECTALL);
    EXPECT_EQ(countSelected(), rows);
    SendCommand(frame, wxID_REVERT);
    EXPECT_EQ(countSelected(), 0);
    SendCommand(frame, wxID_ZOOM_OUT); // Expand All
    EXPECT_EQ(list->GetShownCount(), rows);

    // Find opens the list's find dialog, once.
    SendCommand(frame, wxID_FIND);
    wxFindReplaceDialog* dialog = list->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    SendCommand(frame, wxID_FIND);
    EXPECT_EQ(list->GetFindDialog(), dialog);
    // Presses the dialog's Cancel button by sending its event straight to the dialog; the list has
    // to forget the dialog by the time this returns.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(list->GetFindDialog(), nullptr);
    // Lets the events left over from closing the dialog run while the frame still exists.
    PumpFor(20);
    DestroyFrame(frame);
}

// Checks three groups of commands in five states, from an empty list through flat and tree rows to
// a running search and its end. The groups differ in what they need: rows, rows with no worker
// running, or a tree.
TEST(JxFrameResults, UpdateHandlersFollowTheRowsTheRunAndTheTree)
{
    ScopedTestConfig config;
    Folder folder;
    folder.ManyHits(6, 3);
    jxFrame* frame = MakeResultsFrame();

    const int results[] = {wxID_COPY,    ID_COPY_FILE_NAME, ID_COPY_PATH, ID_COPY_FILE_PATH, wxID_PRINT,
                           wxID_PREVIEW, wxID_SAVE,         wxID_FIND,    ID_VIEW_HTML,      ID_EXPLORE};
    const int clearing[] = {ID_CLEAR_RESULTS, wxID_SELECTALL, wxID_REVERT};
    const int folding[] = {wxID_ZOOM_OUT, wxID_ZOOM_IN};
    // The three flags are the expected states of the groups in the order results, clearing,
    // folding. The trace names the state in a failure, since the same lines run for each of them.
    auto expect = [&](const char* when, bool resultsOn, bool clearingOn, bool foldingOn) {
        SCOPED_TRACE(when);
        for (int id : results)
            EXPECT_EQ(QueryUpdateUi(frame, id).enabled, resultsOn) << id;
        for (int id : clearing)
            EXPECT_EQ(QueryUpdateUi(frame, id).enabled, clearingOn) << id;
        for (int id : folding)
            EXPECT_EQ(QueryUpdateUi(frame, id).enabled, foldingOn) << id;
    };

    expect("no rows", false, false, false);

    // Listing the files only shows flat rows: nothing to fold.
    RunSearch(frame, folder, wxString());
    ASSERT_FALSE(frame->m_results->IsTreeMode());
    expect("flat rows", true, true, false);

    RunSearch(frame, folder);
    ASSERT_TRUE(frame->m_results->IsTreeMode());
    expect("tree rows", true, true, true);

    // A search on the worker with rows in the list: the results may be read, not cleared.
    ASSERT_TRUE(StartHeldSearch(frame));
    // The held search does not end, so the test hands its waiting events to the window itself
    // until the first rows appear.
    ASSERT_TRUE(Pump([&] {
        frame->ProcessRunEvents(2, 100);
        return frame->m_results->GetItemCount() > 0;
    }));
    // If the run had already ended, the next checks would look at the wrong state.
    ASSERT_TRUE(frame->IsWorkerRunActive());
    expect("worker run", true, false, true);
    // A disabled menu item does not stop a command sent directly, so the handler itself has to
    // refuse; the unchanged row count shows that it did.
    const int64_t rows = frame->m_results->GetItemCount();
    SendCommand(frame, ID_CLEAR_RESULTS);
    EXPECT_EQ(frame->m_results->GetItemCount(), rows) << "refused while the worker runs";
    ASSERT_TRUE(ReleaseHeldRun(frame));
    expect("after the run", true, true, true);
    DestroyFrame(frame);
}
