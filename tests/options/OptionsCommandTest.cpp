// The Options command on a real main window: what OK writes, holds and applies.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <map>
#include <sstream>

#include "SheetDriver.h"
#include "app/FrameTestSupport.h"
#include "options/FilterPage.h"
#include "options/OptionsSheet.h"
#include "widgets/ColorScheme.h"

using frametest::DestroyFrame;
using frametest::Folder;
using frametest::MakeFrame;

namespace {

using Entries = std::map<std::string, std::string>;

// The file's "key=value" lines; the sheet's own rectangle is left out (the sheet base keeps it).
Entries ParseConfig(const std::string& text)
{
    Entries entries;
    std::istringstream in(text);
    std::string line, group;
    while (std::getline(in, line)) {
        // A group line such as [Main] is put in front of each key after it, so equal names in two
        // groups stay apart. Keys above the first group stay bare, which is how the tests look
        // them up.
        if (!line.empty() && line[0] == '[') {
            group = line;
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them. Lines without
        // one are skipped.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = group;
        // The file escapes blanks in names.
        for (char ch : line.substr(0, eq))
            if (ch != '\\')
                key += ch;
        if (key != "OptionsSheet")
            entries[key] = line.substr(eq + 1);
    }
    return entries;
}

// Compares two parsed files in both directions: the first loop picks up new keys and new values,
// the second finds keys that are gone and marks them as removed, so a deletion counts as a change
// too.
Entries Changed(const Entries& before, const Entries& after)
{
    Entries changed;
    for (const auto& [key, value] : after) {
        auto it = before.find(key);
        if (it == before.end() || it->second != value)
            changed[key] = value;
    }
    for (const auto& [key, value] : before)
        if (!after.count(key))
            changed[key] = "<removed>";
    return changed;
}

// The search starts at the given page, so a control that has moved to another page is not found. A
// missing control or a wrong type is recorded as a test failure, and null is returned.
template <typename T> T* Control(OptionsSheet& sheet, int page, int id)
{
    wxWindow* found = sheet.GetBookCtrl()->GetPage(page)->FindWindow(id);
    T* control = dynamic_cast<T*>(found);
    EXPECT_TRUE(control) << id;
    return control;
}

// Each test drives a main window through its Options command and looks at the configuration text
// or the window's state afterwards. TearDown destroys whatever frame points to, so a test that
// closes the window to see what is written at close clears the pointer and makes a new window.
class OptionsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = MakeFrame();
        // The sheet keeps its rectangle: let the first showing store it.
        Open([](OptionsSheet& sheet) { sheet.EndModal(wxID_CANCEL); });
    }
    void TearDown() override { DestroyFrame(frame); }

    // Runs the command; act gets the shown sheet and ends it (or leaves OK to the driver).
    void Open(const std::function<void(OptionsSheet&)>& act, const std::function<int(wxDialog*)>& nested = {})
    {
        // The answerer is called for the dialogs the command opens. For the sheet it queues the
        // work and returns wxID_NONE, and the queued call then runs inside the sheet's own modal
        // loop. Any other dialog is counted and answered by nested, or with Cancel if there is
        // none.
        qmtest::ModalAnswerer answerer([&](wxDialog* dialog) -> int {
            auto* sheet = dynamic_cast<OptionsSheet*>(dialog);
            if (!sheet) {
                ++nestedDialogs;
                return nested ? nested(dialog) : int(wxID_CANCEL);
            }
            sheet->CallAfter([&act, sheet] {
                act(*sheet);
                if (sheet->IsModal()) {
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    sheet->GetEventHandler()->ProcessEvent(ok);
                }
                // OK can be refused and leave the sheet open; ending it here keeps the test from
                // hanging in the modal loop.
                if (sheet->IsModal())
                    sheet->EndModal(wxID_CANCEL);
            });
            return int(wxID_NONE);
        });
        qmtest::SendCommand(frame, ID_OPTIONS);
    }

    // The keys OK wrote after act changed the sheet.
    Entries ChangedBy(const std::function<void(OptionsSheet&)>& act)
    {
        // The window stays open between the two readings, so values it writes only at close are
        // not among the changes.
        const Entries before = ParseConfig(config.FileText());
        Open(act);
        return Changed(before, ParseConfig(config.FileText()));
    }

