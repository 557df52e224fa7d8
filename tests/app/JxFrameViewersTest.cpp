// The main window's commands that open the current row's file elsewhere: the associated program, the
// configured viewers with the hit's page, line or byte range, a program the user picks, the file
// manager; archive members, the hand-over between the first two commands, and the messages. Most
// tests record what would have been started; the last ones start a real program.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "FrameTestSupport.h"
#include "platform/ArgumentRecorder.h"
#include "run/ContextHitInfo.h"
#include "run/HitLocation.h"
#include "run/ViewerCommand.h"

using namespace frametest;
using namespace qmtest;

namespace {

using Argv = std::vector<wxString>;

// Stands between the "Processing file : " text and the path in the file rows these tests insert by
// hand, so that such rows have the form from which the results read a path.
const wxString F(kFileRowMarker);

// Stands in for the desktop: records what the commands start, open and show, with associations and
// failures as a test sets them. A program that is not an executable file fails to start, as it would.
// Each program started or opened keeps its end handler, so a test can end it as it likes.
struct RecordingDesktop {
    // Holds successful starts only: startProgram returns before the push when the program cannot
    // be executed.
    std::vector<Argv> started;
    std::vector<wxString> opened;
    std::vector<wxString> explored;
    // Filled by startProgram and openAssociated alike, in the order of their successes. An index
    // here matches one in started only while nothing has been opened through an association.
    std::vector<ProgramEndHandler> ends;
    std::map<wxString, wxString> associations; // extension without its dot -> program
    bool openSucceeds = true;
    wxString openFailure; // the desktop's reason when opening fails

    // The four functions capture this, so the desktop must stay at its address and outlive the
    // launcher. In return, associations, openSucceeds and openFailure can be changed after the
    // launcher was handed out, and the next command sees the new values.
    ViewerLauncher Launcher()
    {
        ViewerLauncher launcher;
        launcher.startProgram = [this](const Argv& argv, wxString* reason, ProgramEndHandler onEnd) {
            // access takes the path as it stands and does not search PATH. A bare program name
            // that got this far would be looked up in the current directory.
            if (argv.empty() || ::access(argv[0].fn_str(), X_OK) != 0) {
                if (reason)
                    *reason = "not found: " + (argv.empty() ? wxString() : argv[0]);
                return false;
            }
            started.push_back(argv);
            ends.push_back(std::move(onEnd));
            return true;
        };
        launcher.openAssociated = [this](const wxString& path, wxString* reason, ProgramEndHandler onEnd) {
            // Recorded before the success check, so a failed opening is listed in opened as well,
            // but it leaves no handler in ends.
            opened.push_back(path);
            if (!openSucceeds) {
                if (reason)
                    *reason = openFailure;
                return false;
            }
            ends.push_back(std::move(onEnd));
            return true;
        };
        launcher.associatedProgram = [this](const wxString& extension) {
            // find instead of operator[], so that asking for an unknown extension does not add an
            // entry. The empty result stands for no associated program.
            const auto found = associations.find(extension);
            return found == associations.end() ? wxString() : found->second;
        };
        launcher.showInFileManager = [this](const wxString& path) {
            explored.push_back(path);
            return true;
        };
        return launcher;
    }
    // Covers attempts to open too, since opened is filled before a failure is returned. Message
    // boxes are not part of it; the tests check those separately.
    bool Nothing() const { return started.empty() && opened.empty() && explored.empty(); }
};

struct Message {
    wxString text;
    wxString caption;
};

// The numbers choose the viewer in these tests: a page above 0 means the PDF viewer, otherwise a
// line above 0 means the text viewer, and with both at 0 the offset and length go to the binary
// editor. The tests pass the pointer on to SetRowHitInfo and do not delete it themselves.
CContextHitInfo* Record(const wxString& path, int64_t offset, int64_t line, int64_t page, int64_t length)
{
    auto* record = new CContextHitInfo;
    record->path = CSharedPath(path);
    record->offset = offset;
    record->line = line;
    record->page = page;
    record->matchLength = length;
    return record;
}

// Returns void because ASSERT_TRUE needs that. A failure leaves this helper only, and the calling
// test goes on with its next line.
void WriteZip(const wxString& path, const std::vector<std::pair<wxString, std::string>>& members)
{
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    for (const auto& [name, content] : members) {
        zip.PutNextEntry(name);
        zip.Write(content.data(), content.size());
    }
    // Close writes the archive's central directory, without which the file could not be read as a
    // ZIP. It is called by hand because the destructor could not report a failure.
    ASSERT_TRUE(zip.Close());
}

// A file that cannot be opened gives an empty string, so a comparison with expected text fails
// instead of crashing.
std::string ReadBytes(const wxString& path)
{
    std::ifstream in(Folder::Bytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const wxString& path)
{
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    struct stat info;
    return ::lstat(Folder::Bytes(path).c_str(), &info) == 0;
}

class JxFrameViewers : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = MakeFrame();
        // /bin/true only has to pass the recorder's check for an executable file; it is not run.
        // The three commands differ in their arguments, so the recorded list shows which of them
        // was used: +5 is the text viewer, --page=3 the PDF viewer, /s100 the binary editor.
        frame->m_defaultViewer = "/bin/true +%line% \"%path%\"";
        frame->m_pdfViewer = "/bin/true --page=%page% \"%path%\"";
        frame->m_binaryEditor = "/bin/true \"%path%\" /s%start% /l%length% /e%end%";
        // Starts from an empty list, so that the rows a test inserts are the ones its command
        // works on.
        frame->m_results->DeleteAllItems();
    }
    void TearDown() override { DestroyFrame(frame); }

