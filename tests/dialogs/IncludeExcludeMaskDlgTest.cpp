// The editor of one mask on the real dialog: a mask taken apart into its controls on opening, the
// folder choice following the folder field, and the mask OK composes from what the controls show.
#include "dialogs/IncludeExcludeMaskDlg.h"

#include "DialogTestSupport.h"
#include "support/HelpRecorder.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace qmtest;

namespace {

// Opens the editor of one mask modally, then reads its controls or sets them, and compares the
// mask that OK leaves in m_maskText. Open carries most of this: it stores the mask before the
// modal run, takes a snapshot through Read if asked, and then lets the action work the controls
// and close the dialog, or clicks OK itself. The snapshot's defaults match what an empty mask
// shows: Include, no texts, both switches off and All chosen.
struct Shown {
    bool exclude = false;
    wxString files;
    wxString folder;
    bool anyLevel = false;
    bool subfolders = false;
    // Stands for the whole All/Use match pair: false means that Use match is chosen.
    bool all = true;
};

// Reads the controls rather than m_maskText, so it reports what a user would see at that moment.
Shown Read(IncludeExcludeMaskDlg& dialog)
{
    Shown shown;
    // In each pair of radio buttons exactly one must be on. That is what lets a single flag per
    // pair describe the state.
    EXPECT_NE(dialog.m_include->GetValue(), dialog.m_exclude->GetValue());
    EXPECT_NE(dialog.m_allFolders->GetValue(), dialog.m_useMatch->GetValue());
    shown.exclude = dialog.m_exclude->GetValue();
    shown.files = dialog.m_filesCtrl->GetValue();
    shown.folder = dialog.m_folderCtrl->GetValue();
    shown.anyLevel = dialog.m_anyLevelBox->GetValue();
    shown.subfolders = dialog.m_subfoldersBox->GetValue();
    shown.all = dialog.m_allFolders->GetValue();
    return shown;
}

// Opens the dialog over mask, hands it to action and returns what OK wrote (action clicks OK or not).
wxString Open(const wxString& mask, Shown* shown,
              const std::function<void(IncludeExcludeMaskDlg&)>& action = {})
{
    // Lives only for this call, so an action must not keep the reference it is given.
    IncludeExcludeMaskDlg dialog(nullptr);
    dialog.m_maskText = mask;
    const int result = RunModal(dialog, [&] {
        // Taken before the action runs, so it holds the controls as opening filled them.
        if (shown)
            *shown = Read(dialog);
        // An omitted action is an empty std::function, which tests false; OK is then clicked with
        // nothing changed.
        if (action)
            action(dialog);
        else
            Click(dialog.FindWindow(wxID_OK));
    });
    // An empty mask is a valid result of OK, so any other ending returns a marker text that no
    // expected mask equals.
    return result == wxID_OK ? dialog.m_maskText : wxString("<not ok>");
}

} // namespace

TEST(IncludeExcludeMaskDlg, IsBuiltAsTheListOpensIt)
{
    ScopedTestConfig config;
    ScopedHelp help;
    IncludeExcludeMaskDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 10002);
    EXPECT_EQ(dialog.GetTitle(), "File Mask");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetHelpText(), "131205");
    ASSERT_NE(dialog.GetToolTip(), nullptr);
    EXPECT_EQ(dialog.GetToolTip()->GetTip(), "File Mask");
    EXPECT_TRUE(dialog.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_FALSE(dialog.GetWindowStyle() & wxRESIZE_BORDER);

    // Pairs each control's number with the member that should point to it; the same table serves
    // the enabled check further down.
    const struct {
        int id;
        wxWindow* member;
    } controls[] = {
        {10032, dialog.m_include},     {10033, dialog.m_exclude},       {10034, dialog.m_filesCtrl},
        {10008, dialog.m_folderCtrl},  {10009, dialog.m_allFolders},    {10010, dialog.m_useMatch},
        {10029, dialog.m_anyLevelBox}, {10031, dialog.m_subfoldersBox},
    };
    for (const auto& control : controls) {
        ASSERT_NE(control.member, nullptr) << control.id;
        // Compares pointers, so the id must lead to the very control the member names and not to
        // another one with that id.
        EXPECT_EQ(dialog.FindWindow(control.id), control.member) << control.id;
    }
    EXPECT_EQ(dialog.m_anyLevelBox->GetLabel(), "A&ny # of levels under start directory");
    EXPECT_EQ(dialog.m_subfoldersBox->GetLabel(), "Also process its subdirectories");
    // The words beside the radio buttons are texts of their own.
    wxArrayString words;
    // GetChildren gives direct children only, so the parents of both radio groups are searched
    // besides the dialog. If two of them are the same window its words are collected twice, which
    // does not matter to a lookup.
    for (wxWindow* parent :
         {static_cast<wxWindow*>(&dialog), dialog.m_include->GetParent(), dialog.m_allFolders->GetParent()}) {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                words.Add(text->GetLabel());
        }
    }
    for (const char* word : {"Include", "Exclude", "&Files Matching", "Ma&tching", "All", "Use match"})
        EXPECT_NE(words.Index(word), wxNOT_FOUND) << word;
    // The captions are separate texts, so a label here would show the word twice.
    for (wxRadioButton* radio : {dialog.m_include, dialog.m_exclude, dialog.m_allFolders, dialog.m_useMatch})
        EXPECT_TRUE(radio->GetLabel().empty());

    RunModal(dialog, [&] {
        // Nothing is ever disabled.
        for (const auto& control : controls)
            EXPECT_TRUE(control.member->IsEnabled()) << control.id;
        Click(dialog.FindWindow(wxID_HELP));
        // Help must leave the dialog open.
        EXPECT_TRUE(dialog.IsModal());
    });
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131205"});
}

