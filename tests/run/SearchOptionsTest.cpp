/*
 * Checks how a CSearchOptions record travels between memory and a wxFileConfig, and what reading
 * makes of values that are missing, out of range or malformed. The helpers in the unnamed
 * namespace build a record with non-default values, store it key by key and compare two records
 * field by field; the tests combine them with a config file in a temporary folder. TransferConfig
 * is at the centre: with true it writes, with false it reads into the record. The two round-trip
 * tests save the config and open it again, so their values pass through the disk, while the others
 * read from the config object they have just opened or filled.
 */
#include "run/SearchOptions.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include "platform/TempDir.h"
#include "RunTestSupport.h"

namespace {

// The caller owns the result. The tests pass paths that no file has yet and write to the config
// without checking the pointer, so a missing file has to give a usable, empty config.
std::unique_ptr<wxFileConfig> OpenConfig(const wxString& path) { return LoadConfigFile(path); }

// Every key of the record, the way the options sheet and the main window store them.
void WriteEveryKey(const CSearchOptions& o, wxConfigBase* c)
{
    // TransferConfig also reads into the record, so it cannot be called on the const argument; a
    // copy does the writing.
    CSearchOptions copy(o);
    // Stores searchSubfolders, pagePrefix, buffersPerFile, extractionFolder, textAsUtf8 and the
    // filter. The Write calls below add the remaining keys and repeat none of these, so a new
    // option needs a place in one of the two groups.
    copy.TransferConfig(c, true);
    c->Write(OptionKeys::BeforeHit, o.beforeHit);
    c->Write(OptionKeys::AfterHit, o.afterHit);
    c->Write(OptionKeys::OutputFile, o.outputFile);
    // The int32_t fields are cast to long, the integer type wxConfigBase stores, so the choice of
    // overload does not hang on the type of the field.
    c->Write(OptionKeys::PromptFlag, long(o.promptMode));
    c->Write(OptionKeys::DisplayFileStats, o.showStatistics);
    c->Write(OptionKeys::ShowFilesWithoutHits, o.showFilesWithoutHits);
    c->Write(OptionKeys::ShowFiles, o.showHitRows);
    c->Write(OptionKeys::DisplayReplaceString, o.showReplaceText);
    c->Write(OptionKeys::ShowFileDateAndSize, o.showFileDateAndSize);
    c->Write(OptionKeys::OneHit, o.oneHit);
    c->Write(OptionKeys::WriteToBackupDir, o.writeToBackupFolder);
    c->Write(OptionKeys::KeepFileTimeStamp, o.keepFileTime);
    c->Write(OptionKeys::MaxRegExpr, long(o.maxPatternSize));
    c->Write(OptionKeys::MaxDisplayChars, long(o.maxDisplayChars));
    c->Write(OptionKeys::BackupPath, o.backupFolder);
    c->Write(OptionKeys::AppendToOutputFile, o.appendToOutputFile);
    c->Write(OptionKeys::SortFileNames, long(o.sortKey));
    c->Write(OptionKeys::SortAscending, o.sortAscending);
    c->Write(OptionKeys::ShowProgressDialog, o.showProgressWindow);
    c->Write(OptionKeys::CountAcrossFiles, o.countAcrossFiles);
    c->Write(OptionKeys::ShowHitsOnOneLine, o.hitsOnOneLine);
    c->Write(OptionKeys::ReplaceProcessing, long(o.replaceProcessing));
    c->Write(OptionKeys::LinePrefix, o.linePrefix);
    c->Write(OptionKeys::BinaryPrefix, o.offsetPrefix);
    c->Write(OptionKeys::ProcessBinaryFiles, o.processBinaryFiles);
    c->Write(OptionKeys::BufferSize, long(o.bufferSize));
    c->Write(OptionKeys::OutputEncoding, long(o.outputEncoding));
}

// Uses EXPECT rather than ASSERT, so one call reports each field that differs. A field added to
// CSearchOptions goes unchecked in the round trips until it has a line here and a value in
// Unusual.
void ExpectSame(const CSearchOptions& a, const CSearchOptions& b)
{
    EXPECT_EQ(a.beforeHit, b.beforeHit);
    EXPECT_EQ(a.afterHit, b.afterHit);
    EXPECT_EQ(a.outputFile, b.outputFile);
    EXPECT_EQ(a.promptMode, b.promptMode);
    EXPECT_EQ(a.showStatistics, b.showStatistics);
    EXPECT_EQ(a.showFilesWithoutHits, b.showFilesWithoutHits);
    EXPECT_EQ(a.showHitRows, b.showHitRows);
    EXPECT_EQ(a.showReplaceText, b.showReplaceText);
    EXPECT_EQ(a.showFileDateAndSize, b.showFileDateAndSize);
    EXPECT_EQ(a.oneHit, b.oneHit);
    EXPECT_EQ(a.filter.minSize, b.filter.minSize);
    EXPECT_EQ(a.filter.maxSize, b.filter.maxSize);
    EXPECT_EQ(a.filter.reverse, b.filter.reverse);
    EXPECT_EQ(a.filter.skipBits, b.filter.skipBits);
    EXPECT_EQ(a.filter.ignoreBits, b.filter.ignoreBits);
    // Validity is compared first and the dates only when both are valid, so no invalid wxDateTime
    // takes part in a comparison. Two unset dates count as equal; one set and one unset fail here.
    EXPECT_EQ(a.filter.afterDate.IsValid(), b.filter.afterDate.IsValid());
    if (a.filter.afterDate.IsValid() && b.filter.afterDate.IsValid()) {
        EXPECT_EQ(a.filter.afterDate, b.filter.afterDate);
    }
    EXPECT_EQ(a.filter.beforeDate.IsValid(), b.filter.beforeDate.IsValid());
    if (a.filter.beforeDate.IsValid() && b.filter.beforeDate.IsValid()) {
        EXPECT_EQ(a.filter.beforeDate, b.filter.beforeDate);
    }
    EXPECT_EQ(a.writeToBackupFolder, b.writeToBackupFolder);
    EXPECT_EQ(a.keepFileTime, b.keepFileTime);
    EXPECT_EQ(a.maxPatternSize, b.maxPatternSize);
    EXPECT_EQ(a.maxDisplayChars, b.maxDisplayChars);
    EXPECT_EQ(a.extractionFolder, b.extractionFolder);
    EXPECT_EQ(a.searchSubfolders, b.searchSubfolders);
    EXPECT_EQ(a.backupFolder, b.backupFolder);
    EXPECT_EQ(a.appendToOutputFile, b.appendToOutputFile);
    EXPECT_EQ(a.sortKey, b.sortKey);
    EXPECT_EQ(a.sortAscending, b.sortAscending);
    EXPECT_EQ(a.showProgressWindow, b.showProgressWindow);
    EXPECT_EQ(a.countAcrossFiles, b.countAcrossFiles);
    EXPECT_EQ(a.hitsOnOneLine, b.hitsOnOneLine);
    EXPECT_EQ(a.replaceProcessing, b.replaceProcessing);
    EXPECT_EQ(a.linePrefix, b.linePrefix);
    EXPECT_EQ(a.offsetPrefix, b.offsetPrefix);
    EXPECT_EQ(a.pagePrefix, b.pagePrefix);
    EXPECT_EQ(a.processBinaryFiles, b.processBinaryFiles);
    EXPECT_EQ(a.bufferSize, b.bufferSize);
    EXPECT_EQ(a.buffersPerFile, b.buffersPerFile);
    EXPECT_EQ(a.outputEncoding, b.outputEncoding);
    EXPECT_EQ(a.textAsUtf8, b.textAsUtf8);
}

// Every field away from its default, within the limits reading keeps.
CSearchOptions Unusual()
{
    CSearchOptions o;
    o.beforeHit = "[[";
    o.afterHit = "]]";
    o.outputFile = "/tmp/out put.txt";
    // 2 is the highest promptMode that reading accepts, as 3 is for outputEncoding. One more would
    // read back as the default, 0 or 1, and break the round trip.
    o.promptMode = 2;
    o.showStatistics = false;
    o.showFilesWithoutHits = true;
    o.showHitRows = false;
    o.showReplaceText = true;
    o.showFileDateAndSize = true;
    o.oneHit = true;
    o.filter.minSize = 10;
    o.filter.maxSize = 1000;
    o.filter.reverse = 1;
    o.filter.skipBits = 1;
    o.filter.ignoreBits = 32;
    // Only this date is set. beforeDate keeps what the constructor gave it, so the round trips
    // cover a date nobody has set as well.
    o.filter.afterDate = wxDateTime(1, wxDateTime::Feb, 2020);
    o.writeToBackupFolder = true;
    o.keepFileTime = true;
    // Has to stay at or below half of the bufferSize set further down, here 32768, or reading
    // would lower it.
    o.maxPatternSize = 1000;
    o.maxDisplayChars = 80;
    o.extractionFolder = "/tmp/members";
    o.searchSubfolders = true;
    o.backupFolder = "/tmp/backups";
    o.appendToOutputFile = true;
    o.sortKey = 3;
    o.sortAscending = false;
    o.showProgressWindow = false;
    o.countAcrossFiles = true;
    o.hitsOnOneLine = true;
    o.replaceProcessing = 2;
    // Each of the three prefixes has one integer conversion with the length l, the form reading
    // leaves unchanged. "L%05d: " would come back as "L%05ld: " and no longer compare equal.
    o.linePrefix = "L%05ld: ";
    o.offsetPrefix = "@%lX ";
    o.pagePrefix = "p.%ld ";
    o.processBinaryFiles = false;
    // A multiple of 4 and above both lower bounds seen in ClampTable, 1024 for counted buffers and
    // 32768 for whole files, so reading keeps it as it is.
    o.bufferSize = 65536;
    o.buffersPerFile = 3;
    o.outputEncoding = 3;
    o.textAsUtf8 = false;
    return o;
}

}  // namespace

