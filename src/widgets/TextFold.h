#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

// Case rules and text search shared by the program's own controls, kept apart from the window so they can
// be checked case by case. They fold with the program's own case map, the same under every locale.

// A character as compared ignoring case: its simple upper case, lowered again, so that every spelling of a
// letter ("K", "k" and the Kelvin sign; "S", "s" and the long s) meets in one.
char32_t FoldCase(char32_t c);

// Letters and digits of every script, and "_": what whole-word finds treat as part of a word. The
// pattern matcher's own rule (filemodel/StringHelpers.h), so a find in a control and a search agree.
bool IsWordChar(char32_t c);

// A text as characters, folded when asked.
std::u32string ToCharacters(const wxString& text, bool fold);

// A match in a UTF-8 text, in bytes; start is npos when there is none.
struct Utf8Match {
    static constexpr size_t npos = size_t(-1);
    size_t start = npos;
    size_t end = npos;
    bool Found() const { return start != npos; }
};

// Looks for `text` in the UTF-8 bytes: forward, the first match starting at `from` or later; backward,
// the last match ending at `from` or before. Without match case the two sides are folded character by
// character, so a match can take more or fewer bytes than the text. With whole word a match counts only
// when the characters just before and after it are no word characters. An empty text finds nothing.
Utf8Match FindInUtf8(const char* bytes, size_t length, size_t from, bool forward, const wxString& text,
                     bool matchCase, bool wholeWord);
