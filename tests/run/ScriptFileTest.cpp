/*
 * Checks that jobs, meaning string pairs and an optional file set, survive being saved as XML and
 * loaded again, and that failures do no damage. Random and chosen jobs go through SaveScript and
 * LoadScript and are compared field by field, while xmllint judges the files independently. Other
 * tests parse the saved XML to pin down its exact form, or feed hand-written files to the reader.
 * The last group makes saving fail and looks at what is left on disk, then covers the list of
 * string pairs kept in the configuration folder. Files live in a TempFolder, so the tests share
 * none of them.
 */
#include "run/ScriptFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include "run/FileListInfo.h"
#include "RunTestSupport.h"

namespace {

// Reads in binary mode, so line ends arrive unchanged. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string ReadBytes(const wxString& path)
{
    wxFFile f(path, "rb");
    std::string bytes;
    if (!f.IsOpened()) return bytes;
    char buf[4096];
    size_t n;
    while ((n = f.Read(buf, sizeof buf)) > 0) bytes.append(buf, n);
    return bytes;
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this helper but not the test that
// called it. The file is closed on return, so the caller can load it at once.
void WriteBytes(const wxString& path, const std::string& bytes)
{
    wxFFile f(path, "wb");
    ASSERT_TRUE(f.IsOpened());
    f.Write(bytes.data(), bytes.size());
}

// Gives an unset date a text of its own, so two unset dates compare equal and no invalid date is
// formatted.
wxString FilterDate(const wxDateTime& d) { return d.IsValid() ? FormatFilterDate(d) : wxString("-"); }

// Uses EXPECT throughout, so one failed round shows all the fields that differ. A field added to
// CStringPair has to be added here too, or its loss in the file goes unnoticed.
void ExpectSamePair(const CStringPair& a, const CStringPair& b, const std::string& where)
{
    EXPECT_EQ(a.searchText, b.searchText) << where;
    EXPECT_EQ(a.replaceText, b.replaceText) << where;
    EXPECT_EQ(a.comment, b.comment) << where;
    EXPECT_EQ(a.caseSensitive, b.caseSensitive) << where;
    EXPECT_EQ(a.wholeWord, b.wholeWord) << where;
    EXPECT_EQ(a.regularExpression, b.regularExpression) << where;
    EXPECT_EQ(a.ignoreWhitespace, b.ignoreWhitespace) << where;
    EXPECT_EQ(a.htmlMode, b.htmlMode) << where;
    EXPECT_EQ(a.ignored, b.ignored) << where;
    EXPECT_EQ(a.operation, b.operation) << where;
    EXPECT_EQ(a.repeatCount, b.repeatCount) << where;
}

void ExpectSameFileSet(const CFileListInfo& a, const CFileListInfo& b, const std::string& where)
{
    EXPECT_EQ(a.mask, b.mask) << where;
    EXPECT_EQ(a.path, b.path) << where;
    EXPECT_EQ(a.searchSubfolders, b.searchSubfolders) << where;
    EXPECT_EQ(a.searchArchives, b.searchArchives) << where;
    EXPECT_EQ(a.ignored, b.ignored) << where;
    EXPECT_EQ(a.sortKey, b.sortKey) << where;
    // Without a sort key no sort attributes are written, so the direction can't come back: key -1
    // with descending order loads as the default, ascending.
    if (a.sortKey >= 0) {
        EXPECT_EQ(a.sortAscending, b.sortAscending) << where;
    }
    EXPECT_EQ(FilterDate(a.filter.afterDate), FilterDate(b.filter.afterDate)) << where;
    EXPECT_EQ(FilterDate(a.filter.beforeDate), FilterDate(b.filter.beforeDate)) << where;
    EXPECT_EQ(a.filter.minSize, b.filter.minSize) << where;
    EXPECT_EQ(a.filter.maxSize, b.filter.maxSize) << where;
    EXPECT_EQ(a.filter.reverse, b.filter.reverse) << where;
    EXPECT_EQ(a.filter.skipBits, b.filter.skipBits) << where;
    EXPECT_EQ(a.filter.ignoreBits, b.filter.ignoreBits) << where;
}

// The pieces random texts are made of: the characters XML and the old encoding care about,
// the encoding's own sequences written literally, and every control character.
std::vector<wxString> Alphabet()
{
    std::vector<wxString> pieces = {
        "a", "Z", "0", " ", "  ", "\t", "\r", "\n", "\r\n", "&", "&#13;", "&#38;", "&#10;", "&amp;", "&#",
        ";", "#", "<", ">", "\"", "'", "]]>", "<!--", "%%JXFILE%%", "\\",
        wxString::FromUTF8("\xC3\xA9"), wxString::FromUTF8("\xE2\x82\xAC"), wxString::FromUTF8("\xF0\x9D\x84\x9E"),
        wxString(wxUniChar(0x7F)), wxString(wxUniChar(0x85)), wxString(wxUniChar(0xA0)),
    };
    // Starts at 1, as XML has no way to hold a NUL. Tab, CR and LF are in the list above as well
    // and so turn up more often.
    for (wxUint32 c = 1; c < 0x20; ++c) pieces.push_back(wxString(wxUniChar(c)));
    return pieces;
}

// Makes up jobs from a seeded generator, so a failing round comes back on the next run of the same
// build. Each value takes the next number of one sequence: an extra Pick anywhere changes
// everything drawn after it.
class RandomJob {
public:
    explicit RandomJob(unsigned seed) : m_rng(seed), m_alphabet(Alphabet()) {}

    wxString Text()
    {
        // One text in eight is empty and one in eight is blanks only, which an XML reader easily
        // drops. The other six are 1 to 12 pieces of the alphabet, so sequences such as "&#" and
        // ";" can meet by chance.
        switch (Pick(8)) {
        case 0:
            return wxString();
        case 1: {  // blanks only
            wxString t;
            for (int n = 1 + Pick(4); n > 0; --n) t += Pick(2) ? " " : "\t";
            return t;
        }
        default: {
            wxString t;
            for (int n = 1 + Pick(12); n > 0; --n) t += m_alphabet[Pick(int(m_alphabet.size()))];
            return t;
        }
        }
    }

    std::unique_ptr<CStringPair> Pair()
    {
        auto p = std::make_unique<CStringPair>();
        p->searchText = Text();
        p->replaceText = Text();
        // Empty at least half the time, because a pair without a comment is written without that
        // element.
        p->comment = Pick(2) ? Text() : wxString();
        p->caseSensitive = Pick(2);
        p->wholeWord = Pick(2);
        p->regularExpression = Pick(2);
        p->ignoreWhitespace = Pick(2);
        p->htmlMode = Pick(2);
        p->ignored = Pick(2);
        p->operation = Pick(3);
        p->repeatCount = 1 + Pick(5);
        return p;
    }

    CFileListInfo FileSet()
    {
        CFileListInfo f;
        f.mask = Text();
        f.path = Text();
        f.searchSubfolders = Pick(2);
        f.searchArchives = Pick(2);
        f.ignored = Pick(2);
        // Gives -1 to 4, where -1 stands for no sorting.
        f.sortKey = Pick(6) - 1;
        f.sortAscending = Pick(2);
        if (Pick(2)) {
            // Days stop at 28 so that the date exists in every month, February included. The years
            // run from 1990 to 2029.
            if (Pick(2)) f.filter.afterDate = wxDateTime(wxDateTime::wxDateTime_t(1 + Pick(28)), wxDateTime::Month(Pick(12)), 1990 + Pick(40));
            if (Pick(2)) {
                f.filter.beforeDate = wxDateTime(wxDateTime::wxDateTime_t(1 + Pick(28)), wxDateTime::Month(Pick(12)), 1990 + Pick(40));
                // Moves the date on by a day, which can carry it into the next month, as from 28
                // February to 1 March.
                f.filter.beforeDate += wxDateSpan::Day();
            }
            // Widened before multiplying, as the product can pass 32 bits: the factor goes up to
            // 2^30 - 1, which gives sizes just below 2^34 here and 2^40 for maxSize.
            if (Pick(2)) f.filter.minSize = uint64_t(Pick(1 << 30)) * 16;
            if (Pick(2)) f.filter.maxSize = uint64_t(Pick(1 << 30)) * 1024;
            // 55 is 110111 in binary, so the mask clears the bit worth 8 and keeps the rest: 13
            // (001101) becomes 5 (000101).
            f.filter.ignoreBits = uint32_t(Pick(56)) & 55;
            f.filter.skipBits = uint32_t(Pick(56)) & 55;
            f.filter.reverse = uint8_t(Pick(2));
            // An inactive filter is not written to the file, so whatever it still holds could not
            // come back. Resetting it keeps the comparison after loading fair.
            if (!f.filter.IsActive()) f.filter = CFileFilter();
        }
        return f;
    }

    // Draws from 0 to n - 1, both included. n must be at least 1, as the distribution needs a
    // range that is not empty.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
    std::mt19937 m_rng;
    std::vector<wxString> m_alphabet;
};

// Parses with wxWidgets alone, without the reader under test. Whitespace nodes are kept so that
// texts made of blanks are not dropped.
std::unique_ptr<wxXmlDocument> LoadXml(const wxString& path)
{
    auto doc = std::make_unique<wxXmlDocument>();
    EXPECT_TRUE(doc->Load(path, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES)) << path;
    return doc;
}

// Lists direct children in document order and skips the text nodes that indentation leaves between
// elements.
std::vector<const wxXmlNode*> ElementChildren(const wxXmlNode* node)
{
    std::vector<const wxXmlNode*> out;
    for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE) out.push_back(c);
    return out;
}

// Joins the attributes in document order, so a comparison with its result also fixes the order in
// which they are written.
wxString Attributes(const wxXmlNode* node)
{
    wxString out;
    for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
        out << a->GetName() << "=" << a->GetValue() << " ";
    return out.Trim();
}

// Takes one or more file names as they appear on a command line. xmllint exits with 0 only if it
// accepts every one, so a single bad file makes this false.
bool XmllintAccepts(const wxString& files)
{
    const std::string command = ("xmllint --noout " + files + " 2>&1").ToStdString();
    return std::system(command.c_str()) == 0;
}

bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

}  // namespace