TEST(IncludeExcludeMaskDlg, OpeningShowsTheMaskAndOkWritesItBack)
{
    ScopedTestConfig config;
    const struct {
        const char* mask;
        Shown shown;
        const char* afterOk;
    } cases[] = {
        {"", {false, "", "", false, false, true}, ""},
        {"*.txt", {false, "*.txt", "", false, false, true}, "*.txt"},
        {"~*.txt", {true, "*.txt", "", false, false, true}, "~*.txt"},
        {"~/*/docs/*/*.txt", {true, "*.txt", "docs", true, true, false}, "~/*/docs/*/*.txt"},
        {"~\\*\\docs\\*\\*.txt", {true, "*.txt", "docs", true, true, false}, "~/*/docs/*/*.txt"},
        {"/docs/*.txt", {false, "*.txt", "/docs/", false, false, false}, "/docs/*.txt"},
        {"/*/docs/*.txt", {false, "*.txt", "docs/", true, false, false}, "/*/docs/*.txt"},
        {"/docs/*/*.txt", {false, "*.txt", "/docs", false, true, false}, "/docs/*/*.txt"},
        {"/docs/", {false, "", "/docs/", false, false, false}, "/docs/*"},
        {"docs\\*.txt", {false, "*.txt", "docs/", false, false, false}, "/docs/*.txt"},
        {"/*/*.txt", {false, "*.txt", "/*/", false, false, false}, "/*/*.txt"},
        {"*\\docs\\*.txt", {false, "*.txt", "*/docs/", false, false, false}, "/*/docs/*.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        Shown shown;
        // No action is passed, so this is the plain open and OK round trip.
        EXPECT_EQ(Open(c.mask, &shown), c.afterOk);
        // Compared field by field, so that a failure names the control that is wrong.
        EXPECT_EQ(shown.exclude, c.shown.exclude);
        EXPECT_EQ(shown.files, c.shown.files);
        EXPECT_EQ(shown.folder, c.shown.folder);
        EXPECT_EQ(shown.anyLevel, c.shown.anyLevel);
        EXPECT_EQ(shown.subfolders, c.shown.subfolders);
        EXPECT_EQ(shown.all, c.shown.all);
    }
}

TEST(IncludeExcludeMaskDlg, ComposesWhatTheControlsShow)
{
    ScopedTestConfig config;
    const struct {
        const char* name;
        bool exclude;
        const char* files;
        const char* folder;
        bool anyLevel;
        bool subfolders;
        int folderChoice; // 0: as the folder field left it; 1: All clicked; 2: Use match clicked
        const char* mask;
    } cases[] = {
        {"files alone", false, "*.txt", "", false, false, 0, "*.txt"},
        {"excluded files", true, "*.txt", "", false, false, 0, "~*.txt"},
        {"a folder", false, "*.txt", "docs", false, false, 0, "/docs/*.txt"},
        {"at any depth", false, "*.txt", "docs", true, false, 0, "/*/docs/*.txt"},
        {"with its subfolders", false, "*.txt", "docs", false, true, 0, "/docs/*/*.txt"},
        {"everything, excluded", true, "*.txt", "docs", true, true, 0, "~/*/docs/*/*.txt"},
        {"no files in a folder", false, "", "docs", false, false, 0, "/docs/*"},
        {"a folder typed with separators", false, "*.txt", "\\docs\\", false, false, 0, "/docs/*.txt"},
        {"All with a folder ignores folder and switches", false, "*.txt", "docs", true, true, 1, "*.txt"},
        {"Use match without a folder", false, "*.txt", "", true, true, 2, "*.txt"},
        {"an empty exclusion", true, "", "", false, false, 0, ""},
        {"an empty exclusion under All", true, "", "docs", false, false, 1, ""},
        {"every character is taken", false, "a;b~", "", false, false, 0, "a;b~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty mask, so whatever the result holds comes from the values set here.
        const wxString mask = Open(wxString(), nullptr, [&](IncludeExcludeMaskDlg& dialog) {
            (c.exclude ? dialog.m_exclude : dialog.m_include)->SetValue(true);
            dialog.m_filesCtrl->SetValue(c.files);
            // Changing this text also moves the choice between All and Use match, which is what a
            // folderChoice of 0 relies on.
            dialog.m_folderCtrl->SetValue(c.folder);
            dialog.m_anyLevelBox->SetValue(c.anyLevel);
            dialog.m_subfoldersBox->SetValue(c.subfolders);
            // Must follow the folder text, which would otherwise override the choice. In the case
            // with "docs" and All, typing the folder selects Use match, and this step puts All
            // back, giving "*.txt".
            if (c.folderChoice == 1)
                dialog.m_allFolders->SetValue(true);
            else if (c.folderChoice == 2)
                dialog.m_useMatch->SetValue(true);
            Click(dialog.FindWindow(wxID_OK));
        });
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(IncludeExcludeMaskDlg, FolderFieldChoosesBetweenAllAndUseMatch)
{
    ScopedTestConfig config;
    // The returned marker is ignored, since the action ends with Cancel and the checks are made
    // inside it.
    Open("/docs/*.txt", nullptr, [](IncludeExcludeMaskDlg& dialog) {
        EXPECT_TRUE(dialog.m_useMatch->GetValue());
        // Emptying the field has to move the choice to All.
        dialog.m_folderCtrl->SetValue("");
        EXPECT_TRUE(dialog.m_allFolders->GetValue());
        EXPECT_FALSE(dialog.m_useMatch->GetValue());
        // One character is enough to switch back.
        dialog.m_folderCtrl->SetValue("s");
        EXPECT_TRUE(dialog.m_useMatch->GetValue());
        EXPECT_FALSE(dialog.m_allFolders->GetValue());
        // Further typing, here to "src", must keep Use match and not toggle it.
        dialog.m_folderCtrl->AppendText("rc");
        EXPECT_TRUE(dialog.m_useMatch->GetValue());
        // The switches stay usable whatever the folder choice.
        dialog.m_allFolders->SetValue(true);
        EXPECT_TRUE(dialog.m_anyLevelBox->IsEnabled());
        EXPECT_TRUE(dialog.m_subfoldersBox->IsEnabled());
        EXPECT_TRUE(dialog.m_folderCtrl->IsEnabled());
        Click(dialog.FindWindow(wxID_CANCEL));
    });
}

TEST(IncludeExcludeMaskDlg, CancelEscapeAndCloseAnswerCancel)
{
    ScopedTestConfig config;
    // std::function gives the three lambdas one type, so that they fit in an array and share the
    // loop below.
    const std::function<void(IncludeExcludeMaskDlg&)> leaves[] = {
        [](IncludeExcludeMaskDlg& d) { Click(d.FindWindow(wxID_CANCEL)); },
        [](IncludeExcludeMaskDlg& d) { PressEscape(d.m_filesCtrl); },
        [](IncludeExcludeMaskDlg& d) { d.Close(); },
    };
    for (const auto& leave : leaves) {
        IncludeExcludeMaskDlg dialog(nullptr);
        dialog.m_maskText = "*.txt";
        EXPECT_EQ(RunModal(dialog,
                           [&] {
                               // A field is changed first, so each way out is tried with an edit
                               // pending and must still answer Cancel.
                               dialog.m_filesCtrl->SetValue("*.c");
                               leave(dialog);
                           }),
                  wxID_CANCEL);
    }
}
