/*
 * Parses a small arithmetic and logic expression into a binary tree and evaluates it in 32-bit,
 * 64-bit or double arithmetic. Parsing splits the text at its loosest operator and hands the two
 * sides to child nodes until a side holds no operator and becomes a leaf. Variables in leaves are
 * then bound to addresses, which evaluation reads afresh each time. Errors go to one text per
 * thread: it stops further parsing once set, and constructing a node clears it.
 */
#include "search/Calculator.h"

#include "platform/Utf.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <locale.h>
#include <stdlib.h>
#include <type_traits>
#include <wx/intl.h>

namespace {

// The level says how loosely an operator binds: the highest level in a text is split first and so
// evaluated last. In "E1*2+3" the "+" (3) beats the "*" (1), which leaves "E1*2" as the left side.
// A unary operator takes a right side only.
struct CalcOperator {
    const char16_t* text;
    int level;
    bool unary;
};

// Index order matters: at one position ">" is tried before ">=" and "<" before "<=", so the longer
// operator (one level looser) takes over the position.
const CalcOperator kOperators[] = {
    {u"(", 0, true},    {u"*", 1, false},   {u"/", 1, false},    {u"+", 3, false},   {u"-", 3, false},
    {u"=", 5, false},   {u"!=", 6, false},  {u">", 7, false},    {u">=", 8, false},  {u"<", 9, false},
    {u"<=", 10, false}, {u"NOT", 11, true}, {u"AND", 12, false}, {u"OR", 13, false},
};

wxString& ErrorText()
{
    thread_local wxString text;
    return text;
}

// Messages come from the catalogue, so the operand is put in by plain substitution: a translation
// with a stray conversion can never make a formatting call read a missing argument.
void SetError(const wxString& translated, const std::u16string& argument = std::u16string())
{
    wxString message = translated;
    message.Replace("%s", Utf16ToWx(argument), false);
    ErrorText() = message;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string Trimmed(const std::u16string& text, size_t from, size_t to)
{
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// Only the text is folded to upper case, so the operators in the table must be written in upper
// case; "not" and "NOT" both match.
bool MatchesAt(const std::u16string& text, size_t pos, const char16_t* op)
{
    for (; *op; ++op, ++pos) {
        if (pos >= text.size())
            return false;
        char16_t c = text[pos];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != *op)
            return false;
    }
    return true;
}

// Offset of the ")" that closes the "(" at text[open], relative to open; 0 (and the error text set)
// when the text ends first.
size_t FindMatchingParen(const std::u16string& text, size_t open)
{
    // The closing parenthesis is at least one unit away, which leaves 0 free to mean failure. For
    // "(E1*2)" with open at 0 the result is 5.
    int depth = 1;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return i - open;
    }
    SetError(_("Missing right parenthesis"));
    return 0;
}

// Numbers are plain ASCII; anything else stops the number where it stands.
std::string AsciiOf(const std::u16string& text, size_t from)
{
    std::string out;
    out.reserve(text.size() - std::min(from, text.size()));
    for (size_t i = from; i < text.size(); ++i)
        out += text[i] < 0x80 ? char(text[i]) : '\x01';
    return out;
}

bool IsVariable(const std::u16string& operand)
{
    return !operand.empty() && (operand[0] == u'E' || operand[0] == u'e');
}

// The decimal number after the letter; 0 when there is none (or it does not fit an int).
int VariableNumber(const std::u16string& operand)
{
    const std::string digits = AsciiOf(operand, 1);
    int n = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return result.ec == std::errc() ? n : 0;
}

// The leading decimal digits, saturated as the C library's conversions do; 0 when there are none.
int64_t LeadingInteger(const std::u16string& operand)
{
    const std::string text = AsciiOf(operand, 0);
    int64_t n = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    // Only the upper limit is needed: "-" is an operator, so a leaf's operand never holds a sign.
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<int64_t>::max();
    return result.ec == std::errc() ? n : 0;
}

double LeadingDouble(const std::u16string& operand)
{
    const std::string text = AsciiOf(operand, 0);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; strtod's answer (an infinity or 0) is the one
        // wanted, read under the "C" locale like everything else.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        // Only the characters that from_chars took as the number are passed on, so both functions
        // read the same text.
        return strtod_l(std::string(text.data(), result.ptr).c_str(), nullptr, cLocale);
    }
    return result.ec == std::errc() ? value : 0.0;
}

