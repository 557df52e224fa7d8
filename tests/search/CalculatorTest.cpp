/*
 * Checks the expression calculator from text to value. An expression is parsed into a tree of
 * CCalcNode, its variables E1, E2 and so on are bound by number through pointers, and the tree is
 * evaluated as int, int64_t or double. Binding has to follow parsing, since it reports whether the
 * variable occurs in the tree. The error text belongs to the thread, not to a node, and
 * constructing a node clears it, so a test reads it before building the next one. A table covers
 * precedence and results; the later tests cover tree shape, errors, NaN, wrapping and depth.
 */
#include "search/Calculator.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// One expression with the value of E1. asInt serves both integer evaluators; asDouble is separate
// because division and decimals differ: E1/2 with E1 = 7 gives 3 and 3.5.
struct EvalCase {
    const char16_t* text;
    int e1;
    int asInt;
    double asDouble;
};

// Makes expression texts printable in failure messages. Each unit is cut to one char, so it suits
// ASCII texts only.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Comparisons and logical operators yield exactly 1 or 0 whatever their operands, so 0 OR 5 is 1,
// not 5. Keywords match in any mix of cases.
const EvalCase kEvalCases[] = {
    {u"(E1*2)", 21, 42, 42},
    {u"E1-1-1", 10, 8, 8}, // left association
    {u"E1/2/2", 20, 5, 5}, // left association of "/"
    {u"E1+2*3", 1, 7, 7},  // "*" binds tighter
    {u"2*3+E1", 1, 7, 7},
    {u"(E1+1)*2", 3, 8, 8}, // parentheses bind tightest
    {u"E1/2", 7, 3, 3.5},   // integer division truncates
    {u"-E1", 5, -5, -5},    // unary minus with nothing on its left
    {u"+E1", 5, 5, 5},
    {u"0+E1", 4, 4, 4},  // a leaf beginning with 0 is a number
    {u"E1/0", 9, 9, 9},  // division by zero divides by one
    {u"2.5*2", 0, 4, 5}, // integers read the leading digits only
    {u"E1 > 5 AND E1 < 10", 7, 1, 1},
    {u"E1 > 5 AND E1 < 10", 12, 0, 0},
    {u"E1 > 5 and E1 < 10", 7, 1, 1},
    {u"E1 > 5 And E1 < 10", 7, 1, 1},
    {u"E1 = 3 OR E1 = 4", 4, 1, 1},
    {u"E1 = 3 oR E1 = 4", 5, 0, 0},
    {u"NOT E1", 0, 1, 1},
    {u"not E1", 3, 0, 0},
    {u"NOT E1 = 3", 3, 0, 0}, // "=" binds tighter than NOT
    {u"E1 = 3", 3, 1, 1},
    {u"E1 != 3", 3, 0, 0},
    {u"E1 > 3", 3, 0, 0},
    {u"E1 >= 3", 3, 1, 1},
    {u"E1 < 3", 3, 0, 0},
    {u"E1 <= 3", 3, 1, 1},
    {u"E1 <= 3", 4, 0, 0},
    {u"E1 = 1 + 1", 2, 1, 1}, // arithmetic binds tighter than comparisons
    {u"E1 = 0 > 1", 0, 0, 0}, // ">" is looser than "=": (E1 = 0) > 1
    {u"0 OR 5", 0, 1, 1},
    {u"2 * 3 AND 0", 0, 0, 0},
    {u"E2+1", 7, 1, 1}, // an unbound variable reads as 0
    {u"e1*3", 2, 6, 6},
};

class CalcEvaluation : public ::testing::TestWithParam<EvalCase> {};

} // namespace

TEST_P(CalcEvaluation, GivesTheSameValueInBothEvaluators)
{
    const EvalCase& c = GetParam();
    CCalcNode node;
    const int maxVariable = ParseCalcExpression(node, c.text);
    // A failed parse returns 0, which is also above the -1 of an expression without variables, so
    // the error text decides whether to go on.
    ASSERT_TRUE(GetCalcErrorText().empty()) << GetCalcErrorText();
    EXPECT_GE(maxVariable, -1);

    int e1 = c.e1;
    double d1 = c.e1;
    node.BindIntVariable(1, &e1);
    node.BindDoubleVariable(1, &d1);
    EXPECT_EQ(c.asInt, node.EvaluateInt());
    // No 64-bit variable is bound, so E1 must come from one of the two bindings above.
    EXPECT_EQ(c.asInt, node.EvaluateInt64());
    EXPECT_DOUBLE_EQ(c.asDouble, node.EvaluateDouble());
}

