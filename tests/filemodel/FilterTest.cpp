// The file filter: the date, size and attribute tests, its configuration keys and its XML element.
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "filemodel/FileData.h"
#include "filemodel/FileFilter.h"

namespace {

// Takes months from 1 to 12, while wxDateTime::Month counts January as 0, hence the subtraction.
// The result is in local time.
wxDateTime Day(int year, int month, int day, int hour = 0, int minute = 0)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1),
                      year, static_cast<wxDateTime::wxDateTime_t>(hour),
                      static_cast<wxDateTime::wxDateTime_t>(minute));
}

// Sets just the three fields that the date, size and attribute tests need; the path stays empty.
CFileData Record(const wxDateTime& written, uint64_t size, uint32_t attributes = 0)
{
    CFileData file;
    file.lastWriteTime = written;
    file.size = size;
    file.attributes = attributes;
    return file;
}

// A filter as the options sheet leaves it for a before-date entered as that day.
CFileFilter BeforeDay(const wxDateTime& day)
{
    CFileFilter filter;
    // The bound is exclusive and lies one calendar day after the entered day. For 2020-01-31 it is
    // midnight of 2020-02-01, so 23:59 on the 31st passes and that midnight is out.
    filter.beforeDate = day + wxDateSpan::Day();
    return filter;
}

// One row of the table: out is true when the filter must reject the file, and what names the row
// in a failure message.
struct FilterCase {
    const char* what;
    CFileFilter filter;
    CFileData file;
    bool out;
};

