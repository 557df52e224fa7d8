/*
 * Checks file records, the list that owns them, size and date formatting, and the text taken from
 * PDF files. Tests that touch the disk use a fixture that creates a fresh folder, fills it through
 * one helper and removes it afterwards. A second fixture builds on it and redirects the runtime
 * directory first, because the base setup already asks for the temporary folder. Typically a test
 * makes a file with known bytes and mode, loads it into a record, acts on it and compares the
 * record with the disk. Tests without files set the record's fields by hand.
 */
#include "filemodel/FileData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "filemodel/FileArray.h"
#include "platform/FileInfo.h"
#include "platform/TempDir.h"

namespace {

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const wxString& path)
{
    std::ifstream in(PathToBytes(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and afterwards the
        // pattern holds the real folder name.
        std::string pattern = PathToBytes(GetPrivateTempDir()) + "/filedata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = PathFromBytes(pattern);
    }
    void TearDown() override { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }

    // Creates or overwrites a file in the test's folder and returns its full path. An existing
    // file of that name must still be writable by its owner, or an ordinary user cannot replace
    // the content.
    wxString Make(const wxString& name, const std::string& content, mode_t mode = 0644)
    {
        const wxString path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the mode changes. Setting the mode afterwards also gets round the umask and
        // allows files that end up read-only.
        std::ofstream(PathToBytes(path), std::ios::binary) << content;
        EXPECT_EQ(chmod(PathToBytes(path).c_str(), mode), 0);
        return path;
    }

    // Masks off the file type and keeps the permission bits together with setuid, setgid and
    // sticky, which the mode tests compare too.
    static mode_t ModeOf(const wxString& path)
    {
        struct stat st;
        EXPECT_EQ(stat(PathToBytes(path).c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    wxString dir;
};

// Pins the defaults that other tests rely on: a record never loaded has absent attributes, which
// differ from 0, the value of an ordinary writable file.
TEST(FileData, EmptyRecord)
{
    CFileData f;
    EXPECT_TRUE(f.path.empty());
    EXPECT_TRUE(f.contentPath.empty());
    EXPECT_FALSE(f.creationTime.IsValid());
    EXPECT_FALSE(f.lastAccessTime.IsValid());
    EXPECT_FALSE(f.lastWriteTime.IsValid());
    EXPECT_EQ(f.size, 0u);
    EXPECT_EQ(f.rootLength, 0);
    EXPECT_EQ(f.namePosition, 0);
    EXPECT_EQ(f.attributes, FileAttrAbsent);
    EXPECT_FALSE(f.writable);
    EXPECT_FALSE(f.isDirectory);
    EXPECT_FALSE(f.mode.has_value());
    EXPECT_FALSE(f.IsNormalFile());
}

TEST(FileData, PathParts)
{
    CFileData f;
    f.path = "/home/u/src/lib/a.txt";
    f.rootLength = 11; // "/home/u/src"
    // Index of the slash before "a.txt": 11 characters of root plus 4 for "/lib". Both the
    // relative path and the name part therefore begin with a slash.
    f.namePosition = 15;
    EXPECT_EQ(f.GetFullPath(), "/home/u/src/lib/a.txt");
    EXPECT_EQ(f.GetRelativePath(), "/lib/a.txt");
    EXPECT_EQ(f.GetNamePart(), "/a.txt");
    EXPECT_EQ(f.GetRootDir(), "/home/u/src");
    EXPECT_EQ(f.GetDisplayName(), f.path);
    EXPECT_TRUE(f.GetArchivePath().empty());
    EXPECT_FALSE(f.IsReplacementFor(nullptr));
}

TEST_F(FileDataTest, RecordFromPathAndFileInfo)
{
    // The size and the 0640 mode are unlike any default, so a field that was not filled in would
    // show.
    const wxString path = Make("data.bin", std::string(1500, 'x'), 0640);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(path, info));
    const CFileData f(path, info);
    EXPECT_EQ(f.path, path);
    EXPECT_EQ(f.size, 1500u);
    EXPECT_TRUE(f.writable);
    EXPECT_FALSE(f.isDirectory);
    EXPECT_EQ(f.attributes, 0u);
    EXPECT_TRUE(f.lastWriteTime.IsValid());
    EXPECT_TRUE(f.lastAccessTime.IsValid());
    // Not every file system reports a birth time, so the expectation follows what the system call
    // delivered.
    EXPECT_EQ(f.creationTime.IsValid(), info.hasBirthTime);
    EXPECT_EQ(f.lastWriteTime, TimespecToDateTime(info.writeTime));
    // wxDateTime holds milliseconds only. The separate stamp must carry the full nanoseconds.
    ASSERT_TRUE(f.lastWriteStamp.has_value());
    EXPECT_EQ(f.lastWriteStamp->tv_nsec, info.writeTime.tv_nsec);
    ASSERT_TRUE(f.mode.has_value());
    EXPECT_EQ(*f.mode & 07777, mode_t(0640));
    EXPECT_EQ(f.rootLength, 0);
    EXPECT_EQ(f.namePosition, 0);

    // A FileInfo without data leaves the record as if empty: even the path passed in is not
    // stored.
    const CFileData absent("/somewhere", FileInfo());
    EXPECT_TRUE(absent.path.empty());
    EXPECT_EQ(absent.attributes, FileAttrAbsent);
}

TEST_F(FileDataTest, IsNormalFile)
{
    const wxString plain = Make("plain.txt", "x");
    const wxString locked = Make("locked.txt", "x", 0444);
    const wxString dotfile = Make(".hidden", "x");
    struct Case {
        const char* what;
        wxString path;
        bool normal;
        bool writable;
    };
    // A normal file here is both writable and not hidden; each of the two failing cases breaks
    // just one of these conditions.
    const Case cases[] = {
        {"normal file", plain, true, true},
        // Read-only is the owner's write bit, for root as for anybody.
        {"0444 file", locked, false, false},
        {"dotfile", dotfile, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileData f;
        ASSERT_TRUE(f.SetFromPath(c.path));
        EXPECT_EQ(f.IsNormalFile(), c.normal);
        EXPECT_EQ(f.writable, c.writable);
    }
    // Setting the path alone reads nothing from disk. The attributes stay absent, so the record is
    // not normal although the file itself is.
    CFileData absent;
    absent.path = plain;
    EXPECT_FALSE(absent.IsNormalFile());
}

TEST_F(FileDataTest, NormalAttributeThenRestoreGivesBackTheExactMode)
{
    // The modes cover read-only, no bits at all, an owner write bit already present, and setgid.
    // For example 0444 must become 0644 and 02500 must become 02700, then each must return to its
    // first value.
    for (const mode_t mode : {mode_t(0444), mode_t(0), mode_t(0604), mode_t(02500)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const wxString path = Make("f.txt", "x", mode);
        CFileData f;
        ASSERT_TRUE(f.SetFromPath(path));
        // Copied before the change, so the restore does not depend on what SetNormalAttribute
        // leaves in the record's own mode.
        const std::optional<mode_t> remembered = f.mode;
        ASSERT_TRUE(f.SetNormalAttribute());
        EXPECT_EQ(ModeOf(path), mode | S_IWUSR);
        CFileData now;
        ASSERT_TRUE(now.SetFromPath(path));
        EXPECT_TRUE(now.writable);
        ASSERT_TRUE(f.SetAttributes(remembered));
        EXPECT_EQ(ModeOf(path), mode);
        // The next round writes the same file name again. Left at 0444, the file could not be
        // opened for writing by an ordinary user.
        chmod(PathToBytes(path).c_str(), 0600);
    }
    // This record was never loaded, so its mode is empty. Restoring an unknown mode must fail and
    // leave the file's 0640 alone.
    CFileData unknown;
    unknown.path = Make("g.txt", "x", 0640);
    EXPECT_FALSE(unknown.SetAttributes(unknown.mode));
    EXPECT_EQ(ModeOf(unknown.path), mode_t(0640));
}

// The result is true for a read-only file, whose owner write bit gets set, and for a dotfile,
// which stays as it is. It is false for a plain writable file, a missing one and a folder.
TEST_F(FileDataTest, ClearSpecialAttributes)
{
    const wxString locked = Make("locked.txt", "x", 0444);
    EXPECT_TRUE(ClearSpecialAttributes(locked));
    EXPECT_EQ(ModeOf(locked), mode_t(0644));
    // Hidden is the name: nothing to change, and nothing stands in the way of writing.
    const wxString dotfile = Make(".rc", "x", 0600);
    EXPECT_TRUE(ClearSpecialAttributes(dotfile));
    EXPECT_EQ(ModeOf(dotfile), mode_t(0600));
    EXPECT_FALSE(ClearSpecialAttributes(Make("plain", "x", 0640)));
    EXPECT_FALSE(ClearSpecialAttributes(dir + "/missing"));
    // The folder lacks the owner's write bit just as the locked file did, so the refusal must come
    // from its being a folder.
    ASSERT_EQ(mkdir(PathToBytes(dir + "/folder").c_str(), 0555), 0);
    EXPECT_FALSE(ClearSpecialAttributes(dir + "/folder"));
    EXPECT_EQ(ModeOf(dir + "/folder"), mode_t(0555));
}

TEST_F(FileDataTest, SetFromPathOnAMissingFile)
{
    CFileData f;
    // Loads a real file first, so that the failing call below has old values to clear or to keep:
    // 5 bytes and the read-only attribute.
    ASSERT_TRUE(f.SetFromPath(Make("was-here.txt", "12345", 0444)));
    f.rootLength = 3;
    // A failed load resets the path, times and flags but not the whole record. Callers must go by
    // the return value, since the old size survives.
    EXPECT_FALSE(f.SetFromPath(dir + "/missing.txt"));
    EXPECT_TRUE(f.path.empty());
    EXPECT_FALSE(f.creationTime.IsValid());
    EXPECT_FALSE(f.lastAccessTime.IsValid());
    EXPECT_FALSE(f.lastWriteTime.IsValid());
    EXPECT_FALSE(f.lastWriteStamp.has_value());
    EXPECT_FALSE(f.writable);
    EXPECT_FALSE(f.isDirectory);
    // Size and attributes keep what they held.
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attributes, uint32_t(FileAttrReadOnly));
    EXPECT_EQ(f.rootLength, 3);
}

TEST_F(FileDataTest, SetFromPathOnAFolder)
{
    CFileData f;
    ASSERT_TRUE(f.SetFromPath(dir));
    EXPECT_TRUE(f.isDirectory);
    // Masked, because other attribute bits may be set beside the directory bit.
    EXPECT_EQ(f.attributes & FileAttrDirectory, uint32_t(FileAttrDirectory));
}

TEST_F(FileDataTest, RefreshSizeReadsTheFileOnDisk)
{
    const wxString path = Make("grow.txt", "abc");
    CFileData f;
    ASSERT_TRUE(f.SetFromPath(path));
    // Appends 4 bytes behind the record's back. The size stays 3 until RefreshSize asks the disk
    // again and gets 7.
    std::ofstream(PathToBytes(path), std::ios::app) << "defg";
    EXPECT_EQ(f.size, 3u);
    EXPECT_TRUE(f.RefreshSize());
    EXPECT_EQ(f.size, 7u);
    // When the file cannot be found, the refresh reports failure and keeps the last known size
    // instead of setting 0.
    f.path = dir + "/gone";
    EXPECT_FALSE(f.RefreshSize());
    EXPECT_EQ(f.size, 7u);
}

TEST(FileData, FormatFileSizeBoundaries)
{
    struct Case {
        uint64_t size;
        const char* text;
    };
    // The steps are not alike: 1024 and 1048576 already switch to KB and MB, but 1073741824 is
    // still shown in MB and GB starts one byte later. GB is the largest unit, so 5 << 40 gives
    // 5120.00 GB. Just below a step, rounding gives 1024.00 KB.
    const Case cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},
        {1024, "1.00 KB"},       {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},    {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"}, {uint64_t(5) << 40, "5120.00 GB"},
    };
    for (const Case& c : cases) {
        wxString text = "size: %%size%%";
        FormatFileSize(text, "%%size%%", c.size);
        EXPECT_EQ(text, wxString("size: ") + c.text) << c.size;
    }
    // Each occurrence of the placeholder is replaced, with case respected, so "<s>" stays.
    wxString twice = "<S> and <s> and <S>";
    FormatFileSize(twice, "<S>", 2048);
    EXPECT_EQ(twice, "2.00 KB and <s> and 2.00 KB");
    wxString untouched = "nothing";
    // An empty placeholder must leave the text alone; it has no place where a size could go.
    FormatFileSize(untouched, wxString(), 5);
    EXPECT_EQ(untouched, "nothing");
}

TEST(FileData, FormatFileDateAndTime)
{
    const wxDateTime t(15, wxDateTime::Mar, 2024, 13, 45, 30);
    // %x and %X depend on the locale, so the expected text comes from the same formatter and not
    // from a literal. An invalid time gives an empty string.
    EXPECT_EQ(FormatFileDate(t), t.Format("%x"));
    EXPECT_EQ(FormatFileTime(t), t.Format("%X"));
    EXPECT_FALSE(FormatFileDate(t).empty());
    EXPECT_TRUE(FormatFileDate(wxDateTime()).empty());
    EXPECT_TRUE(FormatFileTime(wxDateTime()).empty());
}

// Counts its own destruction, to see that the list owns its records.
struct CountedFile : CFileData {
    explicit CountedFile(int* counter) : counter(counter) {}
    // Overrides a virtual destructor, so deleting through a CFileData pointer still reaches the
    // count.
    ~CountedFile() override { ++*counter; }
    int* counter;
};

TEST(FileArray, OwnsItsRecordsAndSkipsNullSlots)
{
    // Declared outside the inner block, because the list's destructor still writes to it when the
    // block ends.
    int destroyed = 0;
    {
        CFileArray files;
        files.Add(new CountedFile(&destroyed));
        files.Add(nullptr);
        files.Add(new CountedFile(&destroyed));
        // Two records and one null slot: the null must be passed over and the count must be 2. The
        // record added afterwards shows that a cleared list can be used again and frees its
        // content on destruction.
        files.Clear();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(files.GetCount(), 0u);
        files.Add(new CountedFile(&destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(FileArray, FindByRelativePathIsExact)
{
    CFileArray files;
    // A null slot in front, so each search has to step over it.
    files.Add(nullptr);
    // Returns the raw pointer only to compare identities; the list owns the record.
    auto add = [&](const char* path) {
        auto* f = new CFileData;
        f->path = path;
        files.Add(f);
        return f;
    };
    CFileData* lower = add("/data/out.txt");
    CFileData* upper = add("/data/OUT.txt");
    CFileData* longer = add("/data/out.txt.bak");
    EXPECT_EQ(files.FindByRelativePath("/data/out.txt", 0), lower);
    EXPECT_EQ(files.FindByRelativePath("/data/OUT.txt", 0), upper);
    // The number is the root length to skip: "/data" has 5 characters, leaving "/out.txt.bak" to
    // compare. The whole remainder must match with its case, so neither "/Out.txt" nor the prefix
    // "/data/out" finds anything.
    EXPECT_EQ(files.FindByRelativePath("/out.txt.bak", 5), longer);
    EXPECT_EQ(files.FindByRelativePath("/out.txt", 5), lower);
    EXPECT_EQ(files.FindByRelativePath("/Out.txt", 5), nullptr);
    EXPECT_EQ(files.FindByRelativePath("/data/out", 0), nullptr);
    // An offset past the end of each path finds nothing, even with an empty search text that would
    // otherwise equal an empty remainder.
    EXPECT_EQ(files.FindByRelativePath("", 100), nullptr);
}

// PDF text goes through the library beside the program. Each test gets a private temporary
// folder of its own, so files left behind are seen even while other tests run.
class PdfTextTest : public FileDataTest {
protected:
    // Order matters: the variable must be redirected before the base SetUp, which creates its
    // folder under GetPrivateTempDir.
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntimeDir = old;
        std::string pattern = "/tmp/qm-pdftest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtimeDir = pattern;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        // Proves that the temporary folder follows the changed variable. A path remembered from an
        // earlier test would fail here.
        ASSERT_EQ(PathToBytes(wxFileName(GetPrivateTempDir()).GetPath()), runtimeDir);
        FileDataTest::SetUp();
    }
    // Undoes SetUp in reverse: the inner folder goes first, and the runtime folder that contains
    // it last.
    void TearDown() override
    {
        FileDataTest::TearDown();
        if (savedRuntimeDir)
            setenv("XDG_RUNTIME_DIR", savedRuntimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        wxFileName::Rmdir(PathFromBytes(runtimeDir), wxPATH_RMDIR_RECURSIVE);
    }

    // The bytes of a PDF with two pages. A missing fixture gives an empty string, which then fails
    // in the tests that expect text.
    static std::string Fixture()
    {
        std::ifstream in(QM_FIXTURES "/two-pages.pdf", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Empty when the variable was not set at all, so TearDown can tell that from a variable set to
    // an empty value.
    std::optional<std::string> savedRuntimeDir;
    std::string runtimeDir;

    // Temporary text files in the process's own temporary folder.
    static int CountPdfTemps()
    {
        int n = 0;
        DIR* d = opendir(PathToBytes(GetProcessTempDir()).c_str());
        // rfind with position 0 can match only at the start, so this counts names that begin with
        // "pdf".
        while (dirent* e = readdir(d))
            n += std::string(e->d_name).rfind("pdf", 0) == 0;
        closedir(d);
        return n;
    }
};

TEST_F(PdfTextTest, TwoPagesGiveTextWithAFormFeedBetween)
{
    CFileData f;
    // The extension is in capitals on purpose, since recognition ignores case.
    ASSERT_TRUE(f.SetFromPath(Make("Report.PDF", Fixture())));
    EXPECT_TRUE(f.PrepareContent(nullptr));
    ASSERT_FALSE(f.contentPath.empty());
    EXPECT_EQ(wxFileName(f.contentPath).GetPath(), GetProcessTempDir());
    struct stat st;
    ASSERT_EQ(stat(PathToBytes(f.contentPath).c_str(), &st), 0);
    // Extracted text can be as private as its source, so only the owner may read or write it.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    const std::string text = ReadBytes(f.contentPath);
    // The text starts with the UTF-8 byte order mark.
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const size_t first = text.find("First page"), ff = text.find('\f'), second = text.find("Second page");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(ff, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, ff);
    EXPECT_LT(ff, second);
    // The form feed separates pages and does not end them: two pages give exactly one.
    EXPECT_EQ(text.find('\f', ff + 1), std::string::npos);

    // Kept apart because ReleaseContent clears contentPath, and the test still has to see that the
    // file is gone.
    const wxString textPath = f.contentPath;
    EXPECT_TRUE(f.ReleaseContent(false, wxString()));
    EXPECT_TRUE(f.contentPath.empty());
    EXPECT_FALSE(wxFileName::FileExists(textPath));
    // A second release with nothing left to delete succeeds too, so callers need not track whether
    // they released.
    EXPECT_TRUE(f.ReleaseContent(false, wxString()));
}

TEST_F(PdfTextTest, OnlyPdfNamesAreConverted)
{
    // Each case gets the same valid PDF bytes, so the name alone decides. A bare ".pdf" counts,
    // while "pdf" without a dot does not.
    const std::string pdf = Fixture();
    struct Case {
        const char* name;
        bool converted;
    };
    const Case cases[] = {{"a.pdf", true},           {".pdf", true},  {"X.Pdf", true},
                          {"report.pdf.txt", false}, {"a.pd", false}, {"pdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileData f;
        ASSERT_TRUE(f.SetFromPath(Make(c.name, pdf)));
        // True also for files that are not converted. Only a filled contentPath tells that there
        // is text to read instead of the file.
        EXPECT_TRUE(f.PrepareContent(nullptr));
        EXPECT_EQ(!f.contentPath.empty(), c.converted);
        f.ReleaseContent(false, wxString());
    }
}

TEST_F(PdfTextTest, AFailingConversionLeavesNoContentPathAndNoFile)
{
    const int before = CountPdfTemps();
    // Garbage and an empty file both fail to convert. PrepareContent still returns true, so the
    // failure shows only in the empty contentPath.
    for (const char* content : {"not a PDF at all", ""}) {
        CFileData f;
        ASSERT_TRUE(f.SetFromPath(Make("broken.pdf", content)));
        EXPECT_TRUE(f.PrepareContent(nullptr));
        EXPECT_TRUE(f.contentPath.empty());
    }
    CFileData missing;
    missing.path = dir + "/missing.pdf";
    EXPECT_TRUE(missing.PrepareContent(nullptr));
    EXPECT_TRUE(missing.contentPath.empty());
    // Compared with the count at the start, so a half-written text from any of the three failures
    // would be noticed.
    EXPECT_EQ(CountPdfTemps(), before);
}

TEST_F(PdfTextTest, PreparingTwiceLeavesOneTextFile)
{
    const int before = CountPdfTemps();
    CFileData f;
    ASSERT_TRUE(f.SetFromPath(Make("twice.pdf", Fixture())));
    f.PrepareContent(nullptr);
    // The second call must not orphan the first call's text file: the count rises by one, not two.
    f.PrepareContent(nullptr);
    EXPECT_FALSE(f.contentPath.empty());
    EXPECT_EQ(CountPdfTemps(), before + 1);
    // The text file is deleted with these arguments as well, which brings the count back to where
    // it began.
    f.ReleaseContent(true, "/ignored");
    EXPECT_EQ(CountPdfTemps(), before);
}

} // namespace
