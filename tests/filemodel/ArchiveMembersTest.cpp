// Archives made by the system's own zip, tar and gzip: listed, read, written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "ArchiveTestSupport.h"

using namespace archive_test;

namespace {

struct ToolFormat {
    const char* label;
    const char* archive;
    const char* make;     // run in the scratch folder; the files are in src/
    const char* check;    // the tool's own test of the archive
    const char* extract;  // unpacks the archive into out/
};

// The commands run through ScratchDir::Run, so paths are relative to the scratch folder. The label
// also steers the tests: a first letter of 'z' or 'j' selects unzip for listings and anything else
// selects tar, so a new row needs a label that fits this. The zip row alone stores an archive
// comment, which the write-back test looks for at its end.
const ToolFormat kFormats[] = {
    {"zip", "t.zip", "(cd src && zip -q -r ../t.zip a.txt dir) && echo 'the comment' | zip -q -z t.zip",
     "unzip -tq t.zip", "mkdir -p out && unzip -q t.zip -d out"},
    {"jar", "t.jar", "(cd src && zip -q -r ../t.jar a.txt dir)", "unzip -tq t.jar", "mkdir -p out && unzip -q t.jar -d out"},
    {"tar", "t.tar", "tar -C src -cf t.tar a.txt dir", "tar -tf t.tar", "mkdir -p out && tar -C out -xpf t.tar"},
    {"tgz", "t.tgz", "tar -C src -czf t.tgz a.txt dir", "tar -tzf t.tgz && gzip -t t.tgz",
     "mkdir -p out && tar -C out -xpzf t.tgz"},
    {"tar.gz", "t.tar.gz", "tar -C src -czf t.tar.gz a.txt dir", "tar -tzf t.tar.gz && gzip -t t.tar.gz",
     "mkdir -p out && tar -C out -xpzf t.tar.gz"},
};

// Kept in sorted order, because the listing test sorts the names it finds before comparing them
// index by index.
const char* const kMembers[] = {"a.txt", "dir/b.txt", "dir/sub/c.bin"};

std::string BinaryContent()
{
    std::string bytes;
    // 7 and 256 share no factor, so the bytes run through all 256 values before repeating, zero
    // and line-end bytes included. For example, i = 37 gives 259 & 0xFF = 3. Any text conversion
    // or stop at a zero byte would show up in a comparison.
    for (int i = 0; i < 3000; ++i)
        bytes += char((i * 7) & 0xFF);
    return bytes;
}

// Each test gets its own source tree under src/ and an archive packed from it by the tool in the
// parameter. The src/ files stay as the reference for contents, modes and times after the archive
// has been rewritten.
class ToolArchive : public ::testing::TestWithParam<ToolFormat> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // archive being there.
        ASSERT_EQ(0, dir.Run("mkdir -p src/dir/sub"));
        WriteBytes(dir / "src/a.txt", "alpha line\nsecond line\n");
        WriteBytes(dir / "src/dir/b.txt", "beta\n");
        WriteBytes(dir / "src/dir/sub/c.bin", BinaryContent());
        // Modes and times must be set before the archive is made, since the tool records them at
        // that moment. The seconds value is even because zip's DOS times count in steps of two
        // seconds.
        ASSERT_EQ(0, dir.Run("chmod 640 src/a.txt && chmod 751 src/dir/b.txt && "
                             "touch -d '2020-01-02 03:04:06' src/a.txt src/dir/b.txt src/dir/sub/c.bin"));
        ASSERT_EQ(0, dir.Run(GetParam().make));
        archive = wxString::FromUTF8(dir / GetParam().archive);
        folder = wxString::FromUTF8(dir / "x");
        ASSERT_EQ(0, dir.Run("mkdir x"));
    }

    // Prepares every member from one stream, in the archive's order, as a run does; the member
    // named `changed` gets `content` as its result.
    void ReplaceOne(std::vector<std::unique_ptr<CArchiveData>>& members, const wxString& changed,
                    const std::string& content)
    {
        // One forward stream serves all members, so they must still be in the order in which
        // ListMembers found them. A fatal assertion in this helper only leaves the helper; the
        // calling test goes on, already marked as failed.
        std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
        ASSERT_TRUE(in);
        for (auto& m : members) {
            ASSERT_TRUE(m->PrepareContent(in.get())) << m->GetEntry()->GetName();
            if (m->GetEntry()->GetName() == changed) {
                // The result is a separate file, not an edit of the prepared copy at m->path.
                // ReleaseContent returns true only in this branch, where a change is reported.
                WriteBytes(dir / "result", content);
                EXPECT_TRUE(m->ReleaseContent(true, wxString::FromUTF8(dir / "result")));
            } else {
                EXPECT_FALSE(m->ReleaseContent(false, wxString()));
            }
            // The prepared copy has to be gone after either kind of release, before the next
            // member is prepared.
            EXPECT_FALSE(Exists(m->path.utf8_string()));
        }
    }

    ScratchDir dir;
    wxString archive;
    wxString folder;
};

} // namespace

