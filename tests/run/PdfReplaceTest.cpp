/*
 * Runs a search and then replaces over a folder with one PDF and one plain text file that both
 * hold the searched word. The search comes first to prove that the PDF text is really found;
 * without it, an untouched PDF would prove nothing. The replaces then compare the PDF with the
 * bytes and stat data that SetUp recorded, while the plain file shows that the run did do its
 * work.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "PdfFixture.h"
#include "ReplaceRunUtil.h"
#include "platform/TempDir.h"

namespace {

// PDF text files anywhere in the private temporary folder.
int CountPdfTexts()
{
    int n = 0;
    for (const std::string& entry : TreeEntries(GetPrivateTempDir().ToStdString())) {
        if (entry.back() == '/') continue;  // a folder
        // Only the last path part counts: for "a/pdf1" the slash is at 1 and the three characters
        // from 2 are compared. An entry without a slash is compared from 0.
        const size_t slash = entry.rfind('/');
        n += entry.compare(slash == std::string::npos ? 0 : slash + 1, 3, "pdf") == 0;
    }
    return n;
}

class PdfReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf = MakePdf({"needle on the first page", "a needle and a needle"});
        WriteBytes(dir.File("report.pdf"), pdf);
        WriteBytes(dir.File("plain.txt"), "needle\n");
        AddFiles(files, dir.Path(), {"plain.txt", "report.pdf"});
        // Taken after the last write to the PDF, so a later difference comes from the run under
        // test.
        ASSERT_EQ(stat(dir.File("report.pdf").fn_str(), &before), 0);
    }

    TempFolder dir;
    std::string pdf;
    CFileArray files;
    struct stat before {};
};

// The PDF's text is searched: its hits carry page numbers. A replace searches it too but never
// writes it: neither its bytes, inode and time nor its folder change, it is not backed up, no
// question is asked about it, and its text file is gone afterwards.
TEST_F(PdfReplaceTest, AReplaceSearchesThePdfTextAndLeavesThePdfByteIdentical)
{
    const int textsBefore = CountPdfTexts();
    {
        CSearchOptions options;
        auto pair = MakePair("needle");
        RecordingGui gui;
        RunSearchDirect(files, {pair.get()}, options, gui);
        std::vector<long long> pages;
        for (const GuiCall* hit : gui.HitRows())
            if (hit->record.path.Get().EndsWith("report.pdf")) pages.push_back(hit->record.page);
        // One hit on page 1 and two on page 2, as MakePdf was given them.
        ASSERT_EQ(pages, std::vector<long long>({1, 2, 2})) << "the PDF text library did not load";
    }
    for (int promptMode : {0, 1, 2}) {
        SCOPED_TRACE(promptMode);
        CSearchOptions options;
        options.promptMode = promptMode;
        options.backupFolder = dir.File("bak");
        ScriptedPrompts prompts([](const wxString& kind, const wxString& text) {
            EXPECT_FALSE(text.Contains("report.pdf")) << kind << ": " << text;
            return AnswerYes(kind, text);
        });
        auto pair = MakeReplacePair("needle", "pin");
        // The pass before left "pin" here, so the word is put back for each prompt mode.
        WriteBytes(dir.File("plain.txt"), "needle\n");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        EXPECT_EQ(ReadBytes(dir.File("report.pdf")), pdf);
        struct stat after;
        ASSERT_EQ(stat(dir.File("report.pdf").fn_str(), &after), 0);
        // A new file renamed over the PDF would show as another inode even with equal bytes; a
        // rewrite in place would show in the time.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(ReadBytes(dir.File("plain.txt")), "pin\n");
        EXPECT_EQ(result.filesReplaced, 1);
        // Just the hit in plain.txt counts, though the PDF holds three more.
        EXPECT_EQ(result.replacements, 1);
        EXPECT_TRUE(result.gui.RowsUnder("report.pdf").empty());
        const std::set<std::string> tree = {"bak/", "bak/JxUndo.sh", "bak/plain.txt", "plain.txt",
                                            "report.pdf"};
        EXPECT_EQ(TreeEntries(dir.Path().ToStdString()), tree);
    }
    EXPECT_EQ(CountPdfTexts(), textsBefore);
}

}  // namespace