// Builds the filters first and then pairs each with files on both sides of its limits. Rows that
// share a filter differ only in the file, so a failing row points at one boundary.
std::vector<FilterCase> FilterCases()
{
    // The two times lie on either side of the 2020-01-01 after-date. In rows about sizes or
    // attributes the date has no effect.
    const wxDateTime old = Day(2019, 6, 1, 12);
    const wxDateTime recent = Day(2021, 6, 1, 12);
    CFileFilter after;
    after.afterDate = Day(2020, 1, 1);
    // Reversed, the size limit rejects what lies strictly above it: 101 is out, while 100 and 5
    // pass. The bound itself therefore passes in both directions.
    CFileFilter reverseMin100;
    reverseMin100.reverse = 1;
    reverseMin100.minSize = 100;
    // With two reversed criteria, meeting either is enough to be out. Size 50 with an old date and
    // size 5 with a recent date are both rejected; only size 5 with an old date passes.
    CFileFilter reverseMin10After;
    reverseMin10After.reverse = 1;
    reverseMin10After.minSize = 10;
    reverseMin10After.afterDate = Day(2020, 1, 1);
    CFileFilter sizes;
    sizes.minSize = 10;
    sizes.maxSize = 20;
    // A reversed range acts as one criterion: 15 lies inside 10 to 20 and is out, while the bound
    // 20 passes.
    CFileFilter reverseRange;
    reverseRange.reverse = 1;
    reverseRange.minSize = 10;
    reverseRange.maxSize = 20;
    // The two dates also form one range when reversed. A file from June 2020 is out, and one
    // written at 00:01 on 2021-01-01, just past the bound, passes.
    CFileFilter reverseDates = BeforeDay(Day(2020, 12, 31));
    reverseDates.reverse = 1;
    reverseDates.afterDate = Day(2020, 1, 1);
    // An ignore value of 55 switches the attribute test off, whatever skipBits says. It is also
    // the value a new filter starts with.
    CFileFilter ignoreAll;
    ignoreAll.skipBits = 0;
    ignoreAll.ignoreBits = 55;
    // Ignored bits are dropped from the file's attributes, and the rest must equal skipBits
    // exactly. Read-only with archive reduces to read-only and is out; read-only with hidden keeps
    // an extra bit and passes.
    CFileFilter readOnlyArchiveIgnored;
    readOnlyArchiveIgnored.skipBits = FileAttrReadOnly;
    readOnlyArchiveIgnored.ignoreBits = FileAttrArchive;
    // Same pattern, opposite outcome: only files that match it remain.
    CFileFilter onlyReadOnly = readOnlyArchiveIgnored;
    onlyReadOnly.reverse = 1;
    // The Linux setting "Read Only checked, the others unchecked".
    CFileFilter linuxReadOnly;
    linuxReadOnly.skipBits = FileAttrReadOnly;
    // With nothing ignored, the file's attributes must equal the pattern bit for bit, so an added
    // hidden bit already lets a read-only file through.
    linuxReadOnly.ignoreBits = 0;
    CFileFilter checkedSystem;
    checkedSystem.skipBits = FileAttrSystem;
    checkedSystem.ignoreBits = 0;

    return {
        {"23:59 on the before-date passes", BeforeDay(Day(2020, 1, 31)), Record(Day(2020, 1, 31, 23, 59), 1),
         false},
        {"00:01 the next day is out", BeforeDay(Day(2020, 1, 31)), Record(Day(2020, 2, 1, 0, 1), 1), true},
        {"midnight the next day is out", BeforeDay(Day(2020, 1, 31)), Record(Day(2020, 2, 1), 1), true},
        {"the start of the before-date passes", BeforeDay(Day(2020, 1, 31)), Record(Day(2020, 1, 31), 1),
         false},
        {"before the after-date is out", after, Record(Day(2019, 12, 31, 23, 59), 1), true},
        {"midnight of the after-date passes", after, Record(Day(2020, 1, 1), 1), false},
        {"an unknown time lies before every date", after, Record(wxDateTime(), 1), true},
        {"below the minimum is out", sizes, Record(old, 9), true},
        {"the minimum passes", sizes, Record(old, 10), false},
        {"the maximum passes", sizes, Record(old, 20), false},
        {"above the maximum is out", sizes, Record(old, 21), true},
        {"reverse: above the minimum is out", reverseMin100, Record(old, 101), true},
        {"reverse: the minimum itself passes", reverseMin100, Record(old, 100), false},
        {"reverse: below the minimum passes", reverseMin100, Record(old, 5), false},
        {"reverse: small and old passes", reverseMin10After, Record(old, 5), false},
        {"reverse: large and old is out", reverseMin10After, Record(old, 50), true},
        {"reverse: small and new is out", reverseMin10After, Record(recent, 5), true},
        {"reverse: inside the size range is out", reverseRange, Record(old, 15), true},
        {"reverse: the range bounds pass", reverseRange, Record(old, 20), false},
        {"reverse: inside the dates is out", reverseDates, Record(Day(2020, 6, 1), 1), true},
        {"reverse: after the dates passes", reverseDates, Record(Day(2021, 1, 1, 0, 1), 1), false},
        {"ignore 55 passes whatever the pattern", ignoreAll, Record(old, 1, FileAttrReadOnly), false},
        {"read-only is out", readOnlyArchiveIgnored, Record(old, 1, FileAttrReadOnly), true},
        {"read-only with archive is out", readOnlyArchiveIgnored,
         Record(old, 1, FileAttrReadOnly | FileAttrArchive), true},
        {"read-only and hidden passes", readOnlyArchiveIgnored,
         Record(old, 1, FileAttrReadOnly | FileAttrHidden), false},
        {"a writable file passes", readOnlyArchiveIgnored, Record(old, 1, 0), false},
        {"absent attributes pass", readOnlyArchiveIgnored, Record(old, 1, FileAttrAbsent), false},
        {"reverse: only the pattern remains", onlyReadOnly, Record(old, 1, FileAttrReadOnly), false},
        {"reverse: a writable file is out", onlyReadOnly, Record(old, 1, 0), true},
        {"Linux: a read-only file is out", linuxReadOnly, Record(old, 1, FileAttrReadOnly), true},
        {"Linux: a writable file passes", linuxReadOnly, Record(old, 1, 0), false},
        {"Linux: a read-only dotfile passes", linuxReadOnly,
         Record(old, 1, FileAttrReadOnly | FileAttrHidden), false},
        {"Linux: a checked System box never matches", checkedSystem, Record(old, 1, FileAttrReadOnly), false},
        {"Linux: a checked System box never matches a plain file", checkedSystem, Record(old, 1, 0), false},
    };
}

