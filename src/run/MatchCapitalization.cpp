/*
 * Carries the capitalization pattern of a found text over to its replacement. Classify reduces the
 * match to flags: the case of the first two letters of its first word and of its second word, the
 * latter standing for all later words too. MatchCapitalization then recases the replacement word
 * by word from those flags, through CapitalizeWords. For example, "FOO bar" turns "one two three"
 * into "ONE two three".
 */
#include "run/MatchCapitalization.h"

#include <cwchar>
#include <string>
#include <unicode/uchar.h>

namespace {

enum CapitalizationFlags {
    kFirstWordUpper = 1,
    kFirstWordSecondUpper = 2,
    kSecondWordUpper = 4,
    kSecondWordSecondUpper = 8,
    kIrregular = 16,
};

bool IsSeparator(wchar_t c)
{
    // Digits, apostrophe, hyphen and underscore are neither separators nor letters, so they do not
    // end a word: "don't" is one word.
    if ((c >= 0 && c <= 37) || (c >= 123 && c <= 191))
        return true;
    return std::wcschr(L"()*+,:;<=>?[\\]^@`", c) != nullptr;
}

bool IsLetter(wchar_t c)
{
    return c >= 0 && u_isalpha(UChar32(c));
}

bool IsUpper(wchar_t c)
{
    return c >= 0 && u_isupper(UChar32(c));
}

wchar_t ToCase(wchar_t c, bool upper)
{
    return wchar_t(upper ? u_toupper(UChar32(c)) : u_tolower(UChar32(c)));
}

int Classify(const std::wstring& found)
{
    int flags = 0;
    int words = 0;
    int position = 0; // letters seen so far in the current word
    bool inWord = false;
    for (const wchar_t c : found) {
        if (IsSeparator(c)) {
            inWord = false;
            continue;
        }
        if (!IsLetter(c))
            continue;
        const bool upper = IsUpper(c);
        bool irregular = false;
        if (!inWord) {
            if (upper) {
                if (words == 0)
                    flags |= kFirstWordUpper;
                else if (words == 1)
                    flags |= kSecondWordUpper;
                else
                    irregular = !(flags & kSecondWordUpper);
            } else {
                // From the third word on, the first letter must agree with the second word's: "Foo
                // Bar baz" is irregular.
                irregular = words >= 2 && (flags & kSecondWordUpper);
            }
            ++words;
            position = 1;
            inWord = true;
        } else {
            if (upper && position == 1) {
                if (words == 1)
                    flags |= kFirstWordSecondUpper;
                else if (words == 2)
                    flags |= kSecondWordSecondUpper;
                else
                    irregular = !(flags & kSecondWordSecondUpper);
            } else if (!upper && position >= 2) {
                // A lower-case letter after two capitals breaks an all-capitals word, as in "FOo".
                irregular = (words == 1 && (flags & kFirstWordSecondUpper)) ||
                            (words >= 3 && (flags & kSecondWordSecondUpper));
            }
            ++position;
        }
        if (irregular)
            return flags | kIrregular;
    }
    return flags;
}

} // namespace

// Works in place: the case mapping is one character to one, so the length never changes. Returns
// the number of words that hold a letter.
int CapitalizeWords(wchar_t* text, size_t count, bool upperFirst, bool upperRest)
{
    bool inWord = false;
    int words = 0;
    for (size_t i = 0; i < count; ++i) {
        const wchar_t c = text[i];
        if (IsSeparator(c)) {
            inWord = false;
        } else if (IsLetter(c)) {
            text[i] = ToCase(c, inWord ? upperRest : upperFirst);
            if (!inWord) {
                ++words;
                inWord = true;
            }
        }
    }
    return words;
}

int CapitalizeWords(wxString& text, bool upperFirst, bool upperRest)
{
    std::wstring chars = text.ToStdWstring();
    const int words = CapitalizeWords(chars.data(), chars.size(), upperFirst, upperRest);
    text = chars;
    return words;
}

int MatchCapitalization(const wxString& found, wxString& replacement)
{
    const int flags = Classify(found.ToStdWstring());
    // Other flags set before the irregular spot still apply: "foo bar Baz" gives 16 and leaves the
    // replacement alone, "Foo bar Baz" gives 17 and goes on.
    if (flags == kIrregular)
        return 0;

    std::wstring chars = replacement.ToStdWstring();
    int words = 0;
    size_t i = 0;
    while (i < chars.size()) {
        if (IsSeparator(chars[i]) || !IsLetter(chars[i])) {
            ++i;
            continue;
        }
        // The span starts at a letter and stops at a separator, so CapitalizeWords sees exactly
        // one word in it.
        size_t end = i;
        while (end < chars.size() && !IsSeparator(chars[end]))
            ++end;
        if (words == 0)
            CapitalizeWords(&chars[i], end - i, flags & kFirstWordUpper, flags & kFirstWordSecondUpper);
        else
            CapitalizeWords(&chars[i], end - i, flags & kSecondWordUpper, flags & kSecondWordSecondUpper);
        ++words;
        i = end;
    }
    replacement = chars;
    return words;
}
