// The results list's rules without a window: row texts with their markers replaced, the pieces a row
// is drawn in, the files behind rows, the lines of a copy of file names, HTML escaping, and the
// results as text and as a page, which the toolkit's HTML parser must read without a fault.
#include "app/ResultsPage.h"
#include "platform/FileInfo.h"
#include "platform/Utf.h"
#include "run/HitLocation.h"
#include "widgets/SearchListText.h"
#include "widgets/TreeListModel.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace SearchListText;

namespace {

// The markers as texts to join with others (a "\x02" written before a letter would swallow it).
const wxString F(kFileRowMarker);
const wxString S(kHitStartMarker);
const wxString E(kHitEndMarker);

// Makes a row readable in a failure message: codes below 32, which include the markers, are
// written as a backslash, an x and a number, and the rest as UTF-8.
std::string Show(const wxString& text)
{
    std::string out;
    for (wxUniChar c : text) {
        const unsigned v = unsigned(c.GetValue());
        if (v < 32)
            out += "\\x" + std::to_string(v);
        else
            out += wxString(c).utf8_string();
    }
    return out;
}

// One row as a test table writes it. In these tables file rows sit at level 0 and their hit rows
// at level 1. The defaults give an unselected, shown row, so a table names just what differs.
struct Row {
    wxString text;
    int level;
    bool selected = false;
    bool show = true;
};

// Appends in table order, so a row's place in the list is the row number that the tests later pass
// to the model and to FindFileRow.
void Fill(TreeListModel& model, const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        model.Append(r.text, r.level, r.selected, false, r.show);
}

// Turns the toolkit's array into UTF-8 strings, so a whole list can be compared with an expected
// vector in one check, order and duplicates included.
std::vector<std::string> Strings(const wxArrayString& items)
{
    std::vector<std::string> out;
    for (const wxString& s : items)
        out.push_back(s.utf8_string());
    return out;
}

// The text of a page's attribute value with its character references decoded.
wxString DecodeReferences(const wxString& text)
{
    wxString out;
    for (size_t i = 0; i < text.length(); ++i) {
        // A reference starts with an ampersand and a number sign; the length test keeps the look
        // at the next character inside the text.
        if (text[i] == '&' && i + 1 < text.length() && text[i + 1] == '#') {
            const size_t end = text.find(';', i);
            unsigned long code = 0;
            // The digits are read as decimal. Without a semicolon, or with anything but a number
            // between, nothing is decoded and the ampersand is copied as it stands.
            if (end != wxString::npos && text.substr(i + 2, end - i - 2).ToULong(&code)) {
                out.append(1, wxUniChar(code));
                // Moves to the semicolon, which the loop's own step then passes. In "&#47;p" the
                // semicolon is at 4, the code between is 47, a slash, and reading goes on at 5
                // with the p.
                i = end;
                continue;
            }
        }
        out.append(1, text[i]);
    }
    return out;
}

} // namespace

// Each row goes through both overloads of ReplaceMarkers, which must agree. Hit markers become the
// given texts, which may be empty, while file markers vanish whatever those texts are.
TEST(SearchListText, ItemTextReplacesHitMarkersAndDropsFileMarkers)
{
    struct Case {
        wxString row, before, after, shown;
    } cases[] = {
        {"Line 3 - a " + S + "cat" + E + " b", "<", ">", "Line 3 - a <cat> b"},
        {"Processing file : " + F + "/data/a.txt", "<", ">", "Processing file : /data/a.txt"},
        {S + "x" + E + S + "y" + E, "[[", "]]", "[[x]][[y]]"},
        {"a " + S + "hit" + E + " b", "", "", "a hit b"},
        {"no markers at all", "<", ">", "no markers at all"},
        // A lone code 1, or one before another code, is no marker.
        {wxString("a\x01") + "b" + wxString("\x01\x04") + "c\x01", "<", ">",
         wxString("a\x01") + "b\x01\x04" + "c\x01"},
        {F + S + "h" + E, "{", "}", "{h}"},
        {"caf\u00e9 " + S + "\U0001F600" + E, "\u00bb", "\u00ab", "caf\u00e9 \u00bb\U0001F600\u00ab"},
        {"", "<", ">", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.row));
        EXPECT_EQ(ReplaceMarkers(c.row, c.before, c.after), c.shown);
        // The second overload takes UTF-8 bytes and a length. The rows with an accented letter and
        // an emoji show that multi-byte characters around a marker come through whole.
        const std::string bytes = WxToUtf8(c.row);
        EXPECT_EQ(ReplaceMarkers(bytes.data(), bytes.size(), c.before, c.after), c.shown);
    }
}

