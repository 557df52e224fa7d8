/*
 * Builds a zip of four files and a gzip file of one in a temporary folder, registers both with a
 * reporter, and checks which of their members AddArchiveMembers puts in a file array. SetUp has to
 * register the archives first, because Add works from the records held by the reporter. Each check
 * compares display names cut down to "archive | member", in order, and the table of cases also
 * compares the returned sum of sizes. No search or replace is run.
 */
#include <gtest/gtest.h>

#include <utime.h>

#include <functional>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/zstream.h>

#include "ReplaceRunUtil.h"
#include "filemodel/ArchiveData.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileFilter.h"
#include "run/ArchiveMembers.h"

// The members of archives that the masks let through are also put to the file filter, with the
// size and time their archive records for them.

namespace {

// Midday keeps a member's time half a day away from the midnights used as filter limits, so the
// two-second steps of zip times cannot move it across one.
wxDateTime Noon(int day, wxDateTime::Month month, int year)
{
    return wxDateTime(wxDateTime::wxDateTime_t(day), month, year, 12);
}

// With no hour given wxDateTime takes 0, the first moment of the day. A limit of 1 January 2021
// therefore parts the whole of 2020 from what follows.
wxDateTime Midnight(int day, wxDateTime::Month month, int year)
{
    return wxDateTime(wxDateTime::wxDateTime_t(day), month, year);
}

class ArchiveFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.extractionFolder = dir.Path();
        reporter.SetOptions(&options);
        // A zip, its members of known sizes and times, one in a folder, one the masks leave out.
        {
            // The inner block ends the life of both streams, so the file is complete and closed
            // before GetFileInfo looks at it.
            wxFileOutputStream file(dir.File("pack.zip"));
            wxZipOutputStream zip(file);
            const struct {
                const char* name;
                size_t size;
                wxDateTime time;
            } members[] = {
                {"a.txt", 10, Noon(10, wxDateTime::Jan, 2020)},
                {"b.txt", 1000, Noon(15, wxDateTime::Jun, 2020)},
                {"d/c.txt", 100, Noon(1, wxDateTime::Mar, 2021)},
                {"d/e.log", 500, Noon(1, wxDateTime::Jul, 2020)},
            };
            zip.PutNextDirEntry("d/", Noon(1, wxDateTime::Jul, 2020));
            for (const auto& m : members) {
                ASSERT_TRUE(zip.PutNextEntry(m.name, m.time));
                const std::string content(m.size, 'z');
                zip.Write(content.data(), content.size());
            }
            // Close writes the zip's central directory, which is what lists the members.
            ASSERT_TRUE(zip.Close());
        }
        // A .gz of 5000 bytes that compress to a few dozen: its member's size is the one its
        // trailer records, its time the file's.
        {
            wxFileOutputStream file(dir.File("notes.txt.gz"));
            // wxZLIB_GZIP asks for a gzip header and trailer in place of zlib's own, and -1 for
            // the default compression level.
            wxZlibOutputStream gz(file, -1, wxZLIB_GZIP);
            const std::string content(5000, 'n');
            gz.Write(content.data(), content.size());
            ASSERT_TRUE(gz.Close());
        }
        // The time is set after the stream is closed, as a later write would change it again, and
        // before GetFileInfo reads it for the record.
        const time_t gzTime = Noon(1, wxDateTime::Aug, 2020).GetTicks();
        const utimbuf times = {gzTime, gzTime};
        ASSERT_EQ(utime(dir.File("notes.txt.gz").fn_str(), &times), 0);
        // The order here is the order in which the expected lists name the members: those of
        // pack.zip, then notes.txt.
        for (const char* archive : {"pack.zip", "notes.txt.gz"}) {
            FileInfo info;
            ASSERT_TRUE(GetFileInfo(dir.File(archive), info));
            auto* record = new CFileData(dir.File(archive), info);
            record->rootLength = int(dir.Path().length());
            reporter.GetArchives().Add(record);
        }
    }

    // The members added, as "archive | member", and the sum of their sizes.
    std::pair<std::vector<wxString>, uint64_t> Add(const CFileFilter* filter, const wxString& masks = "*.txt")
    {
        CFileArray files;
        const uint64_t total = AddArchiveMembers(reporter, masks, files, filter);
        std::vector<wxString> names;
        // The extra 1 drops the slash after the folder, so "<folder>/pack.zip | a.txt" becomes
        // "pack.zip | a.txt".
        for (const CFileData* f : files) names.push_back(f->GetDisplayName().substr(dir.Path().length() + 1));
        return {names, total};
    }

    TempFolder dir;
    CSearchOptions options;
    CRunReporter reporter;
};