// Test names may hold only letters, digits and underscores, so rows are named by index: the first
// is case0. Inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, CalcEvaluation, ::testing::ValuesIn(kEvalCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The root of E1-1-1 is the second "-", with E1-1 on its left and 1 on its right. With E1 = 10
// that gives (10-1)-1 = 8; splitting at the first would give 10-(1-1) = 10.
TEST(Calculator, SplitsAtTheLastLoosestOperator)
{
    CCalcNode node;
    node.Parse(u"E1-1-1");
    ASSERT_EQ(u"-", node.GetOperator());
    ASSERT_NE(nullptr, node.GetLeft());
    EXPECT_EQ(u"-", node.GetLeft()->GetOperator());
    EXPECT_EQ(u"1", node.GetRight()->GetOperand());

    // Operators inside parentheses are skipped over while looking for the split.
    node.Parse(u"(E1-1)*3");
    EXPECT_EQ(u"*", node.GetOperator());
    // A lower level binds tighter: "*" has 1, while OR in the next test has 13.
    EXPECT_EQ(1, node.GetLevel());
    // Parentheses stay in the tree as a node of their own, with the enclosed expression below it.
    EXPECT_EQ(u"(", node.GetLeft()->GetOperator());
}

// The operator reads back in the table's upper case however it was typed, so code can compare it
// with "OR" or "NOT" directly.
TEST(Calculator, OperatorTextsAreTakenFromTheTable)
{
    CCalcNode node;
    node.Parse(u"E1 or E2");
    EXPECT_EQ(u"OR", node.GetOperator());
    EXPECT_EQ(13, node.GetLevel());
    EXPECT_FALSE(node.IsUnary());
    node.Parse(u"not E1");
    EXPECT_EQ(u"NOT", node.GetOperator());
    EXPECT_TRUE(node.IsUnary());
}

// The result is the highest variable number, not a count: E3+E1 gives 3. Without variables it is
// -1, which leaves 0 to mark an error, as for x+1.
TEST(Calculator, ReturnsTheHighestVariable)
{
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"E1*2", 1}, {u"E3+E1", 3}, {u"e2", 2}, {u"5+5", -1}, {u"(0)", -1}, {u"x+1", 0}, {u"*E1", 0},
    };
    for (const auto& c : cases) {
        CCalcNode node;
        EXPECT_EQ(c.expected, ParseCalcExpression(node, c.text)) << Narrow(c.text);
    }
}

// Several messages follow from splitting at the loosest operator. In 2*-3 that is the "-", which
// leaves "2*" as its left part, so the error names "*". A negative constant therefore has to be
// written as (0-1) after another operator. A leaf that does not begin with a digit is taken for a
// variable, hence the messages for .5 and for the empty text.
TEST(Calculator, ReportsEachSyntaxError)
{
    const struct {
        const char16_t* text;
        const char* error;
    } cases[] = {
        {u"*E1", "Missing argument for operator *"},
        {u"E1 AND", "Missing right argument for operator AND"},
        {u"2*-3", "Missing right argument for operator *"},
        {u"()", "Missing right argument for operator ("},
        {u"2(E1)", "Unexpected operator ( or left parameter not needed"},
        {u"1 not 2", "Unexpected operator NOT or left parameter not needed"},
        {u"E1/-1", "Missing right argument for operator /"},
        {u"(E1", "Missing right parenthesis"},
        {u"E1+(2*(3)", "Missing right parenthesis"},
        {u"x+1", "Invalid variable x"},
        {u"E1 + .5", "Invalid variable .5"},
        {u"", "Invalid variable "},
    };
    for (const auto& c : cases) {
        // A new node for each row also clears the error left by the row before.
        CCalcNode node;
        EXPECT_EQ(0, ParseCalcExpression(node, c.text)) << Narrow(c.text);
        EXPECT_EQ(wxString(c.error), GetCalcErrorText()) << Narrow(c.text);
    }
}

