// "Find Text" opened with Ctrl+F from a control of a modal dialog (the text of View Context, the File
// Operations list, the String Pairs list), typed into for real under a window manager: the box takes the
// keys and finds with them, and nothing typed into it reaches the control or the dialog under it.
#include "DialogTestSupport.h"

#include <wx/fdrepdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <memory>

#include "dialogs/FileOperations.h"
#include "dialogs/ScriptDlg.h"
#include "dialogs/ViewContextDlg.h"
#include "support/ScreenLock.h"
#include "support/TestWindowManager.h"
#include "widgets/VmCheckList.h"
#include "widgets/VmListView.h"
#include "widgets/VmStc.h"

using namespace qmtest;

namespace {

class OneHit : public ContextHitList {
public:
    explicit OneHit(const wxString& path)
    {
        m_hit.path = CSharedPath(path);
        m_hit.line = 3;
        m_hit.offset = 0;
        m_hit.matchLength = 6;
    }
    int64_t GetRowCount() const override { return 2; }
    const CContextHitInfo* GetHit(int64_t row) const override { return row == 1 ? &m_hit : nullptr; }

private:
    CContextHitInfo m_hit;
};

wxTextCtrl* FindField(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            return text;
        if (wxTextCtrl* inner = FindField(child))
            return inner;
    }
    return nullptr;
}

// One dialog with a find box: the control Ctrl+F is pressed in, its open box, and what it holds.
struct Subject {
    std::unique_ptr<wxDialog> dialog;
    wxWindow* control = nullptr;
    std::function<wxFindReplaceDialog*()> findBox;
    // What the control shows of its content (the text, the rows), to see that typing left it alone.
    std::function<wxString()> content;
    // What the control found: the selected text, the selected row.
    std::function<wxString()> found;
};

} // namespace

TEST(FindOverModalDialog, TheFindBoxTakesTheKeysAndNothingReachesTheDialogUnderIt)
{
    if (!RunsAlone())
        GTEST_SKIP() << "ran in a process of its own";
    ScopedTestConfig config;
    ScreenLock screen;
    TestWindowManager wm;
    ASSERT_TRUE(wm.IsRunning());
    const wxString folder = MakeTempFolder("findmodal");
    const wxString file = folder + "/viewed.txt";
    std::ofstream(file.ToStdString()) << "alpha one\nbeta two\ntarget three\ngamma four\n";
    OneHit hits(file);

    const struct {
        const char* name;
        std::function<Subject()> make;
        const char* typed;
        const char* found;
    } cases[] = {
        {"View Context",
         [&] {
             Subject s;
             auto* dlg = new ViewContextDlg(nullptr);
             dlg->m_hits = &hits;
             dlg->m_currentRow = 1;
             VmStc* editor = dlg->GetEditor();
             s.dialog.reset(dlg);
             s.control = editor;
             s.findBox = [editor] { return editor->GetFindDialog(); };
             s.content = [editor] { return editor->GetText() + (editor->GetModify() ? "*" : ""); };
             s.found = [editor] { return editor->GetSelectedText(); };
             return s;
         },
         "gamma", "gamma"},
        {"File Operations",
         [&] {
             Subject s;
             auto* dlg = new FileOperations(nullptr, FileOperations::kId, "File Operations");
             wxArrayString files;
             for (const char* path : {"/srv/alpha.txt", "/srv/beta.txt", "/srv/gamma.txt"})
                 files.Add(path);
             dlg->SetFiles(files);
             CVmListView* list = dlg->GetList();
             s.dialog.reset(dlg);
             s.control = list;
             s.findBox = [list] { return list->GetFindDialog(); };
             s.content = [list] { return wxString::Format("%d items", list->GetItemCount()); };
             s.found = [list] {
                 return list->GetSelectedItemCount() == 1 ? list->GetItemText(list->GetFirstSelected())
                                                          : wxString("several");
             };
             return s;
         },
         "beta", "/srv/beta.txt"},
        {"String Pairs",
         [&] {
             Subject s;
             auto* dlg = new ScriptDlg(nullptr);
             CStringPairArray pairs;
             for (const char* text : {"alpha", "beta", "gamma"}) {
                 pairs.push_back(std::make_unique<CStringPair>());
                 pairs.back()->searchText = text;
             }
             dlg->SetPairs(std::move(pairs));
             VmCheckList* list = dlg->GetList();
             s.dialog.reset(dlg);
             s.control = list;
             s.findBox = [list] { return list->GetFindDialog(); };
             s.content = [list] {
                 wxString rows;
                 for (unsigned i = 0; i < list->GetCount(); ++i)
                     rows += list->GetString(i) + ";";
                 return rows;
             };
             s.found = [list] {
                 // A row shows the search text, then " | " and the replace text.
                 return list->GetSelection() == wxNOT_FOUND
                            ? wxString()
                            : list->GetString(list->GetSelection()).BeforeFirst(' ');
             };
             return s;
         },
         "gamma", "gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Subject s = c.make();
        wxString before;
        wxString typedIntoBox;
        wxString found;
        wxString typedAfterFind;
        bool boxClosed = false;
        RunModal(*s.dialog, [&] {
            wxUIActionSimulator keys;
            ASSERT_TRUE(ActivateWindow(s.control, s.control));
            before = s.content();
            keys.Char('f', wxMOD_CONTROL);
            ASSERT_TRUE(Pump([&] { return s.findBox() != nullptr; }));
            wxFindReplaceDialog* box = s.findBox();
            wxTextCtrl* field = FindField(box);
            ASSERT_NE(field, nullptr);
            // The box comes up active with its text field focused, as over the main window.
            // Keys go where the window manager has put the focus, which may come a moment later.
            ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == field && box->IsActive(); }));
            PumpFor(30);
            keys.Text(c.typed);
            Pump([&] { return field->GetValue() == c.typed; }, 3000);
            typedIntoBox = field->GetValue();
            // Enter presses the box's Find.
            keys.Char(WXK_RETURN);
            Pump([&] { return s.found() == c.found; }, 3000);
            found = s.found();
            // The keys stay with the box after a find: more typing goes on in its field.
            keys.Text("x");
            Pump([&] { return field->GetValue() == wxString(c.typed) + "x"; }, 3000);
            typedAfterFind = field->GetValue();
            keys.Char(WXK_ESCAPE);
            boxClosed = Pump([&] { return s.findBox() == nullptr; }, 3000);
            PumpFor(50);
        });
        EXPECT_EQ(typedIntoBox, c.typed) << "the keys reach the find box";
        EXPECT_EQ(found, c.found) << "and find with what was typed";
        EXPECT_EQ(typedAfterFind, wxString(c.typed) + "x") << "a find leaves the keys with the box";
        EXPECT_TRUE(boxClosed) << "Esc closes the box";
        EXPECT_EQ(s.content(), before) << "nothing typed reaches the control under the box";
        s.dialog.reset();
        PumpFor(50);
    }
    wxRemoveFile(file);
    wxRmdir(folder);
}