    // Inserts at level 0; the hit rows added after it at level 1 belong to this file. Some tests
    // send a command straight after this call and so count on the new row having become the
    // current one.
    int64_t AddFileRow(const wxString& path)
    {
        return frame->m_results->InsertItem(TreeListItem("Processing file : " + F + path, 0));
    }
    int64_t AddHitRow(CContextHitInfo* record)
    {
        const int64_t row = frame->m_results->InsertItem(TreeListItem("a hit", 1));
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(frame->m_results->SetRowHitInfo(row, record));
        return row;
    }
    // Answers a dialog: messages are recorded and confirmed, a file dialog gets program as its choice
    // (cancelled when program is empty).
    int Answer(wxDialog* dialog, const wxString& program)
    {
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back({message->GetMessage(), message->GetCaption()});
            return int(wxID_OK);
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            fileDialogs.push_back(files->GetMessage());
            // The program has to be picked from existing files: a save dialog, or one that accepts
            // a name typed freely, would fail here.
            EXPECT_TRUE(files->HasFlag(wxFD_OPEN));
            EXPECT_TRUE(files->HasFlag(wxFD_FILE_MUST_EXIST));
            if (program.empty())
                return int(wxID_CANCEL);
            files->SetPath(program);
            // The chooser takes the name once it has read the folder.
            EXPECT_TRUE(Pump([&] { return files->GetPath() == program; }, 3000)) << files->GetPath();
            return int(wxID_OK);
        }
        // A dialog of another kind fails the test but is still cancelled, so the run goes on
        // instead of waiting in a modal loop.
        ADD_FAILURE() << "unexpected dialog";
        return int(wxID_CANCEL);
    }
    // Sends the command with every dialog answered.
    void Command(int id, const wxString& program = wxString())
    {
        // The answerer lives for this one command. A box that comes up later, when a started
        // program ends, needs the one that End sets up.
        ModalAnswerer answerer([&](wxDialog* dialog) { return Answer(dialog, program); });
        SendCommand(frame, id);
    }
    // Ends the started program of that index as given, then lets the window handle what that queued.
    void End(size_t index, const ProgramEnd& end)
    {
        // These two stop End itself, not the test that called it. They guard against an index
        // without a program and against an empty handler, whose call would throw.
        ASSERT_LT(index, desktop.ends.size());
        ASSERT_TRUE(desktop.ends[index]);
        ModalAnswerer answerer([&](wxDialog* dialog) { return Answer(dialog, wxString()); });
        // The count before the call is compared with the count straight after it, so a box shown
        // from within the handler is caught. The box is expected during the pumping that follows,
        // while the answerer is still in place to record and confirm it.
        const size_t before = messages.size();
        desktop.ends[index](end);
        // The box never comes from inside the handler: GLib is dispatching its child watch then.
        EXPECT_EQ(messages.size(), before);
        PumpFor(50);
    }

    ScopedTestConfig config;
    Folder folder;
    // Declared before scopedLauncher on purpose: members are built in this order and destroyed in
    // reverse, so the launcher's functions, which point into desktop, do not outlive it.
    RecordingDesktop desktop;
    // Being a member, it is built before SetUp runs, so the recording launcher is in place by the
    // time MakeFrame creates the window.
    ScopedViewerLauncher scopedLauncher{desktop.Launcher()};
    // Set in SetUp and destroyed in TearDown. A test that destroys the window itself has to reset
    // this pointer.
    jxFrame* frame = nullptr;
    std::vector<Message> messages;
    std::vector<wxString> fileDialogs;
};

} // namespace