TEST(ScriptFile, RoundTripOfRandomJobs)
{
    TempFolder dir;
    RandomJob random(20261217);
    wxString written;
    for (int round = 0; round < 300; ++round) {
        const std::string where = "round " + std::to_string(round);
        CStringPairArray pairs;
        for (int n = random.Pick(5); n > 0; --n) pairs.push_back(random.Pair());
        const bool withFileSet = random.Pick(3) != 0;
        // Drawn even when the job is saved without it, so the sequence of random numbers does not
        // depend on withFileSet.
        const CFileListInfo fileSet = random.FileSet();
        const wxString path = dir.File(wxString::Format("job%03d.jxx", round));
        ASSERT_TRUE(SaveScript(path, pairs, withFileSet ? &fileSet : nullptr)) << where;
        // Quoted, as the names end up in one shell command. Each round has its own file, because
        // xmllint reads them together after the loop.
        written << " '" << path << "'";

        CStringPairArray loaded;
        CFileListInfo loadedSet;
        ASSERT_TRUE(LoadScript(path, loaded, &loadedSet)) << where;
        ASSERT_EQ(loaded.size(), pairs.size()) << where;
        for (size_t i = 0; i < pairs.size(); ++i) ExpectSamePair(*loaded[i], *pairs[i], where);
        // If no file set was saved, loading must leave the one passed in at its defaults.
        ExpectSameFileSet(loadedSet, withFileSet ? fileSet : CFileListInfo(), where);
    }
    if (!HaveXmllint()) {
        // A missing xmllint fails this test instead of skipping it, but only after the round trips
        // have been checked.
        ADD_FAILURE() << "xmllint (libxml2-utils) is not installed";
        return;
    }
    EXPECT_TRUE(XmllintAccepts(written));
}