TEST(FileFilterTable, IsFilteredOut)
{
    // EXPECT rather than ASSERT, so one wrong row does not hide the others.
    for (const FilterCase& c : FilterCases())
        EXPECT_EQ(c.filter.IsFilteredOut(c.file), c.out) << c.what;
}

// A filter counts as active only when something can reject a file. Reverse merely turns other
// criteria round, and skipBits have no effect while ignoreBits is at its default.
TEST(FileFilterActive, ReverseAndSkipBitsAloneDoNotCount)
{
    CFileFilter filter;
    EXPECT_FALSE(filter.IsActive());
    filter.reverse = 1;
    filter.skipBits = 1;
    EXPECT_FALSE(filter.IsActive());
    wxXmlNode parent(wxXML_ELEMENT_NODE, wxT("job"));
    // Writing an inactive filter succeeds but adds no element, so the parent stays without
    // children.
    EXPECT_TRUE(filter.WriteXml(&parent));
    EXPECT_EQ(parent.GetChildren(), nullptr);

    CFileFilter attributes;
    // Any value other than the default 55 turns the attribute test on, even with skipBits still at
    // 0.
    attributes.ignoreBits = 54;
    EXPECT_TRUE(attributes.IsActive());
    CFileFilter size;
    size.maxSize = 1;
    EXPECT_TRUE(size.IsActive());
    EXPECT_TRUE(BeforeDay(Day(2020, 1, 1)).IsActive());
}

// A configuration that lives in memory only.
class MemoryConfig {
public:
    MemoryConfig() : input(wxString()), config(input) {}
    // Lets tests call the configuration with an arrow, while get() supplies the pointer that the
    // filter's methods take.
    wxConfigBase* operator->() { return &config; }
    wxConfigBase* get() { return &config; }
    // Renders the entries as they would stand in a file, which is the way to see their order.
    wxString Text()
    {
        wxStringOutputStream out;
        config.Save(out);
        return out.GetString();
    }

private:
    // Must be declared before config: members are initialised in this order, and config reads from
    // the stream in its constructor.
    wxStringInputStream input;
    wxFileConfig config;
};

TEST(FileFilterConfig, RoundTripKeepsDatesSizesAndBits)
{
    // The bound held is 2020-02-01, yet the stored text must name the entered day, 2020-01-31.
    // Writing takes one day off and reading adds it again.
    CFileFilter filter = BeforeDay(Day(2020, 1, 31));
    filter.afterDate = Day(2019, 3, 4);
    filter.minSize = 1234567;
    // Larger than 32 bits can hold, so a narrowing on the way through the configuration would
    // show.
    filter.maxSize = 12345678901234ULL;
    filter.reverse = 1;
    filter.skipBits = 1;
    filter.ignoreBits = 32;
    MemoryConfig config;
    // The flag gives the direction: true writes the filter to the configuration, false reads it
    // back.
    filter.TransferConfig(config.get(), true);

    wxString text;
    EXPECT_TRUE(config->Read(wxT("Max Date Filter"), &text));
    EXPECT_EQ(text, wxT("2020-01-31"));
    EXPECT_TRUE(config->Read(wxT("Min Date Filter"), &text));
    EXPECT_EQ(text, wxT("2019-03-04"));

    // The keys in the order written.
    const wxString saved = config.Text();
    const char* keys[] = {"Min Date Filter", "Max Date Filter", "Ignore Attributes", "Skip Files Mask",
                          "Reverse Filters", "Max Size Filter", "Min Size Filter"};
    size_t last = 0;
    for (const char* key : keys) {
        wxString written = wxString::FromUTF8(key);
        written.Replace(wxT(" "), wxT("\\ ")); // the file form escapes blanks in keys
        // The equals sign makes the search match a key at its end, not a longer key that merely
        // begins the same way.
        const size_t at = saved.find(written + wxT("="));
        ASSERT_NE(at, wxString::npos) << key;
        // Each key must stand no earlier than the one before it. That checks the order without
        // depending on the values between them.
        EXPECT_GE(at, last) << key;
        last = at;
    }

    // Starts from a fresh filter, so each value below must have come from the configuration.
    CFileFilter read;
    read.TransferConfig(config.get(), false);
    EXPECT_EQ(read.beforeDate, Day(2020, 2, 1));
    EXPECT_EQ(read.afterDate, Day(2019, 3, 4));
    EXPECT_EQ(read.minSize, 1234567u); // the configuration's own double form would give 1234570
    EXPECT_EQ(read.maxSize, 12345678901234ULL);
    EXPECT_EQ(read.reverse, 1);
    EXPECT_EQ(read.skipBits, 1u);
    EXPECT_EQ(read.ignoreBits, 32u);
}