TEST_F(JxFrameViewers, EachKindOfHitStartsItsViewerWithItsNumbers)
{
    folder.File("doc.pdf", "%PDF");
    folder.File("a b.txt", "text");
    folder.File("data.bin", "bytes");
    const wxString pdf = folder.Path("doc.pdf");
    const wxString text = folder.Path("a b.txt");
    const wxString binary = folder.Path("data.bin");
    struct Case {
        const char* what;
        wxString path;
        // Makes the file row current instead of the hit row below it, so the command finds no
        // record to take numbers from.
        bool fileRowOnly;
        int64_t offset, line, page, length;
        Argv argv;
    };
    const Case cases[] = {
        {"page 3", pdf, false, 17, 9, 3, 2, {"/bin/true", "--page=3", pdf}},
        {"line 42", text, false, 6, 42, 0, 3, {"/bin/true", "+42", text}},
        {"binary range", binary, false, 100, 0, 0, 4, {"/bin/true", binary, "/s100", "/l4", "/e104"}},
        {"a file row has no record: line 1", text, true, 0, 0, 0, 0, {"/bin/true", "+1", text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->m_results->DeleteAllItems();
        desktop.started.clear();
        const int64_t fileRow = AddFileRow(c.path);
        const int64_t hitRow = AddHitRow(Record(c.path, c.offset, c.line, c.page, c.length));
        frame->m_results->SetCurrentRow(c.fileRowOnly ? fileRow : hitRow);
        Command(ID_OPEN_DEFAULT_VIEWER);
        ASSERT_EQ(desktop.started.size(), 1u);
        EXPECT_EQ(desktop.started[0], c.argv);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(desktop.opened.empty());

    // A viewer named alone gets the file as its only argument, without a line.
    frame->m_defaultViewer = "/bin/true";
    desktop.started.clear();
    // The current row is still the file row of the last case, since only the recorded starts were
    // cleared.
    Command(ID_OPEN_DEFAULT_VIEWER);
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", text}));
}

TEST_F(JxFrameViewers, RowsWithoutAFileOpenNothing)
{
    frame->m_results->InsertItem(TreeListItem("Search String: cat", 0));
    frame->m_results->InsertItem(TreeListItem("Error reading something", 0));
    // -1 selects no row by hand: the commands run with whatever row is current after the two
    // insertions. 0 and 1 then make each of the two rows current in turn.
    for (int64_t current : {int64_t(-1), int64_t(0), int64_t(1)}) {
        if (current >= 0)
            frame->m_results->SetCurrentRow(current);
        ASSERT_EQ(frame->m_results->GetRowFilePath(), "");
        // A program is supplied although no file dialog should appear. If one did, the choice
        // would be recorded and started, and not hidden by a cancel.
        for (int id : {ID_OPEN_ASSOCIATED, ID_OPEN_DEFAULT_VIEWER, ID_OPEN_WITH, ID_EXPLORE})
            Command(id, "/bin/true");
    }
    EXPECT_TRUE(desktop.Nothing());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fileDialogs.empty());
}

TEST_F(JxFrameViewers, TheAssociatedProgramOpensTheFileOrHandsOverToTheViewer)
{
    folder.File("a.txt", "text");
    folder.File("noext", "text");
    const wxString path = folder.Path("a.txt");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 5, 0, 1)));

    // This program need not exist: it is looked up by extension, and the recorder's openAssociated
    // takes the file's path without checking a program.
    desktop.associations["txt"] = "/usr/bin/some-editor";
    Command(ID_OPEN_ASSOCIATED);
    EXPECT_EQ(desktop.opened, std::vector<wxString>{path});
    EXPECT_TRUE(desktop.started.empty());

    // No program for the file: the configured viewer at the hit's line.
    desktop.opened.clear();
    desktop.associations.clear();
    Command(ID_OPEN_ASSOCIATED);
    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", "+5", path}));

    // A file without an extension has no association either.
    desktop.started.clear();
    const wxString bare = folder.Path("noext");
    AddFileRow(bare);
    frame->m_results->SetCurrentRow(AddHitRow(Record(bare, 0, 2, 0, 1)));
    desktop.associations[""] = "/usr/bin/wrong";
    Command(ID_OPEN_ASSOCIATED);
    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", "+2", bare}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(JxFrameViewers, AFailedOpeningSaysWhy)
{
    folder.File("a.txt", "text");
    const wxString path = folder.Path("a.txt");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 5, 0, 1)));

    desktop.associations["txt"] = "/usr/bin/some-editor";
    // openFailure is still empty, so this first box shows the message with no reason from the
    // desktop.
    desktop.openSucceeds = false;
    Command(ID_OPEN_ASSOCIATED);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("Error shelling: ")) << messages[0].text;
    // The line after the reason holds the associated program and the file, joined by blanks, so
    // the user can see what was attempted.
    EXPECT_TRUE(messages[0].text.Contains("\n /usr/bin/some-editor " + path)) << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Message");

    // The desktop's own reason, when it gives one.
    messages.clear();
    desktop.openFailure = "Unable to find terminal required for application";
    Command(ID_OPEN_ASSOCIATED);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("Error shelling: " + desktop.openFailure)) << messages[0].text;

    messages.clear();
    frame->m_defaultViewer = "\"/no/such/viewer\" +%line% \"%path%\"";
    Command(ID_OPEN_DEFAULT_VIEWER);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("Error shelling: not found: /no/such/viewer"))
        << messages[0].text;
    EXPECT_TRUE(messages[0].text.Contains("\n /no/such/viewer +5 " + path)) << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Message");

    messages.clear();
    // A bare name without a folder. The check asks only that the box names it, and leaves open how
    // the failure is worded.
    frame->m_defaultViewer = "no-such-viewer-anywhere";
    Command(ID_OPEN_DEFAULT_VIEWER);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.Contains("no-such-viewer-anywhere")) << messages[0].text;
    EXPECT_TRUE(desktop.started.empty());
}

