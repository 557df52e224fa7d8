// The case fold and the UTF-8 text search under the program's own controls.
#include "widgets/TextFold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes as UTF-8 whatever the locale is. wxString::FromUTF8 gives an empty string for invalid
// input, so a search text in the table has to be valid UTF-8; the documents are passed on as raw
// bytes and may be broken.
wxString U8(const char* s)
{
    return wxString::FromUTF8(s);
}

struct FindCase {
    const char* what;
    const char* doc;
    // A byte offset into doc, like start and end. It may lie inside a character or beyond the end.
    size_t from;
    bool forward;
    const char* text;
    bool matchCase;
    bool wholeWord;
    long start; // -1: none
    // One past the last byte of the match: the two-byte letter in "caf\xc3\x89!" is 3 to 5.
    long end;
};

} // namespace

TEST(TextFold, EverySpellingOfALetterMeets)
{
    EXPECT_EQ(FoldCase(U'A'), U'a');
    EXPECT_EQ(FoldCase(U'a'), U'a');
    EXPECT_EQ(FoldCase(U'\u00C9'), U'\u00E9');           // É
    // Both sides are folded, so the test asks for a common form without fixing which letter that
    // is.
    EXPECT_EQ(FoldCase(U'\u212A'), FoldCase(U'K'));      // the Kelvin sign
    EXPECT_EQ(FoldCase(U'\u017F'), FoldCase(U'S'));      // the long s
    EXPECT_EQ(FoldCase(U'\u03A3'), FoldCase(U'\u03C2')); // capital and final sigma
    EXPECT_EQ(FoldCase(U'1'), U'1');
    EXPECT_TRUE(IsWordChar(U'_'));
    EXPECT_TRUE(IsWordChar(U'\u00E9'));
    EXPECT_TRUE(IsWordChar(U'7'));
    EXPECT_FALSE(IsWordChar(U'.'));
    EXPECT_FALSE(IsWordChar(U'\u2014'));
}

// Going backward, from bounds the end of the match: in "one two one" the second "one" is 8 to 11,
// so from 10 gives 0 to 3 and from 11 gives 8 to 11. Offsets follow the document's bytes, not the
// text's: "km" is two bytes, yet its match with the Kelvin sign covers four, 3 to 7.
TEST(TextFold, FindInUtf8Table)
{
    // clang-format off
    const FindCase cases[] = {
        {"forward from the start", "one two one", 0, true, "one", true, false, 0, 3},
        {"forward from inside a match", "one two one", 1, true, "one", true, false, 8, 11},
        {"forward past the last", "one two one", 9, true, "one", true, false, -1, -1},
        {"backward: the match must end before from", "one two one", 10, false, "one", true, false, 0, 3},
        {"backward right after a match", "one two one", 11, false, "one", true, false, 8, 11},
        {"backward at the start", "one two one", 0, false, "one", true, false, -1, -1},
        {"case matters with match case", "ONE one", 0, true, "one", true, false, 4, 7},
        {"ignoring case", "ONE one", 0, true, "one", false, false, 0, 3},
        {"accents fold", "caf\xc3\x89!", 0, true, "\xc3\xa9", false, false, 3, 5},
        {"accents with case", "caf\xc3\x89!", 0, true, "\xc3\xa9", true, false, -1, -1},
        {"a longer match than the text", "oo \xe2\x84\xaam", 0, true, "km", false, false, 3, 7},
        {"a shorter text than the match", "x \xc5\xbft", 0, true, "ST", false, false, 2, 5},
        {"a shorter match than the text", "x st", 0, true, "\xc5\xbfT", false, false, 2, 4},
        {"whole word skips parts of words", "words word", 0, true, "word", true, true, 6, 10},
        {"whole word: _ and digits are word characters", "a_b a1b a-b", 0, true, "b", true, true, 10, 11},
        {"whole word: letters of every script", "\xc3\xa9" "b b", 0, true, "b", true, true, 4, 5},
        {"whole word backward", "word words", 10, false, "word", true, true, 0, 4},
        {"an empty text finds nothing", "abc", 0, true, "", false, false, -1, -1},
        {"from beyond the end", "abc", 9, true, "a", false, false, -1, -1},
        {"invalid bytes are characters of their own", "\xff" "a\x80" "b", 0, true, "ab", false, false, -1, -1},
        {"after an invalid byte", "\xff" "ab", 0, true, "ab", false, false, 1, 3},
        {"never inside a character", "\xc3\xa9\xc3\xa9", 1, true, "\xc3\xa9", true, false, 2, 4},
    };
    // clang-format on
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc(c.doc);
        const Utf8Match m =
            FindInUtf8(doc.data(), doc.size(), c.from, c.forward, U8(c.text), c.matchCase, c.wholeWord);
        // A negative start stands for no match; the case ends here, as there are no offsets to
        // compare.
        if (c.start < 0) {
            EXPECT_FALSE(m.Found()) << m.start;
            continue;
        }
        ASSERT_TRUE(m.Found());
        // The expected offsets are signed so that -1 fits, hence the casts.
        EXPECT_EQ(long(m.start), c.start);
        EXPECT_EQ(long(m.end), c.end);
    }
}
