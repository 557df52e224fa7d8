// The file operations dialog: where each file goes, the refusals before a job, and a real copy, move
// and delete run through it with scripted answers to the job's own dialogs.
#include "dialogs/FileOperations.h"

#include "dialogs/FileOperationTarget.h"
#include "dialogs/FileOperationsPreview.h"
#include "support/GuiTestSupport.h"
#include "widgets/VmListView.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace qmtest;

namespace {

// Also used for lists of files, since both are plain arrays of paths.
wxArrayString Roots(std::initializer_list<const char*> texts)
{
    wxArrayString list;
    for (const char* text : texts)
        list.Add(text);
    return list;
}

TEST(FileOperationTarget, TargetPathTable)
{
    struct Case {
        const char* name;
        const char* source;
        wxArrayString roots;
        const char* target;
        const char* expected;
    };
    // The first root in list order that holds the source is cut off and the rest is put under the
    // target. For /data/src/a/b.txt with the roots /data and /data/src, /data wins although the
    // other is longer, giving /t/src/a/b.txt. A root must match whole folder names, so /data does
    // not hold /database/x/f. When no root fits, the bare file name goes into the target, as in
    // /t/f.
    const Case cases[] = {
        {"subfolder of a root", "/data/src/a/b.txt", Roots({"/data/src"}), "/backup", "/backup/a/b.txt"},
        {"file in the root itself", "/data/src/b.txt", Roots({"/data/src"}), "/backup", "/backup/b.txt"},
        {"first matching root wins", "/data/src/a/b.txt", Roots({"/data", "/data/src"}), "/t",
         "/t/src/a/b.txt"},
        {"later roots when the first does not hold it", "/x/y/f", Roots({"/data", "/x"}), "/t", "/t/y/f"},
        {"letter case differs: no match", "/Data/sub/f", Roots({"/data"}), "/t", "/t/f"},
        {"no match at a name that only begins alike", "/database/x/f", Roots({"/data"}), "/t", "/t/f"},
        {"trailing separators give one", "/data/sub/f", Roots({"/data//"}), "/t//", "/t/sub/f"},
        {"the root folder", "/data/sub/f", Roots({"/"}), "/t", "/t/data/sub/f"},
        {"an empty root matches nothing", "/data/sub/f", Roots({"", "/data"}), "/t", "/t/sub/f"},
        {"no roots", "/data/sub/f", Roots({}), "/t", "/t/f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileOperations::GetTargetPath(c.source, c.roots, c.target), c.expected);
    }
    EXPECT_EQ(FlatTargetPath("/data/sub/f.txt", "/t"), "/t/f.txt");
    EXPECT_EQ(FlatTargetPath("/data/sub/f.txt", "/t/"), "/t/f.txt");
}

TEST(FileOperationTarget, RootsSplitAtSemicolons)
{
    EXPECT_EQ(SplitSearchRoots("/a;/b"), Roots({"/a", "/b"}));
    // An empty entry in the middle is kept but one after the last semicolon is dropped. The kept
    // one does no harm, as an empty root matches nothing in GetTargetPath.
    EXPECT_EQ(SplitSearchRoots("/a;;/b;"), Roots({"/a", "", "/b"}));
    EXPECT_TRUE(SplitSearchRoots("").empty());
}

// Gives each test its own temporary folder and configuration, and answers the dialogs that a job
// opens. FileOperations itself really runs its modal loop; previews get previewAnswer, message
// boxes get OK, and the text of both is recorded for the test to compare.
class FileOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { root = std::string(MakeTempFolder("fileops").utf8_str()); }
    // The path is put in single quotes for the shell, so it may hold spaces but no single quote.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    std::string P(const std::string& name) const { return root + "/" + name; }
    static wxString W(const std::string& path) { return wxString::FromUTF8(path); }
    static void Write(const std::string& path, const std::string& text)
    {
        // An output stream creates the file but not its folders, so these are made first.
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before a job reads it.
        std::ofstream(path) << text;
    }
    // A file that cannot be opened reads as "", the same as an empty one, so the tests write text
    // that is not empty and use Exists to check for absence.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& path)
    {
        // lstat does not follow links, so a link counts as existing even when its target is gone.
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    // Shows the dialog modally, runs drive inside its loop, and ends it with Cancel when drive left it open.
    int Run(FileOperations& dlg, const std::function<void()>& drive)
    {
        // An ASSERT that fails in drive returns from drive alone, so the check after it still ends
        // the loop. When a job has closed the dialog, that check does nothing and the job's result
        // is returned.
        dlg.CallAfter([&dlg, drive] {
            drive();
            if (dlg.IsModal())
                dlg.EndModal(wxID_CANCEL);
        });
        return dlg.ShowModal();
    }
    static wxArrayString One(const std::string& path)
    {
        wxArrayString list;
        list.Add(W(path));
        return list;
    }
    // The event goes to the dialog's own handler with the button as its object. It is handled
    // before this returns, so a test can look at the files and at IsModal right after.
    static void Press(FileOperations& dlg, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dlg.FindWindow(id));
        dlg.GetEventHandler()->ProcessEvent(click);
    }
    static void Choose(FileOperations& dlg, int radio)
    {
        // SetValue sends no event, so the choice takes effect only through the button's state when
        // OK is pressed.
        wxStaticCast(dlg.FindWindow(radio), wxRadioButton)->SetValue(true);
    }

    ScopedTestConfig config;
    std::string root;
    std::vector<wxString> messages;
    std::vector<wxString> previews;
    // A test changes this between presses to decline a preview first and accept it later.
    int previewAnswer = wxID_OK;
    // Declared last, so that the members its function uses are built before it and destroyed after
    // it.
    ModalAnswerer answerer{[this](wxDialog* dialog) {
        // wxID_NONE leaves the dialog to run its real loop. The int casts give every return the
        // same type, which a lambda without a stated return type needs.
        if (dynamic_cast<FileOperations*>(dialog))
            return int(wxID_NONE);
        if (auto* preview = dynamic_cast<FileOperationsPreview*>(dialog)) {
            // The preview is answered and not really shown, so it is initialized by hand before
            // its message is read.
            preview->InitDialog();
            previews.push_back(preview->GetMessageText()->GetLabelText());
            return previewAnswer;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage());
            return int(wxID_OK);
        }
        // An unplanned dialog fails the test and is cancelled, where leaving it open would hang
        // the run.
        ADD_FAILURE() << "unexpected dialog";
        return int(wxID_CANCEL);
    }};
};

