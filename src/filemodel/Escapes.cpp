/*
 * Rewrites search and replace texts in place: it decodes backslash escapes, adds backslashes,
 * inserts environment variables and turns special characters into HTML entities or a pattern for
 * them. The three decoders share one template that walks the text unit by unit and differ only in
 * unit type and number mask. The HTML functions share one pass over the entity table and differ
 * only in what they insert. Each function builds its result in a separate string and stores it at
 * the end, so what it inserts is not read again in the same pass.
 */
#include "filemodel/Escapes.h"

#include <algorithm>
#include <cwchar>
#include <wx/utils.h>

#include "platform/CaseMap.h"

const HtmlEntityRow HtmlEntityTable[101] = {
    {L'&', L"&amp;"},      {L'"', L"&quot;"},     {L'<', L"&lt;"},       {L'>', L"&gt;"},
    {0xA0, L"&nbsp;"},     {0xA1, L"&iexcl;"},    {0xA2, L"&cent;"},     {0xA3, L"&pound;"},
    {0xA4, L"&curren;"},   {0xA5, L"&yen;"},      {0xA6, L"&brvbar;"},   {0xA7, L"&sect;"},
    {0xA8, L"&uml;"},      {0xA9, L"&copy;"},     {0xAA, L"&ordf;"},     {0xAB, L"&laquo;"},
    {0xAC, L"&not;"},      {0xAD, L"&shy;"},      {0xAE, L"&reg;"},      {0xAF, L"&macr;"},
    {0xB0, L"&deg;"},      {0xB1, L"&plusmn;"},   {0xB2, L"&sup2;"},     {0xB3, L"&sup3;"},
    {0xB4, L"&acute;"},    {0xB5, L"&micro;"},    {0xB6, L"&para;"},     {0xB7, L"&middot;"},
    {0xB8, L"&cedil;"},    {0xB9, L"&sup1;"},     {0xBA, L"&ordm;"},     {0xBB, L"&raquo;"},
    {0xBC, L"&frac14;"},   {0xBD, L"&frac12;"},   {0xBE, L"&frac34;"},   {0xBF, L"&iquest;"},
    {0xC0, L"&Agrave;"},   {0xC1, L"&Aacute;"},   {0xC2, L"&Acirc;"},    {0xC3, L"&Atilde;"},
    {0xC4, L"&Auml;"},     {0xC5, L"&Aring;"},    {0xC6, L"&AElig;"},    {0xC7, L"&Ccedil;"},
    {0xC8, L"&Egrave;"},   {0xC9, L"&Eacute;"},   {0xCA, L"&Ecirc;"},    {0xCB, L"&Euml;"},
    {0xCC, L"&Igrave;"},   {0xCD, L"&Iacute;"},   {0xCE, L"&Icirc;"},    {0xCF, L"&Iuml;"},
    {0xD0, L"&ETH;"},      {0xD1, L"&Ntilde;"},   {0xD2, L"&Ograve;"},   {0xD3, L"&Oacute;"},
    {0xD4, L"&Ocirc;"},    {0xD5, L"&Otilde;"},   {0xD6, L"&Ouml;"},     {0xD7, L"&times;"},
    {0xD8, L"&Oslash;"},   {0xD9, L"&Ugrave;"},   {0xDA, L"&Uacute;"},   {0xDB, L"&Ucirc;"},
    {0xDC, L"&Uuml;"},     {0xDD, L"&Yacute;"},   {0xDE, L"&THORN;"},    {0xDF, L"&szlig;"},
    {0xE0, L"&agrave;"},   {0xE1, L"&aacute;"},   {0xE2, L"&acirc;"},    {0xE3, L"&atilde;"},
    {0xE4, L"&auml;"},     {0xE5, L"&aring;"},    {0xE6, L"&aelig;"},    {0xE7, L"&ccedil;"},
    {0xE8, L"&egrave;"},   {0xE9, L"&eacute;"},   {0xEA, L"&ecirc;"},    {0xEB, L"&euml;"},
    {0xEC, L"&igrave;"},   {0xED, L"&iacute;"},   {0xEE, L"&icirc;"},    {0xEF, L"&iuml;"},
    {0xF0, L"&eth;"},      {0xF1, L"&ntilde;"},   {0xF2, L"&ograve;"},   {0xF3, L"&oacute;"},
    {0xF4, L"&ocirc;"},    {0xF5, L"&otilde;"},   {0xF6, L"&ouml;"},     {0xF7, L"&divide;"},
    {0xF8, L"&oslash;"},   {0xF9, L"&ugrave;"},   {0xFA, L"&uacute;"},   {0xFB, L"&ucirc;"},
    {0xFC, L"&uuml;"},     {0xFD, L"&yacute;"},   {0xFE, L"&thorn;"},    {0xFF, L"&yuml;"},
    {0, nullptr},
};

