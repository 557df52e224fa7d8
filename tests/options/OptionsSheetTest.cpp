// The options sheet on its own: values in and out unchanged, the conversions the sheet makes itself,
// what OK refuses, and the choosers behind the "..." buttons.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/fontpicker.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <fstream>

#include "SheetDriver.h"
#include "options/FilterPage.h"
#include "options/OptionsSheet.h"
#include "support/AccessibleNames.h"

using optionstest::DriveSheet;

namespace {

// Every value, with a readable name, as text: two value sets are equal when all of these are.
std::vector<std::pair<const char*, wxString>> Describe(const OptionsSheetValues& v)
{
    // Values become text so that different types can sit in one list and be compared in one loop.
    // A value added to OptionsSheetValues has to be added here and in SampleValues too, or these
    // tests would not notice it being lost.
    auto b = [](bool x) { return wxString(x ? "on" : "off"); };
    auto i = [](int x) { return wxString::Format("%d", x); };
    return {
        {"defaultViewer", v.defaultViewer},
        {"binaryEditor", v.binaryEditor},
        {"favoritesPath", v.favoritesPath},
        {"doubleClickOption", i(v.doubleClickOption)},
        {"cacheFileList", b(v.cacheFileList)},
        {"fixLineEndings", b(v.fixLineEndings)},
        {"oneInstance", b(v.oneInstance)},
        {"maxItemsSaved", i(v.maxItemsSaved)},
        {"autoFillCombos", b(v.autoFillCombos)},
        {"themeIndex", i(v.themeIndex)},
        {"scrollResults", b(v.scrollResults)},
        {"showTree", b(v.showTree)},
        {"quietMode", b(v.quietMode)},
        {"loadTreeClosed", b(v.loadTreeClosed)},
        {"copyHeaderInfo", b(v.copyHeaderInfo)},
        {"applicationFont", v.applicationFont},
        {"bufferSize", i(v.bufferSize)},
        {"maxRegExpr", i(v.maxRegExpr)},
        {"maxDisplayChars", i(v.maxDisplayChars)},
        {"sortIndex", i(v.sortIndex)},
        {"sortAscending", b(v.sortAscending)},
        {"zipMasks", v.zipMasks},
        {"oneHit", b(v.oneHit)},
        {"showProgressDialog", b(v.showProgressDialog)},
        {"processBinaryFiles", b(v.processBinaryFiles)},
        {"separateLines", b(v.separateLines)},
        {"promptMode", i(v.promptMode)},
        {"replaceProcessing", i(v.replaceProcessing)},
        {"backupPath", v.backupPath},
        {"writeToBackupDir", b(v.writeToBackupDir)},
        {"keepFileTimeStamp", b(v.keepFileTimeStamp)},
        {"showFilesWithoutHits", b(v.showFilesWithoutHits)},
        {"showFiles", b(v.showFiles)},
        {"displayFileStats", b(v.displayFileStats)},
        {"displayReplaceString", b(v.displayReplaceString)},
        {"showFileDateAndSize", b(v.showFileDateAndSize)},
        {"beforeHit", v.beforeHit},
        {"afterHit", v.afterHit},
        {"linePrefix", v.linePrefix},
        {"binaryPrefix", v.binaryPrefix},
        {"outputFile", v.outputFile},
        {"outputEncoding", i(v.outputEncoding)},
        {"appendToOutputFile", b(v.appendToOutputFile)},
    };
}

// Compares pair by pair, as both lists come from Describe in the same order. A mismatch is
// reported by name and the loop goes on, so one run can name several values that differ.
void ExpectSame(const OptionsSheetValues& expected, const OptionsSheetValues& actual)
{
    const auto a = Describe(expected), b = Describe(actual);
    ASSERT_EQ(a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n)
        EXPECT_EQ(a[n].second, b[n].second) << a[n].first;
}

// Two sets of values that differ from each other and from the defaults in every value.
OptionsSheetValues SampleValues(bool second)
{
    // On and off values are opposite in the two sets, so whatever a default is, one of the sets
    // differs from it. The texts cover quoted paths, blanks, arguments after a program and empty
    // strings.
    OptionsSheetValues v;
    v.defaultViewer = second ? "\"/usr/bin/less\" -N" : "gedit +%LINE% %PATH%";
    v.binaryEditor = second ? "hexedit" : "\"/opt/bin edit/be\" %PATH%";
    v.favoritesPath = second ? "/tmp/fav b" : "/home/u/favs";
    v.doubleClickOption = second ? 3 : 1;
    v.cacheFileList = second;
    v.fixLineEndings = !second;
    v.oneInstance = second;
    v.maxItemsSaved = second ? 50 : 17;
    v.autoFillCombos = !second;
    v.themeIndex = second ? 1 : 0;
    v.scrollResults = second;
    v.showTree = !second;
    v.quietMode = second;
    v.loadTreeClosed = !second;
    v.copyHeaderInfo = second;
    v.applicationFont = second ? "" : "Sans 11";
    v.bufferSize = second ? 10240 : 204800;
    v.maxRegExpr = second ? 32768 : 50;
    v.maxDisplayChars = second ? 4096 : 128;
    v.sortIndex = second ? 0 : 5;
    v.sortAscending = second;
    v.zipMasks = second ? "*.zip" : "";
    v.oneHit = !second;
    v.showProgressDialog = second;
    v.processBinaryFiles = !second;
    v.separateLines = second;
    v.promptMode = second ? 2 : 1;
    v.replaceProcessing = second ? 1 : 2;
    v.backupPath = second ? "/var/tmp/back" : "";
    // On only in the second set, which also has a backup path. With the box on and no path, OK
    // would stop to ask, and the test that touches nothing expects no dialog.
    v.writeToBackupDir = second;
    v.keepFileTimeStamp = !second;
    v.showFilesWithoutHits = second;
    v.showFiles = !second;
    v.displayFileStats = second;
    v.displayReplaceString = !second;
    v.showFileDateAndSize = second;
    v.beforeHit = second ? "[[" : "<";
    v.afterHit = second ? "]]" : "";
    // Both sets use prefixes with a single integer conversion that already has the l length, so OK
    // accepts them and stores them unchanged.
    v.linePrefix = second ? "L%ld: " : "Line %3ld - ";
    v.binaryPrefix = second ? "@%08lx " : "Offset 0x%-6lx - ";
    v.outputFile = second ? "/tmp/out put.txt" : "";
    v.outputEncoding = second ? 3 : 0;
    v.appendToOutputFile = second;
    return v;
}

// Each test gets a new fixture and so its own ScopedTestConfig, and builds its sheets with no main
// window behind them, the parent being null.
class OptionsSheetTest : public ::testing::Test {
protected:
    qmtest::ScopedTestConfig config;
};

TEST_F(OptionsSheetTest, OkWithoutTouchingKeepsEveryValue)
{
    for (bool second : {false, true}) {
        OptionsSheet sheet(nullptr);
        sheet.m_values = SampleValues(second);
        // No edits are given, so the driver just presses OK. The values make the full trip into
        // the controls and back, and a control that trimmed, clamped or reformatted its value
        // would show up here.
        const auto run = DriveSheet(sheet, {});
        EXPECT_EQ(run.result, wxID_OK);
        EXPECT_EQ(run.nestedDialogs, 0);
        ExpectSame(SampleValues(second), sheet.m_values);
    }
}

TEST_F(OptionsSheetTest, ControlsShowTheValuesAndTheirConversions)
{
    struct Case {
        int sortIndex;
        const char* sortShown;
        bool separateLines;
        int promptMode;
        int processing;
    };
    // The prompt and processing modes each run through 0, 1 and 2, and the sort index takes both
    // ends of its list, 0 and 5.
    const Case cases[] = {
        {0, "Unsorted", true, 0, 0}, {1, "File Name", false, 1, 1}, {5, "File Path", true, 2, 2}};
    for (const Case& c : cases) {
        OptionsSheet sheet(nullptr);
        sheet.m_values.sortIndex = c.sortIndex;
        sheet.m_values.separateLines = c.separateLines;
        sheet.m_values.promptMode = c.promptMode;
        sheet.m_values.replaceProcessing = c.processing;
        DriveSheet(sheet, [&] {
            auto* sort = wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_SORT), wxChoice);
            ASSERT_TRUE(sort);
            EXPECT_EQ(sort->GetStringSelection(), c.sortShown);
            auto* separate = wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_SEPARATE_LINES), wxCheckBox);
            EXPECT_EQ(separate->GetValue(), c.separateLines);
            // A button's place in its array is the mode it stands for, so comparing n with the
            // mode checks both that the right button is on and that the other two are off.
            const wxRadioButton* prompts[] = {sheet.m_promptAll, sheet.m_promptEachFile, sheet.m_promptNone};
            const wxRadioButton* modes[] = {sheet.m_processingNone, sheet.m_processingCapitalize,
                                            sheet.m_processingMatch};
            for (int n = 0; n < 3; ++n) {
                EXPECT_EQ(prompts[n]->GetValue(), n == c.promptMode) << n;
                EXPECT_EQ(modes[n]->GetValue(), n == c.processing) << n;
            }
        });
    }
}