TEST(FileFilterConfig, ReadsFloatingSizesAndKeepsFieldsTheTextsCannotGive)
{
    MemoryConfig config;
    // Sizes may be stored in floating form, so this must give 1500000. A plain integer parse would
    // stop at 1.
    config->Write(wxT("Min Size Filter"), wxT("1.5e+06"));
    config->Write(wxT("Max Size Filter"), wxT("-3"));
    config->Write(wxT("Min Date Filter"), wxT("not a date"));
    config->Write(wxT("Max Date Filter"), wxString());
    CFileFilter filter;
    // Set beforehand to tell "kept" from "overwritten": the unreadable date leaves this field
    // alone, while the negative size replaces the 7 with 0.
    filter.afterDate = Day(2001, 1, 1);
    filter.maxSize = 7;
    filter.TransferConfig(config.get(), false);
    EXPECT_EQ(filter.minSize, 1500000u);
    EXPECT_EQ(filter.maxSize, 0u);
    EXPECT_EQ(filter.afterDate, Day(2001, 1, 1));
    EXPECT_FALSE(filter.beforeDate.IsValid());
    // Keys that are missing from the configuration leave the defaults in place.
    EXPECT_EQ(filter.ignoreBits, 55u);
    EXPECT_EQ(filter.reverse, 0);

    CFileFilter empty;
    MemoryConfig written;
    empty.TransferConfig(written.get(), true);
    // Starts non-empty, so the empty result proves that a date that is not set is written as an
    // empty entry.
    wxString text = wxT("x");
    EXPECT_TRUE(written->Read(wxT("Max Date Filter"), &text));
    EXPECT_TRUE(text.empty());
}