TEST(Calculator, ConstructingANodeClearsTheError)
{
    CCalcNode bad;
    bad.Parse(u"*");
    ASSERT_FALSE(GetCalcErrorText().empty());
    // The failed node is still alive here, yet its message is gone.
    CCalcNode next;
    EXPECT_TRUE(GetCalcErrorText().empty());
}

TEST(Calculator, ErrorTextBelongsToTheThread)
{
    CCalcNode bad;
    bad.Parse(u"(E1");
    ASSERT_EQ(wxString("Missing right parenthesis"), GetCalcErrorText());

    bool otherSawEmpty = false;
    wxString otherError;
    std::thread other([&] {
        // Read before this thread constructs a node, since the constructor would clear a text
        // shared between threads and hide the sharing.
        otherSawEmpty = GetCalcErrorText().empty();
        CCalcNode node;
        node.Parse(u"x");
        node.GetMaxVariable();
        otherError = GetCalcErrorText();
    });
    // The other thread writes the captured variables, so they may be read only after the join.
    other.join();
    EXPECT_TRUE(otherSawEmpty);
    EXPECT_EQ(wxString("Invalid variable x"), otherError);
    EXPECT_EQ(wxString("Missing right parenthesis"), GetCalcErrorText());
}

// A comparison with NaN is false except for "!=". E1>0 and E1<=0 are both 0, so neither can be
// computed as the negation of the other. As a truth value NaN is not zero, so it counts as true
// and NOT gives 0.
TEST(Calculator, NaNComparesUnequalAndCountsAsTrue)
{
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"E1=E1", 0},    {u"E1!=E1", 1},  {u"E1>0", 0},   {u"E1<=0", 0},
        {u"E1 AND 1", 1}, {u"0 OR E1", 1}, {u"NOT E1", 0},
    };
    double nan = std::nan("");
    for (const auto& c : cases) {
        CCalcNode node;
        ASSERT_EQ(1, ParseCalcExpression(node, c.text)) << Narrow(c.text);
        ASSERT_TRUE(node.BindDoubleVariable(1, &nan));
        EXPECT_EQ(c.expected, node.EvaluateDouble()) << Narrow(c.text);
    }
}

// Signed overflow is undefined in C++, and INT_MIN / -1 traps on some processors, so the evaluator
// must wrap by itself. For E1 = 100000, E1*E1 is 10000000000; less 2 * 4294967296 that leaves
// 1410065408.
TEST(Calculator, IntegerArithmeticWrapsInsteadOfOverflowing)
{
    const struct {
        const char16_t* text;
        int e1;
        int expected;
    } cases[] = {
        {u"E1/(0-1)", INT_MIN, INT_MIN}, {u"-E1", INT_MIN, INT_MIN},      {u"E1+1", INT_MAX, INT_MIN},
        {u"E1-1", INT_MIN, INT_MAX},     {u"E1*E1", 100000, 1410065408},  // 10^10 modulo 2^32
        {u"E1*E1*E1*E1", INT_MIN, 0},    {u"(E1*65536)/65536", 65536, 0}, // every step wraps, not only the
                                                                          // result
        {u"99999999999+0", 0, INT_MAX}, // an oversized literal saturates as the C library's do
    };
    for (const auto& c : cases) {
        CCalcNode node;
        // The last row has no variable, so -1 is its proper result and the bind below finds
        // nothing.
        ASSERT_GE(ParseCalcExpression(node, c.text), -1) << Narrow(c.text);
        int e1 = c.e1;
        node.BindIntVariable(1, &e1);
        EXPECT_EQ(c.expected, node.EvaluateInt()) << Narrow(c.text);
    }
}

