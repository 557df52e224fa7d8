// What a row's hit asks of the viewers, how a result path splits into archive and member, the name and
// place a member's copy gets, the launcher seam, and when a started program's end means that it showed
// nothing. No window is opened.
#include "run/ViewerCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "platform/TempDir.h"
#include "run/ContextHitInfo.h"
#include "support/GuiTestSupport.h"

namespace {

// Follows a result row to a started viewer: ChooseViewer turns the hit into a kind and placeholder
// values, BuildViewerArgv puts them into a command template, and the member functions split an
// archive path and write the member's copy to disk. Further tests replace the launcher and judge
// how a started program ended. The helpers at the top reach the disk through standard streams and
// POSIX calls with UTF-8 paths, so results are checked independently of the code under test.
std::string Bytes(const wxString& text)
{
    return text.ToStdString(wxConvUTF8);
}

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
// comparison. Binary mode keeps the bytes as they are.
std::string ReadFile(const wxString& path)
{
    std::ifstream in(Bytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const wxString& path, const std::string& content)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // content is on disk before the next step.
    std::ofstream(Bytes(path), std::ios::binary | std::ios::trunc) << content;
}

bool PathExists(const wxString& path)
{
    struct stat info;
    // lstat looks at the entry itself, so a link counts as present even when its target is
    // missing.
    return ::lstat(Bytes(path).c_str(), &info) == 0;
}

// A zip holding each (name, content) pair as one member.
void WriteZip(const wxString& path, const std::vector<std::pair<wxString, std::string>>& members)
{
    wxFFileOutputStream file(path);
    // Declared after the file stream it writes to, so it is destroyed first.
    wxZipOutputStream zip(file);
    for (const auto& [name, content] : members) {
        zip.PutNextEntry(name);
        zip.Write(content.data(), content.size());
    }
    // Close writes the zip's central directory, without which the archive cannot be read. ASSERT
    // works here because the function returns void, but a failure leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(zip.Close());
}

// A line or page of 0 means that the hit has none; with both 0 it is a binary hit.
CContextHitInfo Hit(int64_t offset, int64_t line, int64_t page, int64_t length)
{
    CContextHitInfo hit;
    hit.offset = offset;
    hit.line = line;
    hit.page = page;
    hit.matchLength = length;
    return hit;
}

} // namespace

