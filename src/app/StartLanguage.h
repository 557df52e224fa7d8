// The language of the user interface, chosen once at start.
#pragma once

#include <wx/string.h>

// Whether the program shows its built-in English texts rather than translations for this toolkit
// language: the default and unknown languages, the languages whose names run from Abkhazian to Azeri
// (every Arabic variant included, Azeri in Latin script not), Hebrew and Thai. The program's texts are
// not laid out for right-to-left and complex scripts.
bool UsesEnglishInterface(int language);

// Installs the toolkit's translations for the system language (or English, by the rule above): the
// toolkit's own catalogue and, for a language other than English, "vmlang". Catalogues are looked up
// beside the program, in <program>/../share/locale and in the usual places. A missing catalogue is no
// error: the texts stay English. Returns the language chosen.
int ChooseInterfaceLanguage(int systemLanguage);