TEST(FileFilterUpdate, WritesEachChangedValue)
{
    MemoryConfig config;
    CFileFilter filter;
    // The arguments equal the filter's defaults, so nothing has changed: the result is false and
    // no key is written.
    EXPECT_FALSE(filter.Update(config.get(), wxDateTime(), wxDateTime(), 0, false, 0, 0));
    EXPECT_FALSE(config->HasEntry(wxT("Max Date Filter")));

    EXPECT_TRUE(filter.Update(config.get(), wxDateTime(), Day(2020, 1, 31), 0, false, 0, 0));
    // Update takes the day as the user enters it and stores the exclusive bound one day later,
    // while the configuration keeps the entered day.
    EXPECT_EQ(filter.beforeDate, Day(2020, 2, 1));
    EXPECT_EQ(config->Read(wxT("Max Date Filter"), wxString()), wxT("2020-01-31"));
    // Only values that changed are written, so the untouched after-date has no key yet.
    EXPECT_FALSE(config->HasEntry(wxT("Min Date Filter")));

    // The same day again is no change; the day the stored bound names is a change.
    EXPECT_FALSE(filter.Update(config.get(), wxDateTime(), Day(2020, 1, 31), 0, false, 0, 0));
    // This day equals the stored bound, but the comparison must use the bound it would lead to,
    // 2020-02-02. Comparing the entered day directly would miss the change.
    EXPECT_TRUE(filter.Update(config.get(), wxDateTime(), Day(2020, 2, 1), 0, false, 0, 0));
    EXPECT_EQ(filter.beforeDate, Day(2020, 2, 2));

    // The before-date repeats the last call; the other five values differ, and each must reach
    // both the filter and its key.
    EXPECT_TRUE(filter.Update(config.get(), Day(2019, 1, 1), Day(2020, 2, 1), 1, true, 5, 9));
    EXPECT_EQ(config->Read(wxT("Min Date Filter"), wxString()), wxT("2019-01-01"));
    EXPECT_EQ(config->ReadLong(wxT("Skip Files Mask"), -1), 1);
    EXPECT_TRUE(config->ReadBool(wxT("Reverse Filters"), false));
    EXPECT_EQ(config->Read(wxT("Min Size Filter"), wxString()), wxT("5"));
    EXPECT_EQ(config->Read(wxT("Max Size Filter"), wxString()), wxT("9"));
    EXPECT_EQ(filter.minSize, 5u);
    EXPECT_EQ(filter.maxSize, 9u);

    // Passing invalid dates removes both limits.
    EXPECT_TRUE(filter.Update(config.get(), wxDateTime(), wxDateTime(), 1, true, 5, 9));
    EXPECT_FALSE(filter.afterDate.IsValid());
    EXPECT_FALSE(filter.beforeDate.IsValid());
    // The fallback "x" would come back if the key were missing, so an empty result shows that the
    // entry was overwritten with an empty text and not deleted.
    EXPECT_EQ(config->Read(wxT("Max Date Filter"), wxT("x")), wxString());
}

TEST(FileFilterXml, WritesTheElementFirstWithChildrenInReverseOrder)
{
    CFileFilter filter = BeforeDay(Day(2020, 1, 31));
    filter.afterDate = Day(2019, 3, 4);
    filter.minSize = 1024;
    filter.maxSize = 4096;
    filter.reverse = 1;
    filter.skipBits = 1;
    filter.ignoreBits = 32;
    wxXmlNode parent(wxXML_ELEMENT_NODE, wxT("job"));
    // Present before the filter is written, so the test can tell whether the new element goes in
    // front of it or behind. The parent owns the node and deletes it.
    parent.AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("pair")));
    ASSERT_TRUE(filter.WriteXml(&parent));

    const wxXmlNode* element = parent.GetChildren();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), wxT("filter"));
    // The children stand with the last one first, because each is put before those already there.
    // Readers must go by name, not position.
    const char* names[] = {"max_size", "min_size", "max_date", "min_date"};
    // Sizes are written with six decimals. The maximum date is again the entered day, one before
    // the bound.
    const char* values[] = {"4096.000000", "1024.000000", "2020-01-31", "2019-03-04"};
    const wxXmlNode* child = element->GetChildren();
    // The assertion in the body guards the step to the next node, which would otherwise follow a
    // null pointer if a child were missing.
    for (size_t i = 0; i < 4; ++i, child = child->GetNext()) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetName(), wxString::FromUTF8(names[i]));
        EXPECT_EQ(child->GetNodeContent(), wxString::FromUTF8(values[i]));
    }
    // After the four known children nothing else may follow.
    EXPECT_EQ(child, nullptr);
    const char* attributes[][2] = {{"reverse", "1"}, {"skip_files_mask", "1"}, {"ignore_attributes", "32"}};
    const wxXmlAttribute* attr = element->GetAttributes();
    // Attributes, unlike the children, keep the order in which they are listed here.
    for (const auto& a : attributes) {
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->GetName(), wxString::FromUTF8(a[0]));
        EXPECT_EQ(attr->GetValue(), wxString::FromUTF8(a[1]));
        attr = attr->GetNext();
    }

    CFileFilter read;
    EXPECT_TRUE(read.ReadXml(element));
    EXPECT_EQ(read.afterDate, filter.afterDate);
    // Reading adds the day again: max_date 2020-01-31 becomes the bound 2020-02-01.
    EXPECT_EQ(read.beforeDate, filter.beforeDate);
    EXPECT_EQ(read.minSize, 1024u);
    EXPECT_EQ(read.maxSize, 4096u);
    EXPECT_EQ(read.reverse, 1);
    EXPECT_EQ(read.skipBits, 1u);
    EXPECT_EQ(read.ignoreBits, 32u);
}