// Picks texts that a reader may trim, normalise or decode once too often. "&#13;" as typed by a
// user has to stay five characters and not turn into a CR.
TEST(ScriptFile, TextsThatMustSurvive)
{
    const wxString texts[] = {
        " ", "\t", "   \t ", "a&b\r\n", "&#13;", "&#38;#13;", "&#", "&#;", "&#99999999999;", "\f", "\x01\x1F",
        wxString::FromUTF8("\xF0\x9D\x84\x9E\r"), "\r", "\n\n", "]]>", "%%JXFILE%%",
    };
    TempFolder dir;
    const wxString path = dir.File("texts.jxx");
    for (const wxString& text : texts) {
        CStringPairArray pairs;
        pairs.push_back(std::make_unique<CStringPair>());
        pairs[0]->searchText = text;
        // The same text with something after it, so that blanks and breaks are tried in the middle
        // of an element as well as at its end.
        pairs[0]->replaceText = text + "x";
        pairs[0]->comment = text;
        ASSERT_TRUE(SaveScript(path, pairs, nullptr));
        CStringPairArray loaded;
        ASSERT_TRUE(LoadScript(path, loaded, nullptr));
        ASSERT_EQ(loaded.size(), 1u);
        ExpectSamePair(*loaded[0], *pairs[0], text.ToStdString());
        if (HaveXmllint()) {
            EXPECT_TRUE(XmllintAccepts(path)) << text;
        }
    }
}