TEST(Calculator, Int64EvaluationKeepsLargeValues)
{
    CCalcNode node;
    ASSERT_EQ(1, ParseCalcExpression(node, u"E1+1"));
    int64_t e1 = 12345678901;
    ASSERT_TRUE(node.BindInt64Variable(1, &e1));
    EXPECT_EQ(12345678902, node.EvaluateInt64());
    // The int result is the low 32 bits: 12345678902 less 2 * 4294967296 is 3755744310, which as
    // an int is -539222986.
    EXPECT_EQ(int(uint32_t(12345678902 & 0xFFFFFFFF)), node.EvaluateInt());

    ASSERT_EQ(1, ParseCalcExpression(node, u"E1/(0-1)"));
    e1 = INT64_MIN;
    node.BindInt64Variable(1, &e1);
    EXPECT_EQ(INT64_MIN, node.EvaluateInt64());

    ASSERT_EQ(1, ParseCalcExpression(node, u"E1*E1"));
    e1 = INT64_MAX;
    node.BindInt64Variable(1, &e1);
    // (2^63 - 1)^2 = 2^126 - 2^64 + 1, which is 1 modulo 2^64.
    EXPECT_EQ(1, node.EvaluateInt64());
}

// Reading stops at a comma, so 0,5 is 0; under a locale with a decimal comma it would be 0.5. A
// literal too large for a double becomes infinity.
TEST(Calculator, DoubleLeavesAreReadUnderTheCLocale)
{
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"1.5*2", 3.0},
        {u"1e3+0", 1000.0},
        {u"1e999*1", INFINITY},
        {u"0,5+0", 0.0},
    };
    for (const auto& c : cases) {
        CCalcNode node;
        ASSERT_EQ(-1, ParseCalcExpression(node, c.text)) << Narrow(c.text);
        EXPECT_EQ(c.expected, node.EvaluateDouble()) << Narrow(c.text);
    }

    // A negative exponent cannot be written (the "-" splits), but a long fraction underflows as well.
    CCalcNode tiny;
    // This is 10^-401, below the smallest positive double of about 4.9e-324, so it reads as 0.
    ASSERT_EQ(-1, ParseCalcExpression(tiny, u"0." + std::u16string(400, u'0') + u"1"));
    EXPECT_EQ(0.0, tiny.EvaluateDouble());
}

TEST(Calculator, BindingReportsWhetherTheVariableOccurs)
{
    CCalcNode node;
    ASSERT_EQ(2, ParseCalcExpression(node, u"E2*E2+E1"));
    int two = 3;
    int one = 1;
    EXPECT_TRUE(node.BindIntVariable(2, &two));
    EXPECT_TRUE(node.BindIntVariable(1, &one));
    EXPECT_FALSE(node.BindIntVariable(3, &one));
    // Binding reaches every occurrence: 3*3+1 = 10. Had one E2 stayed unbound, it would read as 0
    // and the result would be 1.
    EXPECT_EQ(10, node.EvaluateInt());
}

TEST(Calculator, NestingDepthIsBounded)
{
    auto nested = [](size_t depth) {
        return std::u16string(depth, u'(') + u"E1" + std::u16string(depth, u')');
    };
    CCalcNode node;
    // The limit is inclusive: exactly kMaxDepth pairs of parentheses around a variable still parse
    // and evaluate.
    ASSERT_EQ(1, ParseCalcExpression(node, nested(CCalcNode::kMaxDepth)));
    int e1 = 7;
    node.BindIntVariable(1, &e1);
    EXPECT_EQ(7, node.EvaluateInt());

    const wxString tooDeep = "Expression nested too deeply";
    EXPECT_EQ(0, ParseCalcExpression(node, nested(CCalcNode::kMaxDepth + 1)));
    EXPECT_EQ(tooDeep, GetCalcErrorText());

    CCalcNode huge;
    // Nesting this deep must be refused while parsing, before recursion can use up the stack.
    EXPECT_EQ(0, ParseCalcExpression(huge, nested(100000)));
    EXPECT_EQ(tooDeep, GetCalcErrorText());

    // Depth counts tree levels, not just parentheses. Left association puts each "+1" above the
    // one before, so 1000 of them nest about 1000 deep. Raising kMaxDepth beyond that would make
    // this chain parse and the test fail.
    std::u16string chain = u"E1";
    for (int i = 0; i < 1000; ++i)
        chain += u"+1";
    CCalcNode longChain;
    EXPECT_EQ(0, ParseCalcExpression(longChain, chain));
    EXPECT_EQ(tooDeep, GetCalcErrorText());
}
