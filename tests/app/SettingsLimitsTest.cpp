// Settings read from a configuration edited by hand are held to what the program can use: the
// history length each field reads and writes at every start and end is kept to the range the
// options page offers. A length of 2147483647 made the start read that many keys (about 100
// minutes); held to the range the window comes up at once.
#include "FrameTestSupport.h"
#include "options/OptionsSheet.h"

using namespace frametest;
using namespace qmtest;

TEST(SettingsLimits, TheHistoryLengthIsHeldToTheRangeTheOptionsPageOffers)
{
    const struct {
        const char* stored; // null: no key
        int length;
    } cases[] = {
        {"2147483647", OptionsSheetValues::kMaxItemsSaved},
        {"99999999999999", OptionsSheetValues::kMaxItemsSaved},
        {"51", OptionsSheetValues::kMaxItemsSaved},
        {"50", 50},
        {"17", 17},
        {"5", 5},
        {"4", OptionsSheetValues::kMinItemsSaved},
        {"0", OptionsSheetValues::kMinItemsSaved},
        {"-2147483648", OptionsSheetValues::kMinItemsSaved},
        {"many", 5},
        {nullptr, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        ScopedTestConfig config;
        if (c.stored)
            config.Config().Write("Max Items Saved", wxString(c.stored));
        jxFrame* frame = MakeFrame();
        EXPECT_EQ(frame->m_historyLength, c.length);
        for (VmComboBox* field :
             {frame->m_searchField, frame->m_replaceField, frame->m_maskField, frame->m_pathField})
            EXPECT_EQ(field->GetHistoryLength(), c.length);
        DestroyFrame(frame);
    }
}