TEST_F(JxFrameViewers, AnEmptyViewerAndNoAssociationEndAfterOneHandOver)
{
    folder.File("doc.pdf", "%PDF");
    const wxString path = folder.Path("doc.pdf");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 1, 3, 1)));
    frame->m_pdfViewer = "";

    // Both directions of the hand-over: the empty viewer passes the file to the association, and
    // the missing association passes it to the viewer. With neither available the two could call
    // each other without end, so exactly one box is expected whichever command comes first.
    for (int id : {ID_OPEN_DEFAULT_VIEWER, ID_OPEN_ASSOCIATED}) {
        SCOPED_TRACE(id);
        messages.clear();
        Command(id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.StartsWith("No program is associated with this file"))
            << messages[0].text;
        EXPECT_TRUE(messages[0].text.Contains(path));
        EXPECT_EQ(messages[0].caption, "Message");
        EXPECT_TRUE(desktop.Nothing());
    }

    // With an associated program the empty PDF viewer hands the file to it.
    messages.clear();
    desktop.associations["pdf"] = "/usr/bin/reader";
    Command(ID_OPEN_DEFAULT_VIEWER);
    EXPECT_EQ(desktop.opened, std::vector<wxString>{path});
    EXPECT_TRUE(desktop.started.empty());
    EXPECT_TRUE(messages.empty());

    // An empty text viewer hands over the same way.
    desktop.opened.clear();
    desktop.associations.clear();
    frame->m_defaultViewer = "  ";
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 4, 0, 1)));
    Command(ID_OPEN_DEFAULT_VIEWER);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(desktop.Nothing());
}

TEST_F(JxFrameViewers, AMissingBinaryEditorNamesItsSetting)
{
    folder.File("data.bin", "bytes");
    const wxString path = folder.Path("data.bin");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 100, 0, 0, 4)));

    // Four ways to have no usable editor: none set, a full path that does not exist, a quoted bare
    // name and an unquoted one that cannot be found. All must end in the same message that names
    // the setting.
    const wxString editors[] = {"", "\"/no/such/hexeditor\" \"%path%\" /s%start% /l%length%",
                                "\"Hexvane64\" \"%path%\" /s%start% /l%length%",
                                "NoSuchHexEditorOnPath %path%"};
    for (const wxString& editor : editors) {
        SCOPED_TRACE(Folder::Bytes(editor));
        messages.clear();
        frame->m_binaryEditor = editor;
        Command(ID_OPEN_DEFAULT_VIEWER);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.Contains("\"Binary Editor\"")) << messages[0].text;
        // This box carries the application's name as its caption, unlike the "Message" of the
        // failed starts.
        EXPECT_EQ(messages[0].caption, wxTheApp->GetAppDisplayName());
        EXPECT_TRUE(desktop.Nothing());
    }
}

