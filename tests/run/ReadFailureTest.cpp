#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "ReplaceRunUtil.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"

// A file that cannot be read or sought to the end, or that changes size while it is read: the
// failure is a row under the file and a replace leaves the file exactly as it found it.

namespace {

// Fails the n-th step of one kind (counted from 1) with EIO, or runs an action at it.
struct ReadInjection {
    static FileStep kind;
    static int failAt;
    static int seen;
    static bool fired;
    static std::function<void()> action;  // instead of failing
    static int Hook(FileStep step)
    {
        if (step != kind || ++seen != failAt) return 0;
        fired = true;
        if (action) {
            action();
            return 0;
        }
        return EIO;
    }
    static void Arm(FileStep k, int n, std::function<void()> instead = nullptr)
    {
        kind = k;
        failAt = n;
        seen = 0;
        fired = false;
        action = std::move(instead);
        SetFileStepHook(&Hook);
    }
    static void Disarm()
    {
        SetFileStepHook(nullptr);
        action = nullptr;
    }
};
FileStep ReadInjection::kind = FileStep::Read;
int ReadInjection::failAt = 0;
int ReadInjection::seen = 0;
bool ReadInjection::fired = false;
std::function<void()> ReadInjection::action;

std::set<std::string> PrivateJxFiles()
{
    std::set<std::string> out;
    for (const std::string& name : TreeEntries(GetPrivateTempDir().ToStdString()))
        if (name.rfind("jx", 0) == 0) out.insert(name);
    return out;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ReadFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.promptMode = 2;
        folder = dir.Path().ToStdString();
        jxBefore = PrivateJxFiles();
    }
    void TearDown() override { ReadInjection::Disarm(); }

    TempFolder dir;
    std::string folder;
    CSearchOptions options;
    std::set<std::string> jxBefore;
};

