// Archive member records, formats by name, and the rules every extraction and rewrite follows.
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/tarstrm.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/zstream.h>

#include "ArchiveTestSupport.h"
#include "platform/AnsiCodePage.h"

using namespace archive_test;

namespace {

// Builds a record around a new zip entry without opening an archive, so a test can use paths that
// do not exist. The entry goes in as a bare pointer, and nothing here deletes it.
std::unique_ptr<CArchiveData> Member(const wxString& archive, const wxString& folder, const wxString& name,
                                     int rootLength = 0)
{
    return std::make_unique<CArchiveData>(archive, folder, new wxZipEntry(name), rootLength);
}

// Lists the archive, prepares every member from one stream and gives `changed` its new content.
std::vector<std::unique_ptr<CArchiveData>> ChangeMember(const ScratchDir& dir, const wxString& archive,
                                                        const wxString& changed, const std::string& content)
{
    // The copies go to a folder of their own, never over the files the archive was made from.
    dir.Run("mkdir -p copies");
    // Listing only works out the records and the paths of their copies. The content is read later,
    // from a stream of its own.
    auto members = ListMembers(archive, wxString::FromUTF8(dir / "copies"));
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    // Unchanged members are extracted too, in listing order, since the one stream only moves
    // forward.
    for (auto& m : members) {
        // ADD_FAILURE is used because the ASSERT macros need a function that returns void. The
        // failure is recorded and the loop goes on with the next member.
        if (!m->PrepareContent(in.get())) {
            ADD_FAILURE() << "not extracted: " << m->GetEntry()->GetName();
            continue;
        }
        // ReleaseContent(true, ...) reads the given file into the record and removes the extracted
        // copy. The new content then lives in memory, and WriteBack can use it after the copies
        // are gone.
        if (m->GetEntry()->GetName() == changed) {
            WriteBytes(dir / "result", content);
            EXPECT_TRUE(m->ReleaseContent(true, wxString::FromUTF8(dir / "result")));
        } else {
            // The copy must go before the next member is prepared: copies are named after the last
            // component only, so members of different folders can share one path.
            m->ReleaseContent(false, wxString());
        }
    }
    // The records carry the new content, so the caller must keep them until WriteBack has run.
    return members;
}

// Writes the archive with the members' new content, in place when `output` is left empty. The
// result is false when the rewrite was refused.
bool WriteBack(const wxString& archive, const std::vector<std::unique_ptr<CArchiveData>>& members,
               const wxString& output = wxString())
{
    // The list holds borrowed pointers. The records still belong to `members`, which must outlive
    // the call.
    CFileDataArray list;
    for (auto& m : members)
        list.Add(m.get());
    return WriteBackArchive(archive, output.empty() ? archive : output, list);
}

// Makes text that is the same in every run but varies from line to line. The numbers go 0, 919,
// 838, 757 and so on, and repeat only after 1000 lines because 7919 and 1000 share no factor. The
// product stays within an int up to about 271,000 lines.
std::string Lines(int count, const char* tag)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(tag) + " " + std::to_string(i * 7919 % 1000) + "\n";
    return text;
}

} // namespace

