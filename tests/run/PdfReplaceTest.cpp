#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "ReplaceRunUtil.h"
#include "platform/TempDir.h"

namespace {

// A PDF of one page per text, each drawn uncompressed, so the searched words are also plain
// bytes of the file: a replace that wrote into the PDF itself would change them.
std::string MakePdf(const std::vector<std::string>& pages)
{
    std::vector<std::string> objects;
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string content = "BT /F1 12 Tf 20 50 Td (" + pages[i] + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] "
                          "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// PDF text files anywhere in the private temporary folder.
int CountPdfTexts()
{
    int n = 0;
    for (const std::string& entry : TreeEntries(GetPrivateTempDir().ToStdString())) {
        if (entry.back() == '/') continue;  // a folder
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
        WriteBytes(dir.File("plain.txt"), "needle\n");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, &prompts, result);
        EXPECT_EQ(ReadBytes(dir.File("report.pdf")), pdf);
        struct stat after;
        ASSERT_EQ(stat(dir.File("report.pdf").fn_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(ReadBytes(dir.File("plain.txt")), "pin\n");
        EXPECT_EQ(result.filesReplaced, 1);
        EXPECT_EQ(result.replacements, 1);
        EXPECT_TRUE(result.gui.RowsUnder("report.pdf").empty());
        const std::set<std::string> tree = {"bak/", "bak/JxUndo.sh", "bak/plain.txt", "plain.txt",
                                            "report.pdf"};
        EXPECT_EQ(TreeEntries(dir.Path().ToStdString()), tree);
    }
    EXPECT_EQ(CountPdfTexts(), textsBefore);
}

}  // namespace
