/*
 * Settles the interface language and sets up the toolkit's translations for it.
 * UsesEnglishInterface turns a language code into a canonical name and tests its language part
 * against a fixed list; ChooseInterfaceLanguage puts US English in place of a language that passes
 * this test. It then registers the lookup folders, installs the translations object and loads the
 * catalogues, in that order, because a catalogue is searched for at the moment it is added.
 */
#include "app/StartLanguage.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "platform/ProgramDir.h"

namespace {

// The language part of a canonical name: "ar" of "ar_EG", "ast" of "ast_ES".
wxString LanguagePart(const wxString& canonical)
{
    // BeforeFirst returns the whole string when the separator is absent, so a bare "ar" comes
    // through unchanged.
    return canonical.BeforeFirst('_').BeforeFirst('@').Lower();
}

} // namespace

bool UsesEnglishInterface(int language)
{
    if (language == wxLANGUAGE_DEFAULT || language == wxLANGUAGE_UNKNOWN)
        return true;
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
    if (!info)
        return true;
    const wxString canonical = info->CanonicalName;
    const wxString part = LanguagePart(canonical);
    static const char* const kEnglishFor[] = {"ab", "aa",  "af", "sq", "am", "ar", "hy",
                                              "as", "ast", "ay", "he", "iw", "th"};
    for (const char* name : kEnglishFor) {
        // The whole part must match: "as" does not cover "ast", so both are listed.
        if (part == name)
            return true;
    }
    // Azeri is, except in its Latin script.
    return part == "az" && !canonical.Lower().Contains("latin") && !canonical.Contains("Latn");
}

int ChooseInterfaceLanguage(int systemLanguage)
{
    const int language = UsesEnglishInterface(systemLanguage) ? int(wxLANGUAGE_ENGLISH_US) : systemLanguage;
    const wxString programDir = GetProgramDir();
    if (!programDir.empty()) {
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programDir);
        wxFileName shared(programDir + "/../share/locale", wxString());
        shared.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(shared.GetPath());
    }
    auto* translations = new wxTranslations;
    // Set takes ownership, so nothing here deletes the object.
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLanguage(language));
    // A language without catalogues is a normal case, not an error box at start.
    wxLogNull quiet;
    translations->AddStdCatalog();
    if (language != wxLANGUAGE_ENGLISH_US)
        translations->AddCatalog("vmlang", wxLANGUAGE_ENGLISH_US);
    return language;
}