const wchar_t kSearchEscapeSet[] = L"\\+*?[]()!|-$^";
const wchar_t kReplaceEscapeSet[] = L"\\%<>";

namespace {

// Value of a digit in base, or -1.
int DigitValue(char32_t c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = int(c - '0');
    else if (c >= 'a' && c <= 'f')
        v = int(c - 'a') + 10;
    else if (c >= 'A' && c <= 'F')
        v = int(c - 'A') + 10;
    else
        return -1;
    // A digit too large for the base ends the number: "\08" is read as octal, stops at the 8 and
    // gives the value 0 followed by a plain "8".
    return v < base ? v : -1;
}

// Reads a C integer literal from s[i] (a digit) within at most 4 units, as strtol with base 0
// would over that window; returns the value and sets *used to the units read.
template <class Ch>
unsigned long ReadLiteral(const Ch* s, size_t n, size_t i, size_t* used)
{
    // The window counts the "0x" prefix too, so a hexadecimal number has at most two digits:
    // "\0x123" gives 0x12 and the "3" stays as text.
    const size_t limit = std::min<size_t>(n, i + 4);
    size_t p = i;
    int base = 10;
    if (char32_t(s[p]) == '0') {
        // The prefix counts only when a hexadecimal digit follows it inside the window. Otherwise
        // the 0 is read alone as octal and the "x" remains text. Setting bit 0x20 accepts "X" as
        // well.
        if (p + 2 < limit && (char32_t(s[p + 1]) | 0x20) == 'x' && DigitValue(char32_t(s[p + 2]), 16) >= 0) {
            base = 16;
            p += 2;
        } else {
            base = 8;
        }
    }
    unsigned long value = 0;
    int d;
    while (p < limit && (d = DigitValue(char32_t(s[p]), base)) >= 0) {
        value = value * unsigned(base) + unsigned(d);
        ++p;
    }
    *used = p - i;
    return value;
}

// Gives the character for a one-letter escape. With found false the caller must decide between a
// number and a character standing for itself, so digits have to stay out of this switch.
char32_t EscapeLetter(char32_t c, bool* found)
{
    *found = true;
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '?':
    case '\'':
    case '"':
    case '\\': return c;
    default: *found = false; return c;
    }
}

// One body for every string type: Ch is the unit, mask cuts numbers to the unit's width.
template <class Ch, class Out>
void DecodeUnits(const Ch* s, size_t n, unsigned long mask, Out& out)
{
    for (size_t i = 0; i < n;) {
        // Units other than a backslash are copied unchanged, which carries UTF-8 sequences and
        // surrogate pairs through intact.
        if (char32_t(s[i]) != '\\') {
            out.push_back(s[i++]);
            continue;
        }
        if (i + 1 == n) break;  // a trailing backslash is dropped
        const char32_t c = char32_t(s[i + 1]);
        bool letter;
        const char32_t decoded = EscapeLetter(c, &letter);
        if (letter) {
            out.push_back(Ch(decoded));
            i += 2;
        } else if (c >= '0' && c <= '9') {
            size_t used;
            // Reading starts at the digit itself, after the backslash. Without a leading 0 the
            // number is decimal, unlike in C: "\65" gives 65, the letter A, and i moves on by 3.
            const unsigned long v = ReadLiteral(s, n, i + 1, &used);
            out.push_back(Ch(v & mask));
            i += 1 + used;
        } else {
            // Only the first unit of the escaped character is taken here; further units of a
            // multi-unit character follow through the plain copy above.
            out.push_back(s[i + 1]);
            i += 2;
        }
    }
}

}  // namespace

void DecodeEscapesWide(wxString& text)
{
    std::wstring out;
    out.reserve(text.length());
    // Four decimal digits reach 9999 at most, which fits in 16 bits, so the mask changes no value
    // here. An escape never yields more units than it was written with, so the reserved length is
    // enough.
    DecodeUnits(text.wx_str(), text.length(), 0xFFFF, out);
    text = wxString(out);
}