// Pins the values of a record that has read no config. Other tests rest on them: ClampTable
// expects 102400, 300 and 512 where a key is absent.
TEST(SearchOptions, Defaults)
{
    const CSearchOptions o;
    EXPECT_EQ(o.beforeHit, "<");
    EXPECT_EQ(o.afterHit, ">");
    EXPECT_EQ(o.linePrefix, "Line %3ld - ");
    EXPECT_EQ(o.offsetPrefix, "Offset 0x%-6lx - ");
    EXPECT_EQ(o.pagePrefix, "Page %3ld - ");
    EXPECT_EQ(o.maxPatternSize, 300);
    EXPECT_EQ(o.maxDisplayChars, 512);
    EXPECT_EQ(o.bufferSize, 102400);
    EXPECT_EQ(o.buffersPerFile, 0);
    EXPECT_EQ(o.outputEncoding, 1);
    EXPECT_EQ(o.sortKey, 0);
    EXPECT_TRUE(o.sortAscending);
    EXPECT_TRUE(o.showStatistics);
    EXPECT_TRUE(o.showHitRows);
    EXPECT_TRUE(o.showProgressWindow);
    EXPECT_TRUE(o.processBinaryFiles);
    EXPECT_TRUE(o.textAsUtf8);
    EXPECT_FALSE(o.searchSubfolders);
    EXPECT_FALSE(o.filter.IsActive());
    // Together with the check above this shows that a non-zero ignoreBits does not by itself make
    // the filter active.
    EXPECT_EQ(o.filter.ignoreBits, 55u);
    EXPECT_FALSE(o.extractionFolder.empty());
    // The path is found at run time, so it is compared with a second call. This needs
    // GetPrivateTempDir to give the same folder each time within one process.
    EXPECT_EQ(o.extractionFolder, GetPrivateTempDir());
}

