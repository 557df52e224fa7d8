/*
 * Checks the text that a replace pattern produces for given matches, in ANSI, UTF-8 and both
 * UTF-16 byte orders. Table rows go through Chains, which compiles the search pattern, then the
 * replace pattern that points into it; SetMatch fills the search nodes and Replacement reads them
 * back through the replace nodes. Counters live in the replace chain and move on with each
 * replacement, so the steps of one row depend on their order. Further tests look at parsed fields,
 * size limits and hostile formats, and ReplaceAll finally lets the real matcher fill the nodes
 * from a buffer.
 */
#include "search/ReplaceExpression.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/Utf.h"
#include "search/GrepExpression.h"
#include "search/SearchCore.h"

// The replace chain is driven directly: a search chain is compiled with the engine's own parser,
// its nodes are given the matched texts a successful search would leave in them, and the
// replacement is built in the buffer's bytes of each text form.
namespace {

// One bit per form, so a table row can name several: kUtf16 is 4 + 8 = 12 and kAllForms is 15. The
// helpers below that take a form compare it with ==, so they need exactly one bit, as listed in
// kEachForm.
enum FormBits : unsigned { kAnsi = 1, kUtf8 = 2, kUtf16LE = 4, kUtf16BE = 8, kAllForms = 15, kUtf16 = 12 };
const unsigned kEachForm[] = {kAnsi, kUtf8, kUtf16LE, kUtf16BE};

const char* FormName(unsigned f)
{
    switch (f) {
    case kAnsi:
        return "ANSI";
    case kUtf8:
        return "UTF-8";
    case kUtf16LE:
        return "UTF-16LE";
    default:
        return "UTF-16BE";
    }
}

// UTF-8 test text as the native units a node holds in the form.
std::string NativeBytes(const std::string& utf8, unsigned f)
{
    // Test text is UTF-8 already; ANSI text goes through the current code page, where "é" takes
    // one byte instead of two. The fill rows depend on that difference.
    if (f == kUtf8)
        return utf8;
    std::string out;
    AnsiCodePage::Current().EncodeLenient(Utf8ToWx(utf8.data(), utf8.size()), out);
    return out;
}
// Both UTF-16 forms share these native units. Byte order comes in only when units are turned into
// buffer bytes, which is why no form is passed.
std::u16string NativeUnits(const std::string& utf8)
{
    return Utf8ToUtf16(utf8.data(), utf8.size());
}

// Buffer bytes of the form back to UTF-8.
std::string ToUtf8(const std::string& bytes, unsigned f)
{
    if (f == kUtf8)
        return bytes;
    if (f == kAnsi)
        return WxToUtf8(AnsiCodePage::Current().DecodeBytes(bytes.data(), bytes.size()));
    // The last argument is the byte order of the input, so big-endian output is swapped back here
    // and all forms compare against the same UTF-8 text.
    const std::u16string u = BytesToUtf16(bytes.data(), bytes.size(), f == kUtf16BE);
    return Utf16ToUtf8(u.data(), u.size());
}

// A search chain and the replace chain referring to it, in one text form.
template <class Ch> struct Chains {
    using Str = std::basic_string<Ch>;
    // Declared before replace so that it is destroyed after it: replace nodes hold pointers to the
    // nodes of this chain.
    std::unique_ptr<TExpression<Ch>> search;
    std::unique_ptr<TReplaceExpression<Ch>> replace;
    unsigned form;

    static Str Native(const std::string& utf8, unsigned f)
    {
        // The two branches return different string types, so this has to be if constexpr; with a
        // plain if, neither instantiation would compile.
        if constexpr (sizeof(Ch) == 1)
            return NativeBytes(utf8, f);
        else
            return NativeUnits(utf8);
    }

    Chains(const std::string& pattern, const std::string* replaceText, unsigned f) : form(f)
    {
        // The search chain has to exist first, because the replace parser resolves references such
        // as %1 against its nodes.
        search.reset(TExpression<Ch>::BuildChain(Native(pattern, f), nullptr, f == kUtf8, true));
        if (replaceText) {
            const Str r = Native(*replaceText, f);
            replace = TReplaceExpression<Ch>::BuildReplaceChain(&r, search.get(), f == kUtf8);
        } else {
            // A null pointer is passed on as it is, which is a different input from an empty
            // replace text.
            replace = TReplaceExpression<Ch>::BuildReplaceChain(nullptr, search.get(), f == kUtf8);
        }
    }

    // The state a successful search leaves: every chain node's matched text, in chain order.
    void SetMatch(const std::vector<std::string>& texts)
    {
        size_t i = 0;
        // Texts are assigned by position and literal nodes take a place too: "x+[0-9]y+[a-z]"
        // needs four texts, although %1 means the second node and %2 the fourth. Nodes beyond the
        // list get an empty match, and an empty match is marked with start -2 instead of 0.
        for (TExpression<Ch>* n = search.get(); n; n = n->next, ++i) {
            n->matched = i < texts.size() ? Native(texts[i], form) : Str();
            n->start = n->matched.empty() ? -2 : 0;
        }
    }

    // Building a replacement steps the counters, so a second call for the same match gives the
    // next number. Call it once per expected replacement.
    std::string Replacement() { return ToUtf8(replace->BuildReplacementBytes(form == kUtf16BE), form); }
};

struct Step {
    std::vector<std::string> match; // matched text of each search node in chain order
    std::string expected;
    // Reset done before the match is set: kReset passes true to ResetCounters and takes a new
    // seed, kResetKeep passes false and lets the count run on.
    enum { kNone, kReset, kResetKeep } before = kNone;
};

struct ReplaceCase {
    const char* name;
    const char* pattern;
    const char* replace;
    // The steps run on one chain, so a counter carries over from one step to the next.
    std::vector<Step> steps;
    // Narrowed where the result depends on the unit size, as with a fill over "é": two stars in
    // UTF-8, one in the other forms.
    unsigned forms = kAllForms;
};


// What a suffix means depends on the set it refers to: "%1>" counts up on [0-9] but gives upper
// case on [a-z]. A start value replaces the seed from the match: "%1>007>" starts at 7 with width
// 3, so the first output is 008 whatever was matched. Text after "<" that holds a conversion is a
// format: "%1<%05.1f(E1*2)>" on 1.5 computes 3.0 and pads it to five characters, 003.0. An
// expression that does not parse, or that names E2, is dropped and the matched value is printed.
const ReplaceCase kCases[] = {
    // Counters step first, then print; Reset(true) reseeds from the next match.
    {"counter seeds from the match",
     "+[0-9]",
     "%1>",
     {{{"7"}, "8"}, {{"7"}, "9"}, {{"3"}, "4", Step::kReset}, {{"9"}, "5"}}},
    {"Reset(false) keeps counting", "+[0-9]", "%1>", {{{"7"}, "8"}, {{"3"}, "9", Step::kResetKeep}}},
    {"zero-padded start value",
     "+[0-9]",
     "%1>007>",
     {{{"1"}, "008"}, {{"1"}, "009"}, {{"1"}, "010"}, {{"1"}, "008", Step::kReset}}},
    {"start value", "+[0-9]", "%1>5>", {{{"99"}, "6"}, {{"1"}, "7"}, {{"1"}, "8"}}},
    {"empty start value never restarts", "+[0-9]", "%1>>", {{{"41"}, "42"}, {{"3"}, "43", Step::kReset}}},
    {"counting down on a digit set", "+[0-9]", "%1<", {{{"10"}, "9"}, {{"5"}, "8"}}},
    {"counting down from a start value", "+[0-9]", "%1<1<", {{{"5"}, "0"}, {{"5"}, "-1"}, {{"5"}, "-2"}}},
    {"negative zero-padded start", "+[0-9-]", "%1<-05<", {{{"5"}, "-06"}, {{"5"}, "-07"}}},
    {"seed with leading zeros keeps its width",
     "+[0-9]",
     "%1>",
     {{{"007"}, "008"}, {{"1"}, "009"}, {{"12"}, "13", Step::kReset}}},
    {"empty match seeds with 1", "*[0-9]", "%1>", {{{""}, "2"}}},
    {"counter inside text", "+[0-9]", "no. %1>!", {{{"1"}, "no. 2!"}}},
    {"counter on a large number", "+[0-9]", "%1>", {{{"12345678901"}, "12345678902"}}},
    {"counter wraps without overflow",
     "+[0-9]",
     "%1>9223372036854775807>",
     {{{"1"}, "-9223372036854775808"}}},

    // Formats: exactly one conversion, its type from its letter.
    {"double format with an expression", "+[0-9.]", "%1<%05.1f(E1*2)>", {{{"1.5"}, "003.0"}}},
    {"expression with E2 is dropped", "+[0-9.]", "%1<%05.1f(E2*2)>", {{{"1.5"}, "001.5"}}},
    {"invalid expression is dropped", "+[0-9.]", "%1<%d(E1*)>", {{{"7"}, "7"}}},
    {"integer expression", "+[0-9]", "%1<%d(E1*3+1)>", {{{"4"}, "13"}}},
    {"literal text around the conversion", "+[0-9]", "%1<%d items>", {{{"12"}, "12 items"}}},
    {"text before the conversion", "+[0-9]", "%1<%#: %d>", {{{"12"}, "%#: 12"}}},
    {"percent sign in a format", "+[0-9]", "%1<%d%%>", {{{"12"}, "12%"}}},
    {"64-bit format", "+[0-9]", "%1<%I64d>", {{{"12345678901"}, "12345678901"}}},
    {"64-bit expression", "+[0-9]", "%1<%I64d(E1+1)>", {{{"12345678901"}, "12345678902"}}},
    {"ll is 64-bit too", "+[0-9]", "%1<%lld>", {{{"12345678901"}, "12345678901"}}},
    {"hexadecimal", "+[0-9]", "%1<%04x>", {{{"255"}, "00ff"}}},
    {"character", "+[0-9]", "%1<%3c|>", {{{"65"}, "  A|"}}},
    {"format is followed by more text", "+[0-9]", "%1<%03d> and %1", {{{"7"}, "007 and 7"}}},
    {"format does not count", "+[0-9]", "%1<%d>", {{{"7"}, "7"}, {{"7"}, "7"}}},

    // Case changes and fill.
    {"upper case", "+[a-zé]", "%1>", {{{"abé"}, "ABÉ"}}},
    {"lower case on a letter set", "+[A-Zé]", "%1<", {{{"ABÉ"}, "abé"}}},
    {"fill per byte", "+[a-z]", "%1%%JXFILL*%%", {{{"abcde"}, "*****"}}},
    {"fill keyword in any case", "+[a-z]", "[%1%%jxFill-=%%]", {{{"abc"}, "[-=-=-=]"}}},
    {"fill on a two-byte UTF-8 character", "+[a-zé]", "%1%%JXFILL*%%", {{{"é"}, "**"}}, kUtf8},
    {"fill on one unit", "+[a-zé]", "%1%%JXFILL*%%", {{{"é"}, "*"}}, kAnsi | kUtf16},
    {"fill without closing percents is a plain reference",
     "+[a-z]",
     "%1%%JXFILL*",
     {{{"ab"}, "ab%%JXFILL*"}}},

    // Literal text and references.
    {"first percent without a node is all literal", "+[0-9]", "50% off %1", {{{"7"}, "50% off %1"}}},
    {"escaped percent", "+[0-9]", "50\\% off %1", {{{"7"}, "50% off 7"}}},
    {"percent at the end", "+[0-9]", "100%", {{{"7"}, "100%"}}},
    {"escapes in literal text", "+[0-9]", "a\\tb%1", {{{"7"}, "a\tb7"}}},
    {"node 12 is %<",
     "[a][b][c][d][e][f][g][h][i][j][k][l]",
     "%<%:%;",
     {{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, "ljk"}}},
    {"missing node gives nothing", "+[0-9]", "[%2]", {{{"7"}, "[]"}}},
    {"missing node with suffixes gives nothing", "+[0-9]", "[%9>5>]", {{{"7"}, "[5>]"}}},
    {"literal nodes are not counted", "x+[0-9]y+[a-z]", "%2-%1", {{{"x", "42", "y", "ab"}, "ab-42"}}},
    {"groups count", "(ab|cd)+[0-9]", "%2%1", {{{"cd", "5"}, "5cd"}}},
    {"two references", "+[a-z]-+[0-9]", "%2=%1>", {{{"ab", "-", "12"}, "12=AB"}}},
};

template <class Ch> void RunCase(const ReplaceCase& c, unsigned f)
{
    const std::string replaceText = c.replace;
    // One chain for the whole row; building it anew for each step would restart the counters and
    // hide errors in how they carry on.
    Chains<Ch> chains(c.pattern, &replaceText, f);
    int stepNo = 0;
    for (const Step& step : c.steps) {
        // The reset comes before SetMatch, so a reseeded counter takes its value from this step's
        // match: after 7 gave 8 and 9, a reset and a match of 3 give 4.
        if (step.before != Step::kNone)
            TReplaceExpression<Ch>::ResetCounters(chains.replace.get(), step.before == Step::kReset);
        chains.SetMatch(step.match);
        EXPECT_EQ(chains.Replacement(), step.expected)
            << c.name << " [" << FormName(f) << "] step " << stepNo;
        ++stepNo;
    }
}

TEST(ReplaceExpression, CasesInEveryTextForm)
{
    for (const ReplaceCase& c : kCases) {
        for (unsigned f : kEachForm) {
            if (!(c.forms & f))
                continue;
            // Both UTF-16 forms have a bit in the mask 12 and use char16_t chains; ANSI and UTF-8
            // share char and differ by the flag that Chains derives from the form.
            if (f & kUtf16)
                RunCase<char16_t>(c, f);
            else
                RunCase<char>(c, f);
        }
    }
}

TEST(ReplaceExpression, NoReplaceTextGivesAnEmptyLiteralNode)
{
    Chains<char> a("+[0-9]", nullptr, kAnsi);
    a.SetMatch({"7"});
    EXPECT_EQ(a.Replacement(), "");
    // Even without a replace text the chain has one node, so callers can use its head without a
    // null check.
    EXPECT_EQ(a.replace->GetNext(), nullptr);
    Chains<char16_t> u("+[0-9]", nullptr, kUtf16LE);
    u.SetMatch({"7"});
    EXPECT_EQ(u.Replacement(), "");
}

// Big-endian buffers get big-endian bytes: the work is done on native text and converted once.
TEST(ReplaceExpression, BigEndianBytes)
{
    const std::string upper = "%1>";
    Chains<char16_t> letters("+[a-z]", &upper, kUtf16BE);
    letters.SetMatch({"abc"});
    // The length is given because the text holds zero bytes; without it the string would end
    // before the first one and be empty.
    EXPECT_EQ(letters.replace->BuildReplacementBytes(true), std::string("\0A\0B\0C", 6));
    letters.SetMatch({"abc"});
    // The same chain now gives little-endian bytes: the order is chosen by the argument of each
    // call, not fixed when the chain is built.
    EXPECT_EQ(letters.replace->BuildReplacementBytes(false), std::string("A\0B\0C\0", 6));

    Chains<char16_t> digits("+[0-9]", &upper, kUtf16BE);
    digits.SetMatch({"41"});
    // The literal is split because "\04" would be read as one octal escape. On a digit set the
    // same "%1>" counts, so 41 becomes 42.
    EXPECT_EQ(digits.replace->BuildReplacementBytes(true), std::string("\0"
                                                                       "4"
                                                                       "\0"
                                                                       "2",
                                                                       4));

    const std::string fill = "%1%%JXFILL*%%";
    Chains<char16_t> filled("+[a-z]", &fill, kUtf16BE);
    filled.SetMatch({"ab"});
    EXPECT_EQ(filled.replace->BuildReplacementBytes(true), std::string("\0*\0*", 4));
}

TEST(ReplaceExpression, Utf16CaseKeepsSurrogatePairsWhole)
{
    // U+10428 DESERET SMALL LETTER LONG I has the capital U+10400.
    const std::string upper = "%1>";
    // In UTF-16 the small letter is D801 DC28 and the capital D801 DC00. Changing the case of each
    // unit alone would find no letter in either half, so the pair has to be converted as one
    // character.
    Chains<char16_t> c("+[]", &upper, kUtf16LE);
    c.SetMatch({"a\xF0\x90\x90\xA8"});
    EXPECT_EQ(c.Replacement(), "A\xF0\x90\x90\x80");
}

TEST(ReplaceExpression, ParsedFields)
{
    // Parses into six nodes: "x", the counter on %1, "y", the format on %2, "z" and the fill on
    // %1. The walk below follows that order, with literal text in operand.
    const std::string text = "x%1>007>y%2<%05.1f(E1*2)>z%1%%JXFILL#%%";
    Chains<char> c("+[0-9]+[0-9.]", &text, kAnsi);
    const CReplaceExpression* n = c.replace.get();
    EXPECT_EQ(n->operand, "x");
    n = n->GetNext();
    EXPECT_EQ(n->source, "%1");
    EXPECT_EQ(n->GetReference(), c.search.get());
    // Integer digits give 1 and the set with a decimal point gives 2, as the second reference
    // shows further down.
    EXPECT_EQ(n->numeric, 1);
    EXPECT_EQ(n->caseMode, CReplaceExpression::kCaseUpper);
    // "007" is split into the value 7 and the width 3, since the number alone would lose its
    // leading zeros.
    EXPECT_EQ(n->counterStartValue, 7);
    EXPECT_EQ(n->zeroPadWidth, 3);
    n = n->GetNext();
    EXPECT_EQ(n->operand, "y");
    n = n->GetNext();
    EXPECT_EQ(n->GetReference(), c.search->next);
    EXPECT_EQ(n->numeric, 2);
    // The expression in brackets is taken out of the format and kept in calculator, so only the
    // conversion is left to print with.
    EXPECT_EQ(n->format, "%05.1f");
    EXPECT_NE(n->calculator, nullptr);
    n = n->GetNext();
    EXPECT_EQ(n->operand, "z");
    n = n->GetNext();
    EXPECT_EQ(n->caseMode, CReplaceExpression::kCaseFill);
    // For a fill, format holds the text to repeat, not a conversion.
    EXPECT_EQ(n->format, "#");
    EXPECT_EQ(n->GetNext(), nullptr);
}

// A long fill and many references are cut at the replacement limit.
TEST(ReplaceExpression, ReplacementIsCapped)
{
    // Each matched unit is replaced by ten characters, and there are two such references: 1048576
    // units would give 20971520 characters in all, more than the limit.
    const std::string fill = "%1%%JXFILL0123456789%%%1%%JXFILL0123456789%%";
    Chains<char> a("+[a]", &fill, kAnsi);
    a.SetMatch({std::string(1 << 20, 'a')});
    EXPECT_EQ(int64_t(a.replace->BuildReplacement().size()), kMaxReplacementBytes);

    Chains<char16_t> u("+[a]", &fill, kUtf16LE);
    u.SetMatch({std::string(1 << 20, 'a')});
    // The limit counts bytes in UTF-16 too, so only half as many units fit.
    EXPECT_EQ(int64_t(u.replace->BuildReplacementBytes(false).size()), kMaxReplacementBytes);

    // Counters past the cut still step once per replacement.
    const std::string counted = fill + "%2>";
    Chains<char> k("+[a]+[0-9]", &counted, kAnsi);
    k.SetMatch({std::string(1 << 20, 'a'), "5"});
    EXPECT_EQ(int64_t(k.replace->BuildReplacement().size()), kMaxReplacementBytes);
    k.SetMatch({"a", "5"});
    // The counter was seeded with 5 and stepped to 6 during the capped replacement, although its
    // digits were cut off. This second replacement therefore ends in 7, after ten fill characters
    // from each of the two references.
    EXPECT_EQ(k.Replacement(), "01234567890123456789"
                               "7");

    // A cut never splits a UTF-8 character.
    const std::string fillE = "x%1%%JXFILLé%%%1%%JXFILLé%%x";
    Chains<char> e("+[a]", &fillE, kUtf8);
    // The leading "x" and this many two-byte fills take one byte less than the limit. The next "é"
    // needs two bytes and only one is left, so the output stops there, and its last byte is the
    // second byte of a whole "é". The closing "x" would fit in that byte but must not be added
    // after the cut.
    e.SetMatch({std::string(kMaxReplacementBytes / 2 - 1, 'a')});
    const std::string out = e.replace->BuildReplacement();
    EXPECT_EQ(int64_t(out.size()), kMaxReplacementBytes - 1);
    EXPECT_EQ(uint8_t(out.back()), 0xA9);
}

// Hostile formats from scripts and command lines: every one prints one value at most, within
// the format's length plus 80 characters, without crashing (run under the sanitizers too).
struct SafetyCase {
    // Placed between "%1<" and ">" of the replace text, so it must not hold a ">" of its own.
    const char* format;
    const char* match;
    const char* expected; // null: only bounded
};

// The first usable conversion prints the value and later ones stay as text: "%d%d" on 12 gives
// "12%d". String, pointer and %n conversions print a plain number instead, and "*" is dropped
// because it would read another argument. Values too large for a 32-bit conversion stop at
// 2147483647, while "%hhd" keeps the low byte, so 300 gives 300 - 256 = 44. Formats without a
// known conversion, such as "%zd", come out unchanged.
const SafetyCase kSafetyCases[] = {
    {"%s of", "12", "12 of"},
    {"%d items", "12", "12 items"},
    {"%d%d", "12", "12%d"},
    {"%*d", "12", "12"},
    {"%-*.*f", "1.5", "1.500000"},
    {"%n", "12", "12"},
    {"%p", "12", "12"},
    {"%S", "12", "12"},
    {"%5s", "12", "12"},
    {"%999999999d", "12", nullptr},
    {"%-999999999d|", "12", nullptr},
    {"%.999999999f", "1", nullptr},
    {"%999999999999999999999999d", "12", nullptr},
    {"%I64d", "12345678901", "12345678901"},
    {"%d", "12345678901", "2147483647"},
    {"%u", "-1", "4294967295"},
    {"%I64u", "-1", "18446744073709551615"},
    {"%Lf", "2.5", "2.500000"},
    {"%a", "1", "0x1p+0"},
    {"%hhd", "300", "44"},
    {"%hu", "-1", "65535"},
    {"%ld", "12345678901", "2147483647"},
    {"%e", "1e308", "1.000000e+308"},
    {"%f", "1e308", nullptr},
    {"%80.80f", "1e308", nullptr},
    {"%c%c", "66", "B%c"},
    {"%999999c", "66", nullptr},
    {"%", "12", "%"},
    {"%y %d", "12", "%y 12"},
    {"%5", "12", "%5"},
    {"%zd", "12", "%zd"},
    {"%'d", "12", "%'d"},
    {"%%d %d", "12", "%d 12"},
    {"%I64d%I64d%n%s", "12", "12%I64d%n%s"},
};

template <class Ch> void RunSafety(const SafetyCase& s, unsigned f)
{
    const std::string replaceText = std::string("%1<") + s.format + ">";
    // The set covers digits, point and minus, so "<" introduces a format here; on a letter set it
    // would mean lower case.
    Chains<Ch> c("+[0-9.-]", &replaceText, f);
    c.SetMatch({s.match});
    const std::string out = c.Replacement();
    // Checked for each row, including those with an exact result. The formats and values are
    // ASCII, so UTF-8 bytes and characters are the same count.
    EXPECT_LE(out.size(), std::string(s.format).size() + kFormatExtraChars)
        << s.format << " [" << FormName(f) << "]";
    if (s.expected) {
        EXPECT_EQ(out, s.expected) << s.format << " [" << FormName(f) << "]";
    }
}

TEST(ReplaceExpression, HostileFormatsAreBounded)
{
    for (const SafetyCase& s : kSafetyCases) {
        for (unsigned f : kEachForm) {
            if (f & kUtf16)
                RunSafety<char16_t>(s, f);
            else
                RunSafety<char>(s, f);
        }
    }
}

TEST(ReplaceExpression, WideFieldIsClampedTo80)
{
    const std::string text = "%1<%999999999d>";
    Chains<char16_t> c("+[0-9]", &text, kUtf16LE);
    c.SetMatch({"12"});
    // The width is cut to 80, and two digits leave 78 spaces.
    EXPECT_EQ(c.Replacement(), std::string(78, ' ') + "12");
}

TEST(ReplaceExpression, ChainOfManyReferencesNeedsNoDeepStack)
{
    std::string text;
    // Gives 50000 references and as many literal nodes, each printing one character. Any recursion
    // along the chain, in parsing, building or the destruction at the end of the test, would need
    // a stack frame per node.
    for (int i = 0; i < 50000; ++i)
        text += "%1-";
    Chains<char> c("+[a]", &text, kAnsi);
    c.SetMatch({"a"});
    EXPECT_EQ(c.Replacement().size(), 100000u);
}

// The same chain behind the real matcher: every replacement of a whole buffer, in its bytes.
template <class Ch>
std::vector<std::string> ReplaceAll(const std::string& pattern, const std::string& replaceText,
                                    const std::string& text, unsigned f, bool matchCase)
{
    TSearcherCore<Ch> core(f == kUtf8, matchCase);
    core.Compile(Chains<Ch>::Native(pattern, f));
    if (f == kUtf16BE)
        core.SetBigEndian(true);
    const auto r = Chains<Ch>::Native(replaceText, f);
    // Needs the compiled pattern, whose nodes it refers to. The core is declared first and so
    // outlives the chain.
    auto chain = TReplaceExpression<Ch>::BuildReplaceChain(&r, core.GetHead(), f == kUtf8);

    std::string bytes;
    if constexpr (sizeof(Ch) == 1) {
        bytes = NativeBytes(text, f);
    } else {
        const std::u16string u = NativeUnits(text);
        AppendUtf16Bytes(bytes, u.data(), u.size(), f == kUtf16BE);
    }
    const int64_t unit = int64_t(sizeof(Ch));
    // Positions in the loop count units, while buffer addresses and the offset given to the search
    // count bytes; unit converts between them.
    const int64_t units = int64_t(bytes.size()) / unit;
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    // Two spare bytes, one UTF-16 unit, follow the data and are not part of the length given to
    // the search.
    buffer.resize(bytes.size() + 2);
    std::vector<std::string> out;
    int64_t lastLine = -1, lines = 0;
    // The bound of 100 replacements ends the loop even if the search keeps reporting matches.
    for (int64_t pos = 0; pos < units && out.size() < 100;) {
        const int64_t end =
            core.Search(buffer.data() + pos * unit, units - pos, true, pos * unit, &lastLine, &lines);
        if (end < 0)
            break;
        // Has to come before the next search, which puts new matched texts into the nodes that the
        // chain reads.
        out.push_back(ToUtf8(chain->BuildReplacementBytes(core.IsBigEndian()), f));
        // The result is the end of the match counted from pos. In "7 and 7" the first search
        // returns 1 and the second 6, which reaches unit 7, the end. An empty match at pos returns
        // 0 and still moves one unit on, or the loop would stay in place.
        pos += std::max<int64_t>(end, 1);
    }
    return out;
}

TEST(ReplaceExpression, BehindTheMatcher)
{
    struct MatcherCase {
        const char* pattern;
        const char* replace;
        const char* text;
        bool matchCase;
        std::vector<std::string> expected;
    };
    // "7 and 7" gives 8 and 9 because the counter is seeded by the first match and ignores the
    // second. In "<%1<>" the outer brackets are literal and only "%1<" changes the case; matching
    // without case lets [a-zé] accept "ABÉ".
    const MatcherCase cases[] = {
        {"+[0-9]", "[%1]", "ab12cd", true, {"[12]"}},
        {"+[0-9]", "%1>", "7 and 7", true, {"8", "9"}},
        {"+[0-9.]", "%1<%05.1f(E1*2)>", "x 1.5 y", true, {"003.0"}},
        {"+[a-z]", "%1>", "abc", true, {"ABC"}},
        {"+[a-zé]", "<%1<>", "ABÉ", false, {"<abé>"}},
        {"(ab|cd)+[0-9]", "%2:%1", "xcd42", true, {"42:cd"}},
    };
    for (const MatcherCase& c : cases) {
        for (unsigned f : kEachForm) {
            const auto got = (f & kUtf16) ? ReplaceAll<char16_t>(c.pattern, c.replace, c.text, f, c.matchCase)
                                          : ReplaceAll<char>(c.pattern, c.replace, c.text, f, c.matchCase);
            EXPECT_EQ(got, c.expected) << c.pattern << " / " << c.replace << " [" << FormName(f) << "]";
        }
    }
}

} // namespace