TEST(ScriptFile, EncodingAndDecoding)
{
    // Only the ampersand and the control characters other than tab become decimal references. Tab
    // and blank stay, and so does 0x7F in the next check.
    EXPECT_EQ(EncodeScriptText("a&b\r\n\t "), "a&#38;b&#13;&#10;\t ");
    EXPECT_EQ(EncodeScriptText(wxString("\x01\x0B\x0C\x1F\x7F")), wxString("&#1;&#11;&#12;&#31;\x7F"));
    EXPECT_EQ(DecodeScriptText("a&#38;b&#13;&#10;"), "a&b\r\n");
    // One pass: what a decoded reference gives is not read again.
    EXPECT_EQ(DecodeScriptText("&#38;#13;"), "&#13;");
    EXPECT_EQ(DecodeScriptText("&#38;#38;"), "&#38;");
    // Not references: left as they are.
    EXPECT_EQ(DecodeScriptText("&#; &#x41; &#12 & #13;"), "&#; &#x41; &#12 & #13;");
    // The reader takes decimal references for ordinary characters too, though EncodeScriptText
    // does not produce them.
    EXPECT_EQ(DecodeScriptText("&#65;&#233;"), wxString::FromUTF8("A\xC3\xA9"));
}

TEST(ScriptFile, AttributesAreWrittenOnlyWhenTheyDifferFromTheDefault)
{
    TempFolder dir;
    const wxString path = dir.File("attrs.jxx");
    CStringPairArray pairs;
    pairs.push_back(std::make_unique<CStringPair>());
    pairs.push_back(std::make_unique<CStringPair>());
    pairs[1]->caseSensitive = false;
    pairs.push_back(std::make_unique<CStringPair>());
    // Refers to the pair itself, not to its slot in the array, so it would stay valid even if the
    // array grew.
    CStringPair& all = *pairs[2];
    all.caseSensitive = false;
    all.wholeWord = all.regularExpression = all.ignoreWhitespace = all.htmlMode = all.ignored = true;
    all.repeatCount = 3;
    all.operation = ReplaceAddAtTop;
    all.comment = "c";
    CFileListInfo fileSet;
    fileSet.mask = "*.txt";
    fileSet.path = "/src";
    ASSERT_TRUE(SaveScript(path, pairs, &fileSet));

    auto doc = LoadXml(path);
    const wxXmlNode* root = doc->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "vm_jx_script");
    EXPECT_EQ(Attributes(root), "");
    const auto children = ElementChildren(root);
    // Three pairs and the file set.
    ASSERT_EQ(children.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(children[i]->GetName(), "vm_jx_info");
    EXPECT_EQ(children[3]->GetName(), "vm_file_list_info");  // the file set comes last

    EXPECT_EQ(Attributes(children[0]), "");
    // Case sensitivity is on by default, so here it is the value 0 that gets written.
    EXPECT_EQ(Attributes(children[1]), "case_sensitive=0");
    EXPECT_EQ(Attributes(children[2]),
              "case_sensitive=0 whole_word=1 regular_expression=1 ignore_whitespace=1 html_mode=1 ignored=1 "
              "repeat=3 operation=1");
    auto names = [](const wxXmlNode* n) {
        wxString out;
        for (const wxXmlNode* c : ElementChildren(n)) out << c->GetName() << " ";
        return out.Trim();
    };
    // Both text elements are written even when empty; the comment is left out if there is none.
    EXPECT_EQ(names(children[0]), "search_string replace_string");
    EXPECT_EQ(names(children[2]), "comment search_string replace_string");
    // Sort key -1 writes no sort attributes; an inactive filter no element.
    EXPECT_EQ(Attributes(children[3]), "");
    EXPECT_EQ(names(children[3]), "mask path");
}