// SplitForDrawing drops the markers and gives each piece a kind and a gap, the pixels left free
// before it. A closed hit has gap 1 even at the start of a row, a file path has gap 0, and empty
// text yields no piece.
TEST(SearchListText, RowsSplitIntoTextFileAndHitPieces)
{
    using K = SegmentKind;
    struct Case {
        wxString row;
        std::vector<DrawSegment> pieces;
    } cases[] = {
        {"plain message", {{"plain message", K::Text, 0}}},
        // CR LF pairs are left out of the drawing; a lone CR or LF is not a pair.
        {"first\r\nsecond\r\n", {{"firstsecond", K::Text, 0}}},
        {"a\rb\nc", {{"a\rb\nc", K::Text, 0}}},
        {"", {}},
        {"Processing file : " + F + "/p/a.txt",
         {{"Processing file : ", K::Text, 0}, {"/p/a.txt", K::File, 0}}},
        {F + "/p/a.txt", {{"/p/a.txt", K::File, 0}}},
        // A hit at the very start: no text before it.
        {S + "cat" + E + " and more", {{"cat", K::Hit, 1}, {" and more", K::Text, 0}}},
        {"Line 1 - " + S + "cat" + E, {{"Line 1 - ", K::Text, 0}, {"cat", K::Hit, 1}}},
        // Several hits: each in the hit colour, one pixel right of the text before it.
        {"a " + S + "cat" + E + " b " + S + "dog" + E + " c",
         {{"a ", K::Text, 0},
          {"cat", K::Hit, 1},
          {" b ", K::Text, 0},
          {"dog", K::Hit, 1},
          {" c", K::Text, 0}}},
        {S + "x" + E + S + "y" + E, {{"x", K::Hit, 1}, {"y", K::Hit, 1}}},
        // An empty hit draws nothing, and its pixel goes to what follows.
        {"a" + S + E + "b", {{"a", K::Text, 0}, {"b", K::Text, 1}}},
        // A start without an end: the rest is plain text.
        {"a " + S + "open", {{"a ", K::Text, 0}, {"open", K::Text, 0}}},
        {"a " + S + "x" + E + " b " + S + "open",
         {{"a ", K::Text, 0}, {"x", K::Hit, 1}, {" b ", K::Text, 0}, {"open", K::Text, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.row));
        const std::vector<DrawSegment> pieces = SplitForDrawing(c.row);
        // Stops this test on a different count, because the loop below indexes both lists with the
        // same number.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].text, c.pieces[i].text) << i;
            // Compared as int so that a mismatch prints plain numbers.
            EXPECT_EQ(int(pieces[i].kind), int(c.pieces[i].kind)) << i;
            EXPECT_EQ(pieces[i].gap, c.pieces[i].gap) << i;
        }
    }
}

// A level 1 row belongs to the nearest file row above it, and a file row to itself. A level 0 row
// without a file marker has no file, and neither has the level 2 row here, although a file row
// stands above it.
TEST(SearchListText, EachRowFindsItsFileRow)
{
    TreeListModel model;
    Fill(model, {
                    {"1: a hit before any file row", 1},            // 0
                    {"Search String: cat", 0},                      // 1
                    {"Processing file : " + F + "/p/a.txt", 0},     // 2
                    {"Line 1 - " + S + "cat" + E, 1},               // 3
                    {"Line 2 - " + S + "cat" + E, 1, false, false}, // 4, hidden under its file row
                    {F + "/p/b #%.txt", 0},                         // 5
                    {"Line 9 - " + S + "cat" + E, 1},               // 6
                    {"a row two levels down", 2},                   // 7
                    {"an error row of the run", 0},                 // 8
                });
    // The expected file row is -1 where there is none, and the path is then empty. Row numbers -1
    // and 9 lie just outside the nine rows and must give the same answer instead of reading past
    // the model.
    struct Case {
        int64_t row;
        int64_t fileRow;
        const char* path;
    } cases[] = {{0, -1, ""},           {1, -1, ""},        {2, 2, "/p/a.txt"},
                 {3, 2, "/p/a.txt"},    {4, 2, "/p/a.txt"}, {5, 5, "/p/b #%.txt"},
                 {6, 5, "/p/b #%.txt"}, {7, -1, ""},        {8, -1, ""},
                 {-1, -1, ""},          {9, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(FindFileRow(model, c.row), c.fileRow);
        // The path is the text after the file marker, exactly as stored: the space, number sign
        // and percent sign of row 5 stay unencoded. Row 4 finds its file although it is hidden.
        EXPECT_EQ(FilePathOfRow(model, c.row), wxString::FromUTF8(c.path));
    }
}

// Three lists from the same rows. SelectedFiles takes the file behind each shown, selected row;
// ListedFiles takes the file rows whatever the selection; DragFiles takes the selected file rows
// and falls back to the listed files when no file row is selected.
TEST(SearchListText, SelectedListedAndDraggedFiles)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        // In the second case the selected rows belong to a, a, a and b, which collapses to a and b
        // for copying. Dragging gives a alone, since b's own row is not selected. In the
        // duplicates case dragging keeps all four entries, where the other two lists keep three.
        std::vector<std::string> selected, listed, dragged;
    } cases[] = {
        {"nothing selected",
         {{"Processing file : " + F + "/p/a.txt", 0}, {"hit", 1}, {"Processing file : " + F + "/p/b.txt", 0}},
         {},
         {"/p/a.txt", "/p/b.txt"},
         {"/p/a.txt", "/p/b.txt"}},
        {"a file row with its hit rows gives the file once",
         {{"Processing file : " + F + "/p/a.txt", 0, true},
          {"hit 1", 1, true},
          {"hit 2", 1, true},
          {"Processing file : " + F + "/p/b.txt", 0},
          {"hit 3", 1, true}},
         {"/p/a.txt", "/p/b.txt"},
         {"/p/a.txt", "/p/b.txt"},
         {"/p/a.txt"}},
        {"hit rows alone drag every listed file",
         {{"Processing file : " + F + "/p/a.txt", 0},
          {"hit 1", 1, true},
          {"Processing file : " + F + "/p/b.txt", 0}},
         {"/p/a.txt"},
         {"/p/a.txt", "/p/b.txt"},
         {"/p/a.txt", "/p/b.txt"}},
        {"a hit row before any file row copies nothing for it",
         {{"orphan", 1, true}, {"Processing file : " + F + "/p/a.txt", 0}, {"header", 0, true}},
         {},
         {"/p/a.txt"},
         {"/p/a.txt"}},
        {"consecutive duplicates collapse, others stay",
         {{"Processing file : " + F + "/p/a.txt", 0, true},
          {"Processing file : " + F + "/p/a.txt", 0, true},
          {"Processing file : " + F + "/p/b.txt", 0, true},
          {"Processing file : " + F + "/p/a.txt", 0, true}},
         {"/p/a.txt", "/p/b.txt", "/p/a.txt"},
         {"/p/a.txt", "/p/b.txt", "/p/a.txt"},
         {"/p/a.txt", "/p/a.txt", "/p/b.txt", "/p/a.txt"}},
        {"hidden selected rows do not count",
         {{"Processing file : " + F + "/p/a.txt", 0},
          {"hit", 1, true, false},
          {"Processing file : " + F + "/p/b.txt", 0}},
         {},
         {"/p/a.txt", "/p/b.txt"},
         {"/p/a.txt", "/p/b.txt"}},
        {"an empty path is no file", {{"Processing file : " + F, 0, true}}, {}, {}, {}},
        {"no rows", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case, as Fill appends and rows of the case before would otherwise
        // remain.
        TreeListModel model;
        Fill(model, c.rows);
        EXPECT_EQ(Strings(SelectedFiles(model)), c.selected);
        EXPECT_EQ(Strings(ListedFiles(model)), c.listed);
        EXPECT_EQ(Strings(DragFiles(model)), c.dragged);
    }
}

// The second argument picks what is copied: 0 the file name, 1 the folder, 2 the full path. Lines
// are joined with CR LF, and none follows the last one.
TEST(SearchListText, CopiedFileNamesFoldersAndPaths)
{
    wxArrayString paths;
    for (const char* p : {"/home/me/notes.txt", "/readme", "/srv/a b/c.d/archive.tar.gz", "relative.txt",
                          "/x/caf\xc3\xa9.txt"})
        paths.Add(wxString::FromUTF8(p));
    EXPECT_EQ(FileNamesText(paths, 0), wxString::FromUTF8("notes.txt\r\nreadme\r\narchive.tar.gz\r\n"
                                                          "relative.txt\r\ncaf\xc3\xa9.txt"));
    // A file in the root gives a single slash, and a path without a folder gives an empty line,
    // which is why two CR LF pairs meet before the last folder. Each path thus keeps its own line.
    EXPECT_EQ(FileNamesText(paths, 1), "/home/me\r\n/\r\n/srv/a b/c.d\r\n\r\n/x");
    EXPECT_EQ(FileNamesText(paths, 2), wxString::FromUTF8("/home/me/notes.txt\r\n/readme\r\n"
                                                          "/srv/a b/c.d/archive.tar.gz\r\nrelative.txt\r\n"
                                                          "/x/caf\xc3\xa9.txt"));
    // No paths give an empty text, without a stray line break.
    EXPECT_EQ(FileNamesText(wxArrayString(), 0), "");
    wxArrayString one;
    one.Add("/a/b.txt");
    EXPECT_EQ(FileNamesText(one, 1), "/a");
}

// In ASCII, letters, digits, the space, the exclamation mark and the double quote pass, and the
// other printable characters become decimal references. Code 127 is also escaped, 128 and 159
// pass, and escaping starts again at 160.
TEST(SearchListText, HtmlEscapingOfEveryCharacterClass)
{
    // The two surrogate halves are appended one at a time to build a text that holds them
    // separately. Joined they are 65536 + 61 * 1024 + 512 = 128512, the same reference that the
    // single code point gives.
    wxString pair;
    pair.append(1, wxUniChar(0xD83D));
    pair.append(1, wxUniChar(0xDE00));
    struct Case {
        wxString text, html;
    } cases[] = {
        {"Abc 09 !\"", "Abc 09 !\""},
        {"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "&#35;&#36;&#37;&#38;&#39;&#40;&#41;&#42;&#43;&#44;&#45;&#46;&#"
                                            "47;&#58;&#59;&#60;&#61;&#62;&#63;&#64;"
                                            "&#91;&#92;&#93;&#94;&#95;&#96;&#123;&#124;&#125;&#126;"},
        {"<script>alert(1)</script>", "&#60;script&#62;alert&#40;1&#41;&#60;&#47;script&#62;"},
        {wxString("\x7f") + wxUniChar(0x80) + wxUniChar(0x9f) + wxUniChar(0xa0) + "\u00e9",
         wxString("&#127;") + wxUniChar(0x80) + wxUniChar(0x9f) + "&#160;&#233;"},
        // Characters above U+FFFF are one code point, also where a text holds them as a pair.
        {"\U0001F600", "&#128512;"},
        {pair, "&#128512;"},
        // Control characters and the markers pass unchanged.
        {"a\r\nb\tc" + S + E + F, "a\r\nb\tc" + S + E + F},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.text));
        EXPECT_EQ(HtmlEscapeText(c.text), c.html);
    }
}