TEST(ViewerCommand, TheHitChoosesTheViewerAndItsPlaceholders)
{
    struct Case {
        const char* what;
        bool withRecord;
        CContextHitInfo hit;
        ViewerKind kind;
        std::vector<std::pair<const char*, const char*>> placeholders;
    };
    // The page is looked at first, then the line, and what remains is binary. %END% is offset plus
    // length, 100 + 4 = 104. The offset of 5000000000 does not fit in 32 bits, so it shows that
    // the sum and the text keep the full width.
    const Case cases[] = {
        {"page hit", true, Hit(5, 0, 3, 2), ViewerKind::Pdf, {{"%PAGE%", "3"}}},
        {"a page wins over a line", true, Hit(5, 12, 7, 2), ViewerKind::Pdf, {{"%PAGE%", "7"}}},
        {"line hit", true, Hit(5, 42, 0, 2), ViewerKind::Text, {{"%LINE%", "42"}}},
        {"binary hit",
         true,
         Hit(100, 0, 0, 4),
         ViewerKind::Binary,
         {{"%START%", "100"}, {"%LENGTH%", "4"}, {"%END%", "104"}}},
        {"binary hit beyond 4 GiB",
         true,
         Hit(5000000000LL, 0, 0, 16),
         ViewerKind::Binary,
         {{"%START%", "5000000000"}, {"%LENGTH%", "16"}, {"%END%", "5000000016"}}},
        {"row without a record", false, CContextHitInfo(), ViewerKind::Text, {{"%LINE%", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerChoice choice = ChooseViewer(c.withRecord ? &c.hit : nullptr);
        EXPECT_EQ(choice.kind, c.kind);
        // Has to hold before the loop, which indexes both lists. The placeholders are compared in
        // order.
        ASSERT_EQ(choice.placeholders.size(), c.placeholders.size());
        for (size_t i = 0; i < c.placeholders.size(); ++i) {
            EXPECT_EQ(choice.placeholders[i].name, c.placeholders[i].first);
            EXPECT_EQ(choice.placeholders[i].value, c.placeholders[i].second);
        }
    }
}

TEST(ViewerCommand, TemplatesBecomeArgumentVectors)
{
    const wxString path = "/data/a file.pdf";
    // Holds quotes, shell syntax and a placeholder of its own. The expected argument is this exact
    // text, so nothing in a path may be split, run or expanded, and the %LINE% inside it stays.
    const wxString hostile = "/data/it's a \"b\" ; $(touch x) `y` %LINE% & -z.txt";
    const CContextHitInfo page3 = Hit(0, 0, 3, 1);
    const CContextHitInfo line42 = Hit(6, 42, 0, 1);
    const CContextHitInfo binary = Hit(100, 0, 0, 4);
    struct Case {
        const char* what;
        const CContextHitInfo* hit;
        wxString commandTemplate;
        wxString path;
        // Empty when the template is empty or its program cannot be found.
        std::vector<wxString> argv;
    };
    // The templates name /bin/true because the program has to be found for a vector to be built. A
    // template with no arguments gets the path added; one with arguments but without %PATH% does
    // not, as the case with another kind's placeholders shows.
    const Case cases[] = {
        {"page and path, any case",
         &page3,
         "\"/bin/true\" --page=%page% \"%path%\"",
         path,
         {"/bin/true", "--page=3", path}},
        {"line", &line42, "/bin/true +%LINE% %PATH%", path, {"/bin/true", "+42", path}},
        {"binary range",
         &binary,
         "/bin/true \"%path%\" /s%Start% /l%LENGTH% /e%end%",
         path,
         {"/bin/true", path, "/s100", "/l4", "/e104"}},
        {"no record: line 1", nullptr, "/bin/true -n%line% '%path%'", path, {"/bin/true", "-n1", path}},
        {"a program alone gets the path only", &line42, "/bin/true", path, {"/bin/true", path}},
        {"a program alone, quoted and padded", &page3, "  \"/bin/true\"  ", path, {"/bin/true", path}},
        {"another kind's placeholders stay",
         &line42,
         "/bin/true %PAGE% %START% %line%",
         path,
         {"/bin/true", "%PAGE%", "%START%", "42"}},
        {"a hostile path is one unchanged argument",
         &line42,
         "/bin/true +%line% \"%path%\"",
         hostile,
         {"/bin/true", "+42", hostile}},
        {"an unquoted placeholder does not split the path",
         &line42,
         "/bin/true %path%",
         hostile,
         {"/bin/true", hostile}},
        {"the path inside a word",
         &page3,
         "/bin/true --file=%PATH%#page=%PAGE%",
         path,
         {"/bin/true", "--file=" + path + "#page=3"}},
        {"no program that can be found", &line42, "no-such-viewer-here", path, {}},
        {"empty template", &line42, "", path, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildViewerArgv(c.commandTemplate, ChooseViewer(c.hit), c.path), c.argv);
    }
}

TEST(ViewerCommand, TheMemberSeparatorIsFoundWhereTheArchiveIs)
{
    const std::set<wxString> files = {"/d/a.zip", "/d/x | y.zip", "/d/plain | name.txt"};
    // Answers from the set above, so the paths need not exist on disk.
    const FileProbe probe = [&](const wxString& path) { return files.count(path) != 0; };
    struct Case {
        wxString rowPath;
        size_t separator;
    };
    // The result is the index of the blank before the bar: "/d/a.zip" has 8 characters, so 8. In
    // "/d/x | y.zip | m.txt" the part before the first bar is no file, so the search goes on to
    // 12. A path that is itself a file has no separator, even with a bar in its name.
    const Case cases[] = {
        {"/d/a.txt", wxString::npos},
        {"/d/a.zip | dir/b.txt", 8},
        {"/d/a.zip | odd | name.txt", 8},
        {"/d/x | y.zip | m.txt", 12},
        {"/d/plain | name.txt", wxString::npos},
        {"/d/gone.zip | m.txt", 11}, // the archive went: still a member, whose extraction fails
        {"", wxString::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Bytes(c.rowPath));
        EXPECT_EQ(FindMemberSeparator(c.rowPath, probe), c.separator);
    }
    // An empty probe is accepted too, and the path's only separator is still found.
    EXPECT_EQ(FindMemberSeparator("/d/a.zip | b", FileProbe()), 8u);
}

TEST(ViewerCommand, OfficeDocumentsOpenWhole)
{
    // The extension decides, in any case. Office documents are zip containers as well, but unlike
    // .zip or .jar they go to the viewer as one file.
    const std::pair<const char*, bool> cases[] = {
        {"/d/report.docx", true},
        {"/d/SHEET.XLSX", true},
        {"/d/slides.pptx", true},
        {"/d/a.zip", false},
        {"/d/a.jar", false},
        {"/d/a.tar.gz", false},
        {"", false},
    };
    for (const auto& [path, whole] : cases)
        EXPECT_EQ(OpensAsWholeArchive(path), whole) << path;
}

TEST(ViewerCommand, MemberCopiesAreNamedByTheLastComponentOnly)
{
    // Both slash and backslash separate components. An empty result means that no usable name is
    // left, as for ".", ".." or a trailing slash; "..." and ".hidden" are ordinary names.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.txt"},
        {"dir/a.txt", "a.txt"},
        {"dir\\sub\\a.txt", "a.txt"},
        {"../../evil", "evil"},
        {"..\\..\\evil", "evil"},
        {"/etc/passwd", "passwd"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"dir/..", ""},
        {"dir\\.", ""},
        {"dir/", ""},
        {"...", "..."},
        {".hidden", ".hidden"},
    };
    for (const auto& [member, name] : cases)
        EXPECT_EQ(MemberCopyName(member), name) << member;
}

TEST(ViewerCommand, CopiesGoIntoAPrivateFolderOfTheirOwn)
{
    const wxString folder = ViewerCopyFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.StartsWith(GetPrivateTempDir() + "/"));
    EXPECT_NE(folder, GetProcessTempDir()); // a run's member copies live there
    struct stat info;
    // lstat rather than stat, so a link to a folder would not pass as the folder itself.
    ASSERT_EQ(::lstat(Bytes(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may list, enter or write to it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second call returns the same folder, so copies made by this process share it.
    EXPECT_EQ(ViewerCopyFolder(), folder);
}

TEST(ViewerCommand, MembersAreExtractedInsideTheFolder)
{
    const wxString root = qmtest::MakeTempFolder("members");
    // The folder lies two levels below root, so "../../evil" taken literally would land at
    // root/evil, still inside the test's own area where it can be looked for.
    const wxString folder = root + "/copies/inner";
    // mkdir makes one level at a time, so the parent comes first.
    ASSERT_EQ(::mkdir(Bytes(root + "/copies").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Bytes(folder).c_str(), 0700), 0);
    const wxString zip = root + "/a.zip";
    WriteZip(zip, {{"dir/a.txt", "alpha"}, {"../../evil", "evil content"}, {"b.txt", "beta"}});

    EXPECT_EQ(ExtractMemberCopy(zip, "dir/a.txt", folder), folder + "/a.txt");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "alpha");

    // A member's name never leads its copy out of the folder.
    EXPECT_EQ(ExtractMemberCopy(zip, "../../evil", folder), folder + "/evil");
    EXPECT_EQ(ReadFile(folder + "/evil"), "evil content");
    // Covers a copy that climbed two levels; the next line covers one level.
    EXPECT_FALSE(PathExists(root + "/evil"));
    EXPECT_FALSE(PathExists(root + "/copies/evil"));

    // An older copy of that name is replaced, and a link put in its place is not followed.
    WriteFile(folder + "/b.txt", "old");
    EXPECT_EQ(ExtractMemberCopy(zip, "b.txt", folder), folder + "/b.txt");
    EXPECT_EQ(ReadFile(folder + "/b.txt"), "beta");
    WriteFile(root + "/victim", "keep me");
    // The copy extracted earlier has to go first, because symlink fails when the name is taken.
    ASSERT_EQ(::unlink(Bytes(folder + "/a.txt").c_str()), 0);
    ASSERT_EQ(::symlink(Bytes(root + "/victim").c_str(), Bytes(folder + "/a.txt").c_str()), 0);
    EXPECT_EQ(ExtractMemberCopy(zip, "dir/a.txt", folder), folder + "/a.txt");
    // Unchanged content shows that the link was replaced and not written through.
    EXPECT_EQ(ReadFile(root + "/victim"), "keep me");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "alpha");

    // Refused names and failures leave nothing behind.
    for (const wxString& name : {wxString(""), wxString("."), wxString(".."), wxString("dir/..")})
        EXPECT_EQ(ExtractMemberCopy(zip, name, folder), "") << name;
    EXPECT_EQ(ExtractMemberCopy(zip, "missing.txt", folder), "");
    EXPECT_FALSE(PathExists(folder + "/missing.txt"));
    // An archive that is not there gives an empty path, as does an empty folder below.
    EXPECT_EQ(ExtractMemberCopy(root + "/none.zip", "b.txt", root), "");
    EXPECT_EQ(ExtractMemberCopy(zip, "b.txt", ""), "");
    std::system(("rm -rf '" + Bytes(root) + "'").c_str());
}

TEST(ViewerCommand, AScopedLauncherIsInUseWhileItLives)
{
    // The entry can be called only if it holds a function, so this is checked before the tests
    // rely on it.
    ASSERT_TRUE(GetViewerLauncher().startProgram);
    int started = 0;
    {
        ViewerLauncher recording = DesktopViewerLauncher();
        // Counts the call and starts nothing. The counter is captured by reference and declared
        // outside the block, so it outlives the launcher.
        recording.startProgram = [&](const std::vector<wxString>&, wxString*, ProgramEndHandler) {
            ++started;
            return true;
        };
        // Puts the recording launcher in place until the end of this block.
        ScopedViewerLauncher scoped(recording);
        EXPECT_TRUE(GetViewerLauncher().startProgram({"/bin/false"}, nullptr, {}));
        EXPECT_EQ(started, 1);
    }
    // The desktop's launcher again: it really starts, and reports a program that is not there.
    wxString reason;
    EXPECT_FALSE(GetViewerLauncher().startProgram({"/no/such/program"}, &reason, {}));
    EXPECT_FALSE(reason.empty());
    // Still 1: the call after the block no longer reached the recording launcher.
    EXPECT_EQ(started, 1);
}

TEST(ViewerCommand, OnlyAFailureSoonAfterTheStartMeansNothingWasShown)
{
    using std::chrono::milliseconds;
    // Two things must hold for a refusal: a status or signal other than 0, and a running time
    // below kRefusalWindow. The limit itself is outside: one millisecond less is refused, exactly
    // the window is not. A success is never a refusal, however short.
    const struct {
        const char* what;
        int exitStatus;
        int signal;
        milliseconds running;
        bool refused;
    } cases[] = {
        {"a success at once", 0, 0, milliseconds(10), false},
        {"a failure at once", 1, 0, milliseconds(10), true},
        {"a high status", 255, 0, milliseconds(10), true},
        {"a signal at once", 0, 9, milliseconds(10), true},
        {"a failure just inside the window", 2, 0, kRefusalWindow - milliseconds(1), true},
        {"a failure at the end of the window", 2, 0, kRefusalWindow, false},
        {"a signal after a while: closed by the user", 0, 15, milliseconds(60000), false},
        {"a success after a while", 0, 0, milliseconds(60000), false},
    };
    for (const auto& c : cases) {
        ProgramEnd end;
        end.exitStatus = c.exitStatus;
        end.signal = c.signal;
        end.running = c.running;
        EXPECT_EQ(EndedWithoutShowing(end), c.refused) << c.what;
    }
}

TEST(ViewerCommand, TheMessageNamesTheProgramHowItEndedAndWhatToChange)
{
    // Each end sets one field and leaves the others at their defaults, so the message has to tell
    // an exit from a signal by the values alone.
    ProgramEnd exited;
    exited.exitStatus = 4;
    ProgramEnd signalled;
    signalled.signal = 11;
    // The message joins these with single blanks and adds no quotes, so the path with a blank
    // reads as typed.
    const std::vector<wxString> argv = {"/usr/bin/viewer", "+3", "/home/u/a b.txt"};
    const struct {
        // Only a reference, so both ends have to be declared before the table and outlive it.
        const ProgramEnd& end;
        wxString advice;
        wxString expected;
    } cases[] = {
        {exited, "Change it.",
         "The program ended with exit status 4 right after it was started, and showed nothing:\n"
         " /usr/bin/viewer +3 /home/u/a b.txt\nChange it."},
        {signalled, "Change it.",
         "The program was ended by signal 11 right after it was started, and showed nothing:\n"
         " /usr/bin/viewer +3 /home/u/a b.txt\nChange it."},
        {exited, "",
         "The program ended with exit status 4 right after it was started, and showed nothing:\n"
         " /usr/bin/viewer +3 /home/u/a b.txt"},
    };
    // The advice goes on a line of its own; when it is empty, the message ends after the command
    // without a trailing line end.
    for (const auto& c : cases)
        EXPECT_EQ(EndedWithoutShowingMessage(argv, c.end, c.advice), c.expected);
}