void DecodeEscapesWide(std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    DecodeUnits(text.data(), text.size(), 0xFFFF, out);
    text.swap(out);
}

void DecodeEscapes(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Here the mask does cut: "\300" is decimal 300 and becomes the byte 44.
    DecodeUnits(text.data(), text.size(), 0xFF, out);
    text.swap(out);
}

int EscapeCharacter(wxString& text, wxUniChar c)
{
    int count = 0;
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        if (*it == c) {
            out += L'\\';
            ++count;
        }
        out += *it;
    }
    // Without a match the text is left untouched.
    if (count) text = out;
    return count;
}

// Makes one full pass per character of the set, so later passes see the backslashes added by
// earlier ones. With the backslash first, a\* becomes a\\* and then a\\\*; with it last, the
// backslash added before the star would be doubled too. A character listed twice is escaped twice.
int EscapeCharacters(wxString& text, const wxString& set)
{
    int count = 0;
    for (wxString::const_iterator it = set.begin(); it != set.end(); ++it) count += EscapeCharacter(text, *it);
    return count;
}

void ExpandEnvVarPlaceholders(wxString& text, const wxString* escapeSet)
{
    static const wchar_t keyword[] = L"%%ENVVAR=";
    const size_t keyLen = wcslen(keyword);
    if (text.find(L"%%") == wxString::npos) return;
    // This pointer looks into the text's own buffer, so text must not change until the loop is
    // done.
    const wchar_t* s = text.wx_str();
    const size_t n = text.length();
    // Callers keep i below n, so the subtraction cannot wrap. Only the text is folded to upper
    // case, so the keyword itself must be written in upper case.
    auto keywordAt = [&](size_t i) {
        if (n - i < keyLen) return false;
        for (size_t k = 0; k < keyLen; ++k)
            if (ToUpperChar(char32_t(s[i + k])) != char32_t(keyword[k])) return false;
        return true;
    };
    wxString out;
    // Marks the start of the text not yet sent to out. For "a%%envvar=HOME%%b" the match at 1
    // sends "a", the name runs from 10 to 14, and copied becomes 16, so the final append adds "b".
    size_t copied = 0;
    for (size_t i = 0; i < n;) {
        if (!keywordAt(i)) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        const size_t nameStart = i + keyLen;
        // The first "%%" after the keyword closes the name, even if it was written as the start of
        // another placeholder.
        const size_t close = text.find(L"%%", nameStart);
        if (close == wxString::npos) {
            // The keyword alone goes; what follows it stays as written.
            copied = nameStart;
            i = nameStart;
            continue;
        }
        wxString value;
        if (!wxGetEnv(text.substr(nameStart, close - nameStart), &value)) value.clear();
        // Only the inserted value is escaped; the text around it keeps its own escapes.
        if (escapeSet) EscapeCharacters(value, *escapeSet);
        out += value;
        copied = close + 2;
        i = copied;
    }
    out.append(text, copied, wxString::npos);
    text = out;
}

namespace {

const wchar_t* EntityFor(wxUniChar c)
{
    // The loop ends at the row with character 0 before comparing it, so a null character in the
    // text finds no entity.
    for (const HtmlEntityRow* row = HtmlEntityTable; row->character; ++row)
        if (c == row->character) return row->entity;
    return nullptr;
}

// Every table character replaced in one pass. Equivalent to applying the rows in table order:
// the "&" row comes first, and no replacement holds a table character other than "&".
template <class Replacement>
int ReplaceTableCharacters(wxString& text, Replacement replacement)
{
    int count = 0;
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wchar_t* entity = EntityFor(*it);
        if (entity) {
            // The inserted text goes to out and is not looked up again, so the "&" it begins with
            // stays single.
            out += replacement(entity);
            ++count;
        } else {
            out += *it;
        }
    }
    if (count) text = out;
    return count;
}

}  // namespace

int MakeHtmlSearchPattern(wxString& text)
{
    // The entity found is ignored: "a<b" becomes "a&+1-6[0-9a-zA-Z];b" and the result is 1.
    return ReplaceTableCharacters(text, [](const wchar_t*) { return L"&+1-6[0-9a-zA-Z];"; });
}

int MakeHtmlReplaceText(wxString& text)
{
    // An entity already in the text is not recognised as one: "&lt;" becomes "&amp;lt;" and counts
    // as one replacement.
    return ReplaceTableCharacters(text, [](const wchar_t* entity) { return entity; });
}