TEST(SearchOptions, ReadingTheWholeRecordGivesItBack)
{
    TempFolder dir;
    const CSearchOptions source = Unusual();
    {
        // The block ends the first config before the file is opened again, so the second one can
        // take its values only from the file.
        auto config = OpenConfig(dir.File("all.cfg"));
        WriteEveryKey(source, config.get());
        ASSERT_TRUE(SaveConfigFile(*config, dir.File("all.cfg")));
    }
    auto config = OpenConfig(dir.File("all.cfg"));
    CSearchOptions read;
    read.TransferConfig(config.get(), false);
    ExpectSame(read, source);
}

// The record itself stores only five keys (and the filter); the options sheet the others.
TEST(SearchOptions, WritingStoresItsOwnFiveKeysAndTheFilter)
{
    TempFolder dir;
    const CSearchOptions source = Unusual();
    {
        auto config = OpenConfig(dir.File("five.cfg"));
        CSearchOptions(source).TransferConfig(config.get(), true);
        ASSERT_TRUE(SaveConfigFile(*config, dir.File("five.cfg")));
    }
    auto config = OpenConfig(dir.File("five.cfg"));
    CSearchOptions read;
    read.TransferConfig(config.get(), false);

    // Starts from the defaults and takes over just what the record writes itself. A further field
    // of source coming through would show up: bufferSize must be 102400 here, not 65536.
    CSearchOptions expected;
    expected.searchSubfolders = source.searchSubfolders;
    expected.pagePrefix = source.pagePrefix;
    expected.buffersPerFile = source.buffersPerFile;
    expected.extractionFolder = source.extractionFolder;
    expected.textAsUtf8 = source.textAsUtf8;
    expected.filter = source.filter;
    ExpectSame(read, expected);

    // A missing key and a key that holds the default read back alike, so ExpectSame cannot tell
    // them apart. Asking for the entries themselves can.
    EXPECT_FALSE(config->HasEntry(OptionKeys::BeforeHit));
    EXPECT_FALSE(config->HasEntry(OptionKeys::BufferSize));
    EXPECT_TRUE(config->HasEntry(OptionKeys::UnzipDir));
}