TEST_F(FileOperationsTest, ListsEveryFileSelectedWithCopyAndPreserveOn)
{
    FileOperations dlg(nullptr, FileOperations::kId, "File Operations");
    // No job is run here, so the paths need not exist.
    dlg.SetFiles(Roots({"/a/one.txt", "/a/b/two.txt"}));
    Run(dlg, [&] {
        CVmListView* list = dlg.GetList();
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetSelectedItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1), "/a/b/two.txt");
        EXPECT_TRUE(wxStaticCast(dlg.FindWindow(FileOperations::kCopyId), wxRadioButton)->GetValue());
        EXPECT_TRUE(wxStaticCast(dlg.FindWindow(FileOperations::kPreserveId), wxCheckBox)->GetValue());
        EXPECT_TRUE(dlg.GetTargetField()->GetValue().empty());
    });
}

TEST_F(FileOperationsTest, RefusalsKeepTheDialogOpen)
{
    Write(P("src/a.txt"), "a");
    FileOperations dlg(nullptr, FileOperations::kId, "File Operations");
    dlg.SetFiles(One(P("src/a.txt")));
    const int result = Run(dlg, [&] {
        Press(dlg, wxID_OK); // copy without a target
        EXPECT_TRUE(dlg.IsModal());
        dlg.GetTargetField()->SetValue(W(P("dst")));
        // A state of 0 under the selected mask clears the selection of row 0, which was on from
        // the start.
        dlg.GetList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        Press(dlg, wxID_OK); // nothing selected
        EXPECT_TRUE(dlg.IsModal());
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(messages, (std::vector<wxString>{"Please enter a valid path!", "No files were selected!"}));
    // Both refusals come before any work, so not even the target folder is made.
    EXPECT_FALSE(Exists(P("dst")));
}

TEST_F(FileOperationsTest, CancelledPreviewKeepsTheDialogOpenThenCopyCloses)
{
    Write(P("src/sub/a.txt"), "a");
    Write(P("src/b.txt"), "b");
    FileOperations dlg(nullptr, FileOperations::kId, "File Operations");
    wxArrayString files;
    files.Add(W(P("src/sub/a.txt")));
    files.Add(W(P("src/b.txt")));
    dlg.SetFiles(files);
    // The first root holds neither file, so src is the one cut off: src/sub/a.txt goes to
    // dst/sub/a.txt and src/b.txt to dst/b.txt.
    dlg.SetSearchRoots(W(P("elsewhere") + ";" + P("src")));
    const int result = Run(dlg, [&] {
        dlg.GetTargetField()->SetValue(W(P("dst")));
        previewAnswer = wxID_CANCEL;
        Press(dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_FALSE(Exists(P("dst")));
        previewAnswer = wxID_OK;
        Press(dlg, wxID_OK);
        EXPECT_FALSE(dlg.IsModal());
    });
    EXPECT_EQ(result, wxID_OK);
    // One preview for each press of OK, the declined one included.
    EXPECT_EQ(previews, (std::vector<wxString>{"Copying files...", "Copying files..."}));
    EXPECT_EQ(Read(P("dst/sub/a.txt")), "a");
    EXPECT_EQ(Read(P("dst/b.txt")), "b");
    EXPECT_EQ(Read(P("src/sub/a.txt")), "a");
}

TEST_F(FileOperationsTest, MoveWithoutPreserveFlattens)
{
    Write(P("src/sub/a.txt"), "a");
    FileOperations dlg(nullptr, FileOperations::kId, "File Operations");
    dlg.SetFiles(One(P("src/sub/a.txt")));
    dlg.SetSearchRoots(W(P("src")));
    const int result = Run(dlg, [&] {
        Choose(dlg, FileOperations::kMoveId);
        // With this left on, the root src would send the file to flat/sub/a.txt; without it the
        // file name alone is kept.
        wxStaticCast(dlg.FindWindow(FileOperations::kPreserveId), wxCheckBox)->SetValue(false);
        dlg.GetTargetField()->SetValue(W(P("flat")));
        Press(dlg, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Read(P("flat/a.txt")), "a");
    EXPECT_FALSE(Exists(P("src/sub/a.txt")));
}

TEST_F(FileOperationsTest, DeleteAcceptsAnEmptyTargetAndItsQuestionCanBeDeclined)
{
    Write(P("src/a.txt"), "a");
    FileOperations dlg(nullptr, FileOperations::kId, "File Operations");
    dlg.SetFiles(One(P("src/a.txt")));
    const int result = Run(dlg, [&] {
        Choose(dlg, FileOperations::kDeleteId);
        previewAnswer = wxID_CANCEL;
        Press(dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_TRUE(Exists(P("src/a.txt")));
        previewAnswer = wxID_OK;
        Press(dlg, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // No path refusal was shown, although the target field was left empty: a delete has no use for
    // one.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0], "Are you sure you want to delete 1 file(s)?");
    EXPECT_FALSE(Exists(P("src/a.txt")));
}

} // namespace