TEST_F(OptionsSheetTest, RadioButtonsGiveTheModes)
{
    for (int mode = 0; mode < 3; ++mode) {
        OptionsSheet sheet(nullptr);
        // Both groups start on a mode other than the one picked, and on different ones from each
        // other: for mode 0 they start on 1 and 2. A value that was left alone or taken from the
        // wrong group would therefore fail.
        sheet.m_values.promptMode = (mode + 1) % 3;
        sheet.m_values.replaceProcessing = (mode + 2) % 3;
        DriveSheet(sheet, [&] {
            wxRadioButton* prompts[] = {sheet.m_promptAll, sheet.m_promptEachFile, sheet.m_promptNone};
            wxRadioButton* modes[] = {sheet.m_processingNone, sheet.m_processingCapitalize,
                                      sheet.m_processingMatch};
            prompts[mode]->SetValue(true);
            modes[mode]->SetValue(true);
        });
        EXPECT_EQ(sheet.m_values.promptMode, mode);
        EXPECT_EQ(sheet.m_values.replaceProcessing, mode);
    }
}

// A screen reader reads each radio button by the label beside it, the button itself having no text.
TEST_F(OptionsSheetTest, RadioButtonsAreNamedByTheirLabels)
{
    OptionsSheet sheet(nullptr);
    // A null name means that the test does not fix the exact words; the label still has to be
    // there and match the accessible name.
    const struct {
        wxRadioButton* radio;
        const char* name;
    } radios[] = {{sheet.m_promptAll, "Prompt on all"},    {sheet.m_promptEachFile, "Prompt on each file"},
                  {sheet.m_promptNone, "No Prompts"},      {sheet.m_processingNone, "None"},
                  {sheet.m_processingCapitalize, nullptr}, {sheet.m_processingMatch, "Match Capitalization"}};
    for (const auto& r : radios) {
        ASSERT_TRUE(r.radio);
        const std::string label = qmtest::LabelAfter(r.radio).ToStdString();
        EXPECT_FALSE(label.empty());
        if (r.name)
            EXPECT_EQ(label, r.name);
        EXPECT_EQ(qmtest::AtkName(r.radio->m_widget), label);
    }
    // A sweep over the sheet's own window tree, which also catches a textless radio button that is
    // not in the table above. An empty accessible name or the text for none adds 1 to the count.
    int unnamed = 0;
    qmtest::WalkChildren(&sheet, [&](wxWindow* window) {
        if (auto* radio = wxDynamicCast(window, wxRadioButton))
            if (radio->GetLabel().empty()) {
                const std::string name = qmtest::AtkName(radio->m_widget);
                unnamed += name.empty() || name == "<none>";
            }
    });
    EXPECT_EQ(unnamed, 0) << "radio buttons without text and without a name";
}

TEST_F(OptionsSheetTest, OutOfRangeChoicesShowClampedAndStayUnlessChanged)
{
    struct Case {
        int id;
        int OptionsSheetValues::*value;
        int stored;
        int shown;
        int picked; // -1: left alone
        int expected;
    };
    // A stored 4 in a list that ends at 3 shows as 3; left alone it stays 4, while picking 1
    // stores 1. A stored -2 shows as 0 and stays -2. The stored value gives way to a new selection
    // but not to the clamped one, so opening the sheet and pressing OK does not rewrite a setting
    // the list cannot show.
    const Case cases[] = {
        {OptionsSheet::ID_DOUBLE_CLICK, &OptionsSheetValues::doubleClickOption, 4, 3, -1, 4},
        {OptionsSheet::ID_DOUBLE_CLICK, &OptionsSheetValues::doubleClickOption, 4, 3, 1, 1},
        {OptionsSheet::ID_DOUBLE_CLICK, &OptionsSheetValues::doubleClickOption, -2, 0, -1, -2},
        {OptionsSheet::ID_SORT, &OptionsSheetValues::sortIndex, 8, 5, -1, 8},
        {OptionsSheet::ID_SORT, &OptionsSheetValues::sortIndex, 8, 5, 0, 0},
        {OptionsSheet::ID_OUTPUT_ENCODING, &OptionsSheetValues::outputEncoding, 9, 3, -1, 9},
    };
    for (const Case& c : cases) {
        OptionsSheet sheet(nullptr);
        sheet.m_values.*c.value = c.stored;
        const auto run = DriveSheet(sheet, [&] {
            auto* choice = wxDynamicCast(sheet.FindWindow(c.id), wxChoice);
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->GetSelection(), c.shown);
            if (c.picked >= 0)
                choice->SetSelection(c.picked);
        });
        EXPECT_EQ(run.result, wxID_OK);
        EXPECT_EQ(sheet.m_values.*c.value, c.expected) << c.id << " stored " << c.stored;
    }
}