// Levels 5 to 10 are one comparison each.
template <typename T> bool Compare(int level, T a, T b)
{
    switch (level) {
    case 5:
        return a == b;
    case 6:
        return a != b;
    case 7:
        return a > b;
    case 8:
        return a >= b;
    case 9:
        return a < b;
    default:
        return a <= b;
    }
}

// The arithmetic is done in the unsigned type, where overflow is defined to wrap, and the result
// is brought back to the signed one. In 32 bits 2147483647 + 1 becomes -2147483648.
template <typename T> T Wrapped(std::make_unsigned_t<T> value)
{
    return static_cast<T>(value);
}

} // namespace

const wxString& GetCalcErrorText()
{
    return ErrorText();
}

CCalcNode::CCalcNode()
{
    ErrorText().clear();
}

CCalcNode::~CCalcNode() = default;

void CCalcNode::Parse(const std::u16string& text)
{
    m_operator.clear();
    m_level = -1;
    m_unary = false;
    m_operand.clear();
    m_left.reset();
    m_right.reset();
    // An error left on this thread ends the parse here with an empty node. Parsing again with the
    // same node does not clear it; constructing a node does.
    if (!ErrorText().empty())
        return;
    // Every level of parentheses rescans its contents, so refuse deep nesting before the first scan.
    int open = 0;
    for (const char16_t c : text) {
        if (c == u'(' && ++open > kMaxDepth) {
            SetError(_("Expression nested too deeply"));
            return;
        }
        // A stray ")" must not take the count below zero, or it would hide a later level of
        // nesting from the limit.
        if (c == u')' && open > 0)
            --open;
    }
    Parse(text, 0);
}

void CCalcNode::Parse(const std::u16string& text, int depth)
{
    if (!ErrorText().empty())
        return;
    // Catches what the parenthesis count cannot see: in a chain such as 1+1+1 each further
    // operator puts the leftmost operand one level deeper, so 256 of them pass and 257 are
    // refused.
    if (depth > kMaxDepth) {
        SetError(_("Expression nested too deeply"));
        return;
    }

    const CalcOperator* best = nullptr;
    size_t bestPos = 0;
    size_t bestClose = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        for (const CalcOperator& op : kOperators) {
            if (!MatchesAt(text, pos, op.text))
                continue;
            // Taking the later of two equal levels makes operators group from the left: "8-3-2" is
            // split at the second "-", giving (8-3)-2 = 3 and not 8-(3-2) = 7.
            if (!best || op.level >= best->level) {
                best = &op;
                bestPos = pos;
            }
            if (op.text[0] == u'(') {
                const size_t close = FindMatchingParen(text, pos);
                if (close == 0)
                    return;
                // Kept only while this parenthesis is the split point. In "1+(2*3)" the "+" stays
                // the best, and the group is merely skipped.
                if (best == &op && bestPos == pos)
                    bestClose = pos + close;
                // Skips the group's contents, so operators inside it cannot become the split
                // point. The loop's own step then moves past the ")".
                pos += close;
                break;
            }
        }
    }

    // A leaf keeps level -1. Empty text also ends here without an error; GetMaxVariable reports it
    // later.
    if (!best) {
        m_operand = Trimmed(text, 0, text.size());
        return;
    }

    m_operator = best->text;
    m_level = best->level;
    m_unary = best->unary;
    const size_t rightEnd = m_operator == u"(" ? bestClose : text.size();
    const std::u16string right = Trimmed(text, bestPos + m_operator.size(), rightEnd);
    const std::u16string left = Trimmed(text, 0, bestPos);

    if (right.empty()) {
        SetError(_("Missing right argument for operator %s"), m_operator);
        return;
    }
    m_right = std::make_unique<CCalcNode>();
    m_right->Parse(right, depth + 1);
    // This check has to come before the left node is made: that node's constructor clears the
    // error text, and an error from the right side would be lost.
    if (!ErrorText().empty())
        return;

    if (m_unary) {
        if (!left.empty())
            SetError(_("Unexpected operator %s or left parameter not needed"), m_operator);
    } else if (!left.empty()) {
        m_left = std::make_unique<CCalcNode>();
        m_left->Parse(left, depth + 1);
    } else if (m_level != 3) {
        // Only "+" and "-" may lack a left side, as signs; evaluation then takes 0 for it, so "-5"
        // is 0 - 5.
        SetError(_("Missing argument for operator %s"), m_operator);
    }
}