TEST(FileFilterXml, RoundTripThroughADocument)
{
    CFileFilter filter;
    // A single limit is enough to make the filter active and have its element written.
    filter.maxSize = 10;
    wxXmlDocument doc;
    // The document takes ownership of the root, and the filter writes straight into it.
    doc.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("job")));
    filter.WriteXml(doc.GetRoot());
    wxStringOutputStream out;
    ASSERT_TRUE(doc.Save(out, 2));
    EXPECT_NE(out.GetString().find(wxT("<max_size>10.000000</max_size>")), wxString::npos);

    wxStringInputStream in(out.GetString());
    wxXmlDocument loaded;
    ASSERT_TRUE(loaded.Load(in));
    CFileFilter read;
    // The filter element is the first child, since wxWidgets drops text nodes of pure whitespace
    // on loading by default; the indentation written by Save does not get in the way.
    read.ReadXml(loaded.GetRoot()->GetChildren());
    EXPECT_EQ(read.maxSize, 10u);
    // Everything that was not set must come back at its default, above all ignoreBits, where
    // another value would switch the attribute test on.
    EXPECT_EQ(read.minSize, 0u);
    EXPECT_FALSE(read.afterDate.IsValid());
    EXPECT_FALSE(read.beforeDate.IsValid());
    EXPECT_EQ(read.ignoreBits, 55u);
}

TEST(FileFilterXml, SizesFromJobFilesAreClampedAndOtherEntriesIgnored)
{
    // One input with several oddities: a negative size becomes 0, one too large for 64 bits
    // becomes the maximum, and "7x" yields its leading 7. Unknown attributes and elements are
    // passed over.
    const wxString text = wxT("<filter reverse='0' colour='red' ignore_attributes='7x'>"
                              "<min_size>-5</min_size><max_size>1e30</max_size>"
                              "<MIN_DATE>2020-01-01</MIN_DATE><max_date>someday</max_date><other/></filter>");
    wxStringInputStream in(text);
    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(in));
    CFileFilter filter;
    // Values that differ from the expected results, so a field that was merely skipped would be
    // noticed.
    filter.reverse = 1;
    filter.minSize = 3;
    EXPECT_TRUE(filter.ReadXml(doc.GetRoot()));
    EXPECT_EQ(filter.minSize, 0u);
    EXPECT_EQ(filter.maxSize, std::numeric_limits<uint64_t>::max());
    EXPECT_FALSE(filter.afterDate.IsValid());  // names are compared exactly
    EXPECT_FALSE(filter.beforeDate.IsValid()); // a date that does not parse leaves the field alone
    EXPECT_EQ(filter.reverse, 0);
    EXPECT_EQ(filter.ignoreBits, 7u);

    // Text that is not wholly a number is treated more strictly for sizes than for attributes:
    // "12abc" leaves the field as it was, while "7x" above was read as 7.
    const wxString nan = wxT("<filter><min_size>nan</min_size><max_size>12abc</max_size></filter>");
    wxStringInputStream nanIn(nan);
    // Loading again replaces the tree, so nodes taken from the first document must not be used
    // after this.
    ASSERT_TRUE(doc.Load(nanIn));
    CFileFilter other;
    other.maxSize = 4;
    other.ReadXml(doc.GetRoot());
    EXPECT_EQ(other.minSize, 0u);
    EXPECT_EQ(other.maxSize, 4u);
}

