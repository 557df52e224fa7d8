#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WalkTestTree.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/FileInfo.h"
#include "platform/ReplaceJournal.h"
#include "platform/TempDir.h"

// The walk never lists the program's own temporary files, whatever the masks: a replace's
// temporaries beside their files, and anything in the private temporary folder or the journal.
namespace {

class OwnTempFilesWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* var : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(var);
            saved.emplace_back(var, value ? value : "");
        }
        // Both folders of the program's own inside the walked tree.
        tree.Folder("run");
        tree.Folder("state");
        setenv("XDG_RUNTIME_DIR", tree.Path("run").c_str(), 1);
        setenv("XDG_STATE_HOME", tree.Path("state").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [var, value] : saved)
            setenv(var.c_str(), value.c_str(), 1);
    }

    std::vector<std::string> Walk(const std::string& start)
    {
        CFileArray files;
        CDirFileDataTraverser walker(&files, wxT("*"), CFileFilter(), true, nullptr, nullptr);
        walker.Traverse(wxString::FromUTF8(start));
        std::vector<std::string> out;
        for (const CFileData* f : files)
            out.push_back(PathToBytes(f->GetFullPath()).substr(tree.root.size() + 1));
        return out;
    }

    WalkTestTree tree;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(OwnTempFilesWalkTest, TheProgramsOwnTemporariesAreNeverListed)
{
    tree.File("a.txt");
    tree.File(".qm-abcd1234.tmp");
    tree.File("sub/.qm-zz99zz99.tmp");
    // Names that only look alike are the user's.
    tree.File(".qm-ABCD1234.tmp");
    tree.File(".qm-abc.tmp");
    tree.File("sub/qm-abcd1234.tmp");
    tree.File("run/user-file.txt");
    tree.File("state/other.txt");
    const std::string privateDir = PathToBytes(GetPrivateTempDir());
    ASSERT_EQ(privateDir.rfind(tree.Path("run/"), 0), 0u);
    ASSERT_FALSE(CreateTempFile("jx").empty());
    ASSERT_FALSE(CreateTempFile("pdf", ".txt", nullptr, PathFromBytes(privateDir)).empty());
    const std::string journal = GetReplaceJournalDir();
    ASSERT_EQ(journal, tree.Path("state/Quillmark/replace"));
    tree.File("state/Quillmark/replace/abcdefghijkl.new");
    tree.File("state/Quillmark/replace/jx-kept-abcdefgh");

    EXPECT_EQ(Walk(tree.root),
              (std::vector<std::string>{".qm-abc.tmp", ".qm-ABCD1234.tmp", "a.txt", "run/user-file.txt",
                                        "state/other.txt", "sub/qm-abcd1234.tmp"}));
    // Started inside one of them, the walk finds nothing.
    for (const std::string& start : {privateDir, PathToBytes(GetProcessTempDir()), journal}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(Walk(start), std::vector<std::string>{});
    }
    // Reached through another spelling of its path, the folder is still known.
    tree.Symlink("alias", "run");
    EXPECT_EQ(Walk(tree.Path("alias") + privateDir.substr(tree.Path("run").size())),
              std::vector<std::string>{});
}

} // namespace