TEST_F(OptionsSheetTest, PrefixesNeedExactlyOneIntegerConversion)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* stored;
    };
    // Exactly one integer conversion gets through. In printf terms %s reads a pointer, %n writes
    // through one, %*d takes a second argument for the width, and 100% ends in an unfinished
    // conversion. In the accepted rows %5d gains the l of a long and is stored as %5ld, and %% is
    // a plain percent sign that does not count as a conversion.
    const Case cases[] = {
        {"%s", false, ""},
        {"%n", false, ""},
        {"%d and %d", false, ""},
        {"%*d", false, ""},
        {"100%", false, ""},
        {"no number", false, ""},
        {"%5d: ", true, "%5ld: "},
        {"%%%-6lx", true, "%%%-6lx"},
        {"Line %3ld - ", true, "Line %3ld - "},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            OptionsSheet sheet(nullptr);
            sheet.m_values.linePrefix = "Line %3ld - ";
            sheet.m_values.binaryPrefix = "Offset 0x%-6lx - ";
            // The same rows run against both fields, as the rule is the same for each.
            wxTextCtrl* field = binary ? sheet.m_binaryPrefixText : sheet.m_linePrefixText;
            bool onOutputPage = false;
            // The third argument answers the message that a refusal shows. The last one looks at
            // the refused sheet while it is still open: the Output page has to be in front and the
            // refused text still in the field, ready for correcting.
            const auto run = DriveSheet(
                sheet, [&] { field->SetValue(c.text); }, [](wxDialog*) { return int(wxID_OK); },
                [&] {
                    onOutputPage = sheet.GetBookCtrl()->GetSelection() == OptionsSheet::PAGE_OUTPUT;
                    EXPECT_EQ(field->GetValue(), c.text);
                });
            EXPECT_EQ(run.closedByOk, c.accepted) << c.text;
            EXPECT_EQ(run.nestedDialogs, c.accepted ? 0 : 1) << c.text;
            if (c.accepted) {
                EXPECT_EQ(binary ? sheet.m_values.binaryPrefix : sheet.m_values.linePrefix, c.stored);
            } else {
                EXPECT_TRUE(onOutputPage) << c.text;
            }
        }
    }
}