// The zip masks are tried on the file name first, then the known endings, both without regard to
// case. The longer ending wins: Data.TAR.GZ is a compressed tar, while x.gz is plain gzip. In
// x.zip.gz no mask fits the whole name, so the .gz decides, and x.tar.zip is a zip. A folder
// called d.zip does not count, nor does a file called gz without a dot.
TEST(ArchiveFormat, IsChosenByZipMasksThenByEnding)
{
    const wxString masks = wxT("*.zip;*.jar;*.xlsx;*.docx;*.pptx;*.odt");
    const struct {
        const char* path;
        ArchiveFormat format;
    } cases[] = {
        {"/d/Data.TAR.GZ", ArchiveFormat::CompressedTar},
        {"/d/x.gz", ArchiveFormat::Gzip},
        {"/d/x.bz2", ArchiveFormat::None},
        {"/d/x.tar.bz2", ArchiveFormat::None},
        {"/d/A.ZIP", ArchiveFormat::Zip},
        {"/d/lib.Jar", ArchiveFormat::Zip},
        {"/d/report.docx", ArchiveFormat::Zip},
        {"/d/text.odt", ArchiveFormat::Zip},
        {"/d/x.tar", ArchiveFormat::Tar},
        {"/d/x.tgz", ArchiveFormat::CompressedTar},
        {"/d/x.TAZ", ArchiveFormat::ZlibTar},
        {"/d/x.tar.Z", ArchiveFormat::ZlibTar},
        {"/d/x.zip.gz", ArchiveFormat::Gzip},
        {"/d/x.tar.zip", ArchiveFormat::Zip},
        {"/d.zip/readme.txt", ArchiveFormat::None},
        {"/d/gz", ArchiveFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format, GetArchiveFormat(wxString::FromUTF8(c.path), masks)) << c.path;
}

TEST(ArchiveFormat, NoStreamForAnUnknownFormatOrAMissingFile)
{
    ScratchDir dir;
    // The file exists and starts as bzip2 data does, so the null stream comes from the format and
    // not from a missing file.
    WriteBytes(dir / "x.bz2", "BZh9");
    EXPECT_EQ(nullptr, OpenArchiveInputStream(wxString::FromUTF8(dir / "x.bz2")));
    // Here the format is known by name and only the file is missing.
    EXPECT_EQ(nullptr, OpenArchiveInputStream(wxString::FromUTF8(dir / "missing.zip")));
    EXPECT_EQ(nullptr, OpenArchiveOutputStream(wxT("/d/x.bz2"), new wxStringOutputStream));
}

TEST(ZipMasks, AreReadInLowerCaseAndTheDefaultIsStoredWhenEmpty)
{
    const struct {
        const char* stored; // null: no value
        const char* masks;
        const char* storedAfter;
    } cases[] = {
        {"*.ZIP;*.odt;;", "*.zip;*.odt", "*.ZIP;*.odt;;"},
        {"", "*.zip;*.jar;*.xlsx;*.docx;*.pptx", "*.zip;*.jar;*.xlsx;*.docx;*.pptx"},
        {";;", "*.zip;*.jar;*.xlsx;*.docx;*.pptx", "*.zip;*.jar;*.xlsx;*.docx;*.pptx"},
        {nullptr, "*.zip;*.jar;*.xlsx;*.docx;*.pptx", "*.zip;*.jar;*.xlsx;*.docx;*.pptx"},
    };
    // A usable list is returned in lower case and without its empty parts, while the stored text
    // stays as the user wrote it. A value with no mask in it, such as ";;", counts as empty and is
    // replaced in the configuration by the default.
    for (const auto& c : cases) {
        // The configuration is read from an empty stream in memory, so no settings file of the
        // user takes part.
        wxStringInputStream input(wxString{});
        wxFileConfig config(input);
        // A null leaves the key out altogether, which is a different case from an empty value.
        if (c.stored) config.Write(wxT("ZIP Masks"), wxString(c.stored));
        EXPECT_EQ(wxString(c.masks), GetZipMasks(&config)) << (c.stored ? c.stored : "(none)");
        // This has to follow the GetZipMasks call, because storing the default is a side effect of
        // that call.
        EXPECT_EQ(wxString(c.storedAfter), config.Read(wxT("ZIP Masks"), wxT("(none)")));
    }
    // Without a configuration the default comes back and there is nowhere to store it.
    EXPECT_EQ(wxString(DefaultZipMasks), GetZipMasks(nullptr));
}

// A type given as a small number becomes its digit character, so 5 turns into '5', which is 53. A
// type that is already a character stays as it is, so a second call changes nothing.
TEST(FixTarEntryType, MakesOldStyleTypesCharacters)
{
    const struct {
        int before, after;
    } cases[] = {{0, '0'}, {5, '5'}, {'0', '0'}, {'5', '5'}, {'x', 'x'}};
    for (const auto& c : cases) {
        wxTarEntry entry(wxT("a"));
        entry.SetTypeFlag(c.before);
        FixTarEntryType(&entry);
        EXPECT_EQ(c.after, entry.GetTypeFlag()) << c.before;
    }
    // An entry that is no tar entry, and a null one, must be accepted. There is nothing to
    // compare, so the check is that both calls return.
    wxZipEntry zip(wxT("a"));
    FixTarEntryType(&zip);
    FixTarEntryType(nullptr);
}

// Both kinds of slash separate components, whatever system made the archive. When the last
// component is empty, "." or "..", the copy is called "_": "dir/" leaves an empty name, and
// "dir/.." would otherwise name a folder.
TEST(ArchiveMemberName, CopyIsNamedAfterTheLastComponentOnly)
{
    const struct {
        const char* member;
        const char* file;
    } cases[] = {
        {"dir/sub/a.txt", "a.txt"}, {"a.txt", "a.txt"},   {"../../x", "x"},    {"/etc/x", "x"},
        {"win\\dir\\b.txt", "b.txt"}, {"..", "_"},        {"dir/..", "_"},     {"dir/.", "_"},
        {"", "_"},                  {"dir/", "_"},        {"..\\..\\y", "y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.file), GetMemberFileName(wxString::FromUTF8(c.member))) << c.member;
}

TEST(ArchiveData, RecordShowsTheArchiveAndUsesTheCopyAsPath)
{
    // The root length 5 is the length of "/data". The root folder is therefore the first 5
    // characters, the relative path is the rest, "/a.zip", and the name starts at position 6,
    // after the slash.
    auto m = Member(wxT("/data/a.zip"), wxT("/tmp/x/"), wxT("dir/sub/a.txt"), 5);
    EXPECT_EQ(wxT("/tmp/x/a.txt"), m->path);
    EXPECT_EQ(6, m->namePosition);
    EXPECT_EQ(wxT("/data/a.zip | dir/sub/a.txt"), m->GetDisplayName());
    EXPECT_EQ(wxT("/data/a.zip"), m->GetFullPath());
    EXPECT_EQ(wxT("/data/a.zip"), m->GetArchivePath());
    EXPECT_EQ(wxT("/a.zip"), m->GetRelativePath());
    EXPECT_EQ(wxT("/data"), m->GetRootDir());
    EXPECT_TRUE(m->IsNormalFile());
    EXPECT_EQ(FileAttrAbsent, m->attributes);
    // With a null entry the question is whether the record holds any new content at all.
    EXPECT_FALSE(m->IsReplacementFor(nullptr));
    // A missing stream is reported as a failed extraction.
    EXPECT_FALSE(m->PrepareContent(nullptr));
}

TEST(ArchiveData, ReplacementIsForAnEntryOfExactlyItsName)
{
    ScratchDir dir;
    auto m = Member(wxT("/a.zip"), wxString::FromUTF8(dir.Path()), wxT("dir/a.txt"));
    // Both files are written by hand here. The one at m->path stands for the copy that
    // PrepareContent would have made.
    WriteBytes(dir / "result", "new");
    WriteBytes(m->path.utf8_string(), "old");
    // A result that cannot be read keeps nothing, but the copy still goes.
    EXPECT_FALSE(m->ReleaseContent(true, wxString::FromUTF8(dir / "missing")));
    EXPECT_FALSE(m->IsReplacementFor(nullptr));
    EXPECT_FALSE(Exists(m->path.utf8_string()));

    // The copy went with the failed call above, and new content can still be taken: only the
    // result file has to be readable.
    EXPECT_TRUE(m->ReleaseContent(true, wxString::FromUTF8(dir / "result")));
    ASSERT_TRUE(m->GetNewContent());
    // The content is a block of bytes with a length and no promise of a closing zero, so the
    // string is built from both.
    EXPECT_EQ("new", std::string(static_cast<const char*>(m->GetNewContent()->GetData()), m->GetNewContent()->GetDataLen()));
    EXPECT_TRUE(m->IsReplacementFor(nullptr));
    // An entry matches by its whole name, folders included, and with regard to case. A looser
    // match would put the new content into another member.
    wxZipEntry same(wxT("dir/a.txt")), other(wxT("dir/A.txt")), bare(wxT("a.txt"));
    EXPECT_TRUE(m->IsReplacementFor(&same));
    EXPECT_FALSE(m->IsReplacementFor(&other));
    EXPECT_FALSE(m->IsReplacementFor(&bare));
}

// Member names that point outside, and a link planted where the copy goes: the copies stay in
// the extraction folder, and nothing is written through the link.
TEST(ArchiveData, ExtractionNeverLeavesItsFolder)
{
    ScratchDir dir;
    // Seen from deep/x, the link ../../victim leads to the victim file in the scratch folder. A
    // copy written through it would change that file.
    ASSERT_EQ(0, dir.Run("mkdir -p deep/x && echo victim > victim && ln -s ../../victim deep/x/planted"));
    // Python writes the names as given, while the zip tool would take them from real paths and
    // drop a leading slash.
    ASSERT_EQ(0, dir.Run("python3 -c \"import zipfile\n"
                         "z = zipfile.ZipFile('evil.zip', 'w')\n"
                         "for n in ['../../x', '/etc/x', '..', 'a/../../y', 'planted']: z.writestr(n, 'from ' + n)\n"
                         "z.close()\"") );
    const wxString folder = wxString::FromUTF8(dir / "deep/x");
    auto members = ListMembers(wxString::FromUTF8(dir / "evil.zip"), folder);
    ASSERT_EQ(5u, members.size());
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(wxString::FromUTF8(dir / "evil.zip")));
    for (auto& m : members) {
        const wxString name = m->GetEntry()->GetName();
        EXPECT_TRUE(m->path.StartsWith(folder + wxT("/"))) << m->path;
        // No slash may follow the folder's own, so the copy lies directly in the folder and not
        // below it.
        EXPECT_EQ(wxString::npos, m->path.Mid(folder.length() + 1).find(wxT('/'))) << m->path;
        ASSERT_TRUE(m->PrepareContent(in.get())) << name;
        struct stat st {};
        // lstat looks at the name itself. With stat, a link left in place would pass as the
        // regular file it points to.
        ASSERT_EQ(0, ::lstat(m->path.utf8_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << m->path;
        // rfind with position 0 can match only at the start, so this checks that the content
        // begins with "from ".
        EXPECT_EQ(0, ReadBytes(m->path.utf8_string()).rfind("from ", 0)) << name;
        // Needed inside the loop: "../../x" and "/etc/x" both get the copy name "x", and the first
        // must be gone before the second is written.
        m->ReleaseContent(false, wxString());
    }
    EXPECT_EQ("victim\n", ReadBytes(dir / "victim"));
    // These are the places the names would reach if they were followed from deep/x: "../../x"
    // leads to x in the scratch folder, and "a/../../y" to deep/y.
    EXPECT_FALSE(Exists(dir / "x"));
    EXPECT_FALSE(Exists(dir / "y"));
    EXPECT_FALSE(Exists(dir / "deep/y"));
    // The planted link was replaced by a regular copy, and releasing the member removed that copy.
    EXPECT_FALSE(Exists(dir / "deep/x/planted"));

    // The single-member extraction obeys the same rules for its target.
    ASSERT_EQ(0, dir.Run("ln -s victim link"));
    // The target is a link to the victim file. The link is replaced by a new file and its target
    // keeps its content.
    EXPECT_TRUE(ExtractArchiveMember(wxString::FromUTF8(dir / "evil.zip"), wxT("planted"), wxString::FromUTF8(dir / "link")));
    EXPECT_EQ("victim\n", ReadBytes(dir / "victim"));
    EXPECT_EQ("from planted", ReadBytes(dir / "link"));
}

TEST(ArchiveData, ExtractArchiveMemberNeedsTheExactName)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("mkdir d && echo one > d/One.txt && zip -q -r t.zip d"));
    const wxString archive = wxString::FromUTF8(dir / "t.zip");
    EXPECT_FALSE(ExtractArchiveMember(archive, wxT("d/one.txt"), wxString::FromUTF8(dir / "out")));
    // A name that is not found must not leave an empty output file behind.
    EXPECT_FALSE(Exists(dir / "out"));
    EXPECT_FALSE(ExtractArchiveMember(wxString::FromUTF8(dir / "none.zip"), wxT("d/One.txt"), wxString::FromUTF8(dir / "out")));
    ASSERT_TRUE(ExtractArchiveMember(archive, wxT("d/One.txt"), wxString::FromUTF8(dir / "out")));
    EXPECT_EQ("one\n", ReadBytes(dir / "out"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((dir / "out").c_str(), &st));
    // The extracted file is for its owner alone, whatever the usual creation mode would give. The
    // mask 07777 drops the file type from st_mode and keeps the permission and special bits.
    EXPECT_EQ(0600u, st.st_mode & 07777);
}

// The stream of a run moves forward only: a member it has passed is not found again, and no
// empty copy stands in for it.
TEST(ArchiveData, PrepareContentFailsForAMemberNotAhead)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("echo a > a.txt && echo b > b.txt && tar -cf t.tar a.txt b.txt"));
    const wxString archive = wxString::FromUTF8(dir / "t.tar");
    // The folder x does not exist yet and listing does not need it. It has to be there before the
    // first PrepareContent.
    auto members = ListMembers(archive, wxString::FromUTF8(dir / "x"));
    ASSERT_EQ(0, dir.Run("mkdir x"));
    ASSERT_EQ(2u, members.size());
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    // Taking the second member first moves the stream past a.txt, which makes the next call for
    // members[0] fail.
    ASSERT_TRUE(members[1]->PrepareContent(in.get()));
    members[1]->ReleaseContent(false, wxString());
    EXPECT_FALSE(members[0]->PrepareContent(in.get()));
    EXPECT_FALSE(Exists(members[0]->path.utf8_string()));
}

TEST(ArchiveData, ZipNamesInACodePageKeepTheirBytes)
{
    ScratchDir dir;
    const AnsiCodePage* cp437 = AnsiCodePage::Find(wxT("ibm-437"));
    ASSERT_TRUE(cp437);
    const std::string oldName = "caf\x82 r\x94sti.txt"; // café röstI in CP437, as older tools wrote it
    {
        // The converter makes the zip writer store names as CP437 bytes, where é is 0x82 and ö is
        // 0x94. The block ends before the zip tool adds to the file, so both streams are closed by
        // then.
        AnsiConv conv(*cp437, false);
        wxFileOutputStream file(wxString::FromUTF8(dir / "cp.zip"));
        wxZipOutputStream zip(file, -1, conv);
        ASSERT_TRUE(zip.PutNextEntry(wxString(L"caf\u00e9 r\u00f6sti.txt")));
        zip.Write("old name\n", 9);
        ASSERT_TRUE(zip.PutNextEntry(wxT("other.txt")));
        zip.Write("other\n", 6);
        ASSERT_TRUE(zip.Close());
    }
    // A UTF-8 name written by the system's zip stays UTF-8.
    ASSERT_EQ(0, dir.Run("printf 'new name\\n' > 'na\xc3\xafve.txt' && zip -q cp.zip 'na\xc3\xafve.txt'"));
    const std::string before = ReadBytes(dir / "cp.zip");
    // Makes sure the test archive really holds the old bytes; without them the later counts would
    // prove nothing.
    ASSERT_NE(std::string::npos, before.find(oldName));

    const wxString archive = wxString::FromUTF8(dir / "cp.zip");
    // Only other.txt is edited. The two members with special names are carried over, and that is
    // where their names could be changed.
    auto members = ChangeMember(dir, archive, wxT("other.txt"), "OTHER\n");
    std::vector<wxString> names = MemberNames(members);
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(wxString(L"caf\u00e9 r\u00f6sti.txt"), names[0]);
    EXPECT_EQ(wxString(L"na\u00efve.txt"), names[2]);
    ASSERT_TRUE(WriteBack(archive, members));

    const std::string after = ReadBytes(dir / "cp.zip");
    // Counts the places where the bytes occur, moving on one byte after each match.
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(2u, count(after, oldName)); // local header and central directory
    // The old name must not appear in its UTF-8 spelling either.
    EXPECT_EQ(0u, count(after, "caf\xc3\xa9"));
    // The count is compared with the one before the rewrite, so the test does not depend on how
    // often the zip tool writes a UTF-8 name.
    EXPECT_EQ(count(before, "na\xc3\xafve.txt"), count(after, "na\xc3\xafve.txt"));
    EXPECT_EQ(0, dir.Run("unzip -tq cp.zip"));
    EXPECT_EQ("OTHER\n", dir.Output("unzip -p cp.zip other.txt"));
    EXPECT_EQ("new name\n", dir.Output("unzip -p cp.zip 'na\xc3\xafve.txt'"));

    // Read again, the old name still decodes and its member is intact.
    auto again = ListMembers(archive, wxString::FromUTF8(dir / "copies"));
    ASSERT_EQ(3u, again.size());
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    ASSERT_TRUE(again[0]->PrepareContent(in.get()));
    EXPECT_EQ("old name\n", ReadBytes(again[0]->path.utf8_string()));
    again[0]->ReleaseContent(false, wxString());
}

// A damaged archive fails where it is read, and is never written back over.
TEST(ArchiveData, DamagedArchivesFailAndAreNeverRewritten)
{
    // This text has 26,670 bytes, which makes b.txt by far the largest member, so a cut or a
    // flipped byte in the middle of the archive falls into it.
    const std::string body = Lines(3000, "body");
    const struct {
        const char* what;
        const char* archive;
        const char* make;
        int cutPercent;      // keep this share of the file (100: whole)
        bool flipInContent;  // flip a byte of b.txt's stored content
        int memberFails;     // 1: a member cannot be read; 0: only the end of the file is wrong;
                             // -1: either (damaged deflate data may still decode, and only the
                             // checksum at the end of the whole stream tells)
    } cases[] = {
        {"zip, stored data damaged", "t.zip", "zip -q -0 t.zip a.txt b.txt c.txt", 100, true, 1},
        {"zip, truncated", "t.zip", "zip -q t.zip a.txt b.txt c.txt", 70, false, 1},
        {"tar, truncated in a member", "t.tar", "tar -cf t.tar a.txt b.txt c.txt", 60, false, 1},
        {"tgz, truncated", "t.tgz", "tar -czf t.tgz a.txt b.txt c.txt", 50, false, 1},
        {"tgz, data damaged", "t.tgz", "tar -czf t.tgz a.txt b.txt c.txt", 100, false, -1},
        {"tar.gz, trailing garbage", "t.tar.gz", "tar -czf t.tar.gz a.txt b.txt c.txt && echo garbage >> t.tar.gz", 100,
         false, 0},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        WriteBytes(dir / "a.txt", "alpha\n");
        WriteBytes(dir / "b.txt", body);
        WriteBytes(dir / "c.txt", Lines(500, "c"));
        ASSERT_EQ(0, dir.Run(c.make + std::string(" && mkdir copies"))) << c.what;
        std::string bytes = ReadBytes(dir / c.archive);
        // The share is worked out in whole bytes. The tar has 40,960 bytes in GNU tar's usual
        // blocking, so 60 percent keeps 24,576 and the file ends inside b.txt.
        bytes.resize(bytes.size() * size_t(c.cutPercent) / 100);
        if (c.flipInContent) {
            // The zip is stored without compression, so the member's own text can be searched for
            // in the archive.
            const size_t at = bytes.find(body.substr(0, 200));
            ASSERT_NE(std::string::npos, at) << c.what;
            // One bit changes 5000 bytes into b.txt. The sizes and headers still agree, and only
            // the member's checksum can show the damage.
            bytes[at + 5000] ^= 0x20;
        } else if (c.cutPercent == 100 && std::string(c.what).find("damaged") != std::string::npos) {
            // The label takes part in this choice: only a whole file whose label contains
            // "damaged" gets here, which is the tgz case. The case with trailing garbage must stay
            // as its command made it, so mind this word when labels change.
            bytes[bytes.size() / 2] ^= 0x55;
        }
        WriteBytes(dir / c.archive, bytes);
        const wxString archive = wxString::FromUTF8(dir / c.archive);
        // Taken after the damage is written, so it describes the file that must stay untouched.
        const Stamp stamp = StampOf(dir / c.archive);

        // The first member is whole and changes; a later one is where the damage is.
        auto members = ListMembers(archive, wxString::FromUTF8(dir / "copies"));
        std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
        ASSERT_TRUE(in) << c.what;
        // A listing that stops at the damage also counts as a member that could not be read.
        bool anyFailed = members.size() < 3;
        for (auto& m : members) {
            if (!m->PrepareContent(in.get())) {
                anyFailed = true;
                // The part that was extracted before the error must be removed again.
                EXPECT_FALSE(Exists(m->path.utf8_string())) << c.what;
                break;
            }
            if (m->GetEntry()->GetName() == wxT("a.txt")) {
                WriteBytes(dir / "result", "ALPHA\n");
                ASSERT_TRUE(m->ReleaseContent(true, wxString::FromUTF8(dir / "result")));
            } else {
                m->ReleaseContent(false, wxString());
            }
        }
        // For -1 either outcome is accepted here. The refusals checked below still have to hold.
        if (c.memberFails >= 0) {
            EXPECT_EQ(c.memberFails == 1, anyFailed) << c.what;
        }
        // The reading stream is closed before the archive is to be written.
        in.reset();
        // In a compressed tar the damage may come before a.txt could be read. There is then no new
        // content, and WriteBack is not tried.
        if (!members.empty() && members[0]->IsReplacementFor(nullptr)) {
            EXPECT_FALSE(WriteBack(archive, members)) << c.what;
        }
        if (c.flipInContent) {
            // Extracting the one member must notice the wrong checksum too, and must not leave the
            // damaged text in the output file.
            EXPECT_FALSE(ExtractArchiveMember(archive, wxT("b.txt"), wxString::FromUTF8(dir / "copies/b.out")));
            EXPECT_FALSE(Exists(dir / "copies/b.out")) << c.what;
        }
        WriteBytes(dir / "source", "replacement\n");
        // The member to replace is a.txt, yet the call has to fail: a rewrite carries the other
        // members over as well, and so meets the damage.
        EXPECT_FALSE(ReplaceArchiveMember(archive, wxT("a.txt"), wxString::FromUTF8(dir / "source"))) << c.what;
        EXPECT_EQ(bytes, ReadBytes(dir / c.archive)) << c.what;
        EXPECT_EQ(stamp, StampOf(dir / c.archive)) << c.what;
        // Hidden files are listed too, and -x compares whole lines, so a leftover named after the
        // archive with something added would still show up.
        EXPECT_EQ("", dir.Output("ls -A | grep -v -x -e a.txt -e b.txt -e c.txt -e result -e source -e copies -e " +
                                 std::string(c.archive)))
            << c.what << ": no temporary file is left";
    }
}

TEST(ArchiveData, GzipMemberIsReadWholeAndWrittenBackWhole)
{
    ScratchDir dir;
    WriteBytes(dir / "a", Lines(400, "first"));
    WriteBytes(dir / "b", Lines(300, "second"));
    // Two gzip streams in a row are one valid gzip file, whose content is both texts one after the
    // other.
    ASSERT_EQ(0, dir.Run("gzip -c a > Notes.txt.gz && gzip -c b >> Notes.txt.gz && mkdir copies"));
    const wxString archive = wxString::FromUTF8(dir / "Notes.txt.gz");

    auto members = ListMembers(archive, wxString::FromUTF8(dir / "copies"));
    ASSERT_EQ(1u, members.size());
    // The member is named after the archive without its .gz. The name gzip recorded in the header,
    // "a", is not used.
    EXPECT_EQ(wxT("Notes.txt"), members[0]->GetEntry()->GetName());
    EXPECT_EQ(archive + wxT(" | Notes.txt"), members[0]->GetDisplayName());
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    ASSERT_TRUE(members[0]->PrepareContent(in.get()));
    const std::string whole = Lines(400, "first") + Lines(300, "second");
    EXPECT_EQ(whole, ReadBytes(members[0]->path.utf8_string()));
    // A gzip trailer gives the size of its own stream only. The full size is known once everything
    // is read, and both the record and its entry then carry it.
    EXPECT_EQ(whole.size(), members[0]->size);
    EXPECT_EQ(wxFileOffset(whole.size()), members[0]->GetEntry()->GetSize());
    in.reset();

    std::string changed = whole;
    // The first "second" lies in the second gzip stream, so the edit would be lost if only the
    // first stream were written back.
    changed.replace(changed.find("second"), 6, "SECOND");
    WriteBytes(dir / "result", changed);
    ASSERT_TRUE(members[0]->ReleaseContent(true, wxString::FromUTF8(dir / "result")));
    ASSERT_TRUE(WriteBack(archive, members));
    EXPECT_EQ(0, dir.Run("gzip -t Notes.txt.gz"));
    EXPECT_EQ(changed, dir.Output("gzip -dc Notes.txt.gz"));
    EXPECT_EQ(CompressionFormat::Gzip, DetectCompressionFormat(archive));

    // Data after the last member that is no gzip member would be dropped: no rewrite then.
    ASSERT_EQ(0, dir.Run("echo trailing >> Notes.txt.gz"));
    const std::string damaged = ReadBytes(dir / "Notes.txt.gz");
    // The record still holds the new content that was written a moment ago, so the refusal comes
    // from the trailing data alone.
    EXPECT_FALSE(WriteBack(archive, members));
    EXPECT_EQ(damaged, ReadBytes(dir / "Notes.txt.gz"));
}

// .taz and .tar.z go back in the compression they were found in.
TEST(ArchiveData, CompressedTarKeepsItsCompressionFormat)
{
    // The ending .taz is the same both times, so only the content of the file can tell which
    // compression to use.
    for (const bool gzipInside : {true, false}) {
        ScratchDir dir;
        WriteBytes(dir / "a.txt", "alpha\n");
        WriteBytes(dir / "b.txt", "beta\n");
        if (gzipInside) {
            ASSERT_EQ(0, dir.Run("tar -cf - a.txt b.txt | gzip > t.taz"));
        } else {
            ASSERT_EQ(0, dir.Run("tar -cf t.tar a.txt b.txt"));
            wxFileInputStream tar(wxString::FromUTF8(dir / "t.tar"));
            wxFileOutputStream file(wxString::FromUTF8(dir / "t.taz"));
            // The command line tools used here make no zlib stream, so the toolkit writes it.
            // Close adds the checksum at the end and must come before the file is read.
            wxZlibOutputStream zlib(file, 9, wxZLIB_ZLIB);
            zlib.Write(tar);
            ASSERT_TRUE(zlib.Close());
        }
        const wxString archive = wxString::FromUTF8(dir / "t.taz");
        const CompressionFormat format = gzipInside ? CompressionFormat::Gzip : CompressionFormat::Zlib;
        ASSERT_EQ(format, DetectCompressionFormat(archive));
        auto members = ChangeMember(dir, archive, wxT("b.txt"), "BETA\n");
        ASSERT_TRUE(WriteBack(archive, members));
        EXPECT_EQ(format, DetectCompressionFormat(archive));
        // gzip and tar can check the first kind only. For zlib, the extractions below are the
        // check.
        if (gzipInside) {
            EXPECT_EQ(0, dir.Run("gzip -t t.taz && tar -tzf t.taz"));
        }

        ASSERT_TRUE(ExtractArchiveMember(archive, wxT("b.txt"), wxString::FromUTF8(dir / "b.out")));
        EXPECT_EQ("BETA\n", ReadBytes(dir / "b.out"));
        ASSERT_TRUE(ExtractArchiveMember(archive, wxT("a.txt"), wxString::FromUTF8(dir / "a.out")));
        EXPECT_EQ("alpha\n", ReadBytes(dir / "a.out"));
    }
}

TEST(ArchiveData, WriteBackToAnotherPathLeavesTheOriginal)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("echo a > a.txt && echo b > b.txt && zip -q t.zip a.txt b.txt && mkdir backup"));
    const wxString archive = wxString::FromUTF8(dir / "t.zip");
    const std::string original = ReadBytes(dir / "t.zip");
    auto members = ChangeMember(dir, archive, wxT("b.txt"), "B\n");
    // The backup folder was made beforehand. The file written there is a complete archive, with
    // the unchanged a.txt as well as the new b.txt.
    ASSERT_TRUE(WriteBack(archive, members, wxString::FromUTF8(dir / "backup/t.zip")));
    EXPECT_EQ(original, ReadBytes(dir / "t.zip"));
    EXPECT_EQ(0, dir.Run("unzip -tq backup/t.zip"));
    EXPECT_EQ("B\n", dir.Output("unzip -p backup/t.zip b.txt"));
    EXPECT_EQ("a\n", dir.Output("unzip -p backup/t.zip a.txt"));
}

