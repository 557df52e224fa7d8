#include "search/ReplaceExpression.h"

#include <algorithm>

#include "filemodel/Escapes.h"
#include "filemodel/StringHelpers.h"
#include "platform/AnsiCodePage.h"
#include "platform/CaseMap.h"
#include "platform/Utf.h"

namespace {

void Decode(std::string& s)
{
    DecodeEscapes(s);
}
void Decode(std::u16string& s)
{
    DecodeEscapesWide(s);
}

template <class Ch> std::basic_string<Ch> Decoded(std::basic_string<Ch> s)
{
    Decode(s);
    return s;
}

// "%1" to "%9", then ":" ";" "<" ... up to "q" for node 65.
template <class Ch> bool IsNodeChar(Ch c)
{
    return c >= Ch('1') && c <= Ch('q');
}

template <class Ch> bool IsDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

// Numbers in the matched text and in start values are ASCII; any other unit ends them.
template <class Ch> std::string Narrow(std::basic_string_view<Ch> text)
{
    std::string out;
    out.reserve(text.size());
    for (Ch c : text) {
        const uint32_t v = sizeof(Ch) == 1 ? uint8_t(c) : uint16_t(c);
        out += v < 128 ? char(v) : '\x7f';
    }
    return out;
}

template <class Ch> std::basic_string<Ch> Widen(const std::string& ascii)
{
    return std::basic_string<Ch>(ascii.begin(), ascii.end());
}

std::u16string ExpressionText(const std::string& text, bool utf8)
{
    if (utf8)
        return Utf8ToUtf16(text.data(), text.size());
    return WxToUtf16(AnsiCodePage::Current().DecodeBytes(text.data(), text.size()));
}
std::u16string ExpressionText(const std::u16string& text, bool)
{
    return text;
}

template <class Ch> bool EqualsNoCaseAscii(std::basic_string_view<Ch> text, size_t at, const char* word)
{
    for (; *word; ++word, ++at) {
        if (at >= text.size())
            return false;
        Ch c = text[at];
        if (c >= Ch('a') && c <= Ch('z'))
            c = Ch(c - Ch('a') + Ch('A'));
        if (c != Ch(*word))
            return false;
    }
    return true;
}

// The first "%%" at or after from whose first "%" is not escaped; -1 when there is none.
template <class Ch> int64_t FindClosingPercents(std::basic_string_view<Ch> text, size_t from)
{
    size_t run = 0;
    for (size_t i = from; i + 1 < text.size(); ++i) {
        if (run % 2 == 0 && text[i] == Ch('%') && text[i + 1] == Ch('%'))
            return int64_t(i);
        run = text[i] == Ch('\\') ? run + 1 : 0;
    }
    return -1;
}

template <class Ch> size_t CapUnits()
{
    return size_t(kMaxReplacementBytes) / sizeof(Ch);
}

// Appends piece while the replacement stays within the limit; false once a piece did not fit,
// so that the replacement ends where it was cut.
template <class Ch>
bool AppendCapped(std::basic_string<Ch>& out, const std::basic_string<Ch>& piece, bool utf8)
{
    const size_t room = CapUnits<Ch>() - std::min(out.size(), CapUnits<Ch>());
    if (piece.size() <= room) {
        out += piece;
        return true;
    }
    std::basic_string<Ch> part = piece.substr(0, room + 1);
    CutToLength(part, room, utf8);
    out += part;
    return false;
}

} // namespace

template <class Ch>
TReplaceExpression<Ch>::TReplaceExpression(Base* head, const Str* text, TReplaceExpression* prev, bool isUtf8)
    : Base(prev, isUtf8), searchHead(head)
{
    if (!text)
        return;
    // The rest of the text is compiled in a loop, so a replace text of many references needs no
    // deep stack.
    View rest(*text);
    rest.remove_prefix(ParseFront(rest));
    TReplaceExpression* last = this;
    while (!rest.empty()) {
        auto* node = new TReplaceExpression(head, nullptr, last, isUtf8);
        node->index = last->index + 1;
        last->next = node;
        rest.remove_prefix(node->ParseFront(rest));
        last = node;
    }
}

template <class Ch> TReplaceExpression<Ch>::~TReplaceExpression()
{
    // The referenced node belongs to the search chain.
    this->alternatives = nullptr;
}

template <class Ch>
std::unique_ptr<TReplaceExpression<Ch>> TReplaceExpression<Ch>::BuildReplaceChain(const Str* text, Base* head,
                                                                                  bool isUtf8)
{
    const Str empty;
    return std::make_unique<TReplaceExpression>(head, text ? text : &empty, nullptr, isUtf8);
}

template <class Ch> void TReplaceExpression<Ch>::MakeLiteral(View text)
{
    this->source = Str(text);
    this->operand = Decoded(this->source);
}