// A file that grows or shrinks after the run opened it gives a new content of another size than
// expected: the replace is refused with the sizes in the row and the file keeps what the other
// program wrote.
TEST_F(ReadFailureTest, ASizeMismatchRefusesTheReplace)
{
    const auto append = [](const std::string& text) {
        return [text](const std::string& path) {
            FILE* f = std::fopen(path.c_str(), "ab");
            std::fputs(text.c_str(), f);
            std::fclose(f);
        };
    };
    struct Case {
        const char* name;
        std::string original;
        std::string replaceText;
        std::function<void(const std::string&)> change;
        std::string after;  // what the other program left
        std::string sizes;  // as the row gives them
    };
    const std::vector<Case> cases = {
        {"grown", "cat one\n", "dog", append("cat two\n"), "cat one\ncat two\n",
         "8 bytes expected, 16 bytes actual"},
        {"grown, longer replacement", "cat\n", "kitten", append("cat\n"), "cat\ncat\n",
         "10 bytes expected, 14 bytes actual"},
        {"shrunk", "cat one\ncat two\n", "dog",
         [](const std::string& path) { EXPECT_EQ(truncate(path.c_str(), 8), 0); },
         "cat one\n", "16 bytes expected, 8 bytes actual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/f.txt";
        WriteRaw(path, c.original);
        CFileArray files;
        AddFiles(files, dir.Path(), {"f.txt"});
        // The other program writes just before the first block is read.
        ReadInjection::Arm(FileStep::Read, 1, [&] { c.change(path); });
        auto pair = MakeReplacePair("cat", c.replaceText);
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        ReadInjection::Disarm();
        ASSERT_TRUE(ReadInjection::fired);
        EXPECT_EQ(ReadRaw(path), c.after);
        EXPECT_EQ(result.filesReplaced, 0);
        EXPECT_EQ(result.gui.RowsUnder("f.txt").back(),
                  "Mismatch between expected and actual size after replace: " + c.sizes + " in file " +
                      dir.File("f.txt"));
        EXPECT_EQ(TreeEntries(folder), std::set<std::string>({"f.txt"}));
        EXPECT_EQ(PrivateJxFiles(), jxBefore);
    }
}

// Every block read and every seek of a run failed in turn, in a search and in a replace with two
// pairs over small blocks: the failure is a row under the file, the other file is processed as
// usual, and a replaced file holds exactly its old or exactly its complete new content.
TEST_F(ReadFailureTest, EachFailedReadOrSeekIsReportedAndLeavesTheFileWhole)
{
    // The first pair's first hit lies blocks after the start, so a pass can fail before it changed
    // anything.
    const std::string original =
        std::string(150, 'x') + " bird\n" + std::string(100, 'y') + " cat\ncat bird\n";
    const std::string replaced = ReplacedAll(ReplacedAll(original, "cat", "dog"), "bird", "fish");
    for (const FileStep kind : {FileStep::Read, FileStep::Seek}) {
        for (const bool replace : {false, true}) {
            int failures = 0;
            for (int n = 1; n < 100; ++n) {
                SCOPED_TRACE(wxString::Format("%s, %s, step %d", kind == FileStep::Read ? "read" : "seek",
                                              replace ? "replace" : "search", n)
                                 .ToStdString());
                WriteRaw(folder + "/a.txt", original);
                WriteRaw(folder + "/b.txt", "cat bird\n");
                CFileArray files;
                AddFiles(files, dir.Path(), {"a.txt", "b.txt"});
                options.bufferSize = 64;
                auto cat = MakeReplacePair("cat", "dog");
                auto bird = MakeReplacePair("bird", "fish");
                ReplaceResult result;
                ReadInjection::Arm(kind, n);
                if (replace) {
                    RunReplace(files, {cat.get(), bird.get()}, options, nullptr, result);
                } else {
                    RunSearchDirect(files, {cat.get(), bird.get()}, options, result.gui);
                }
                ReadInjection::Disarm();
                EXPECT_EQ(TreeEntries(folder), std::set<std::string>({"a.txt", "b.txt"}));
                EXPECT_EQ(PrivateJxFiles(), jxBefore);
                if (!ReadInjection::fired) {
                    EXPECT_EQ(ReadRaw(folder + "/a.txt"), replace ? replaced : original);
                    EXPECT_EQ(result.gui.RowsUnder("a.txt").back(), "Found 4 occurrences.");
                    break;
                }
                ++failures;
                const std::vector<wxString> rowsA = result.gui.RowsUnder("a.txt");
                const std::vector<wxString> rowsB = result.gui.RowsUnder("b.txt");
                const wxString expectedRow =
                    kind == FileStep::Read ? "Error reading file " : "Error seeking in file ";
                // Steps are counted over the whole run: the failure hits a.txt or b.txt.
                const bool inA = std::count(rowsA.begin(), rowsA.end(), expectedRow + dir.File("a.txt")) == 1;
                const bool inB = std::count(rowsB.begin(), rowsB.end(), expectedRow + dir.File("b.txt")) == 1;
                EXPECT_TRUE(inA != inB);
                if (inA) {
                    EXPECT_EQ(rowsB.back(), "Found 2 occurrences.");
                    if (replace) {
                        EXPECT_EQ(ReadRaw(folder + "/a.txt"), original);
                        EXPECT_EQ(ReadRaw(folder + "/b.txt"), "dog fish\n");
                        EXPECT_EQ(result.filesReplaced, 1);
                    }
                } else if (replace) {
                    EXPECT_EQ(ReadRaw(folder + "/a.txt"), replaced);
                    EXPECT_EQ(ReadRaw(folder + "/b.txt"), "cat bird\n");
                    EXPECT_EQ(result.filesReplaced, 1);
                }
                const std::string after = ReadRaw(folder + "/a.txt");
                EXPECT_TRUE(after == original || after == replaced);
            }
            EXPECT_GT(failures, 0);
        }
    }
}

}  // namespace