TEST(ScriptFile, FileSetAttributesAndDescendingOrder)
{
    TempFolder dir;
    const wxString path = dir.File("set.jxx");
    CFileListInfo fileSet;
    fileSet.searchSubfolders = fileSet.searchArchives = fileSet.ignored = true;
    fileSet.sortKey = 2;
    fileSet.sortAscending = false;
    fileSet.filter.minSize = 1024;
    ASSERT_TRUE(SaveScript(path, {}, &fileSet));

    auto doc = LoadXml(path);
    const auto sets = ElementChildren(doc->GetRoot());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(Attributes(sets[0]), "search_subdir=1 search_archives=1 sort_file_names=2 sort_ascending=0 ignored=1");
    const auto children = ElementChildren(sets[0]);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->GetName(), "filter");

    // Readers start from ascending; a descending order must come back descending.
    CStringPairArray pairs;
    CFileListInfo read;
    // Makes sure the last check means something: if the default were descending, a reader that
    // ignored the attribute would pass as well.
    ASSERT_TRUE(read.sortAscending);
    ASSERT_TRUE(LoadScript(path, pairs, &read));
    EXPECT_EQ(read.sortKey, 2);
    EXPECT_FALSE(read.sortAscending);
    EXPECT_EQ(read.filter.minSize, 1024u);
    EXPECT_TRUE(pairs.empty());
}