TEST_P(ToolArchive, ListsMembersAndReadsThemFromOneStream)
{
    auto members = ListMembers(archive, folder);
    std::vector<wxString> names = MemberNames(members);
    // Only the names are sorted, since the tools may store files in a different order. The members
    // themselves must stay in archive order for the single stream below.
    std::sort(names.begin(), names.end());
    // Three, although the tools also pack the folders dir and dir/sub: ListMembers drops those.
    // The fatal check also guards the indexing that follows.
    ASSERT_EQ(3u, names.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(wxString(kMembers[i]), names[i]);

    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    ASSERT_TRUE(in);
    for (auto& m : members) {
        const wxString name = m->GetEntry()->GetName();
        ASSERT_TRUE(m->PrepareContent(in.get())) << name;
        EXPECT_EQ(ReadBytes(dir / ("src/" + name.utf8_string())), ReadBytes(m->path.utf8_string())) << name;
        EXPECT_EQ(archive + wxT(" | ") + name, m->GetDisplayName());
        // The copy carries the member's time, so the date placeholders and filters see it.
        struct stat st {};
        ASSERT_EQ(0, ::stat(m->path.utf8_str(), &st));
        EXPECT_EQ(m->lastWriteTime.GetTicks(), st.st_mtime) << name;
        // The expected mode is 0600 for each member, whatever the archive records: a.txt is stored
        // as 0640 and dir/b.txt as 0751, but the unpacked copy is open to its owner alone.
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_FALSE(m->ReleaseContent(false, wxString()));
        EXPECT_FALSE(Exists(m->path.utf8_string()));
    }
}

TEST_P(ToolArchive, WriteBackReplacesOneMemberAndKeepsTheOthers)
{
    auto members = ListMembers(archive, folder);
    ASSERT_EQ(3u, members.size());
    // Taken before anything is replaced, so it can be compared with the listing of the rewritten
    // archive.
    const std::string before = dir.Output(GetParam().label[0] == 'z' || GetParam().label[0] == 'j'
                                              ? std::string("unzip -v ") + GetParam().archive
                                              : std::string("tar -tvf ") + GetParam().archive);
    const std::string newContent = "ALPHA changed\nsecond line\n";
    ReplaceOne(members, wxT("a.txt"), newContent);

    // The list is filled with plain pointers to records that the unique_ptrs in members own, so
    // members has to outlive it. Unchanged members are added too.
    CFileDataArray list;
    for (auto& m : members)
        list.Add(m.get());
    const time_t start = std::time(nullptr);
    // Source and target are the same path, so the archive is replaced in place, and the checks
    // below use the tool on the new one.
    ASSERT_TRUE(WriteBackArchive(archive, archive, list));

    EXPECT_EQ(0, dir.Run(GetParam().check));
    ASSERT_EQ(0, dir.Run(GetParam().extract));
    EXPECT_EQ(newContent, ReadBytes(dir / "out/a.txt"));
    struct stat changed {};
    ASSERT_EQ(0, ::stat((dir / "out/a.txt").c_str(), &changed));
    // The replaced member gets a fresh time instead of the 2020 one. The two seconds of slack
    // cover zip's coarse times: a write at second 101 may be recorded as 100.
    EXPECT_GE(changed.st_mtime, start - 2);
    // New content must not cost the member its stored mode, the 640 given in SetUp.
    EXPECT_EQ(0640u, changed.st_mode & 07777);
    for (const char* name : {"dir/b.txt", "dir/sub/c.bin"}) {
        struct stat was {}, now {};
        ASSERT_EQ(0, ::stat((dir / "src/" + name).c_str(), &was));
        ASSERT_EQ(0, ::stat((dir / "out/" + name).c_str(), &now));
        // operator/ binds before +, so this builds the folder path ending in "src/" or "out/"
        // first and then appends the name.
        EXPECT_EQ(ReadBytes(dir / "src/" + name), ReadBytes(dir / "out/" + name)) << name;
        EXPECT_EQ(was.st_mode & 07777, now.st_mode & 07777) << name;
        EXPECT_EQ(was.st_mtime, now.st_mtime) << name;
    }

    // The listing of the unchanged entries is the same line for line: names, sizes, times,
    // modes, and for zip their compressed sizes and checksums (copied, not recompressed).
    const bool isZip = GetParam().label[0] == 'z' || GetParam().label[0] == 'j';
    const std::string after =
        dir.Output((isZip ? std::string("unzip -v ") : std::string("tar -tvf ")) + GetParam().archive);
    auto linesOf = [](const std::string& text, const char* name) {
        std::string found;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // Matches lines that end with the name, as both tools print it last. The length test
            // comes first because the subtraction would wrap around for a shorter line.
            if (line.size() >= std::strlen(name) && line.compare(line.size() - std::strlen(name), std::string::npos, name) == 0)
                found += line + "\n";
            start = end + 1;
        }
        return found;
    };
    for (const char* name : {"dir/b.txt", "dir/sub/c.bin"}) {
        // Without this check, two empty results would compare as equal and the next line would
        // prove nothing.
        EXPECT_FALSE(linesOf(before, name).empty()) << before;
        EXPECT_EQ(linesOf(before, name), linesOf(after, name)) << name;
    }
    // Compares the whole label, as the jar row is also a zip archive but is made without a
    // comment.
    if (std::string(GetParam().label) == "zip") {
        EXPECT_NE(std::string::npos, dir.Output("unzip -z t.zip").find("the comment"));
    }
}

TEST_P(ToolArchive, WriteBackWithoutChangeLeavesTheArchiveAlone)
{
    auto members = ListMembers(archive, folder);
    std::unique_ptr<wxArchiveInputStream> in(OpenArchiveInputStream(archive));
    CFileDataArray list;
    for (auto& m : members) {
        ASSERT_TRUE(m->PrepareContent(in.get()));
        // Every member is released as unchanged, so the write-back has nothing to store.
        m->ReleaseContent(false, wxString());
        list.Add(m.get());
    }
    const std::string bytes = ReadBytes(archive.utf8_string());
    // Equal bytes alone would not rule out a rewrite. The inode reveals a new file put in place of
    // the old one, and the modification time reveals a write to the same file.
    const Stamp stamp = StampOf(archive.utf8_string());
    EXPECT_TRUE(WriteBackArchive(archive, archive, list));
    EXPECT_EQ(bytes, ReadBytes(archive.utf8_string()));
    EXPECT_EQ(stamp, StampOf(archive.utf8_string()));
}

INSTANTIATE_TEST_SUITE_P(SystemTools, ToolArchive, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<ToolFormat>& info) {
                             std::string name = info.param.label;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "tar.gz" becomes "tar_gz", which still differs from
                             // "tgz".
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });
