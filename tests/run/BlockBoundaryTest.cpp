#include <gtest/gtest.h>

#include <random>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "filemodel/StringHelpers.h"
#include "platform/CaseMap.h"

namespace {

// A hit as the reference and the run both describe it: line and character in the line for
// text, byte offset for binary, page (counted by form feeds) for a file searched through its
// content text.
struct Hit {
    long long line;
    long long offset;
    long long page = 0;
    bool operator==(const Hit& o) const { return line == o.line && offset == o.offset && page == o.page; }
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    return os << "(" << h.line << "," << h.offset << "," << h.page << ")";
}

bool IsBreakChar(wchar_t c) { return c == L'\n' || c == L'\r' || c == L'\f'; }

struct FormSetup {
    const char* name;
    int form;       // the form the run should detect
    int encodeAs;   // how the body is written
    std::string mark;
    bool textAsUtf8;
    std::wstring alphabet;
};

// Leftmost, non-overlapping occurrences in the decoded text, with the same word and case rules.
std::vector<Hit> ReferenceHits(const std::wstring& text, const std::wstring& search, bool caseSensitive, bool wholeWord,
                               bool binary, bool pages)
{
    std::vector<Hit> hits;
    auto same = [&](wchar_t a, wchar_t b) {
        return a == b || (!caseSensitive && ToUpperChar(char32_t(a)) == ToUpperChar(char32_t(b)));
    };
    long long line = 1, lineStart = 0, page = 1;
    size_t i = 0;
    while (i + search.size() <= text.size()) {
        bool match = true;
        for (size_t k = 0; k < search.size() && match; ++k) match = same(text[i + k], search[k]);
        if (match && wholeWord) {
            if (i > 0 && IsWordChar(char32_t(text[i - 1]))) match = false;
            const size_t end = i + search.size();
            if (end < text.size() && IsWordChar(char32_t(text[end]))) match = false;
        }
        if (match) {
            hits.push_back(binary  ? Hit{0, (long long)i}
                           : pages ? Hit{0, 0, page}
                                   : Hit{line, (long long)i - lineStart});
            // Search texts hold no line or page break.

            i += search.size();
            continue;
        }
        if (text[i] == L'\n') {
            ++line;
            lineStart = (long long)(i + 1);
        }
        if (text[i] == L'\f') ++page;
        ++i;
    }
    return hits;
}

class BlockBoundaryTest : public ::testing::TestWithParam<int> {};

TEST_P(BlockBoundaryTest, BlocksFindExactlyTheHitsOfAWholeFileScan)
{
    const std::vector<FormSetup> forms = {
        {"ansi", TextFormAnsi, TextFormAnsi, "", false, L"ab \n\u00e9\u00c9A"},
        {"ansi-breaks", TextFormAnsi, TextFormAnsi, "", false, L"aAbB \n\r\f\u00e9\u00c9"},
        {"utf8", TextFormUtf8, TextFormUtf8, "", true, L"ab \n\u00e9\u0436\u0416\u20ac"},
        {"utf8-breaks", TextFormUtf8, TextFormUtf8, "", true, L"aAbB \n\r\f\u00e9\u00c9\u0436\u0416"},
        {"utf8bom", TextFormUtf8, TextFormUtf8, "\xEF\xBB\xBF", false, L"ab \n\u00e9\u0436\u20ac"},
        {"le", TextFormUtf16LE, TextFormUtf16LE, "\xFF\xFE", false, L"ab \n\u00e9\u0436\u0416"},
        {"le-breaks", TextFormUtf16LE, TextFormUtf16LE, "\xFF\xFE", false, L"aAbB \n\r\f\u0a05\u0100\u0c05\u0436"},
        {"be", TextFormUtf16BE, TextFormUtf16BE, "\xFE\xFF", false, L"ab \n\u00e9\u0436\u0416"},
        {"be-breaks", TextFormUtf16BE, TextFormUtf16BE, "\xFE\xFF", false, L"aAbB \n\r\f\u0a05\u0100\u0c05\u0436"},
        {"utf32", TextFormBinary, TextFormAnsi, std::string("\xFF\xFE\0\0", 4), false, L"ab \n\u00e9"},
    };
    // Blocks keep at most half their length as overlap, so the smallest ones still hold two of the
    // longest search texts (four 3-byte characters, and the character before them).
    const int sizes[] = {40, 41, 44, 48, 52, 64, 100, 1024, 1025};
    std::mt19937 random(unsigned(GetParam()) * 7919u + 17u);
    TempFolder dir;
    for (const FormSetup& setup : forms) {
        for (int round = 0; round < 25; ++round) {
            std::uniform_int_distribution<size_t> pick(0, setup.alphabet.size() - 1);
            std::uniform_int_distribution<int> textLength(0, 400), searchLength(1, 5), coin(0, 3);
            std::wstring text;
            for (int n = textLength(random); n > 0; --n) text += setup.alphabet[pick(random)];
            std::wstring search;
            for (int n = searchLength(random); n > 0; --n) {
                wchar_t c;
                do c = setup.alphabet[pick(random)];
                while (IsBreakChar(c));
                search += c;
            }
            // A search text lifted from the text itself hits more often.
            if (coin(random) == 0 && text.size() > 4) {
                const size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 3)(random);
                search = text.substr(at, 3);
                if (std::any_of(search.begin(), search.end(), IsBreakChar)) search = L"ab";
            }
            const bool caseSensitive = coin(random) != 0;
            const bool wholeWord = coin(random) == 0 && setup.form != TextFormBinary;
            const bool binary = setup.form == TextFormBinary;

            const std::string body = Encode(wxString(text), setup.encodeAs, false);
            const wxString name = wxString::Format("%s-%d.txt", setup.name, round);
            WriteBytes(dir.File(name), setup.mark + body);
            // Binary offsets count bytes, which are characters for ANSI text.
            const std::vector<Hit> expected = ReferenceHits(text, search, caseSensitive, wholeWord, binary, false);
            const std::vector<Hit> expectedPages = ReferenceHits(text, search, caseSensitive, wholeWord, binary, true);

            for (int size : sizes) {
                // Text forms once more through a content text, whose hits carry page numbers.
                for (const bool pages : {false, true}) {
                    if (pages && binary) continue;
                    SCOPED_TRACE(wxString::Format("%s round %d size %d search '%s' case %d word %d pages %d",
                                                  setup.name, round, size, wxString(search), caseSensitive, wholeWord,
                                                  pages));
                    CFileArray files;
                    AddFiles(files, dir.Path(), {name});
                    if (pages) {
                        // The run removes a content text when the file is done.
                        files[0]->contentPath = dir.File("content-" + name);
                        WriteBytes(files[0]->contentPath, setup.mark + body);
                    }
                    CSearchOptions options;
                    options.bufferSize = size;
                    options.textAsUtf8 = setup.textAsUtf8;
                    options.showStatistics = false;
                    auto pair = MakePair(wxString(search), caseSensitive, wholeWord);
                    RecordingGui gui;
                    RunSearchDirect(files, {pair.get()}, options, gui);
                    std::vector<Hit> actual;
                    for (const GuiCall* hit : gui.HitRows()) {
                        EXPECT_EQ(hit->record.textForm, setup.form);
                        EXPECT_EQ(hit->record.matchLength, (long long)search.size());
                        actual.push_back(Hit{hit->record.line, hit->record.offset, hit->record.page});
                    }
                    EXPECT_EQ(actual, pages ? expectedPages : expected);
                    if (::testing::Test::HasFailure()) {
                        for (const GuiCall* hit : gui.HitRows()) std::cout << hit->text.utf8_str() << "\n";
                        std::cout << wxString(text).utf8_str() << "\n";
                        return;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BlockBoundaryTest, ::testing::Range(0, 4));

// A hit straddling the first block boundary of a file with a mark, for each mark length.
TEST(BlockBoundary, HitRightAfterAMarkAcrossTheFirstBoundary)
{
    struct Case {
        const char* name;
        std::string mark;
        int form;
        int bodyForm;
    } cases[] = {
        {"utf8", "\xEF\xBB\xBF", TextFormUtf8, TextFormUtf8},
        {"le", "\xFF\xFE", TextFormUtf16LE, TextFormUtf16LE},
        {"utf32", std::string("\xFF\xFE\0\0", 4), TextFormBinary, TextFormAnsi},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a 16-byte block the first block holds 16 - mark bytes of text; the hit spans its end.
        const int unit = c.form == TextFormUtf16LE ? 2 : 1;
        const int firstText = (16 - int(c.mark.size())) / unit;
        std::wstring text(size_t(firstText - 2), L'x');
        text += L"needle";
        text += std::wstring(30, L'y');
        WriteBytes(dir.File(c.name), c.mark + Encode(wxString(text), c.bodyForm, false));
        CFileArray files;
        AddFiles(files, dir.Path(), {c.name});
        CSearchOptions options;
        options.bufferSize = 16;
        auto pair = MakePair("needle");
        RecordingGui gui;
        RunSearchDirect(files, {pair.get()}, options, gui);
        ASSERT_EQ(gui.HitRows().size(), 1u);
        EXPECT_EQ(gui.HitRows()[0]->record.offset, firstText - 2);
    }
}

}  // namespace