// An edit whose member is gone from the archive would be lost without a word.
TEST(ArchiveData, WriteBackFailsWhenAChangedMemberIsMissing)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("echo a > a.txt && echo b > b.txt && zip -q t.zip a.txt b.txt"));
    const wxString archive = wxString::FromUTF8(dir / "t.zip");
    auto members = ChangeMember(dir, archive, wxT("b.txt"), "B\n");
    ASSERT_EQ(0, dir.Run("zip -q -d t.zip b.txt"));
    // Taken after b.txt was deleted: the archive must stay as that deletion left it.
    const std::string bytes = ReadBytes(dir / "t.zip");
    EXPECT_FALSE(WriteBack(archive, members));
    EXPECT_EQ(bytes, ReadBytes(dir / "t.zip"));
}

TEST(ArchiveData, ReplaceArchiveMemberPutsTheFileInTheMembersPlace)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("mkdir d && echo a > d/a.txt && echo b > d/b.txt && tar -czf t.tgz d"));
    const wxString archive = wxString::FromUTF8(dir / "t.tgz");
    WriteBytes(dir / "edited", "edited b\n");
    const wxString source = wxString::FromUTF8(dir / "edited");

    const std::string before = ReadBytes(dir / "t.tgz");
    // Two refusals, one for a member that is not there and one for a source that cannot be read.
    // The bytes are compared after each, so a half-done rewrite would show.
    EXPECT_FALSE(ReplaceArchiveMember(archive, wxT("d/missing.txt"), source));
    EXPECT_EQ(before, ReadBytes(dir / "t.tgz"));
    EXPECT_FALSE(ReplaceArchiveMember(archive, wxT("d/b.txt"), wxString::FromUTF8(dir / "no-such-file")));
    EXPECT_EQ(before, ReadBytes(dir / "t.tgz"));

    ASSERT_TRUE(ReplaceArchiveMember(archive, wxT("d/b.txt"), source));
    EXPECT_EQ(0, dir.Run("gzip -t t.tgz && tar -tzf t.tgz"));
    EXPECT_EQ("edited b\n", dir.Output("tar -xOzf t.tgz d/b.txt"));
    EXPECT_EQ("a\n", dir.Output("tar -xOzf t.tgz d/a.txt"));
    // The entry for the folder itself has to survive the rewrite along with the files.
    EXPECT_NE(std::string::npos, dir.Output("tar -tzf t.tgz").find("d/\n"));
}