    // gtest runs TearDown before it destroys the fixture's members, so the window still has this
    // configuration to write to as it closes.
    qmtest::ScopedTestConfig config;
    jxFrame* frame = nullptr;
    int nestedDialogs = 0;
};

TEST_F(OptionsCommandTest, OkWithoutChangesWritesNothing)
{
    Folder favorites;
    frame->m_favoritesFolder = favorites.root;
    // Counted before new.jxx exists. A rebuild would pick up the new file and change the count, so
    // an equal count afterwards shows that OK left the menu alone.
    const size_t items = frame->m_favoritesMenu ? frame->m_favoritesMenu->GetMenuItemCount() : 0;
    favorites.File("new.jxx", "<job/>");

    const std::string before = config.FileText();
    Open([](OptionsSheet&) {});
    EXPECT_EQ(config.FileText(), before);
    if (frame->m_favoritesMenu) {
        EXPECT_EQ(frame->m_favoritesMenu->GetMenuItemCount(), items) << "menu rebuilt";
    }

    // Reset on the Filter page, then Cancel: nothing either.
    Open([](OptionsSheet& sheet) {
        sheet.m_filterPage->Reset();
        sheet.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(config.FileText(), before);
}

// The cases run on the same window and file, one after another, so each starts from what the
// earlier ones left behind. A new row that depends on a default has to come before any row that
// changes the same value.
TEST_F(OptionsCommandTest, EachValueAloneWritesOnlyItsKey)
{
    using S = OptionsSheet;
    auto toggle = [](int page, int id) {
        // Captured by value, as the helper's parameters are gone by the time Open calls the
        // returned lambda.
        return [page, id](OptionsSheet& s) {
            auto* box = Control<wxCheckBox>(s, page, id);
            box->SetValue(!box->GetValue());
        };
    };
    auto text = [](int page, int id, const char* value) {
        return [page, id, value](OptionsSheet& s) { Control<wxTextCtrl>(s, page, id)->SetValue(value); };
    };
    auto spin = [](int page, int id, int value) {
        return [page, id, value](OptionsSheet& s) { Control<wxSpinCtrl>(s, page, id)->SetValue(value); };
    };
    auto choose = [](int page, int id, int index) {
        return [page, id, index](OptionsSheet& s) { Control<wxChoice>(s, page, id)->SetSelection(index); };
    };
    struct Case {
        std::function<void(OptionsSheet&)> act;
        const char* key;
        const char* written; // nullptr: any value
    };
    // The two sort rows show the shift between list position and stored key: position 0 is written
    // as -1 and position 5 as 4. The radio button rows write the button's place in its group
    // counted from 0, so the third processing mode gives 2 and the second prompt mode gives 1.
    const Case cases[] = {
        {toggle(S::PAGE_DISPLAY, S::ID_LOAD_TREE_CLOSED), "Load Tree Closed", "1"},
        {toggle(S::PAGE_DISPLAY, S::ID_SHOW_TREE), "Show Tree", "0"},
        {toggle(S::PAGE_DISPLAY, S::ID_SCROLL_RESULTS), "Scroll Results", "1"},
        {toggle(S::PAGE_DISPLAY, S::ID_AUTO_FILL), "Auto Fill Combos", "0"},
        {toggle(S::PAGE_DISPLAY, S::ID_QUIET_MODE), "Quiet Mode", "1"},
        {toggle(S::PAGE_GENERAL, S::ID_CACHE_FILE_LIST), "Cache File List", "0"},
        {toggle(S::PAGE_GENERAL, S::ID_ONE_INSTANCE), "One Instance", "1"},
        {spin(S::PAGE_DISPLAY, S::ID_MAX_ITEMS, 33), "Max Items Saved", "33"},
        {toggle(S::PAGE_DISPLAY, S::ID_COPY_HEADER), "Copy Header Info", nullptr},
        {text(S::PAGE_GENERAL, S::ID_DEFAULT_VIEWER, "xdg-open %PATH%"), "Default Viewer", "xdg-open %PATH%"},
        {text(S::PAGE_GENERAL, S::ID_BINARY_EDITOR, "hexedit %PATH%"), "Binary Editor", "hexedit %PATH%"},
        {choose(S::PAGE_GENERAL, S::ID_DOUBLE_CLICK, 3), "Double Click Option", "3"},
        {toggle(S::PAGE_GENERAL, S::ID_FIX_LINE_ENDINGS), "Fix Line Endings", "0"},
        {text(S::PAGE_SEARCH, S::ID_ZIP_MASKS, "*.zip;*.ods"), "ZIP Masks", "*.zip;*.ods"},
        {toggle(S::PAGE_OUTPUT, S::ID_SHOW_FILES), "Show_Files", "0"},
        {toggle(S::PAGE_OUTPUT, S::ID_SHOW_FILES_WITHOUT_HITS), "Show Files Without Hits", "1"},
        {toggle(S::PAGE_OUTPUT, S::ID_DISPLAY_REPLACE_STRING), "Display Replace String", "1"},
        {toggle(S::PAGE_OUTPUT, S::ID_DISPLAY_FILE_STATS), "Display File Stats", "0"},
        {toggle(S::PAGE_OUTPUT, S::ID_SHOW_DATE_SIZE), "Show File Date and Size", "1"},
        {text(S::PAGE_OUTPUT, S::ID_BEFORE_HIT, "[["), "Before Hit", "[["},
        {text(S::PAGE_OUTPUT, S::ID_AFTER_HIT, "]]"), "After Hit", "]]"},
        {text(S::PAGE_OUTPUT, S::ID_LINE_PREFIX, "L%ld: "), "Line Prefix", "L%ld: "},
        {text(S::PAGE_OUTPUT, S::ID_BINARY_PREFIX, "@%lx "), "Binary Prefix", "@%lx "},
        {spin(S::PAGE_SEARCH, S::ID_MAX_DISPLAY_CHARS, 1000), "Max Display Chars", "1000"},
        {spin(S::PAGE_SEARCH, S::ID_MAX_REG_EXPR, 777), "Max Reg Expr", "777"},
        {spin(S::PAGE_SEARCH, S::ID_BUFFER_SIZE, 204800), "Buffer Size", "204800"},
        {toggle(S::PAGE_SEARCH, S::ID_SHOW_PROGRESS), "Show Progress Dialog", nullptr},
        {toggle(S::PAGE_SEARCH, S::ID_PROCESS_BINARY), "Process Binary Files", "0"},
        {toggle(S::PAGE_SEARCH, S::ID_ONE_HIT), "One hit", "1"},
        {toggle(S::PAGE_OUTPUT, S::ID_APPEND_OUTPUT), "Append to output file", "1"},
        {text(S::PAGE_OUTPUT, S::ID_OUTPUT_FILE, "/tmp/out.txt"), "Output_File", "/tmp/out.txt"},
        {choose(S::PAGE_OUTPUT, S::ID_OUTPUT_ENCODING, 3), "Output Encoding", "3"},
        {toggle(S::PAGE_SEARCH, S::ID_SEPARATE_LINES), "Show Hits on one line", "1"},
        {toggle(S::PAGE_SEARCH, S::ID_SORT_ASCENDING), "Sort Ascending", "0"},
        {choose(S::PAGE_SEARCH, S::ID_SORT, 0), "Sort File Names", "-1"},
        {choose(S::PAGE_SEARCH, S::ID_SORT, 5), "Sort File Names", "4"},
        {text(S::PAGE_REPLACE, S::ID_BACKUP_PATH, "/var/tmp/bak"), "Backup Path", "/var/tmp/bak"},
        {toggle(S::PAGE_REPLACE, S::ID_KEEP_TIME_STAMP), "Keep file time stamp", "1"},
        {[](OptionsSheet& s) { s.m_processingMatch->SetValue(true); }, "Replace Processing", "2"},
        {[](OptionsSheet& s) { s.m_promptEachFile->SetValue(true); }, "Prompt_flag", "1"},
        {text(S::PAGE_FILTER, FilterPage::ID_MIN_SIZE, "100"), "Min Size Filter", "100"},
    };
    for (const Case& c : cases) {
        const Entries changed = ChangedBy(c.act);
        // Asserted first, since at throws for a key that is not there.
        ASSERT_EQ(changed.count(c.key), 1u) << c.key;
        if (c.written) {
            EXPECT_EQ(changed.at(c.key), c.written) << c.key;
        }
        // A filter change writes the whole filter; every other value writes its key alone.
        if (std::string(c.key) != "Min Size Filter") {
            EXPECT_EQ(changed.size(), 1u) << c.key;
        }
        // Confirming again unchanged writes nothing more.
        EXPECT_TRUE(ChangedBy([](OptionsSheet&) {}).empty()) << c.key;
    }
    // The same values must have reached the running window, not just the file. sortKey is 4, from
    // the later of the two sort rows.
    EXPECT_EQ(frame->m_options.promptMode, 1);
    EXPECT_EQ(frame->m_options.replaceProcessing, 2);
    EXPECT_EQ(frame->m_options.sortKey, 4);
    EXPECT_EQ(frame->m_options.filter.minSize, 100u);
    EXPECT_EQ(frame->m_results->GetBeforeHitMarker(), "[[");
}

TEST_F(OptionsCommandTest, IgnoredBitsAloneReachTheRunAtOnceAndTheFileAtClose)
{
    // The attributes start out all ignored, 55; unchecking hidden takes out its bit 2 and leaves
    // 53.
    const Entries changed =
        ChangedBy([](OptionsSheet& s) { s.m_filterPage->m_hiddenBox->Set3StateValue(wxCHK_UNCHECKED); });
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(frame->m_options.filter.ignoreBits, 53u);
    // Closing the window is what writes the mask; the new window made at the end gives TearDown
    // one to destroy.
    DestroyFrame(frame);
    frame = nullptr;
    EXPECT_EQ(ParseConfig(config.FileText())["Ignore Attributes"], "53");
    frame = MakeFrame();
}

TEST_F(OptionsCommandTest, ThemesAndColours)
{
    CColorScheme& scheme = ColorScheme();
    scheme.SetUseSystemColours(true);
    // Dark with new picker colours: the dark theme's colours win.
    Open([](OptionsSheet& s) {
        s.m_foundColourPicker->SetColour(*wxGREEN);
        Control<wxChoice>(s, OptionsSheet::PAGE_DISPLAY, OptionsSheet::ID_THEME)->SetSelection(1);
    });
    EXPECT_FALSE(scheme.UseSystemColours());
    EXPECT_EQ(scheme.GetFoundTextColour(), wxColour("#3796FF"));
    EXPECT_EQ(scheme.GetWindowColourSetting(), wxColour("#101111"));
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour("#333337"));
    EXPECT_EQ(ParseConfig(config.FileText())["Use Windows Colors"], "0");

    // Back to the system theme: the nine colours stay, the window takes the system colours.
    Open([](OptionsSheet& s) {
        Control<wxChoice>(s, OptionsSheet::PAGE_DISPLAY, OptionsSheet::ID_THEME)->SetSelection(0);
    });
    EXPECT_TRUE(scheme.UseSystemColours());
    // The setting still holds the dark value while the frame's background no longer does: the
    // stored colours and the shown ones are separate.
    EXPECT_EQ(scheme.GetWindowColourSetting(), wxColour("#101111"));
    EXPECT_NE(frame->GetBackgroundColour(), wxColour("#333337"));
    EXPECT_EQ(ParseConfig(config.FileText())["Use Windows Colors"], "1");

    // A colour alone is saved without a theme change.
    const Entries changed =
        ChangedBy([](OptionsSheet& s) { s.m_fileColourPicker->SetColour(wxColour(1, 2, 3)); });
    EXPECT_EQ(changed.count("File Color"), 1u);
    EXPECT_EQ(scheme.GetFileColour(), wxColour(1, 2, 3));
}

TEST_F(OptionsCommandTest, SmallBufferIsStoredAsChosenAndRunsGetTheirMinimum)
{
    frame->m_options.buffersPerFile = 0;
    // 10240 is written as chosen, while the bufferSize used for runs comes out at 32768 or more.
    // The pattern limit follows that larger size: with 32768 it may be 16384 at most.
    const Entries changed = ChangedBy([](OptionsSheet& s) {
        Control<wxSpinCtrl>(s, OptionsSheet::PAGE_SEARCH, OptionsSheet::ID_BUFFER_SIZE)->SetValue(10240);
    });
    EXPECT_EQ(changed.at("Buffer Size"), "10240");
    EXPECT_GE(frame->m_options.bufferSize, 32768);
    EXPECT_LE(frame->m_options.maxPatternSize, frame->m_options.bufferSize / 2);
    int shown = 0;
    Open([&](OptionsSheet& s) {
        shown = Control<wxSpinCtrl>(s, OptionsSheet::PAGE_SEARCH, OptionsSheet::ID_BUFFER_SIZE)->GetValue();
    });
    // The sheet shows the stored 10240, not the size used for runs. Showing the larger one would
    // make the next OK write it over the chosen value.
    EXPECT_EQ(shown, 10240);
    EXPECT_TRUE(ChangedBy([](OptionsSheet&) {}).empty());
}

TEST_F(OptionsCommandTest, NewFavoritesFolderRebuildsTheMenuAndIsWrittenAtClose)
{
    ASSERT_TRUE(frame->m_favoritesMenu);
    Folder favorites;
    favorites.File("one.jxx", "<job/>");
    favorites.File("two.jxx", "<job/>");
    const size_t before = frame->m_favoritesMenu->GetMenuItemCount();
    const Entries changed = ChangedBy([&](OptionsSheet& s) {
        Control<wxTextCtrl>(s, OptionsSheet::PAGE_GENERAL, OptionsSheet::ID_FAVORITES_PATH)
            ->SetValue(favorites.root);
    });
    // The window holds the new path until it closes, hence no change in the file yet.
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(frame->m_favoritesFolder, favorites.root);
    EXPECT_NE(frame->m_favoritesMenu->GetMenuItemCount(), before);
    // The folder has two files, so an item with the second identifier shows that the menu did not
    // stop after the first.
    EXPECT_TRUE(frame->m_favoritesMenu->FindItem(ID_FAVORITE_FIRST + 1));
    DestroyFrame(frame);
    frame = nullptr;
    EXPECT_EQ(ParseConfig(config.FileText())["Favorites Path"], Folder::Bytes(favorites.root));
    frame = MakeFrame();
}

TEST_F(OptionsCommandTest, SheetClicksStayInTheSheet)
{
    std::vector<wxString> dialogs;
    Open(
        [](OptionsSheet& s) {
            // These identifiers are also the main window's own buttons.
            for (int id : {OptionsSheet::ID_BROWSE_DEFAULT_VIEWER, OptionsSheet::ID_BROWSE_BINARY_EDITOR,
                           OptionsSheet::ID_BROWSE_FAVORITES_PATH}) {
                wxWindow* button = s.FindWindow(id);
                ASSERT_TRUE(button) << id;
                // Each event goes to the button's own handler with the button as its source, so it
                // travels up through the parents as a real click does. If it got past the sheet,
                // the main window could act on the same identifier as well.
                wxCommandEvent click(wxEVT_BUTTON, id);
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            }
            auto* fix = Control<wxCheckBox>(s, OptionsSheet::PAGE_GENERAL, OptionsSheet::ID_FIX_LINE_ENDINGS);
            wxCommandEvent checked(wxEVT_CHECKBOX, OptionsSheet::ID_FIX_LINE_ENDINGS);
            checked.SetEventObject(fix);
            fix->GetEventHandler()->ProcessEvent(checked);
            s.EndModal(wxID_CANCEL);
        },
        [&](wxDialog* dialog) {
            dialogs.push_back(dialog->GetClassInfo()->GetClassName());
            return int(wxID_CANCEL);
        });
    // Two program choosers and one folder chooser, and nothing of the main window's.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(nestedDialogs, 3);
}

TEST_F(OptionsCommandTest, RefusedDuringARun)
{
    Folder folder;
    folder.ManyHits(10, 20);
    frametest::SetJob(frame, "needle", folder.root);
    // The search is held so that it is still running while the command is tried; ReleaseHeldRun
    // then lets it finish.
    ASSERT_TRUE(frametest::StartHeldSearch(frame));
    EXPECT_FALSE(qmtest::QueryUpdateUi(frame, ID_OPTIONS).enabled);
    int opened = 0;
    {
        qmtest::ModalAnswerer answerer([&](wxDialog*) {
            ++opened;
            return int(wxID_CANCEL);
        });
        // The command is sent although the item is disabled, so the refusal itself is tested and
        // not just the greyed item. The answerer counts and cancels a sheet that opens anyway,
        // which would otherwise block the test.
        qmtest::SendCommand(frame, ID_OPTIONS);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(frametest::ReleaseHeldRun(frame));
    EXPECT_TRUE(qmtest::QueryUpdateUi(frame, ID_OPTIONS).enabled);
}

} // namespace