TEST_F(JxFrameViewers, ArchiveMembersOpenAsCopiesOrAsTheirDocument)
{
    const wxString zip = folder.Path("pack.zip");
    const wxString docx = folder.Path("letter.docx");
    WriteZip(zip, {{"dir/a.txt", "alpha"}, {"../../evil", "evil"}, {"sub/deep/b.txt", "beta"}});
    WriteZip(docx, {{"word/document.xml", "<w/>"}});
    const wxString copies = ViewerCopyFolder();
    // With an empty folder name the paths below would become "/a.txt" and the like, so the test
    // stops before it unlinks them. The unlinks remove copies left by earlier runs; otherwise an
    // old file could pass for one extracted now. Their results are ignored because the files may
    // not be there.
    ASSERT_FALSE(copies.empty());
    ::unlink((copies + "/a.txt").fn_str());
    ::unlink((copies + "/evil").fn_str());
    ::unlink((copies + "/document.xml").fn_str());

    struct Case {
        wxString member;
        wxString opened;
        std::string content;
    };
    // A member is written as the archive, " | " and the name inside it. Only the last part of that
    // name is used for the copy, so "../../evil" lands in the copy folder as "evil". A .docx is
    // opened as the whole document, and its empty content means that there is no copy to compare.
    const Case cases[] = {
        {zip + " | dir/a.txt", copies + "/a.txt", "alpha"},
        {zip + " | ../../evil", copies + "/evil", "evil"},
        {docx + " | word/document.xml", docx, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Folder::Bytes(c.member));
        desktop.started.clear();
        AddFileRow(c.member);
        frame->m_results->SetCurrentRow(AddHitRow(Record(c.member, 0, 1, 0, 1)));
        Command(ID_OPEN_DEFAULT_VIEWER);
        ASSERT_EQ(desktop.started.size(), 1u);
        EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", "+1", c.opened}));
        if (!c.content.empty()) {
            EXPECT_EQ(ReadBytes(c.opened), c.content);
        }
    }
    // The document itself was opened, so its inner XML must not have been extracted on the way.
    EXPECT_FALSE(Exists(copies + "/document.xml"));
    EXPECT_FALSE(Exists(folder.Path("evil")));
    EXPECT_TRUE(messages.empty());

    // The associated program gets the copy too.
    desktop.associations["txt"] = "/usr/bin/some-editor";
    // No hit row is added and no current row set: the command works from the new file row alone.
    AddFileRow(zip + " | sub/deep/b.txt");
    Command(ID_OPEN_ASSOCIATED);
    EXPECT_EQ(desktop.opened, std::vector<wxString>{copies + "/b.txt"});
    EXPECT_EQ(ReadBytes(copies + "/b.txt"), "beta");

    // A member that is not there any more opens nothing, and says so.
    desktop.started.clear();
    desktop.opened.clear();
    // The archive exists but has no such member, so the failure comes from the extraction and not
    // from a missing file.
    AddFileRow(zip + " | gone.txt");
    // The .txt association is still set, so the second command would have a program to use. It too
    // has to stop at the failed extraction, with one box and no hand-over.
    for (int id : {ID_OPEN_DEFAULT_VIEWER, ID_OPEN_ASSOCIATED}) {
        messages.clear();
        Command(id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.Contains(zip + " | gone.txt")) << messages[0].text;
    }
    EXPECT_TRUE(desktop.Nothing());
    EXPECT_FALSE(Exists(copies + "/gone.txt"));
}

TEST_F(JxFrameViewers, MembersFoundByARunOpen)
{
    // Written before the search starts, so that the run looks into both kinds of archive. The
    // masks given to SetJob below are for the members' names, not for the archives.
    config.Config().Write("ZIP Masks", "*.zip;*.docx");
    WriteZip(folder.Path("pack.zip"), {{"dir/inner.txt", "one needle here\n"}});
    WriteZip(folder.Path("letter.docx"), {{"word/document.xml", "<w>needle</w>"}});
    frame->m_searchArchives = true;
    SetJob(frame, "needle", folder.root, "*.txt;*.xml");
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));

    // Rows are visited from the top and emplace keeps the entry that is already there, so later
    // hits in the same member do not replace its first row.
    std::map<wxString, int64_t> hitRows; // the member's path -> its first hit row
    for (int64_t row = 0; row < frame->m_results->GetItemCount(); ++row) {
        if (frame->m_results->GetRowHitInfo(row))
            hitRows.emplace(frame->m_results->GetFilePathOfRow(row), row);
    }
    const wxString zipMember = folder.Path("pack.zip") + " | dir/inner.txt";
    const wxString docxMember = folder.Path("letter.docx") + " | word/document.xml";
    // These checks also protect the lookups below: operator[] on a missing member would insert row
    // 0 and open the wrong row.
    ASSERT_EQ(hitRows.count(zipMember), 1u) << "rows: " << RowTexts(frame->m_results).size();
    ASSERT_EQ(hitRows.count(docxMember), 1u);

    frame->m_results->SetCurrentRow(hitRows[zipMember]);
    Command(ID_OPEN_DEFAULT_VIEWER);
    frame->m_results->SetCurrentRow(hitRows[docxMember]);
    Command(ID_OPEN_DEFAULT_VIEWER);
    // The starts are not cleared between the two commands, so index 0 is the ZIP member and index
    // 1 the document.
    ASSERT_EQ(desktop.started.size(), 2u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", "+1", ViewerCopyFolder() + "/inner.txt"}));
    EXPECT_EQ(ReadBytes(ViewerCopyFolder() + "/inner.txt"), "one needle here\n");
    EXPECT_EQ(desktop.started[1], (Argv{"/bin/true", "+1", folder.Path("letter.docx")}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(JxFrameViewers, OpenWithStartsTheChosenProgramOnTheFile)
{
    folder.File("a b.txt", "text");
    const wxString path = folder.Path("a b.txt");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 5, 0, 1)));

    Command(ID_OPEN_WITH, "/bin/true");
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0], "Select a file");
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", path}));

    // Cancelled: nothing.
    desktop.started.clear();
    // Without a program the helper cancels the file dialog, which is still counted in fileDialogs.
    Command(ID_OPEN_WITH);
    EXPECT_EQ(fileDialogs.size(), 2u);
    EXPECT_TRUE(desktop.started.empty());

    // A member is extracted once a program was chosen.
    const wxString zip = folder.Path("pack.zip");
    WriteZip(zip, {{"x/c.txt", "gamma"}});
    AddFileRow(zip + " | x/c.txt");
    // The file row just added is the one the command works on, and the copy is named after the
    // last part of "x/c.txt".
    Command(ID_OPEN_WITH, "/bin/true");
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (Argv{"/bin/true", ViewerCopyFolder() + "/c.txt"}));

    // A chosen file that is no program: the reason.
    desktop.started.clear();
    // The text file is picked as the program. It is not executable, so the recorder refuses it and
    // supplies the reason for the box.
    Command(ID_OPEN_WITH, path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("Error shelling: ")) << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Message");
    EXPECT_TRUE(desktop.started.empty());
}