template <class Ch> typename TReplaceExpression<Ch>::Base* TReplaceExpression<Ch>::FindReference(Ch k) const
{
    const int wanted = int(k) - '0';
    int count = 0;
    for (Base* n = searchHead; n; n = n->next) {
        // Literal nodes are not counted: only what carries an operator, alternatives or a set.
        if (n->op == 0 && !n->alternatives && !n->set)
            continue;
        if (++count == wanted)
            return n;
    }
    return nullptr;
}

template <class Ch> typename TReplaceExpression<Ch>::Str TReplaceExpression<Ch>::Parse(const Str& text)
{
    return text.substr(ParseFront(View(text)));
}

template <class Ch> size_t TReplaceExpression<Ch>::ParseFront(View text)
{
    static const Ch percent[] = {Ch('%'), 0};
    const int64_t p = text_units::FindFirstUnescapedOf(text, percent);
    // Only the first "%" decides: when it starts no reference, the whole text is literal.
    if (p < 0 || size_t(p) + 1 >= text.size() || !IsNodeChar(text[size_t(p) + 1])) {
        MakeLiteral(text);
        return text.size();
    }
    if (p > 0) {
        MakeLiteral(text.substr(0, size_t(p)));
        return size_t(p);
    }
    this->alternatives = FindReference(text[1]);
    this->source = Str(text.substr(0, 2));
    const bool numericReference = this->alternatives && this->alternatives->numeric;
    size_t i = 2;
    if (i < text.size() && (text[i] == Ch('<') || text[i] == Ch('>'))) {
        const Ch closer = text[i++];
        caseMode = closer == Ch('>') ? kCaseUpper : kCaseLower;
        if (numericReference) {
            this->numeric = closer == Ch('>') ? 1 : 2;
            const size_t after = ParseStartValue(text, i, closer);
            if (after != i)
                i = after;
            else if (closer == Ch('<') && i < text.size() && text[i] == Ch('%'))
                i = ParseFormat(text, i);
        }
    } else if (text.size() > 10 && i < text.size() && text[i] == Ch('%')) {
        i = ParseFill(text, i);
    }
    return i;
}

// "start<" or "start>" (or the closer alone) at i: returns the position after the closer, or i
// when no start value is written there.
template <class Ch> size_t TReplaceExpression<Ch>::ParseStartValue(View text, size_t i, Ch closer)
{
    size_t j = i;
    if (j < text.size() && (text[j] == Ch('-') || text[j] == Ch('+')))
        ++j;
    const size_t digits = j;
    while (j < text.size() && IsDigit(text[j]))
        ++j;
    if (j == digits)
        j = i; // a sign without digits is no number
    if (j >= text.size() || text[j] != closer)
        return i;
    if (j == i) {
        // An empty start value: the counter runs on across files.
        this->counterMayRestart = false;
        return j + 1;
    }
    const std::string number = Narrow(text.substr(i, j - i));
    counterStartValue = ReadInt64(number);
    if (number[0] == '0' || (number.size() > 1 && number[0] == '-' && number[1] == '0'))
        this->zeroPadWidth = int16_t(std::min<size_t>(number.size(), kFormatExtraChars));
    return j + 1;
}

// "%fmt>" or "%fmt(expression)>" at i: returns the position after the ">".
template <class Ch> size_t TReplaceExpression<Ch>::ParseFormat(View text, size_t i)
{
    size_t close = text.find(Ch('>'), i);
    if (close == View::npos)
        close = text.size();
    Str fmt(text.substr(i, close - i));
    const size_t paren = fmt.find(Ch('('));
    if (paren != Str::npos) {
        auto calc = std::make_unique<CCalcNode>();
        const int highest = ParseCalcExpression(*calc, ExpressionText(fmt.substr(paren), this->utf8));
        // An expression over anything but E1 alone, or one that does not parse, is dropped and
        // the plain value is printed.
        if (GetCalcErrorText().empty() && highest == 1) {
            calculator = std::move(calc);
            calculator->BindDoubleVariable(1, &m_boundDouble);
            calculator->BindIntVariable(1, &m_boundInt);
            calculator->BindInt64Variable(1, &m_boundInt64);
        }
        fmt.resize(paren);
    }
    format = fmt;
    m_conversion = FindFormatConversion(View(format));
    return std::min(close + 1, text.size());
}

// "%%JXFILL text%%" at i (keyword in any case): returns the position after the closing "%%",
// or i when the keyword or its closing "%%" is missing.
template <class Ch> size_t TReplaceExpression<Ch>::ParseFill(View text, size_t i)
{
    if (!EqualsNoCaseAscii(text, i, "%%JXFILL"))
        return i;
    const int64_t close = FindClosingPercents(text, i + 8);
    if (close < 0)
        return i;
    format = Decoded(Str(text.substr(i + 8, size_t(close) - i - 8)));
    caseMode = kCaseFill;
    return size_t(close) + 2;
}