// The totals are sums of recorded sizes: 10 + 1000 + 100 + 5000 = 6110 when all four .txt members
// pass. The 500 bytes of d/e.log are in none of them, because the default mask leaves it out.
TEST_F(ArchiveFilterTest, AnActiveFilterSelectsMembersBySizeAndTime)
{
    struct Case {
        const char* name;
        // An empty function makes the loop pass a null filter, while a function that does nothing
        // passes a default one. Both must select the same members.
        std::function<void(CFileFilter&)> set;
        std::vector<const char*> members;
        uint64_t total;
    };
    const std::vector<Case> cases = {
        {"no filter", nullptr, {"a.txt", "b.txt", "d/c.txt", "notes.txt"}, 6110},
        {"inactive filter", [](CFileFilter&) {}, {"a.txt", "b.txt", "d/c.txt", "notes.txt"}, 6110},
        {"at least 50 bytes", [](CFileFilter& f) { f.minSize = 50; }, {"b.txt", "d/c.txt", "notes.txt"},
         6100},
        {"at most 500 bytes", [](CFileFilter& f) { f.maxSize = 500; }, {"a.txt", "d/c.txt"}, 110},
        {"written from June 2020", [](CFileFilter& f) { f.afterDate = Midnight(1, wxDateTime::Jun, 2020); },
         {"b.txt", "d/c.txt", "notes.txt"}, 6100},
        {"written in 2020", [](CFileFilter& f) { f.beforeDate = Midnight(1, wxDateTime::Jan, 2021); },
         {"a.txt", "b.txt", "notes.txt"}, 6010},
        {"from June to December 2020",
         [](CFileFilter& f) {
             // a.txt of January 2020 falls before the range and d/c.txt of March 2021 after it,
             // which leaves 1000 + 5000 = 6000.
             f.afterDate = Midnight(1, wxDateTime::Jun, 2020);
             f.beforeDate = Midnight(1, wxDateTime::Jan, 2021);
         },
         {"b.txt", "notes.txt"}, 6000},
        {"sizes reversed: skip between 50 and 2000",
         [](CFileFilter& f) {
             // Reversed, the range says what to leave out: 1000 and 100 lie between 50 and 2000
             // and go, 10 and 5000 stay, which makes 5010.
             f.reverse = 1;
             f.minSize = 50;
             f.maxSize = 2000;
         },
         {"a.txt", "notes.txt"}, 5010},
        {"read-only files skipped: members are never read-only",
         [](CFileFilter& f) {
             // The read-only bit is the one tested bit kept out of ignoreBits, so it alone is
             // looked at.
             f.ignoreBits = CFileFilter::TestedBits & ~uint32_t(FileAttrReadOnly);
             f.skipBits = FileAttrReadOnly;
         },
         {"a.txt", "b.txt", "d/c.txt", "notes.txt"}, 6110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileFilter filter;
        if (c.set) c.set(filter);
        const auto [names, total] = Add(c.set ? &filter : nullptr);
        std::vector<wxString> expected;
        for (const char* member : c.members)
            expected.push_back(wxString(member) == "notes.txt" ? wxString("notes.txt.gz | notes.txt")
                                                                : "pack.zip | " + wxString(member));
        EXPECT_EQ(names, expected);
        EXPECT_EQ(total, c.total);
    }
}

// The masks and the filter both apply: a member must pass the two.
TEST_F(ArchiveFilterTest, MasksAndFilterTogether)
{
    CFileFilter filter;
    // Of the sizes 10, 1000, 100, 500 and 5000, the last two and 1000 reach 200.
    filter.minSize = 200;
    EXPECT_EQ(Add(&filter, "*.*").first,
              std::vector<wxString>({"pack.zip | b.txt", "pack.zip | d/e.log", "notes.txt.gz | notes.txt"}));
    // "~d/" excludes the folder, so d/e.log drops out although its 500 bytes pass the filter.
    EXPECT_EQ(Add(&filter, "*.*;~d/").first,
              std::vector<wxString>({"pack.zip | b.txt", "notes.txt.gz | notes.txt"}));
}

}  // namespace
