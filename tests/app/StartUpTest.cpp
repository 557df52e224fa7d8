// What the program's start settles before any window: the language of its texts and the file its
// settings live in.
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "CatalogueData.h"
#include "app/StartConfig.h"
#include "app/StartLanguage.h"
#include "support/GuiTestSupport.h"

namespace {

// Holds an environment variable at a value for the life of the object. m_had tells a variable that
// was missing from one that was empty, so the destructor can remove the first and restore the
// second.
class ScopedEnv {
public:
    ScopedEnv(const wxString& name, const wxString& value) : m_name(name)
    {
        m_had = wxGetEnv(name, &m_old);
        wxSetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            wxSetEnv(m_name, m_old);
        else
            wxUnsetEnv(m_name);
    }

private:
    wxString m_name, m_old;
    bool m_had = false;
};

} // namespace

TEST(StartUp, TheseLanguagesShowTheEnglishTexts)
{
    // The flag tells whether the language is replaced by English, not whether its texts are
    // English: English (UK) is false. Regional forms are judged one by one, as with Azeri, where
    // the plain and Cyrillic entries are replaced and the Latin one is not.
    const struct {
        int language;
        bool english;
    } cases[] = {
        {wxLANGUAGE_DEFAULT, true},        {wxLANGUAGE_UNKNOWN, true},     {wxLANGUAGE_ABKHAZIAN, true},
        {wxLANGUAGE_AFRIKAANS, true},      {wxLANGUAGE_ALBANIAN, true},    {wxLANGUAGE_ARABIC, true},
        {wxLANGUAGE_ARABIC_EGYPT, true},   {wxLANGUAGE_ARABIC_UAE, true},  {wxLANGUAGE_ARMENIAN, true},
        {wxLANGUAGE_ASSAMESE, true},       {wxLANGUAGE_AYMARA, true},      {wxLANGUAGE_AZERI, true},
        {wxLANGUAGE_AZERI_CYRILLIC, true}, {wxLANGUAGE_HEBREW, true},      {wxLANGUAGE_THAI, true},
        {wxLANGUAGE_AZERI_LATIN, false},   {wxLANGUAGE_FRENCH, false},     {wxLANGUAGE_GERMAN, false},
        {wxLANGUAGE_BASQUE, false},        {wxLANGUAGE_ENGLISH_UK, false}, {wxLANGUAGE_JAPANESE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsesEnglishInterface(c.language), c.english) << wxLocale::GetLanguageName(c.language);
}

TEST(StartUp, FrenchComesFromTheCatalogueWhenThereIsOne)
{
    const wxString root = qmtest::MakeTempFolder("catalogues");
    // The toolkit looks for a catalogue under prefix, language, LC_MESSAGES and the domain name
    // with ".mo". The full flag creates both missing levels at once.
    wxFileName::Mkdir(root + "/fr/LC_MESSAGES", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    {
        // A catalogue is binary data, so no line ends may be translated. The block closes the
        // stream, which puts the whole file on disk before it is loaded.
        std::ofstream out((root + "/fr/LC_MESSAGES/vmlang.mo").ToStdString(wxConvUTF8), std::ios::binary);
        out << MakeCatalogue({{"Search", "Rechercher"}});
    }
    // The prefix has to be known before French is chosen, or the catalogue in the temporary folder
    // is not found.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(root);

    EXPECT_EQ(ChooseInterfaceLanguage(wxLANGUAGE_FRENCH), wxLANGUAGE_FRENCH);
    EXPECT_EQ(wxGetTranslation("Search"), "Rechercher");
    EXPECT_TRUE(wxTranslations::Get()->IsLoaded("vmlang"));

    // Arabic gives English, and "vmlang" is not even looked for.
    EXPECT_EQ(ChooseInterfaceLanguage(wxLANGUAGE_ARABIC_EGYPT), wxLANGUAGE_ENGLISH_US);
    // French was active until the line above, so this also shows that a new choice drops the
    // catalogue loaded before it.
    EXPECT_EQ(wxGetTranslation("Search"), "Search");
    EXPECT_FALSE(wxTranslations::Get()->IsLoaded("vmlang"));

    // A language without a catalogue keeps the English texts, without an error.
    EXPECT_EQ(ChooseInterfaceLanguage(wxLANGUAGE_GERMAN), wxLANGUAGE_GERMAN);
    EXPECT_EQ(wxGetTranslation("Search"), "Search");
    // The translations object is global to the process. Setting null deletes it, so later tests do
    // not inherit the language chosen here.
    wxTranslations::Set(nullptr);
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

TEST(StartUp, TheConfigurationFileAndWhatItKeeps)
{
    const wxString home = qmtest::MakeTempFolder("xdg");
    {
        // Only home exists at this point. The folders config/Quillmark below it must be created on
        // the way to the saved file.
        ScopedEnv xdg("XDG_CONFIG_HOME", home + "/config");
        EXPECT_EQ(ConfigurationPath(), home + "/config/Quillmark/Quillmark.cfg");
        wxFileConfig* config = OpenConfiguration();
        // Each value holds something a configuration file can easily alter: variables that are
        // expanded on reading, line breaks, blanks at the ends, backslashes that look like
        // escapes, and quotes around the whole text.
        const struct {
            const char* key;
            wxString value;
        } values[] = {
            {"Literal", "$HOME/x and %PATH%"}, {"Lines", "one\r\ntwo\nthree"}, {"Blanks", "  both ends  "},
            {"Backslash", "C:\\dir\\n"},       {"Quotes", "\"quoted\""},
        };
        for (const auto& v : values)
            config->Write(v.key, v.value);
        delete config; // writes the file
        ASSERT_TRUE(wxFileName::FileExists(ConfigurationPath()));
        struct stat info {};
        ASSERT_EQ(stat(ConfigurationPath().fn_str(), &info), 0);
        // The mask picks the rights of the group and of others. Mode 0600 leaves 0 and passes,
        // while 0644 leaves 0044 and fails.
        EXPECT_EQ(info.st_mode & 0077, 0u) << "settings can name the user's files";

        // A second object has to read the values from disk, so nothing kept in memory by the first
        // can answer. The default "<missing>" tells a lost key from a changed value.
        std::unique_ptr<wxFileConfig> again(OpenConfiguration());
        for (const auto& v : values)
            EXPECT_EQ(again->Read(v.key, "<missing>"), v.value) << v.key;
    }
    {
        // A relative XDG_CONFIG_HOME is no XDG folder.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(ConfigurationPath(), wxGetHomeDir() + "/.config/Quillmark/Quillmark.cfg");
    }
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}
