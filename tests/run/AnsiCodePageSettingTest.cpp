#include <gtest/gtest.h>

#include <optional>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "platform/AnsiCodePage.h"
#include "run/SearchOptions.h"

namespace {

// The code page is the process's; every test leaves the default in force.
class AnsiCodePageSettingTest : public ::testing::Test {
protected:
    void TearDown() override { AnsiCodePage::Select(AnsiCodePage::kDefaultName); }

    static std::unique_ptr<wxFileConfig> Config(const std::optional<wxString>& codePage)
    {
        wxStringInputStream in(wxString{});
        auto config = std::make_unique<wxFileConfig>(in);
        config->SetExpandEnvVars(false);
        if (codePage) config->Write(OptionKeys::AnsiCodePageSetting, *codePage);
        return config;
    }
};

// What byte 0xC6 reads as tells which page is in force: Æ in Windows-1252, Ж in Windows-1251,
// Ć in ISO-8859-2.
TEST_F(AnsiCodePageSettingTest, ReadingTheOptionsPutsTheSettingInForce)
{
    struct Case {
        const char* name;
        std::optional<wxString> setting;  // none: the key is missing
        bool result;
        char32_t c6;
    };
    const std::vector<Case> cases = {
        {"Cyrillic", wxString("windows-1251"), true, 0x0416},
        {"missing key keeps the page in force", std::nullopt, true, 0x0416},
        {"central European, other spelling", wxString("  ISO-8859-2 "), true, 0x0106},
        {"empty is the default", wxString(""), true, 0x00C6},
        {"Greek", wxString("windows-1253"), true, 0x0396},
        {"unknown name", wxString("no-such-charset"), false, 0x00C6},
        {"Cyrillic again", wxString("windows-1251"), true, 0x0416},
        {"multi-byte", wxString("Shift_JIS"), false, 0x00C6},
        {"Unicode", wxString("UTF-8"), false, 0x00C6},
        {"ASCII-incompatible", wxString("IBM037"), false, 0x00C6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Config(c.setting);
        CSearchOptions options;
        EXPECT_EQ(options.TransferConfig(config.get(), false), c.result);
        EXPECT_EQ(AnsiCodePage::Current().Decode(0xC6), c.c6);
    }
}

TEST_F(AnsiCodePageSettingTest, TheRestOfTheOptionsIsReadWhateverTheSetting)
{
    auto config = Config(wxString("no-such-charset"));
    config->Write(OptionKeys::BeforeHit, "[[");
    config->Write(OptionKeys::PromptFlag, 2L);
    CSearchOptions options;
    EXPECT_FALSE(options.TransferConfig(config.get(), false));
    EXPECT_EQ(options.beforeHit, "[[");
    EXPECT_EQ(options.promptMode, 2);
    // Writing stores no code page: the setting is only ever edited by hand.
    auto written = Config(std::nullopt);
    EXPECT_TRUE(options.TransferConfig(written.get(), true));
    EXPECT_FALSE(written->HasEntry(OptionKeys::AnsiCodePageSetting));
}

// A run after the options were read searches unmarked 8-bit text in that page: the Cyrillic word
// is found in a Windows-1251 file, and the same bytes hold no such word once the default is back.
TEST_F(AnsiCodePageSettingTest, ARunReadsUnmarkedTextInThePageInForce)
{
    TempFolder dir;
    WriteBytes(dir.File("ru.txt"), "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\n");  // "Привет, мир"
    for (const char* setting : {"windows-1251", "windows-1252"}) {
        SCOPED_TRACE(setting);
        auto config = Config(wxString(setting));
        CSearchOptions options;
        ASSERT_TRUE(options.TransferConfig(config.get(), false));
        options.textAsUtf8 = false;
        CFileArray files;
        AddFiles(files, dir.Path(), {"ru.txt"});
        auto pair = MakePair(L"\u043f\u0440\u0438\u0432\u0435\u0442", false);  // "привет", any case
        RecordingGui gui;
        RunSearchDirect(files, {pair.get()}, options, gui);
        const bool cyrillic = wxString(setting) == "windows-1251";
        ASSERT_EQ(gui.HitRows().size(), cyrillic ? 1u : 0u);
        if (cyrillic) {
            EXPECT_EQ(gui.HitRows()[0]->text,
                      wxString("Line   1 - ") +
                          Marked("", L"\u041f\u0440\u0438\u0432\u0435\u0442", L", \u043c\u0438\u0440"));
        }
    }
}

}  // namespace