// The before bound is a local midnight even where the entered day is 23 or 25 hours long.
TEST(FileFilterDates, TheBeforeBoundStaysAMidnightAcrossClockChanges)
{
    const char* saved = std::getenv("TZ");
    // Copied, because the pointer from getenv may no longer hold after setenv.
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the new zone; the dates below depend on it.
    tzset();
    // Puts the zone back in a destructor, so later tests get the old one however this test is
    // left. The flag keeps a variable that was not set apart from an empty one.
    struct Restore {
        bool had;
        std::string tz;
        ~Restore()
        {
            if (had)
                setenv("TZ", tz.c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }
    } restore{saved != nullptr, savedTz};

    MemoryConfig config;
    CFileFilter spring;
    // Adding 24 hours to this day would give 01:00 on the 30th, and the file written at 00:30
    // would wrongly pass.
    spring.Update(config.get(), wxDateTime(), Day(2020, 3, 29), 0, false, 0, 0); // 23 hours long
    EXPECT_EQ(spring.beforeDate, Day(2020, 3, 30));
    EXPECT_TRUE(spring.IsFilteredOut(Record(Day(2020, 3, 30, 0, 30), 1)));
    CFileFilter autumn;
    // Here 24 hours would end at 23:00 on the same day, and a file from 23:30 would wrongly be
    // out. Only a step by calendar day reaches midnight in both cases.
    autumn.Update(config.get(), wxDateTime(), Day(2020, 10, 25), 0, false, 0, 0); // 25 hours long
    EXPECT_EQ(autumn.beforeDate, Day(2020, 10, 26));
    EXPECT_FALSE(autumn.IsFilteredOut(Record(Day(2020, 10, 25, 23, 30), 1)));

    // The same rule for the way through the configuration: reading must add, and writing take off,
    // a calendar day, or the text would drift.
    config->Write(wxT("Max Date Filter"), wxT("2020-10-25"));
    CFileFilter read;
    read.TransferConfig(config.get(), false);
    EXPECT_EQ(read.beforeDate, Day(2020, 10, 26));
    MemoryConfig written;
    read.TransferConfig(written.get(), true);
    EXPECT_EQ(written->Read(wxT("Max Date Filter"), wxString()), wxT("2020-10-25"));
}

TEST(FileFilterHelpers, FormatFilterDateAndMakeXmlName)
{
    // The time of day is dropped, and the date is written year first with padded month and day,
    // independent of the locale.
    EXPECT_EQ(FormatFilterDate(Day(2020, 1, 31, 13, 5)), wxT("2020-01-31"));
    // Turns a configuration key into an element or attribute name: letters go to lower case and
    // blanks become underscores. Underscores already present stay.
    EXPECT_EQ(MakeXmlName(wxT("Whole Word")), wxT("whole_word"));
    EXPECT_EQ(MakeXmlName(wxT("Skip Files Mask")), wxT("skip_files_mask"));
    EXPECT_EQ(MakeXmlName(wxT("Search_subdir")), wxT("search_subdir"));
    EXPECT_EQ(MakeXmlName(wxT("TITLE")), wxT("title"));
}

// Reads leading digits and stops at the first other character, so "12.9" gives 12 and text without
// digits gives 0. Leading blanks are skipped, a negative number gives 0 instead of wrapping to a
// huge value, and anything too large stops at the maximum.
TEST(FileFilterHelpers, StringToULongLong)
{
    struct {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"1024", 1024},
        {"123abc", 123},
        {"abc", 0},
        {"-5", 0},
        {"12.9", 12},
        {" 42", 42},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"99999999999999999999999", std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToULongLong(wxString::FromUTF8(c.text)), c.value) << c.text;
}

} // namespace