// A row becomes one unbroken line of markup, with its text escaped and its hits in bold colour.
// Rows with a file marker also start with a line break that sets them apart from the rows above.
TEST(SearchListText, RowsAsHtml)
{
    // The markup around a hit, shared by the expected texts. File paths use the same tags with
    // another colour.
    const wxString open = "<B><FONT COLOR=\"#dc3403\">", close = "</FONT></B>";
    struct Case {
        wxString row, html;
    } cases[] = {
        {"Line 1 - a " + S + "cat" + E + " b",
         "<NOBR>Line 1 &#45; a " + open + "cat" + close + " b</NOBR><BR>"},
        // Every hit of a merged row is marked.
        {S + "x" + E + " " + S + "y" + E,
         "<NOBR>" + open + "x" + close + " " + open + "y" + close + "</NOBR><BR>"},
        // A marker without its partner is left out.
        {"a " + S + "open", "<NOBR>a open</NOBR><BR>"},
        {"a " + E + "b", "<NOBR>a b</NOBR><BR>"},
        // A plain row keeps its CR and LF.
        {"one\r\ntwo", "<NOBR>one\r\ntwo</NOBR><BR>"},
        {F + "/p/a.txt", "<BR><NOBR><B><FONT COLOR=\"#0000ff\">&#47;p&#47;a&#46;txt</FONT></B></NOBR><BR>"},
        {"Caption " + F, "<BR><NOBR>Caption </NOBR><BR>"},
        {"Processing file : " + F + "/p/a b.txt",
         "<BR><NOBR>Processing file &#58; <A "
         "HREF=\"file&#58;&#47;&#47;&#47;p&#47;a&#37;20b&#46;txt\"><B><FONT "
         "COLOR=\"#0000ff\">&#47;p&#47;a b&#46;txt</FONT></B></A></NOBR><BR>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.row));
        // The last case shows the two encodings of a link in order: the space is first
        // percent-encoded to %20 for the URL, then the percent sign is escaped for the page and
        // reads "&#37;20". The visible path keeps its space. A marker with no text before it, or
        // with no path after it, gets no link here.
        EXPECT_EQ(RowToHtml(c.row), c.html);
    }
}

// ResultsText writes a header and then the rows, as plain text with CR LF after each or as a page.
// The chosen hit texts appear in the plain form, while the page marks hits with its own tags.
TEST(SearchListText, ResultsAsTextAndPage)
{
    TreeListModel empty;
    // Without rows the result is empty in both forms, so a header alone does not make a document.
    EXPECT_EQ(ResultsText(empty, "header\r\n", false, "Search Results", "<", ">"), "");
    EXPECT_EQ(ResultsText(empty, "header\r\n", true, "Search Results", "<", ">"), "");

    TreeListModel model;
    Fill(model, {{"Processing file : " + F + "/p/a.txt", 0},
                 {"Line 1 - " + S + "cat" + E, 1},
                 {"Line 2 - hidden " + S + "cat" + E, 1, true, false},
                 {"Processing file : " + F + "/p/b.txt", 0}});
    // The only selected row is hidden: every shown row is written.
    EXPECT_EQ(ResultsText(model, "Date\r\nSearch String: cat\r\n", false, "Search Results", "[", "]"),
              "Date\r\nSearch String: cat\r\n"
              "Processing file : /p/a.txt\r\nLine 1 - [cat]\r\nProcessing file : /p/b.txt\r\n");
    // The header mixes CR LF, a lone CR and a lone LF. Each ends one line, so four header lines
    // are expected and a CR LF pair must not produce an empty one.
    const wxString page = ResultsText(model, "Date\r\nA<B\rC\nD", true, "Search Results", "[", "]");
    EXPECT_TRUE(
        page.StartsWith("<html>\r\n<head><title>Search Results</title></head>\r\n<body vlink=\"#ff0080\">\r\n"
                        "<NOBR>Date</NOBR><BR><NOBR>A&#60;B</NOBR><BR><NOBR>C</NOBR><BR><NOBR>D</NOBR>"
                        "<BR><NOBR>Processing file"))
        << Show(page);
    EXPECT_TRUE(page.EndsWith("&#47;p&#47;b&#46;txt</FONT></B></A></NOBR><BR>\r\n</body></html>"));
    // Three line feeds close the html, head and body lines and one follows each of the three shown
    // rows. The header lines add none, because they are separated by tags alone.
    EXPECT_EQ(page.Freq('\n'), 3 + 3);
    // The hidden row stays out of the page even though it is selected.
    EXPECT_EQ(page.Find("hidden"), wxNOT_FOUND);

    // With a shown row selected, only the selected rows are written.
    model.SetSelected(1, true);
    EXPECT_EQ(ResultsText(model, "", false, "Search Results", "<", ">"), "Line 1 - <cat>\r\n");
    const wxString selectedPage = ResultsText(model, "", true, "Search Results", "<", ">");
    // The same three line feeds of the page's head, now with one row.
    EXPECT_EQ(selectedPage.Freq('\n'), 3 + 1);
    EXPECT_NE(selectedPage.Find("Line 1"), wxNOT_FOUND);
    // Selecting a hit row does not bring its file row along.
    EXPECT_EQ(selectedPage.Find("Processing"), wxNOT_FOUND);
}

// The page of a small run, with a file whose name holds markup, "&", a quote, "#" and "%", written
// as the browser gets it and read back by libxml2's HTML parser.
TEST(SearchListText, PageIsWellFormedAndItsLinksWork)
{
    // The slash inside the closing tag is a real folder separator in this path. An unencoded
    // number sign would end the path part of the URL, and an unencoded %41 would be decoded to A,
    // so both must be encoded for the link to lead back here.
    const wxString hostile =
        wxString::FromUTF8("/tmp/q\xc3\xa9/<script>alert(\"x\")</script> & \"q\" #1 %41.txt");
    const wxString plain = "/tmp/plain/notes.txt";
    TreeListModel model;
    Fill(model, {{"Processing file : " + F + hostile, 0},
                 {"Line 1 - <b>bold</b> & " + S + "cat" + E + " \U0001F600", 1},
                 {"Line 2 - " + S + "cat" + E + " " + S + "cat" + E, 1},
                 {"Processing file : " + F + plain, 0},
                 {"Line 7 - x " + S + "cat" + E, 1},
                 {"Error reading file\r\nsecond line", 0}});
    const wxString page =
        ResultsText(model, "17.01.2027 10:00\r\nSearch String: <cat>\r\n", true, "Search Results", "<", ">");

    // Nothing of the names or rows reaches the page as markup.
    EXPECT_EQ(page.Lower().Find("<script"), wxNOT_FOUND);
    // This search minds case: the page's own bold tags are upper case, so a lower-case one could
    // come from nothing but the row text.
    EXPECT_EQ(page.Find("<b>"), wxNOT_FOUND);
    EXPECT_NE(page.Find("&#60;script&#62;alert&#40;"), wxNOT_FOUND);
    EXPECT_NE(page.Find("&#128512;"), wxNOT_FOUND);
    EXPECT_EQ(page.Find(wxString("\U0001F600")), wxNOT_FOUND);

    // Each link leads back to its file.
    wxRegEx href("HREF=\"([^\"]*)\"");
    // The pattern captures everything up to the next double quote, so a raw quote inside a link
    // would cut it short and fail the comparison with the path.
    ASSERT_TRUE(href.IsValid());
    std::vector<wxString> links;
    wxString rest = page;
    while (href.Matches(rest)) {
        // The captured value still holds character references. They are decoded first, as a
        // browser does, which leaves the percent-encoded URL.
        links.push_back(DecodeReferences(href.GetMatch(rest, 1)));
        size_t start = 0, length = 0;
        // Group 0 is the whole match. Its position refers to the current text, so it is read
        // before the text is cut behind the match; each round therefore starts after the last link
        // and the loop ends.
        href.GetMatch(&start, &length, 0);
        rest = rest.substr(start + length);
    }
    // One link for each of the two file rows; the hit rows and the error row have none. The checks
    // below index both entries, so a different count stops the test.
    ASSERT_EQ(links.size(), 2u);
    for (const wxString& link : links)
        EXPECT_TRUE(link.StartsWith("file:///")) << link.utf8_string();
    // Decoding the URL must give back the exact path, accented letter and markup included. The
    // conversion works on the text alone, so the file need not exist.
    EXPECT_EQ(wxFileName::URLToFileName(links[0]).GetFullPath(), hostile) << links[0].utf8_string();
    EXPECT_EQ(wxFileName::URLToFileName(links[1]).GetFullPath(), plain);
    // HtmlEscapeText lets a double quote pass, so the URL encoding has to have removed it, or it
    // would end the HREF value early.
    EXPECT_EQ(links[0].find_first_of(" <>\"&#"), wxString::npos) << links[0].utf8_string();

    // Written as the browser reads it: a byte-order mark, then UTF-16LE.
    const wxString path = WriteResultsPage(page);
    // The checks from here on open the written file, so an empty path ends the test.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.EndsWith("/JxOut.html"));
    // Opened in binary mode so that the bytes arrive untranslated.
    std::ifstream in(PathToBytes(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    // Without two bytes the subtraction below would wrap round to a huge length.
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data.substr(0, 2), "\xFF\xFE");
    const std::u16string units = BytesToUtf16(data.data() + 2, data.size() - 2, false);
    // The bytes after the mark decode to the very text that was passed in, so writing neither
    // loses characters nor changes line ends.
    EXPECT_EQ(Utf16ToWx(units), page);

    // The parser may only object to the NOBR tag, which browsers know and HTML 4 does not.
    const std::string command = "xmllint --html --noout '" + PathToBytes(path) + "' 2>&1";
    // The command joins the error stream to the output, because xmllint reports its complaints
    // there and popen reads standard output alone.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    // A read may return less than the buffer and adds no terminating zero, so exactly the n bytes
    // read are appended.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // The status covers the shell and the parser: if xmllint cannot be started the shell returns a
    // non-zero status, and this test fails instead of passing on empty output.
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    int complaints = 0, nobr = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // For a complaint xmllint also prints the source line and a caret line. Those hold neither
        // phrase and are skipped, so each complaint counts once.
        if (line.find("parser error") == std::string::npos &&
            line.find("parser warning") == std::string::npos)
            continue;
        ++complaints;
        if (line.find("Tag nobr invalid") != std::string::npos)
            ++nobr;
    }
    // Equal counts mean that every complaint was about the NOBR tag; any other fault in the page
    // makes the first count larger.
    EXPECT_EQ(complaints, nobr) << output;
    EXPECT_GT(nobr, 0) << "the parser ran over the page: " << output;

    // A second page replaces the first under the same name.
    EXPECT_EQ(WriteResultsPage("<html></html>"), path);
    std::ifstream again(PathToBytes(path), std::ios::binary);
    std::stringstream second;
    second << again.rdbuf();
    // The short page has 13 characters of two bytes each, plus two bytes for the mark, 28 in all.
    // A longer file would mean that the end of the first page was left behind.
    EXPECT_EQ(second.str().size(), 2u + 2u * 13u);
}