// The tar writer would turn a name in the ANSI code page into its UTF-8 spelling: the names are
// read, but such an archive is never rewritten.
TEST(ArchiveData, TarNamesInTheAnsiCodePageAreReadButNeverRenamed)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("printf 'latin\\n' > \"$(printf 'caf\\351.txt')\" && echo b > b.txt && "
                         "tar -cf t.tar \"$(printf 'caf\\351.txt')\" b.txt"));
    const wxString archive = wxString::FromUTF8(dir / "t.tar");
    const std::string before = ReadBytes(dir / "t.tar");
    auto members = ChangeMember(dir, archive, wxT("b.txt"), "B\n");
    ASSERT_EQ(2u, members.size());
    // The byte octal 351 is 0xE9, which is é in Latin-1. It is not valid UTF-8 where it stands, so
    // the name is decoded with the ANSI code page.
    EXPECT_EQ(wxString(L"caf\u00e9.txt"), members[0]->GetEntry()->GetName());
    // The edit is in b.txt, but the rewrite would also have to write the other name again, so the
    // whole archive is refused.
    EXPECT_FALSE(WriteBack(archive, members));
    EXPECT_EQ(before, ReadBytes(dir / "t.tar"));
    // With literal quoting tar prints the raw byte 0xE9 in place of an escape.
    EXPECT_EQ("caf\xe9.txt\nb.txt\n", dir.Output("tar --quoting-style=literal -tf t.tar"));

    // UTF-8 names are rewritten (and stay UTF-8).
    ASSERT_EQ(0, dir.Run("rm t.tar && printf 'u\\n' > 'na\xc3\xafve.txt' && tar -cf t.tar 'na\xc3\xafve.txt' b.txt"));
    auto utf8 = ChangeMember(dir, archive, wxT("b.txt"), "B\n");
    ASSERT_TRUE(WriteBack(archive, utf8));
    EXPECT_EQ("na\xc3\xafve.txt\nb.txt\n", dir.Output("tar --quoting-style=literal -tf t.tar"));
    EXPECT_EQ("B\n", dir.Output("tar -xOf t.tar b.txt"));
}