TEST(SearchOptions, MissingKeysKeepTheValuesHeld)
{
    TempFolder dir;
    auto config = OpenConfig(dir.File("empty.cfg"));
    // The record already holds unusual values, so a field that falls back to its default is
    // noticed: maxDisplayChars has to stay 80 instead of returning to 512.
    CSearchOptions read = Unusual();
    read.TransferConfig(config.get(), false);
    CSearchOptions expected = Unusual();
    // Except the extraction folder, which falls back to the temporary folder, and the filter's
    // reverse switch, which the filter reads as off when its key is missing.
    expected.extractionFolder = GetPrivateTempDir();
    // Unusual sets this to 1. The sizes, bits and dates of the filter are expected to keep their
    // values.
    expected.filter.reverse = 0;
    ExpectSame(read, expected);
}

TEST(SearchOptions, EmptyUnzipDirIsTheTemporaryFolderAndWritingStoresIt)
{
    TempFolder dir;
    auto config = OpenConfig(dir.File("unzip.cfg"));
    // The entry exists but is empty, which must count like a missing one: the held "/somewhere"
    // gives way to the temporary folder.
    config->Write(OptionKeys::UnzipDir, wxString());
    CSearchOptions o;
    o.extractionFolder = "/somewhere";
    o.TransferConfig(config.get(), false);
    EXPECT_EQ(o.extractionFolder, GetPrivateTempDir());
    o.TransferConfig(config.get(), true);
    // The fallback passed to Read is empty, so an entry that was not written could not pass for
    // the folder.
    EXPECT_EQ(config->Read(OptionKeys::UnzipDir, wxString()), GetPrivateTempDir());
}