int CCalcNode::GetMaxVariable() const
{
    int result = -1;
    if (m_level < 0) {
        if (IsVariable(m_operand))
            result = VariableNumber(m_operand);
        else if (m_operand.empty() || m_operand[0] < u'0' || m_operand[0] > u'9') {
            // The first bad leaf from the left is the one named, since later ones find the text
            // already set.
            if (ErrorText().empty())
                SetError(_("Invalid variable %s"), m_operand);
        }
    }
    if (m_left)
        result = std::max(result, m_left->GetMaxVariable());
    if (m_right)
        result = std::max(result, m_right->GetMaxVariable());
    return result;
}

// The member pointer chooses which of the three address fields is set. Both subtrees are visited
// even after a hit, because a variable may occur more than once, as in "E1*E1". The addresses must
// stay valid for as long as the tree is evaluated.
template <typename T> bool CCalcNode::Bind(int n, T* address, T* CCalcNode::*field)
{
    bool bound = false;
    if (m_level < 0 && IsVariable(m_operand) && VariableNumber(m_operand) == n) {
        this->*field = address;
        bound = true;
    }
    if (m_left && m_left->Bind(n, address, field))
        bound = true;
    if (m_right && m_right->Bind(n, address, field))
        bound = true;
    return bound;
}

bool CCalcNode::BindIntVariable(int n, int* address)
{
    return Bind(n, address, &CCalcNode::m_intVariable);
}

bool CCalcNode::BindInt64Variable(int n, int64_t* address)
{
    return Bind(n, address, &CCalcNode::m_int64Variable);
}

bool CCalcNode::BindDoubleVariable(int n, double* address)
{
    return Bind(n, address, &CCalcNode::m_doubleVariable);
}

// A variable bound in the result's own width comes first, then the other integer width, then the
// operand's digits. An unbound variable has no leading digits and counts as 0.
template <typename T> T CCalcNode::LeafInteger() const
{
    using U = std::make_unsigned_t<T>;
    if constexpr (sizeof(T) == sizeof(int64_t)) {
        if (m_int64Variable)
            return *m_int64Variable;
        if (m_intVariable)
            return *m_intVariable;
        return LeadingInteger(m_operand);
    } else {
        if (m_intVariable)
            return *m_intVariable;
        // A wide variable keeps its low 32 bits while a literal stops at the limit: 4294967301
        // gives 5 from a variable, but 2147483647 when written in the expression.
        if (m_int64Variable)
            return Wrapped<T>(U(*m_int64Variable));
        return T(std::min<int64_t>(LeadingInteger(m_operand), std::numeric_limits<T>::max()));
    }
}