template <class Ch> typename TReplaceExpression<Ch>::Str TReplaceExpression<Ch>::BuildReplacement()
{
    Str out;
    bool open = true;
    for (TReplaceExpression* n = this; n; n = n->GetNext()) {
        if (n->alternatives && (open || n->numeric != 0)) {
            // Counters step past the limit too, so that each steps once per replacement.
            Str text = n->alternatives->matched;
            n->FormatReference(text);
            if (open)
                open = AppendCapped(out, text, this->utf8);
        } else if (open && !n->alternatives) {
            open = AppendCapped(out, n->operand, this->utf8);
        }
    }
    return out;
}

template <class Ch> std::string TReplaceExpression<Ch>::BuildReplacementBytes(bool bigEndian)
{
    const Str text = BuildReplacement();
    if constexpr (sizeof(Ch) == 1) {
        (void)bigEndian;
        return text;
    } else {
        std::string out;
        AppendUtf16Bytes(out, text.data(), text.size(), bigEndian);
        return out;
    }
}

template <class Ch> void TReplaceExpression<Ch>::FormatReference(Str& text)
{
    if (!this->alternatives || this->numeric == 0) {
        if (caseMode == kCaseUpper || caseMode == kCaseLower)
            ChangeCase(text);
        else if (caseMode == kCaseFill)
            Fill(text);
    } else if (!format.empty()) {
        ApplyFormat(text);
    } else {
        StepCounter(text);
    }
}

template <class Ch> void TReplaceExpression<Ch>::ChangeCase(Str& text) const
{
    const bool upper = caseMode == kCaseUpper;
    if constexpr (sizeof(Ch) == 1) {
        if (this->utf8) {
            if (upper)
                MakeUpperUtf8(text);
            else
                MakeLowerUtf8(text);
        } else {
            if (upper)
                MakeUpperAnsi(text);
            else
                MakeLowerAnsi(text);
        }
    } else {
        Str out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const char32_t c = DecodeUtf16Char(text.data() + i, text.size() - i, &n);
            if (n == 2)
                AppendUtf16(out, upper ? ToUpperChar(c) : ToLowerChar(c));
            else
                out += upper ? ToUpperUnit(text[i]) : ToLowerUnit(text[i]);
            i += n;
        }
        text.swap(out);
    }
}

template <class Ch> void TReplaceExpression<Ch>::Fill(Str& text) const
{
    // One fill text per byte (8-bit) or unit (UTF-16) of the match.
    size_t times = text.size();
    if (!format.empty())
        times = std::min(times, CapUnits<Ch>() / format.size());
    text.clear();
    if (format.empty())
        return;
    text.reserve(times * format.size());
    for (size_t k = 0; k < times; ++k)
        text += format;
}

template <class Ch> void TReplaceExpression<Ch>::ApplyFormat(Str& text)
{
    const std::string digits = Narrow(View(text));
    FormatValue value;
    switch (m_conversion.type) {
    case FormatValueType::Double:
        m_boundDouble = ReadDouble(digits);
        value.real = calculator ? calculator->EvaluateDouble() : m_boundDouble;
        break;
    case FormatValueType::Int64:
        m_boundInt64 = ReadInt64(digits);
        value.integer = calculator ? calculator->EvaluateInt64() : m_boundInt64;
        break;
    default:
        m_boundInt = ReadInt32(digits);
        value.integer = calculator ? calculator->EvaluateInt() : m_boundInt;
        break;
    }
    text = RenderFormat(std::basic_string_view<Ch>(format), m_conversion, value, this->utf8);
}

template <class Ch> void TReplaceExpression<Ch>::StepCounter(Str& text)
{
    int64_t value;
    if (counter) {
        value = *counter;
    } else if (counterStartValue) {
        value = *counterStartValue;
    } else if (text.empty()) {
        value = 1;
    } else {
        // Seeding from the match: the width of a zero-led number is kept, as "007" counts on
        // with "008". A later seed sets the width afresh.
        size_t used = 0;
        value = ReadInt64(Narrow(View(text)), &used);
        this->zeroPadWidth = text[0] == Ch('0') ? int16_t(std::min<size_t>(used, kFormatExtraChars)) : 0;
    }
    // Two's complement wrap-around, computed without signed overflow.
    value = int64_t(uint64_t(value) + (this->numeric == 1 ? uint64_t(1) : ~uint64_t(0)));
    counter = value;
    text = Widen<Ch>(FormatCounter(value, this->zeroPadWidth));
}

template <class Ch> void TReplaceExpression<Ch>::ResetCounters(TReplaceExpression* node, bool restart)
{
    if (!restart)
        return;
    for (TReplaceExpression* n = node; n; n = n->GetNext()) {
        if (n->numeric != 0 && n->format.empty() && n->counterMayRestart)
            n->counter = n->counterStartValue;
    }
}

template class TReplaceExpression<char>;
template class TReplaceExpression<char16_t>;