// Each row stores up to four numbers and reads them into a default record. The buffer is rounded
// down to a multiple of 4 (40003 gives 40000), raised to a minimum and cut at kMaxBufferSize.
TEST(SearchOptions, ClampTable)
{
    struct {
        const char* name;
        const char* bufferSize;  // null: no key
        // Null and "0" both mean whole files, where the smallest buffer is 32768; with a count
        // such as "2" it is 1024. So "1000" ends as either of the two.
        const char* buffersPerFile;
        const char* maxRegExpr;
        const char* maxDisplayChars;
        int32_t expectedBuffer;
        // Limited to half of the buffer after that has been clamped: a buffer of 100 becomes
        // 32768, so 20000 becomes 16384.
        int32_t expectedRegExpr;
        // Kept within 2 to 1000000. Text that is no number counts as a missing key and leaves 512.
        int32_t expectedDisplay;
    } cases[] = {
        {"defaults", nullptr, nullptr, nullptr, nullptr, 102400, 300, 512},
        {"small buffer, whole files", "1000", nullptr, nullptr, nullptr, 32768, 300, 512},
        {"small buffer, counted blocks", "1000", "2", nullptr, nullptr, 1024, 300, 512},
        {"4096, whole files", "4096", "0", nullptr, nullptr, 32768, 300, 512},
        {"pattern above half", nullptr, nullptr, "60000", nullptr, 102400, 51200, 512},
        {"pattern above half of the raised minimum", "100", "0", "20000", nullptr, 32768, 16384, 512},
        {"absurd buffer", "99999999999", nullptr, nullptr, nullptr, kMaxBufferSize, 300, 512},
        {"just above the bound", "67108865", nullptr, nullptr, nullptr, kMaxBufferSize, 300, 512},
        {"odd buffer", "40001", nullptr, nullptr, nullptr, 40000, 300, 512},
        {"not a multiple of 4", "40003", nullptr, nullptr, nullptr, 40000, 300, 512},
        {"negative buffer", "-5", nullptr, nullptr, nullptr, 32768, 300, 512},
        {"display 0", nullptr, nullptr, nullptr, "0", 102400, 300, 2},
        {"display negative", nullptr, nullptr, nullptr, "-40", 102400, 300, 2},
        {"display huge", nullptr, nullptr, nullptr, "5000000", 102400, 300, 1000000},
        {"display in range", nullptr, nullptr, nullptr, "100", 102400, 300, 100},
        {"display not a number", nullptr, nullptr, nullptr, "lots", 102400, 300, 512},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        auto config = OpenConfig(dir.File("clamp.cfg"));
        // The values are written as strings, so the table can hold "lots" and numbers beyond 32
        // bits such as 99999999999.
        if (c.bufferSize) config->Write(OptionKeys::BufferSize, c.bufferSize);
        if (c.buffersPerFile) config->Write(OptionKeys::NumBuffersToProcess, c.buffersPerFile);
        if (c.maxRegExpr) config->Write(OptionKeys::MaxRegExpr, c.maxRegExpr);
        if (c.maxDisplayChars) config->Write(OptionKeys::MaxDisplayChars, c.maxDisplayChars);
        CSearchOptions o;
        o.TransferConfig(config.get(), false);
        EXPECT_EQ(o.bufferSize, c.expectedBuffer) << c.name;
        EXPECT_EQ(o.maxPatternSize, c.expectedRegExpr) << c.name;
        EXPECT_EQ(o.maxDisplayChars, c.expectedDisplay) << c.name;
        // Must hold in each row, and depends on the buffer being clamped first: half of the
        // unclamped 100 would cut 20000 to 50.
        EXPECT_LE(o.maxPatternSize, o.bufferSize / 2) << c.name;
    }
}

TEST(SearchOptions, EnumerationsOutOfRangeReadAsTheirDefault)
{
    struct {
        const char* key;
        long value;
        // A pointer to member picks the field a row checks, so one loop serves three different
        // keys.
        int32_t CSearchOptions::*field;
        int32_t expected;
    } cases[] = {
        {OptionKeys::PromptFlag, 2, &CSearchOptions::promptMode, 2},
        {OptionKeys::PromptFlag, 3, &CSearchOptions::promptMode, 0},
        {OptionKeys::PromptFlag, -1, &CSearchOptions::promptMode, 0},
        {OptionKeys::OutputEncoding, 0, &CSearchOptions::outputEncoding, 0},
        {OptionKeys::OutputEncoding, 3, &CSearchOptions::outputEncoding, 3},
        {OptionKeys::OutputEncoding, 4, &CSearchOptions::outputEncoding, 1},
        {OptionKeys::OutputEncoding, -7, &CSearchOptions::outputEncoding, 1},
        {OptionKeys::ReplaceProcessing, 1, &CSearchOptions::replaceProcessing, 1},
        {OptionKeys::ReplaceProcessing, 9, &CSearchOptions::replaceProcessing, 0},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        auto config = OpenConfig(dir.File("enum.cfg"));
        config->Write(c.key, c.value);
        CSearchOptions o;
        // No row expects one of these held values. A stored value out of range must therefore give
        // the default, unlike a missing key, which leaves the held value alone.
        o.promptMode = 1;
        o.outputEncoding = 2;
        o.replaceProcessing = 2;
        o.TransferConfig(config.get(), false);
        EXPECT_EQ(o.*c.field, c.expected) << c.key << " " << c.value;
    }
}