// Every step wraps in T rather than overflowing: a replace text may multiply any matched number.
template <typename T> T CCalcNode::EvaluateInteger() const
{
    using U = std::make_unsigned_t<T>;
    // A missing child yields 0 in the cases below, so even a tree left incomplete by a failed
    // parse can be evaluated.
    const CCalcNode* left = m_left.get();
    const CCalcNode* right = m_right.get();
    switch (m_level) {
    case -1:
        return LeafInteger<T>();
    case 0:
        return right ? right->EvaluateInteger<T>() : 0;
    case 1: {
        if (!left || !right)
            return 0;
        const T a = left->EvaluateInteger<T>();
        const T b = right->EvaluateInteger<T>();
        if (m_operator[0] == u'*')
            return Wrapped<T>(U(U(a) * U(b)));
        // Division by zero gives the dividend unchanged: 7/0 is 7.
        if (b == 0)
            return a;
        // The lowest value divided by -1 does not fit the signed type, and a plain division would
        // be undefined. Negating in unsigned arithmetic gives that lowest value back.
        if (b == -1)
            return Wrapped<T>(U(U(0) - U(a)));
        return a / b;
    }
    case 3: {
        if (!right)
            return 0;
        const T a = left ? left->EvaluateInteger<T>() : 0;
        const T b = right->EvaluateInteger<T>();
        return m_operator[0] == u'+' ? Wrapped<T>(U(U(a) + U(b))) : Wrapped<T>(U(U(a) - U(b)));
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        if (!left || !right)
            return 0;
        return Compare(m_level, left->EvaluateInteger<T>(), right->EvaluateInteger<T>());
    }
    case 11:
        return right ? right->EvaluateInteger<T>() == 0 : 0;
    case 12:
        // A zero on the left settles the result, so the right side is not evaluated. Logical
        // operators and comparisons yield 1 or 0, which can be used in further arithmetic.
        if (!left || !right || left->EvaluateInteger<T>() == 0)
            return 0;
        return right->EvaluateInteger<T>() != 0;
    case 13:
        if (!left || !right)
            return 0;
        return left->EvaluateInteger<T>() != 0 || right->EvaluateInteger<T>() != 0;
    default:
        return 0;
    }
}

int CCalcNode::EvaluateInt() const
{
    return EvaluateInteger<int32_t>();
}

int64_t CCalcNode::EvaluateInt64() const
{
    return EvaluateInteger<int64_t>();
}

double CCalcNode::EvaluateDouble() const
{
    const CCalcNode* left = m_left.get();
    const CCalcNode* right = m_right.get();
    switch (m_level) {
    case -1:
        // Only an address bound as double is read here; a variable bound just as an integer counts
        // as 0.
        return m_doubleVariable ? *m_doubleVariable : LeadingDouble(m_operand);
    case 0:
        return right ? right->EvaluateDouble() : 0.0;
    case 1: {
        if (!left || !right)
            return 0.0;
        const double a = left->EvaluateDouble();
        const double b = right->EvaluateDouble();
        if (m_operator[0] == u'*')
            return a * b;
        // The same rule as in integer arithmetic: a zero divisor returns the dividend, where plain
        // IEEE division would give an infinity or NaN.
        return b == 0.0 ? a : a / b;
    }
    case 3: {
        if (!right)
            return 0.0;
        const double a = left ? left->EvaluateDouble() : 0.0;
        const double b = right->EvaluateDouble();
        return m_operator[0] == u'+' ? a + b : a - b;
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        if (!left || !right)
            return 0.0;
        // IEEE comparisons already give the wanted NaN rule: only "!=" holds.
        return Compare(m_level, left->EvaluateDouble(), right->EvaluateDouble());
    }
    case 11:
        return right ? double(right->EvaluateDouble() == 0.0) : 0.0;
    case 12:
        if (!left || !right || left->EvaluateDouble() == 0.0)
            return 0.0;
        return right->EvaluateDouble() != 0.0;
    case 13:
        if (!left || !right)
            return 0.0;
        return left->EvaluateDouble() != 0.0 || right->EvaluateDouble() != 0.0;
    default:
        return 0.0;
    }
}

int ParseCalcExpression(CCalcNode& node, const std::u16string& text)
{
    node.Parse(text);
    if (!ErrorText().empty())
        return 0;
    const int maxVariable = node.GetMaxVariable();
    // Collecting the variables also checks the leaves and may set the error text, so it is tested
    // a second time. "E1+E3" gives 3, "2*3" gives -1, and "2*x" gives 0 with an error.
    return ErrorText().empty() ? maxVariable : 0;
}