// The archive reached through a link is rewritten where it lies; the link stays.
TEST(ArchiveData, WriteBackThroughALinkRewritesItsTarget)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("echo a > a.txt && zip -q real.zip a.txt && ln -s real.zip link.zip"));
    const wxString archive = wxString::FromUTF8(dir / "link.zip");
    auto members = ChangeMember(dir, archive, wxT("a.txt"), "A\n");
    ASSERT_TRUE(WriteBack(archive, members));
    struct stat st {};
    // lstat again, because stat would follow the link and describe real.zip.
    ASSERT_EQ(0, ::lstat((dir / "link.zip").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("A\n", dir.Output("unzip -p real.zip a.txt"));
}

// A new archive written through OpenArchiveOutputStream in each format is read back by the
// system's tools and by OpenArchiveInputStream.
TEST(ArchiveFormat, WritesEachFormatTheToolsRead)
{
    // Unknown marks the formats without an outer compression, for which detection is not checked.
    // The command for n.taz is "true", which succeeds without looking at the file, so that format
    // is checked by detection and extraction alone.
    const struct {
        const char* name;
        const char* check;
        CompressionFormat compression;
    } cases[] = {
        {"n.zip", "unzip -tq n.zip", CompressionFormat::Unknown},
        {"n.tar", "tar -tf n.tar", CompressionFormat::Unknown},
        {"n.tgz", "tar -tzf n.tgz && gzip -t n.tgz", CompressionFormat::Gzip},
        {"n.tar.gz", "tar -tzf n.tar.gz", CompressionFormat::Gzip},
        {"n.taz", "true", CompressionFormat::Zlib},
        {"n.txt.gz", "gzip -t n.txt.gz", CompressionFormat::Gzip},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const wxString path = wxString::FromUTF8(dir / c.name);
        {
            // The block closes the archive and its file before the tools open it.
            std::unique_ptr<wxArchiveOutputStream> out(OpenArchiveOutputStream(path, new wxFileOutputStream(path)));
            ASSERT_TRUE(out) << c.name;
            // A compressed tar cannot seek back: the size goes with the entry.
            ASSERT_TRUE(out->PutNextEntry(wxT("n.txt"), wxDateTime::Now(), 8)) << c.name;
            // The 8 bytes must match the size announced with the entry, since a tar header is
            // already written by this time.
            out->Write("content\n", 8);
            ASSERT_TRUE(out->CloseEntry()) << c.name;
            // Close writes what ends the archive, such as the central directory of a zip, so its
            // result counts as much as that of the writes.
            ASSERT_TRUE(out->Close()) << c.name;
        }
        EXPECT_EQ(0, dir.Run(c.check)) << c.name;
        if (c.compression != CompressionFormat::Unknown) {
            EXPECT_EQ(c.compression, DetectCompressionFormat(path)) << c.name;
        }
        // For n.txt.gz the member name is the archive's name without .gz, which is why the entry
        // is called n.txt in every format.
        ASSERT_TRUE(ExtractArchiveMember(path, wxT("n.txt"), wxString::FromUTF8(dir / "out"))) << c.name;
        EXPECT_EQ("content\n", ReadBytes(dir / "out")) << c.name;
    }
}

// Sizes in headers are not trusted: a member that claims gigabytes it does not have is a failed
// extraction, found by reading, with nothing reserved for the claim.
TEST(ArchiveData, AHeaderSizeIsNeverTrusted)
{
    ScratchDir dir;
    ASSERT_EQ(0, dir.Run("echo small > a.txt && tar -cf t.tar a.txt && mkdir copies"));
    std::string tar = ReadBytes(dir / "t.tar");
    // One 512-byte block for the header and at least one for the content.
    ASSERT_GE(tar.size(), 1024u);
    // The size field of a tar header is 12 bytes at offset 124, in octal. Eleven sevens make
    // 8,589,934,591, one byte less than 8 GiB. The length is passed because the text holds a zero
    // byte.
    tar.replace(124, 12, std::string("77777777777\0", 12));
    // The checksum is summed over the header with its own field, 8 bytes at offset 148, filled
    // with spaces. Without a correct sum the header would be rejected before its size mattered.
    tar.replace(148, 8, "        ");
    unsigned sum = 0;
    for (size_t i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(tar[i]);
    char field[8];
    // Six octal digits are enough: 512 bytes of at most 255 add up to 130,560, and six digits
    // reach 262,143.
    std::snprintf(field, sizeof field, "%06o", sum);
    tar.replace(148, 8, std::string(field, 6) + std::string("\0 ", 2));
    WriteBytes(dir / "t.tar", tar);

    const wxString archive = wxString::FromUTF8(dir / "t.tar");
    auto members = ListMembers(archive, wxString::FromUTF8(dir / "copies"));
    ASSERT_EQ(1u, members.size());
    // The listing passes the claimed size on as it stands. Only reading the content shows that it
    // is wrong.
    EXPECT_EQ(wxFileOffset(077777777777LL), members[0]->GetEntry()->GetSize());
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    EXPECT_FALSE(members[0]->PrepareContent(in.get()));
    // The few bytes that could be read must not stay behind as a copy.
    EXPECT_FALSE(Exists(members[0]->path.utf8_string()));
    EXPECT_FALSE(ExtractArchiveMember(archive, wxT("a.txt"), wxString::FromUTF8(dir / "out")));
    EXPECT_FALSE(Exists(dir / "out"));
}

// A member's new content is written back by the run that made it, never again by a later run
// over the same record.
TEST(ArchiveDataRelease, ReleasingWithoutKeepingDropsAnEarlierRunsContent)
{
    archive_test::ScratchDir dir;
    const std::string result = dir.Path() + "/result.txt";
    archive_test::WriteBytes(result, "new");
    CArchiveData member(wxString::FromUTF8(dir.Path() + "/a.zip"), wxString::FromUTF8(dir.Path()),
                        new wxZipEntry("a.txt"), 0);
    ASSERT_TRUE(member.ReleaseContent(true, wxString::FromUTF8(result)));
    EXPECT_TRUE(member.IsReplacementFor(nullptr));
    // The result tells whether new content was kept, so false is the expected answer here and not
    // an error. There is no extracted copy to remove, and the call copes with that.
    EXPECT_FALSE(member.ReleaseContent(false, wxString()));
    EXPECT_FALSE(member.IsReplacementFor(nullptr));
}