// Fixes how forgiving the reader is: unknown elements and attributes are passed over, missing ones
// keep their defaults, and numbers are read as far as they go.
TEST(ScriptFile, ReadingHandWrittenFiles)
{
    TempFolder dir;
    const wxString path = dir.File("hand.jxx");
    WriteBytes(path,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!-- written by hand -->\n"
               "<vm_jx_script version=\"9\">\n"
               "  <unknown><vm_jx_info><search_string>nested</search_string></vm_jx_info></unknown>\n"
               "  <vm_jx_info case_sensitive=\" -0x1\" repeat=\"  +7 times\" operation=\"x\" colour=\"red\">\n"
               "    <search_string>a<!-- note -->b<![CDATA[<c&d>]]>e&amp;#38;f&amp;#13;&amp;#10;</search_string>\n"
               "    <extra>ignored</extra>\n"
               "    <replace_string></replace_string>\n"
               "  </vm_jx_info>\n"
               "  <vm_jx_info><replace_string> </replace_string></vm_jx_info>\n"
               "  <vm_file_list_info sort_file_names=\"3\" search_subdir=\"1\"><mask>*.a</mask><path>/one</path></vm_file_list_info>\n"
               "  <vm_file_list_info sort_ascending=\"0\"><mask>*.b</mask><other/></vm_file_list_info>\n"
               "</vm_jx_script>\n");
    CStringPairArray pairs;
    CFileListInfo fileSet;
    ASSERT_TRUE(LoadScript(path, pairs, &fileSet));
    // The pair inside <unknown> does not count, since only direct children of the root are read.
    ASSERT_EQ(pairs.size(), 2u);
    // The text is put together across the comment and the CDATA section. XML first turns
    // "&amp;#38;" into "&#38;", and the script decoding then makes "&" of it.
    EXPECT_EQ(pairs[0]->searchText, "ab<c&d>e&f\r\n");
    EXPECT_EQ(pairs[0]->replaceText, "");
    EXPECT_FALSE(pairs[0]->caseSensitive) << "\" -0x1\" reads as -0, i.e. 0";
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit.
    EXPECT_EQ(pairs[0]->repeatCount, 7);
    // "x" has no digits at all and reads as 0.
    EXPECT_EQ(pairs[0]->operation, 0);
    EXPECT_EQ(pairs[1]->searchText, "");
    EXPECT_EQ(pairs[1]->replaceText, " ");
    EXPECT_TRUE(pairs[1]->caseSensitive);
    EXPECT_EQ(pairs[1]->repeatCount, 1);
    // Several file sets: the last value of each field wins, the others stay.
    EXPECT_EQ(fileSet.mask, "*.b");
    // The second file set has no path, so the one from the first remains.
    EXPECT_EQ(fileSet.path, "/one");
    EXPECT_EQ(fileSet.sortKey, 3);
    EXPECT_FALSE(fileSet.sortAscending);
    EXPECT_TRUE(fileSet.searchSubfolders);

    // Loading again appends every pair again; without a file set the file set is ignored.
    ASSERT_TRUE(LoadScript(path, pairs, nullptr));
    // The two pairs from the first call plus the same two again.
    EXPECT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[2]->searchText, pairs[0]->searchText);
}

// A failed load must leave the caller's pairs and file set as they were, whether the file is
// missing, has another root name (case counts), is malformed, or holds a raw control character
// that XML forbids.
TEST(ScriptFile, FilesThatAreNotJobFilesAddNothing)
{
    TempFolder dir;
    struct {
        const char* name;
        const char* content;  // null: no file
    } cases[] = {
        {"missing.jxx", nullptr},
        {"upper.jxx", "<VM_JX_SCRIPT><vm_jx_info><search_string>x</search_string></vm_jx_info></VM_JX_SCRIPT>"},
        {"other.jxx", "<script><vm_jx_info/></script>"},
        {"broken.jxx", "<vm_jx_script><vm_jx_info><search_string>x</vm_jx_info>"},
        {"control.jxx", "<vm_jx_script><vm_jx_info><search_string>\x0C</search_string></vm_jx_info></vm_jx_script>"},
        {"empty.jxx", ""},
    };
    for (const auto& c : cases) {
        const wxString path = dir.File(c.name);
        if (c.content) WriteBytes(path, c.content);
        CStringPairArray pairs;
        // One pair and a mask are there beforehand, so clearing them would show up just as adding
        // to them would.
        pairs.push_back(std::make_unique<CStringPair>());
        CFileListInfo fileSet;
        fileSet.mask = "kept";
        EXPECT_FALSE(LoadScript(path, pairs, &fileSet)) << c.name;
        EXPECT_EQ(pairs.size(), 1u) << c.name;
        EXPECT_EQ(fileSet.mask, "kept") << c.name;
    }
    CStringPairArray pairs;
    WriteBytes(dir.File("none.jxx"), "<vm_jx_script/>");
    // A root without children is still a valid job: loading succeeds and adds nothing.
    EXPECT_TRUE(LoadScript(dir.File("none.jxx"), pairs, nullptr));
    EXPECT_TRUE(pairs.empty());
}

namespace {

CStringPairArray OnePair(const wxString& text)
{
    CStringPairArray pairs;
    pairs.push_back(std::make_unique<CStringPair>());
    pairs[0]->searchText = text;
    return pairs;
}

}  // namespace

