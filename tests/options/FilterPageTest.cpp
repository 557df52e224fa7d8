// The Filter page: attribute boxes, day pickers and sizes shown from a filter and read back.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "SheetDriver.h"
#include "filemodel/FileFilter.h"
#include "options/FilterPage.h"
#include "options/OptionsSheet.h"

using optionstest::DriveSheet;

namespace {

// gtest builds a new fixture for each test, so each gets its own ScopedTestConfig, in place before
// the test body makes its first sheet.
class FilterPageTest : public ::testing::Test {
protected:
    qmtest::ScopedTestConfig config;
};

// Sets TZ for the test's length; the C library reads it again at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The pointer from getenv may go stale once setenv runs, so the old value is copied first.
        // m_had is kept apart from m_old because an empty TZ is not the same as an unset one.
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST_F(FilterPageTest, AttributeBoxesGiveSkipAndIgnoredBits)
{
    OptionsSheet sheet(nullptr);
    FilterPage& page = *sheet.m_filterPage;
    struct Case {
        wxCheckBoxState readOnly, hidden, directory, archive, system;
        uint32_t skip, ignored;
    };
    const wxCheckBoxState U = wxCHK_UNDETERMINED, C = wxCHK_CHECKED, N = wxCHK_UNCHECKED;
    // Checked puts a box's bit in the skip mask, undetermined puts it in the ignored mask,
    // unchecked in neither. The bits are 1 read-only, 2 hidden, 4 system, 16 directory and 32
    // archive, 55 together. The last row checks directory, so skip is 16, and leaves hidden and
    // archive undetermined, so ignored is 2 + 32 = 34.
    const Case cases[] = {{U, U, U, U, U, 0, 55},
                          {N, C, N, N, N, 2, 0},
                          {C, N, N, N, U, 1, 4},
                          {C, C, C, C, C, 55, 0},
                          {N, U, C, U, N, 16, 34}};
    for (const Case& c : cases) {
        page.m_readOnlyBox->Set3StateValue(c.readOnly);
        page.m_hiddenBox->Set3StateValue(c.hidden);
        page.m_directoryBox->Set3StateValue(c.directory);
        page.m_archiveBox->Set3StateValue(c.archive);
        page.m_systemBox->Set3StateValue(c.system);
        // 99 contains bit 64, which no box has, so a call that left ignored untouched would fail
        // the comparison.
        uint32_t ignored = 99;
        EXPECT_EQ(sheet.GetAttributeFilter(ignored), c.skip);
        EXPECT_EQ(ignored, c.ignored);
    }
}

TEST_F(FilterPageTest, EveryBoxCombinationRoundTrips)
{
    OptionsSheet sheet(nullptr);
    const uint32_t bits[] = {1, 2, 4, 16, 32};
    int combinations = 0;
    // Five boxes with three states each give 3^5 = 243 codes, one base-3 digit per box. Code 5 is
    // 2 + 1*3: the lowest digit, 2, ignores bit 1, the next digit, 1, skips bit 2, and the other
    // boxes stay unchecked.
    for (int code = 0; code < 243; ++code) {
        uint32_t skip = 0, ignored = 0;
        for (int n = 0, rest = code; n < 5; ++n, rest /= 3) {
            if (rest % 3 == 1)
                skip |= bits[n];
            else if (rest % 3 == 2)
                ignored |= bits[n];
        }
        sheet.SetAttributeFilter(skip, ignored);
        uint32_t readIgnored = 0;
        EXPECT_EQ(sheet.GetAttributeFilter(readIgnored), skip) << code;
        EXPECT_EQ(readIgnored, ignored) << code;
        ++combinations;
    }
    EXPECT_EQ(combinations, 243);
    // Bits set in both masks show as not tested.
    sheet.SetAttributeFilter(55, 55);
    uint32_t ignored = 0;
    EXPECT_EQ(sheet.GetAttributeFilter(ignored), 0u);
    EXPECT_EQ(ignored, 55u);
}

// The filter as the page shows it and as OK gives it back, in the zone given.
void CheckBeforeDateRoundTrip(int year, wxDateTime::Month month, int day)
{
    CFileFilter filter;
    // beforeDate is an exclusive bound at midnight, so the last day that passes is the one before
    // it: 11 March is shown as 10 March.
    filter.beforeDate = wxDateTime(day, month, year);
    filter.afterDate = wxDateTime(1, wxDateTime::Jan, year);
    // A calendar day is taken off, not 24 hours, as the day of a clock change lasts 23 or 25
    // hours.
    const wxDateTime lastDay = wxDateTime(day, month, year) - wxDateSpan::Day();

    OptionsSheet sheet(nullptr);
    sheet.m_filterPage->ShowFilter(filter);
    const auto run = DriveSheet(sheet, [&] {
        const wxDateTime shown = sheet.m_filterPage->m_beforePicker->GetValue();
        ASSERT_TRUE(shown.IsValid());
        EXPECT_EQ(shown.GetDay(), lastDay.GetDay());
        EXPECT_EQ(shown.GetMonth(), lastDay.GetMonth());
    });
    ASSERT_EQ(run.result, wxID_OK);
    const FilterPageResult read = sheet.m_filterPage->ReadFilter();
    CFileFilter confirmed = filter;
    wxFileConfig scratch(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString,
                         wxCONFIG_USE_RELATIVE_PATH);
    // False means no change: the last passing day read from the picker has to turn back into the
    // midnight after it, or OK on an untouched sheet would alter the filter.
    EXPECT_FALSE(confirmed.Update(&scratch, read.after, read.before, read.skip, read.reverse, read.minSize,
                                  read.maxSize));
    EXPECT_EQ(confirmed.beforeDate, filter.beforeDate);
    // An hour other than 0 would betray a 24-hour step across a clock change.
    EXPECT_EQ(confirmed.beforeDate.GetHour(), 0);
    EXPECT_EQ(confirmed.afterDate, filter.afterDate);
}

TEST_F(FilterPageTest, BeforeDateShowsTheLastPassingDayAndComesBackUnchanged)
{
    CheckBeforeDateRoundTrip(2024, wxDateTime::Mar, 11);
    ScopedTimeZone berlin("Europe/Berlin");
    // The day after the clocks go back, and after they go forward.
    CheckBeforeDateRoundTrip(2024, wxDateTime::Oct, 28);
    // 27 October and 31 March 2024 are the change days themselves. Taking 24 hours from midnight
    // on 28 October would land at 01:00 on the 27th, and from midnight on 1 April at 23:00 on 30
    // March, a day too early.
    CheckBeforeDateRoundTrip(2024, wxDateTime::Oct, 27);
    CheckBeforeDateRoundTrip(2024, wxDateTime::Apr, 1);
    CheckBeforeDateRoundTrip(2024, wxDateTime::Mar, 31);
    EXPECT_EQ(LastPassingDay(wxDateTime(28, wxDateTime::Oct, 2024)), wxDateTime(27, wxDateTime::Oct, 2024));
    EXPECT_FALSE(LastPassingDay(wxDateTime()).IsValid());
}

TEST_F(FilterPageTest, PickersWithoutDateStayUnsetAndSizesShowEmptyForZero)
{
    struct Case {
        uint64_t min, max;
        const char* minText;
        const char* maxText;
    };
    // Zero stands for no bound and shows as empty text, and empty text reads back as zero. The
    // last maximum is the largest uint64_t, 2^64 - 1, which a signed or floating-point conversion
    // would spoil.
    const Case cases[] = {
        {0, 0, "", ""}, {100, 0, "100", ""}, {0, 18446744073709551615ull, "", "18446744073709551615"}};
    for (const Case& c : cases) {
        CFileFilter filter;
        filter.minSize = c.min;
        filter.maxSize = c.max;
        OptionsSheet sheet(nullptr);
        sheet.m_filterPage->ShowFilter(filter);
        DriveSheet(sheet, [&] {
            EXPECT_FALSE(sheet.m_filterPage->m_afterPicker->GetValue().IsValid());
            EXPECT_FALSE(sheet.m_filterPage->m_beforePicker->GetValue().IsValid());
            EXPECT_EQ(wxDynamicCast(sheet.m_filterPage->FindWindow(FilterPage::ID_MIN_SIZE), wxTextCtrl)
                          ->GetValue(),
                      c.minText);
            EXPECT_EQ(wxDynamicCast(sheet.m_filterPage->FindWindow(FilterPage::ID_MAX_SIZE), wxTextCtrl)
                          ->GetValue(),
                      c.maxText);
        });
        const FilterPageResult read = sheet.m_filterPage->ReadFilter();
        EXPECT_FALSE(read.after.IsValid());
        EXPECT_FALSE(read.before.IsValid());
        EXPECT_EQ(read.minSize, c.min);
        EXPECT_EQ(read.maxSize, c.max);
    }
    // A size of "0" set by an opener as text is emptied when the sheet starts.
    OptionsSheet sheet(nullptr);
    // Set directly on the page before the sheet runs, so the sheet's own start has to deal with
    // the text, not ShowFilter.
    sheet.m_filterPage->m_minSizeText = "0";
    DriveSheet(sheet, [&] {
        EXPECT_EQ(
            wxDynamicCast(sheet.m_filterPage->FindWindow(FilterPage::ID_MIN_SIZE), wxTextCtrl)->GetValue(),
            "");
    });
}

TEST_F(FilterPageTest, ResetClearsOnlyThePage)
{
    CFileFilter filter;
    filter.afterDate = wxDateTime(3, wxDateTime::Feb, 2023);
    filter.beforeDate = wxDateTime(5, wxDateTime::Feb, 2023);
    filter.minSize = 10;
    filter.maxSize = 2000;
    filter.reverse = 1;
    // Skip 2 and ignore 53 make up all 55 bits: hidden is checked and the other boxes are
    // undetermined, so the reset has to change the hidden box.
    filter.skipBits = 2;
    filter.ignoreBits = 53;

    // Reset then Cancel: the sheet's values stay as filled.
    {
        OptionsSheet sheet(nullptr);
        sheet.m_filterPage->ShowFilter(filter);
        optionstest::CancelSheet(sheet, [&] {
            wxCommandEvent reset(wxEVT_BUTTON, wxID_RESET);
            sheet.m_filterPage->FindWindow(wxID_RESET)->GetEventHandler()->ProcessEvent(reset);
        });
        // The page is cleared; the filter changes only when an opener reads the page after OK.
        EXPECT_EQ(sheet.m_filterPage->m_minSizeText, "");
        EXPECT_EQ(filter.minSize, 10u);
    }
    // Reset then OK: no bound at all; an edit on another page survives the reset.
    OptionsSheet sheet(nullptr);
    sheet.m_values.beforeHit = "<";
    sheet.m_filterPage->ShowFilter(filter);
    DriveSheet(sheet, [&] {
        // This control is on another page and is edited before the reset, so a reset that refilled
        // the whole sheet would lose the edit.
        wxDynamicCast(sheet.FindWindow(OptionsSheet::ID_BEFORE_HIT), wxTextCtrl)->SetValue("{{");
        wxButton* resetButton = wxDynamicCast(sheet.m_filterPage->FindWindow(wxID_RESET), wxButton);
        ASSERT_TRUE(resetButton);
        wxCommandEvent reset(wxEVT_BUTTON, wxID_RESET);
        reset.SetEventObject(resetButton);
        resetButton->GetEventHandler()->ProcessEvent(reset);
        EXPECT_EQ(
            wxDynamicCast(sheet.m_filterPage->FindWindow(FilterPage::ID_MAX_SIZE), wxTextCtrl)->GetValue(),
            "");
        EXPECT_EQ(sheet.m_filterPage->m_hiddenBox->Get3StateValue(), wxCHK_UNDETERMINED);
    });
    EXPECT_EQ(sheet.m_values.beforeHit, "{{");
    const FilterPageResult read = sheet.m_filterPage->ReadFilter();
    EXPECT_FALSE(read.after.IsValid());
    EXPECT_FALSE(read.before.IsValid());
    EXPECT_EQ(read.minSize, 0u);
    EXPECT_EQ(read.maxSize, 0u);
    EXPECT_FALSE(read.reverse);
    EXPECT_EQ(read.skip, 0u);
    // With each box back to undetermined, all 55 bits are ignored and none skipped, so no
    // attribute is tested.
    EXPECT_EQ(read.ignored, 55u);
}

} // namespace
