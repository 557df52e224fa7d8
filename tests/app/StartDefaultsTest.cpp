// The settings whose defaults depend on the machine: the viewers, the binary editor and the favorites
// folder. The desktop's answers are played by the tests; no window is opened.
#include "app/StartDefaults.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "support/GuiTestSupport.h"

namespace {

// Answers with a fixed text and records what it was asked.
struct FakeLookup {
    explicit FakeLookup(const wxString& answerGiven = wxString()) : answer(answerGiven) {}

    wxString answer;
    std::vector<wxString> asked;

    ProgramLookup Function()
    {
        return [this](const wxString& question) {
            asked.push_back(question);
            return answer;
        };
    }
};

// Sets an environment variable for a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const wxString& name, const wxString& value) : m_name(name), m_had(wxGetEnv(name, &m_old))
    {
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
    wxString m_name;
    wxString m_old;
    bool m_had;
};

std::string U8(const wxString& text)
{
    return text.utf8_string();
}

const char kEditorArguments[] = " \"%path%\" /s%start% /l%length%";

} // namespace

TEST(StartDefaults, DefaultViewerIsThePlainTextProgramElseTheDesktopOpener)
{
    FakeLookup found("/usr/bin/text viewer");
    EXPECT_EQ(U8(DefaultViewerCommand(found.Function())), U8("/usr/bin/text viewer"));
    ASSERT_EQ(found.asked.size(), 1u);
    EXPECT_EQ(U8(found.asked[0]), U8(".txt"));

    FakeLookup none;
    EXPECT_EQ(U8(DefaultViewerCommand(none.Function())), U8("xdg-open"));
    EXPECT_EQ(U8(DefaultViewerCommand(ProgramLookup())), U8("xdg-open"));

    // The desktop's own answer: a program that exists, or the opener.
    const wxString real = DefaultViewerCommand();
    EXPECT_TRUE(real == "xdg-open" || (real.StartsWith("/") && wxFileName::IsFileExecutable(real))) << real;
}

TEST(StartDefaults, BinaryEditorKeepsAPathAndLooksUpABareName)
{
    struct Case {
        const char* what;
        wxString stored;
        wxString onPath; // what the PATH look-up answers
        wxString expected;
        bool looksUp;
    };
    const Case cases[] = {
        {"nothing stored, editor installed", "", "/opt/hex tools/Hexvane64",
         wxString("\"/opt/hex tools/Hexvane64\"") + kEditorArguments, true},
        {"nothing stored, editor missing", "", "", wxString("\"Hexvane64\"") + kEditorArguments, true},
        {"a bare name stored is looked up again", "Hexvane", "/usr/bin/Hexvane64",
         wxString("\"/usr/bin/Hexvane64\"") + kEditorArguments, true},
        {"a bare name with arguments too", "hexed %path%", "", wxString("\"Hexvane64\"") + kEditorArguments,
         true},
        {"a path stays, even when the program is gone", "/gone/editor %path%", "/usr/bin/Hexvane64",
         "/gone/editor %path%", false},
        {"a quoted path stays", "\"/opt/my hex/hx\" \"%path%\"", "/usr/bin/Hexvane64",
         "\"/opt/my hex/hx\" \"%path%\"", false},
        // Its arguments hold "/" too: the program word decides.
        {"a template made when the editor was missing is looked up again",
         wxString("\"Hexvane64\"") + kEditorArguments, "/usr/bin/Hexvane64",
         wxString("\"/usr/bin/Hexvane64\"") + kEditorArguments, true},
        {"a template made with the editor found stays", wxString("\"/usr/bin/Hexvane64\"") + kEditorArguments,
         "/opt/Hexvane64", wxString("\"/usr/bin/Hexvane64\"") + kEditorArguments, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLookup path(c.onPath);
        EXPECT_EQ(U8(BinaryEditorCommand(c.stored, path.Function())), U8(c.expected));
        if (c.looksUp) {
            ASSERT_EQ(path.asked.size(), 1u);
            EXPECT_EQ(U8(path.asked[0]), U8("Hexvane64"));
        } else {
            EXPECT_TRUE(path.asked.empty());
        }
    }
}

TEST(StartDefaults, BinaryEditorIsFoundOnPath)
{
    const wxString empty = qmtest::MakeTempFolder("nopath");
    const wxString folder = qmtest::MakeTempFolder("hexpath");
    const wxString program = folder + "/Hexvane64";
    ASSERT_TRUE(wxFFile(program, "w").Write("#!/bin/sh\n"));
    ASSERT_EQ(chmod(program.fn_str(), 0755), 0);

    {
        ScopedEnv path("PATH", empty + ":" + folder);
        EXPECT_EQ(U8(BinaryEditorCommand("")), U8("\"" + program + "\"" + kEditorArguments));
    }
    {
        ScopedEnv path("PATH", empty);
        EXPECT_EQ(U8(BinaryEditorCommand("")), U8(wxString("\"Hexvane64\"") + kEditorArguments));
    }
}

TEST(StartDefaults, PdfViewerFollowsTheAssociation)
{
    struct Case {
        const char* what;
        wxString stored;
        wxString associated;
        wxString expected;
    };
    const Case cases[] = {
        {"no association keeps nothing", "", "", ""},
        {"no association keeps the stored command", "/opt/v/pdfv -p %page% %path%", "",
         "/opt/v/pdfv -p %page% %path%"},
        {"an association replaces the stored command", "/opt/v/pdfv %path%", "/usr/bin/pdfview",
         "\"/usr/bin/pdfview\" \"%path%\""},
        {"\"Acro\" in the path adds the page", "", "/opt/Acrobat Reader/bin/reader",
         "\"/opt/Acrobat Reader/bin/reader\" /A \"page=%page%\" \"%path%\""},
        {"\"Acro\" in the name adds the page", "x", "/usr/bin/Acroread",
         "\"/usr/bin/Acroread\" /A \"page=%page%\" \"%path%\""},
        {"\"acro\" in small letters does not", "", "/usr/bin/acroread", "\"/usr/bin/acroread\" \"%path%\""},
        {"\"ACRO\" in capitals does not", "", "/usr/bin/ACROREAD", "\"/usr/bin/ACROREAD\" \"%path%\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(U8(PdfViewerCommand(c.stored, c.associated)), U8(c.expected));
    }
}

TEST(StartDefaults, FavoritesLiveInTheHomeFolder)
{
    const wxString home = qmtest::MakeTempFolder("home");
    {
        ScopedEnv env("HOME", home);
        EXPECT_EQ(U8(DefaultFavoritesFolder()), U8(home + "/Quillmark/Favorites"));
    }
    {
        ScopedEnv env("HOME", home + "/");
        EXPECT_EQ(U8(DefaultFavoritesFolder()), U8(home + "/Quillmark/Favorites"));
    }
    EXPECT_EQ(U8(DefaultFavoritesFolder()), U8(wxGetHomeDir() + "/Quillmark/Favorites"));
}