TEST(ScriptFile, FailedSaveInReadOnlyFolderKeepsTheOldFile)
{
    TempFolder dir;
    const wxString folder = dir.File("ro");
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString path = folder + "/job.jxx";
    ASSERT_TRUE(SaveScript(path, OnePair("old"), nullptr));
    const std::string before = ReadBytes(path);
    // Takes away write access to the folder, not to the file. Overwriting job.jxx in place would
    // still work, so the save can fail only if it needs a new entry in the folder.
    ASSERT_EQ(chmod(folder.fn_str(), 0555), 0);
    // Root may write regardless of the mode, and then the save would succeed. The mode is put back
    // before skipping so that TempFolder can remove the folder.
    if (access(folder.fn_str(), W_OK) == 0) {
        chmod(folder.fn_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders; the write-error test covers it";
    }
    EXPECT_FALSE(SaveScript(path, OnePair("new"), nullptr));
    chmod(folder.fn_str(), 0755);
    EXPECT_EQ(ReadBytes(path), before);
}

// A write that fails half way (as on a full disk) must not touch the old file. The file-size
// limit makes the write fail for any user, root included.
TEST(ScriptFile, FailedWriteKeepsTheOldFile)
{
    TempFolder dir;
    const wxString path = dir.File("job.jxx");
    ASSERT_TRUE(SaveScript(path, OnePair("old"), nullptr));
    const std::string before = ReadBytes(path);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit simply
    // fails, and SaveScript sees an ordinary error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers the soft limit only, since an ordinary user could not raise the hard one again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 100000 characters are far beyond the 4096 bytes allowed. The result is kept and checked
    // after the limit is back, because the limit would also hit test output going to a file.
    const bool saved = SaveScript(path, OnePair(wxString('x', 100000)), nullptr);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(path), before);
    wxArrayString left;
    wxDir::GetAllFiles(dir.Path(), &left);
    // Hidden files are listed too, so the one entry has to be job.jxx itself.
    EXPECT_EQ(left.size(), 1u) << "no temporary file is left behind";
}

// SaveScript reports the failure and does not create folders on the way.
TEST(ScriptFile, SaveIntoAMissingFolderFails)
{
    TempFolder dir;
    EXPECT_FALSE(SaveScript(dir.File("no/such/folder/job.jxx"), OnePair("x"), nullptr));
}

TEST(ScriptFile, StringPairListFileBesideTheConfiguration)
{
    TempFolder dir;
    wxString oldHome;
    // Remembers whether the variable was set at all, as unset and empty are different states to
    // restore.
    const bool hadHome = wxGetEnv("XDG_CONFIG_HOME", &oldHome);
    wxSetEnv("XDG_CONFIG_HOME", dir.Path());

    const wxString path = GetStringPairListPath();
    EXPECT_TRUE(path.StartsWith(dir.Path() + "/Quillmark/")) << path;
    EXPECT_TRUE(path.EndsWith("_strings.jxx")) << path;

    CStringPairArray pairs;
    // Nothing has been saved yet, and a missing list counts as not loaded.
    EXPECT_FALSE(LoadStringPairList(pairs));
    // The folder for the list does not exist in the fresh TempFolder, so it has to be created
    // before the file can be written.
    ASSERT_TRUE(SaveStringPairList(OnePair("kept")));
    ASSERT_TRUE(LoadStringPairList(pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->searchText, "kept");

    // An unreadable list is put aside before anything can overwrite it.
    WriteBytes(path, "<vm_jx_script><vm_jx_info>");
    // Emptied so that the check below shows whether the failed load added anything.
    pairs.clear();
    EXPECT_FALSE(LoadStringPairList(pairs));
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(wxFileName::FileExists(path));
    // The unreadable list keeps its bytes under a new name, so the next save finds the path free
    // and the user's data is still there.
    EXPECT_EQ(ReadBytes(path + ".bad"), "<vm_jx_script><vm_jx_info>");

    if (hadHome) {
        wxSetEnv("XDG_CONFIG_HOME", oldHome);
    } else {
        wxUnsetEnv("XDG_CONFIG_HOME");
    }
}