// A prefix is the format for one number, so a second conversion, "%s" or "%n" would ask for an
// argument that is not there or has another type. Accepted conversions get the length l, as
// "%hhx:" becomes "%lx:", and "%%" is not counted. "%*d" is refused because its width would take
// an argument of its own.
TEST(SearchOptions, PrefixesTakeExactlyOneIntegerConversion)
{
    struct {
        const char* value;
        const char* expected;  // null: the default
    } cases[] = {
        {"Line %3ld - ", "Line %3ld - "},
        {"Line %3d - ", "Line %3ld - "},
        {"%lld:", "%ld:"},
        {"%hhx:", "%lx:"},
        {"100%% at %-6lX", "100%% at %-6lX"},
        {"#%05lu", "#%05lu"},
        {"no conversion", nullptr},
        {"%s", nullptr},
        {"%ld %ld", nullptr},
        {"%n", nullptr},
        {"%ln", nullptr},
        {"%*d", nullptr},
        {"%.*d", nullptr},
        {"%1000d", nullptr},
        {"%.9999d", nullptr},
        {"%f", nullptr},
        {"trailing %", nullptr},
        {"%", nullptr},
        {"", nullptr},
    };
    const char* keys[] = {OptionKeys::LinePrefix, OptionKeys::BinaryPrefix, OptionKeys::PagePrefix};
    for (const auto& c : cases) {
        TempFolder dir;
        auto config = OpenConfig(dir.File("prefix.cfg"));
        for (const char* key : keys) config->Write(key, wxString(c.value));
        CSearchOptions o;
        // "held" is no valid prefix and no default, so a rejected value that merely left the field
        // alone would be noticed.
        o.linePrefix = o.offsetPrefix = o.pagePrefix = "held";
        o.TransferConfig(config.get(), false);
        const CSearchOptions defaults;
        // Each key falls back to its own default: "%s" gives "Line %3ld - " here, "Offset 0x%-6lx
        // - " and "Page %3ld - " in the next two checks.
        EXPECT_EQ(o.linePrefix, c.expected ? wxString(c.expected) : defaults.linePrefix) << c.value;
        EXPECT_EQ(o.offsetPrefix, c.expected ? wxString(c.expected) : defaults.offsetPrefix) << c.value;
        EXPECT_EQ(o.pagePrefix, c.expected ? wxString(c.expected) : defaults.pagePrefix) << c.value;
    }
}

TEST(SearchOptions, AssignMakesAnIndependentCopy)
{
    const CSearchOptions source = Unusual();
    CSearchOptions copy;
    copy.Assign(source);
    ExpectSame(copy, source);
    // Changes a string, a member of the nested filter and a plain number in the copy; source must
    // keep its own of each kind.
    copy.beforeHit = "changed";
    copy.filter.minSize = 99;
    copy.bufferSize = 40000;
    EXPECT_EQ(source.beforeHit, "[[");
    EXPECT_EQ(source.filter.minSize, 10u);
    EXPECT_EQ(source.bufferSize, 65536);

    CSearchOptions self = Unusual();
    // The result is compared with a fresh Unusual(), because comparing self with itself would pass
    // even if the assignment had emptied it.
    self.Assign(self);
    ExpectSame(self, Unusual());

    // Copy construction is a separate path from Assign, and WriteEveryKey relies on it.
    const CSearchOptions constructed(source);
    ExpectSame(constructed, source);
}