TEST_F(OptionsSheetTest, EmptyBackupFolderAsksAndNoKeepsTheEdits)
{
    // Both answers start from the same edits: the box is ticked while the backup path is empty,
    // and another field is changed as well. No has to keep the sheet open with both edits in it;
    // Yes has to close it and store them.
    for (int answer : {int(wxID_NO), int(wxID_YES)}) {
        OptionsSheet sheet(nullptr);
        sheet.m_values.writeToBackupDir = false;
        sheet.m_values.beforeHit = "<";
        wxString question;
        bool editsKept = false;
        const auto run = DriveSheet(
            sheet,
            [&] {
                wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_WRITE_TO_BACKUP), wxCheckBox)->SetValue(true);
                wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_BEFORE_HIT), wxTextCtrl)->SetValue("{{");
            },
            [&](wxDialog* dialog) {
                // The question is read from the dialog itself, so a dialog of another kind would
                // leave the text empty and fail the comparison.
                if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                    question = box->GetMessage();
                return answer;
            },
            [&] {
                editsKept =
                    wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_WRITE_TO_BACKUP), wxCheckBox)
                        ->GetValue() &&
                    wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_BEFORE_HIT), wxTextCtrl)->GetValue() ==
                        "{{";
            });
        EXPECT_EQ(question, "No backup directory was selected in Options\nDo you want to continue?");
        if (answer == wxID_NO) {
            EXPECT_FALSE(run.closedByOk);
            EXPECT_TRUE(editsKept);
            // After No the sheet stays open until the driver ends it, so the overall result is
            // Cancel.
            EXPECT_EQ(run.result, wxID_CANCEL);
        } else {
            EXPECT_TRUE(run.closedByOk);
            EXPECT_TRUE(sheet.m_values.writeToBackupDir);
            EXPECT_EQ(sheet.m_values.beforeHit, "{{");
        }
    }
}

TEST_F(OptionsSheetTest, FontStaysAsItWasUnlessPicked)
{
    // An empty value must stay empty on OK and not turn into the description of the font the
    // picker shows.
    for (const char* font : {"", "Sans 11"}) {
        OptionsSheet sheet(nullptr);
        sheet.m_values.applicationFont = font;
        DriveSheet(sheet, {});
        EXPECT_EQ(sheet.m_values.applicationFont, font);
    }
    OptionsSheet sheet(nullptr);
    DriveSheet(sheet, [&] {
        EXPECT_EQ(sheet.m_fontPicker->GetMaxPointSize(), 20u);
        sheet.m_fontPicker->SetSelectedFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS)));
        // SetSelectedFont changes the picker without sending an event, so the event that a user's
        // choice would cause is made by hand.
        wxFontPickerEvent changed(sheet.m_fontPicker, OptionsSheet::ID_FONT,
                                  sheet.m_fontPicker->GetSelectedFont());
        sheet.m_fontPicker->GetEventHandler()->ProcessEvent(changed);
    });
    EXPECT_FALSE(sheet.m_values.applicationFont.empty());
    // The stored text has to be a description that wxFont can read back.
    EXPECT_TRUE(wxFont(sheet.m_values.applicationFont).IsOk());
}