TEST_F(JxFrameViewers, ExploreShowsTheFileOrItsArchive)
{
    folder.File("a.txt", "text");
    folder.File("gone.txt", "text");
    const wxString zip = folder.Path("pack.zip");
    // No other test here uses this member name, so the check at the end cannot be upset by a copy
    // that one of them left in the shared folder.
    WriteZip(zip, {{"dir/explored.txt", "alpha"}});

    AddFileRow(folder.Path("a.txt"));
    Command(ID_EXPLORE);
    AddFileRow(zip + " | dir/explored.txt");
    frame->m_results->SetCurrentRow(AddHitRow(Record(zip + " | dir/explored.txt", 0, 1, 0, 1)));
    Command(ID_EXPLORE);
    // For a member the file manager gets the archive, since the member has no place of its own on
    // disk.
    EXPECT_EQ(desktop.explored, (std::vector<wxString>{folder.Path("a.txt"), zip}));

    // A file deleted since the run: nothing, and nothing said.
    AddFileRow(folder.Path("gone.txt"));
    // Removed after its row was added, as happens when a file disappears between the run and the
    // command. The recorder would accept a missing path, so the check has to be made before the
    // launcher is called.
    ASSERT_EQ(::unlink(folder.Path("gone.txt").fn_str()), 0);
    Command(ID_EXPLORE);
    EXPECT_EQ(desktop.explored.size(), 2u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(desktop.started.empty());
    EXPECT_FALSE(Exists(ViewerCopyFolder() + "/explored.txt")); // nothing extracted
}

// Builds what the launcher reports when a program ends. The tests choose the running time freely
// and so need not wait for it to pass.
ProgramEnd Ended(int exitStatus, int signal, std::chrono::milliseconds after)
{
    ProgramEnd end;
    end.exitStatus = exitStatus;
    end.signal = signal;
    end.running = after;
    return end;
}

TEST_F(JxFrameViewers, AProgramThatEndsAtOnceWithAFailureNamesWhatToChange)
{
    folder.File("doc.pdf", "%PDF");
    folder.File("a.txt", "text");
    folder.File("data.bin", "bytes");
    const wxString pdf = folder.Path("doc.pdf");
    const wxString text = folder.Path("a.txt");
    const wxString binary = folder.Path("data.bin");
    // Only "txt" gets an association. The PDF and binary cases use their configured viewers and do
    // not ask for one.
    desktop.associations["txt"] = "/usr/bin/some-editor";
    struct Case {
        const char* what;
        int id;
        wxString path;
        int64_t offset, line, page, length;
        wxString command;   // the program and its arguments, as the box shows them
        // Compared with the end of the box's text, to which a full stop is added. With nullptr the
        // text must end with the command itself, as there is no setting to change.
        const char* advice; // a part of the line naming what to change; none for a picked program
    };
    const Case cases[] = {
        {"the text viewer", ID_OPEN_DEFAULT_VIEWER, text, 0, 5, 0, 1, "/bin/true +5 " + text,
         "choose another program in \"If no association use\" on the General page of the Options"},
        {"the PDF viewer", ID_OPEN_DEFAULT_VIEWER, pdf, 0, 1, 3, 1, "/bin/true --page=3 " + pdf,
         "make another program the desktop's default for PDF files"},
        {"the binary editor", ID_OPEN_DEFAULT_VIEWER, binary, 100, 0, 0, 4,
         "/bin/true " + binary + " /s100 /l4 /e104",
         "choose another program in \"Binary Editor\" on the General page of the Options"},
        {"the associated program", ID_OPEN_ASSOCIATED, text, 0, 5, 0, 1, "/usr/bin/some-editor " + text,
         "make another program the desktop's default for this kind of file"},
        {"a program picked", ID_OPEN_WITH, text, 0, 5, 0, 1, "/bin/true " + text, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->m_results->DeleteAllItems();
        // Cleared for each case, so that index 0 below is the program this case started.
        desktop.ends.clear();
        messages.clear();
        AddFileRow(c.path);
        frame->m_results->SetCurrentRow(AddHitRow(Record(c.path, c.offset, c.line, c.page, c.length)));
        // The program matters for the picked-program case alone, as the other commands show no
        // file dialog.
        Command(c.id, "/bin/true");
        ASSERT_EQ(desktop.ends.size(), 1u);
        // Starting succeeded, so there is nothing to say until the program ends.
        ASSERT_TRUE(messages.empty());

        End(0, Ended(3, 0, std::chrono::milliseconds(300)));
        ASSERT_EQ(messages.size(), 1u);
        const wxString& shown = messages[0].text;
        EXPECT_TRUE(shown.StartsWith("The program ended with exit status 3 right after it was started"))
            << shown;
        // The command stands on its own line after a colon. The line break after it is expected
        // only when advice follows; for the binary editor the line ends in "/s100 /l4 /e104".
        EXPECT_TRUE(shown.Contains(":\n " + c.command + (c.advice ? "\n" : ""))) << shown;
        if (c.advice) {
            EXPECT_TRUE(shown.EndsWith(wxString(c.advice) + ".")) << shown;
        } else {
            EXPECT_TRUE(shown.EndsWith(c.command)) << shown;
        }
        EXPECT_EQ(messages[0].caption, "Message");
    }
}

TEST_F(JxFrameViewers, OnlyAFailureSoonAfterTheStartIsReported)
{
    folder.File("a.txt", "text");
    const wxString path = folder.Path("a.txt");
    AddFileRow(path);
    frame->m_results->SetCurrentRow(AddHitRow(Record(path, 0, 5, 0, 1)));
    struct Case {
        const char* what;
        ProgramEnd end;
        const char* shown; // the start of the box's text; none for no box
    };
    // Both conditions are needed for a box: a failure and an early end. Status 0 with signal 9 is
    // a failure although the status alone looks like success. Status 1 is reported after 100 ms
    // but not after 6 s, so the limit lies between the two.
    const Case cases[] = {
        {"a success at once", Ended(0, 0, std::chrono::milliseconds(100)), nullptr},
        {"a failure at once", Ended(1, 0, std::chrono::milliseconds(100)),
         "The program ended with exit status 1"},
        {"a signal at once", Ended(0, 9, std::chrono::milliseconds(100)),
         "The program was ended by signal 9"},
        // Closed by the user after a while, whatever it says about it.
        {"a failure later", Ended(1, 0, std::chrono::seconds(6)), nullptr},
        {"a signal later", Ended(0, 15, std::chrono::seconds(60)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ends.clear();
        messages.clear();
        Command(ID_OPEN_DEFAULT_VIEWER);
        End(0, c.end);
        // For the silent cases End has already pumped events, so a queued box would have been
        // recorded by now.
        if (!c.shown) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.StartsWith(c.shown)) << messages[0].text;
    }

    // A window closed before its program ended shows nothing.
    desktop.ends.clear();
    messages.clear();
    Command(ID_OPEN_DEFAULT_VIEWER);
    // The handler is held by desktop and not by the window, so it can still be called after the
    // window is gone.
    ASSERT_EQ(desktop.ends.size(), 1u);
    DestroyFrame(frame);
    // TearDown passes this pointer to DestroyFrame again, so it must not go on pointing at the
    // destroyed window.
    frame = nullptr;
    // Status 2 after 100 ms would bring up a box if the window still existed. The handler
    // therefore has to notice by itself that the window has gone.
    desktop.ends[0](Ended(2, 0, std::chrono::milliseconds(100)));
    PumpFor(50);
    EXPECT_TRUE(messages.empty());
}

// The desktop's own launcher, starting a real program: a script that records the arguments it got.
class JxFrameViewersStarting : public ::testing::Test {
protected:
    // No recording launcher is installed in this fixture, so the commands start real processes.
    void SetUp() override { frame = MakeFrame(); }
    void TearDown() override { DestroyFrame(frame); }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

TEST_F(JxFrameViewersStarting, AHostileFileNameArrivesAsOneUnchangedArgument)
{
    // Blanks, quotes, a semicolon, an ampersand and two command substitutions would be split or
    // run by a shell, and %LINE% looks like a placeholder of the viewer command. If the name
    // reached the program through a shell, the touch commands would leave files behind, which the
    // end of the test looks for.
    const wxString name = "it's a \"b\" ; $(touch pwned) `touch pwned2` & -x %LINE%.txt";
    folder.File(name, "text");
    const wxString path = folder.Path(name);
    const qmtest::ArgumentRecorder recorder(Folder::Bytes(folder.Path("viewer.sh")),
                                            Folder::Bytes(folder.Path("received")));
    const wxString script = wxString::FromUTF8(recorder.Script());
    // A relative touch would write into the current folder of the process that runs it, so this
    // folder is checked as well as the test's own.
    const wxString cwd = wxGetCwd();

    frame->m_results->DeleteAllItems();
    frame->m_results->InsertItem(TreeListItem("Processing file : " + F + path, 0));
    const int64_t hit = frame->m_results->InsertItem(TreeListItem("a hit", 1));
    ASSERT_TRUE(frame->m_results->SetRowHitInfo(hit, Record(path, 3, 7, 0, 2)));
    frame->m_results->SetCurrentRow(hit);

    // %path% is left without quotes on purpose: the path must stay one argument even though it
    // contains blanks.
    frame->m_defaultViewer = "\"" + script + "\" --line=%line% %path%";
    SendCommand(frame, ID_OPEN_DEFAULT_VIEWER);
    const std::vector<std::string> viewerGot = recorder.Wait();
    // The recorded list begins with the program itself. The 7 is the record's line, and the path
    // must match byte for byte.
    EXPECT_EQ(viewerGot, (std::vector<std::string>{recorder.Script(), "--line=7", Folder::Bytes(path)}));

    // Drops the first recording, so that the next Wait cannot be satisfied by what the viewer left
    // behind.
    recorder.Reset();
    ModalAnswerer answerer([&](wxDialog* dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return int(wxID_CANCEL);
        files->SetPath(script);
        // The chooser takes the name once it has read the folder.
        EXPECT_TRUE(Pump([&] { return files->GetPath() == script; }, 3000)) << files->GetPath();
        return int(wxID_OK);
    });
    SendCommand(frame, ID_OPEN_WITH);
    const std::vector<std::string> chosenGot = recorder.Wait();
    // The picked program gets the path without --line, since the viewer's command plays no part
    // here.
    EXPECT_EQ(chosenGot, (std::vector<std::string>{recorder.Script(), Folder::Bytes(path)}));

    for (const char* made : {"pwned", "pwned2"}) {
        EXPECT_FALSE(Exists(cwd + "/" + made));
        EXPECT_FALSE(Exists(folder.Path(made)));
    }
}

TEST_F(JxFrameViewersStarting, AViewerThatRefusesTheFileSaysSoAndOneThatStaysSaysNothing)
{
    folder.File("a.txt", "text");
    const wxString path = folder.Path("a.txt");
    // Stand-ins for real viewers: one that shows the file and is closed without complaint, one that
    // refuses the file and ends at once with a failure status.
    folder.File("shows", "#!/bin/sh\n: > \"$0.ran\"\n");
    folder.File("refuses", "#!/bin/sh\nexit 3\n");
    // The scripts are started directly through their "#!" line, which needs the execute
    // permission.
    for (const char* program : {"shows", "refuses"})
        ASSERT_EQ(::chmod(Folder::Bytes(folder.Path(program)).c_str(), 0755), 0);

    frame->m_results->DeleteAllItems();
    frame->m_results->InsertItem(TreeListItem("Processing file : " + F + path, 0));
    const int64_t hit = frame->m_results->InsertItem(TreeListItem("a hit", 1));
    ASSERT_TRUE(frame->m_results->SetRowHitInfo(hit, Record(path, 3, 7, 0, 2)));
    frame->m_results->SetCurrentRow(hit);

    std::vector<wxString> shown;
    // Stays in place to the end of the test, because the box comes up after SendCommand has
    // returned, once the process has ended.
    ModalAnswerer answerer([&](wxDialog* dialog) {
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
            shown.push_back(message->GetMessage());
        return int(wxID_OK);
    });
    frame->m_defaultViewer = "\"" + folder.Path("shows") + "\" %path%";
    SendCommand(frame, ID_OPEN_DEFAULT_VIEWER);
    // The script creates an empty file named after itself plus ".ran", so its appearance proves
    // that the first viewer really ran before the second is started.
    ASSERT_TRUE(Pump([&] { return Exists(folder.Path("shows.ran")); }, 10000));

    frame->m_defaultViewer = "\"" + folder.Path("refuses") + "\" --line=%line% %path%";
    SendCommand(frame, ID_OPEN_DEFAULT_VIEWER);
    ASSERT_TRUE(Pump([&] { return !shown.empty(); }, 10000)) << "no box for a viewer that refused the file";
    // Leaves time for a second box. If the viewer that ended with success had caused one too, the
    // count of 1 below would fail.
    PumpFor(100);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].StartsWith("The program ended with exit status 3 right after it was started"))
        << shown[0];
    // The 7 comes from the record's line. The line break after the path separates the command from
    // the advice about which setting to change.
    EXPECT_TRUE(shown[0].Contains("\n " + folder.Path("refuses") + " --line=7 " + path + "\n")) << shown[0];
    EXPECT_TRUE(shown[0].Contains("\"If no association use\"")) << shown[0];
}
