#pragma once
#include <cstdint>

// The program's one case fold: simple 1:1 mappings, independent of the locale (a Turkish locale
// must not turn 'i' into a dotted capital), ASCII handled by a fixed table. Never use the C
// library's toupper/towupper for text the user searches.

// Upper case of a code point; a code point without a simple upper case is returned unchanged.
char32_t ToUpperChar(char32_t c);
// Lower case of a code point; unchanged when it has none.
char32_t ToLowerChar(char32_t c);

// One UTF-16 unit folded on its own: 0 and surrogate units stay as they are, so pairs are
// never combined and a unit never grows into two.
char16_t ToUpperUnit(char16_t unit);
char16_t ToLowerUnit(char16_t unit);

// Letters and digits of every script.
bool IsAlnumChar(char32_t c);