TEST_F(OptionsSheetTest, BrowsingForAProgramKeepsItsArguments)
{
    const wxString folder = qmtest::MakeTempFolder("viewer");
    const wxString program = folder + "/my viewer";
    // Both programs are real files with a blank in the name. The blank makes the quotes necessary,
    // and the current program has to exist for the chooser to start at it.
    std::ofstream(program.ToStdString()) << "#!/bin/sh\n";
    const wxString chosen = folder + "/other viewer";
    std::ofstream(chosen.ToStdString()) << "#!/bin/sh\n";
    struct Case {
        wxString value;
        bool defaults; // the chooser starts at the current program
        wxString expected;
    };
    // Only the program is exchanged, and what follows it is kept: a quoted "my viewer" followed by
    // -r %PATH% becomes a quoted "other viewer" followed by the same -r %PATH%. A program that
    // does not exist gives the chooser no starting name, but the choice still replaces it.
    const Case cases[] = {
        {"\"" + program + "\" -r %PATH%", true, "\"" + chosen + "\" -r %PATH%"},
        {"\"" + program + "\"", true, "\"" + chosen + "\""},
        {"/no/such/viewer", false, "\"" + chosen + "\""},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            OptionsSheet sheet(nullptr);
            wxString startFolder, startName;
            DriveSheet(
                sheet,
                [&] {
                    (binary ? sheet.m_binaryEditorText : sheet.m_defaultViewerText)->SetValue(c.value);
                    wxCommandEvent click(wxEVT_BUTTON, binary ? OptionsSheet::ID_BROWSE_BINARY_EDITOR
                                                              : OptionsSheet::ID_BROWSE_DEFAULT_VIEWER);
                    sheet.GetEventHandler()->ProcessEvent(click);
                },
                [&](wxDialog* dialog) {
                    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
                    if (!chooser)
                        return int(wxID_CANCEL);
                    // Read before SetPath changes them, as they show where the sheet let the
                    // chooser start.
                    startFolder = chooser->GetDirectory();
                    startName = chooser->GetFilename();
                    chooser->SetPath(chosen);
                    // GTK's chooser takes a new folder on its own time.
                    EXPECT_TRUE(qmtest::Pump([&] { return chooser->GetPath() == chosen; }, 3000));
                    return int(wxID_OK);
                });
            EXPECT_EQ(binary ? sheet.m_values.binaryEditor : sheet.m_values.defaultViewer, c.expected)
                << c.value;
            EXPECT_EQ(startName, c.defaults ? wxString("my viewer") : wxString()) << c.value;
            if (c.defaults) {
                EXPECT_EQ(startFolder, folder);
            }
        }
    }
}

TEST_F(OptionsSheetTest, CancelledChooserChangesNothing)
{
    OptionsSheet sheet(nullptr);
    sheet.m_values.defaultViewer = "gedit %PATH%";
    sheet.m_values.backupPath = "/var/back";
    sheet.m_values.outputFile = "/tmp/o.txt";
    // The driver presses OK after the four choosers, so the fields are read back into m_values. A
    // chooser that emptied or altered a field although it was cancelled would show in the
    // comparisons below.
    const auto run = DriveSheet(sheet, [&] {
        for (int id : {OptionsSheet::ID_BROWSE_DEFAULT_VIEWER, OptionsSheet::ID_BROWSE_BACKUP_PATH,
                       OptionsSheet::ID_BROWSE_OUTPUT_FILE, OptionsSheet::ID_BROWSE_FAVORITES_PATH}) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            sheet.GetEventHandler()->ProcessEvent(click);
        }
    });
    // Four buttons, four dialogs: without this count, a click that opened nothing would pass for a
    // cancelled chooser.
    EXPECT_EQ(run.nestedDialogs, 4);
    EXPECT_EQ(sheet.m_values.defaultViewer, "gedit %PATH%");
    EXPECT_EQ(sheet.m_values.backupPath, "/var/back");
    EXPECT_EQ(sheet.m_values.outputFile, "/tmp/o.txt");
}

} // namespace
