#pragma once
#include <cstdint>
#include <string>
#include <wx/string.h>

// Backslash escapes, environment-variable placeholders and the HTML mode of search and
// replace texts.

struct HtmlEntityRow {
    wchar_t character;  // 0 ends the table
    const wchar_t* entity;
};
// "&" first, then the double quote, "<", ">", then U+00A0..U+00FF: 100 rows and the end row.
// Rows are applied in this order, so the "&" of an inserted entity is never replaced again.
extern const HtmlEntityRow HtmlEntityTable[101];

// The characters a search text escapes (backslash first, so the backslashes added for the later
// characters are not doubled) and those a replace text escapes.
extern const wchar_t kSearchEscapeSet[];   // "\\+*?[]()!|-$^"
extern const wchar_t kReplaceEscapeSet[];  // "\\%<>"

// Decodes C escapes in place: \a \b \f \n \r \t \v \? \' \" \\, a number of at most 4
// characters (0x hexadecimal, leading 0 octal, else decimal) cut to the unit's width, any other
// character for itself, a trailing backslash dropped. The wide forms cut numbers to 16 bits (a
// value in the surrogate range stays a lone surrogate), the byte form to 8 bits.
void DecodeEscapesWide(wxString& text);
void DecodeEscapesWide(std::u16string& text);
void DecodeEscapes(std::string& text);

// Puts a backslash before every c; returns how many.
int EscapeCharacter(wxString& text, wxUniChar c);
// EscapeCharacter for each character of set in set order; returns the sum.
int EscapeCharacters(wxString& text, const wxString& set);

// Expands "%%ENVVAR=name%%" (keyword in any case, name as written; an unset variable gives "");
// a keyword without a closing "%%" is dropped. With a set, the set's characters are escaped in
// each inserted value; inserted values are never scanned again.
void ExpandEnvVarPlaceholders(wxString& text, const wxString* escapeSet = nullptr);

// Each table character becomes the pattern "&+1-6[0-9a-zA-Z];" (any short entity); returns
// the number replaced. The rest of the text is not escaped.
int MakeHtmlSearchPattern(wxString& text);
// Each table character becomes its entity; returns the number replaced.
int MakeHtmlReplaceText(wxString& text);
