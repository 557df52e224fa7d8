// The settings whose defaults depend on the machine: the viewers, the binary editor, the favorites
// folder and the first start's folder. The desktop's answers are played by the tests; no window is opened.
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

// Sets an environment variable for a test and puts the old value back.
class ScopedEnv {
public:
    // The members are initialised in the order of their declaration. The initialiser of m_had
    // writes the old value into m_old, so m_old must stay declared before m_had.
    ScopedEnv(const wxString& name, const wxString& value) : m_name(name), m_had(wxGetEnv(name, &m_old))
    {
        wxSetEnv(name, value);
    }
    // A variable that did not exist before is removed again, which is not the same as leaving it
    // set to an empty text.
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

// Answers association questions from a table and records what it was asked.
struct FakeAssociations {
    AssociatedProgram answer;
    std::vector<wxString> asked;

    // The returned function holds this, so the object must outlive each use of it, and the
    // questions land in this object's list.
    AssociationLookup Function()
    {
        return [this](const wxString& extension) {
            asked.push_back(extension);
            return answer;
        };
    }
};

// A folder with executable stand-ins for the named programs.
wxString FolderWithPrograms(const std::vector<wxString>& names)
{
    const wxString folder = qmtest::MakeTempFolder("programs");
    for (const wxString& name : names) {
        const wxString program = folder + "/" + name;
        // The temporary wxFFile closes at the end of the statement, so the script is complete on
        // disk before chmod marks it executable. Without the execute bits a search for programs
        // would pass it over.
        EXPECT_TRUE(wxFFile(program, "w").Write("#!/bin/sh\n"));
        EXPECT_EQ(chmod(program.fn_str(), 0755), 0);
    }
    return folder;
}

} // namespace

TEST(StartDefaults, DefaultViewerIsAPlainTextProgramThatShowsAWindow)
{
    struct Case {
        const char* what;
        AssociatedProgram associated;
        wxString expected;
    };
    const Case cases[] = {
        {"a program with a window of its own", {"/usr/bin/text viewer", false}, "/usr/bin/text viewer"},
        // Started alone it would end at once and show nothing: the viewer command hands the file to the
        // desktop, which starts it in a terminal.
        {"a terminal program", {"/usr/bin/vim", true}, ""},
        {"no program", {"", false}, "xdg-open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each row keeps its list of questions apart from the rows before, so the
        // count of one below belongs to this call alone.
        FakeAssociations associations{c.associated, {}};
        EXPECT_EQ(U8(DefaultViewerCommand(associations.Function())), U8(c.expected));
        // Stops the test when the count is wrong, because the next line reads the first entry.
        ASSERT_EQ(associations.asked.size(), 1u);
        EXPECT_EQ(U8(associations.asked[0]), U8(".txt"));
    }
    // A default-constructed lookup has no table to answer from and must lead to the same opener as
    // an association without a program.
    EXPECT_EQ(U8(DefaultViewerCommand(AssociationLookup())), U8("xdg-open"));

    // The desktop's own answer: a program that exists, the hand-over, or the opener.
    const wxString real = DefaultViewerCommand();
    EXPECT_TRUE(real == "xdg-open" || real.empty() ||
                (real.StartsWith("/") && wxFileName::IsFileExecutable(real)))
        << real;
}

TEST(StartDefaults, BinaryEditorKeepsAPathAndLooksForAnInstalledHexEditor)
{
    struct Case {
        const char* what;
        wxString stored;
        std::vector<wxString> installed; // the editors the PATH look-up finds
        wxString expected;
        // False means that the stored command must be kept without a single look-up, not merely
        // that the result is the same.
        bool looksUp;
    };
    const Case cases[] = {
        {"nothing stored, ghex installed", "", {"ghex", "okteta", "bless"}, "\"/p/ghex\" \"%path%\"", true},
        {"nothing stored, okteta next", "", {"okteta", "bless"}, "\"/p/okteta\" \"%path%\"", true},
        {"nothing stored, bless last", "", {"bless"}, "\"/p/bless\" \"%path%\"", true},
        // Empty: the command then says which setting to fill in.
        {"nothing stored, no editor", "", {}, "", true},
        {"a bare name stored is looked up again", "Hexvane", {"okteta"}, "\"/p/okteta\" \"%path%\"", true},
        {"the old default of a bare name is looked up again",
         "\"Hexvane64\" \"%path%\" /s%start% /l%length%",
         {},
         "",
         true},
        {"a path stays, even when the program is gone",
         "/gone/editor %path%",
         {"ghex"},
         "/gone/editor %path%",
         false},
        {"a quoted path stays",
         "\"/opt/my hex/hx\" \"%path%\"",
         {"ghex"},
         "\"/opt/my hex/hx\" \"%path%\"",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<wxString> asked;
        // Plays the PATH search. The name is recorded before the answer is known, so failed
        // look-ups are listed too, and an empty text stands for not found. With okteta and bless
        // installed, ghex is asked and missed, okteta gives "/p/okteta", and bless must not be
        // asked.
        const ProgramLookup onPath = [&](const wxString& name) {
            asked.push_back(name);
            for (const wxString& installed : c.installed) {
                if (installed == name)
                    return "/p/" + name;
            }
            return wxString();
        };
        EXPECT_EQ(U8(BinaryEditorCommand(c.stored, onPath)), U8(c.expected));
        if (!c.looksUp) {
            EXPECT_TRUE(asked.empty());
            // The checks below are about the order of the look-ups and need at least one, so a
            // kept command ends its row here.
            continue;
        }
        // Asked in order, until one is found.
        const std::vector<wxString> order = {"ghex", "okteta", "bless"};
        ASSERT_FALSE(asked.empty());
        // The questions must be a leading part of the order. When okteta is found, asked holds
        // ghex and okteta and is compared with the first two entries.
        EXPECT_EQ(asked, std::vector<wxString>(order.begin(), order.begin() + asked.size()));
        // An empty result is right only after all three names were tried. Otherwise the search
        // must have stopped at the name it found, so the last one asked is the one in the command.
        if (c.expected.empty()) {
            EXPECT_EQ(asked.size(), order.size());
        } else {
            EXPECT_TRUE(c.expected.StartsWith("\"/p/" + asked.back() + "\"")) << asked.back();
        }
    }
}

TEST(StartDefaults, BinaryEditorIsFoundOnPath)
{
    const wxString empty = qmtest::MakeTempFolder("nopath");
    const wxString later = FolderWithPrograms({"ghex"});
    const wxString earlier = FolderWithPrograms({"bless", "okteta"});

    {
        // The order of the editors decides, not the order of the folders.
        ScopedEnv path("PATH", empty + ":" + earlier + ":" + later);
        // PATH lists the folder with bless and okteta before the one with ghex, and ghex still
        // wins. PATH is replaced and not extended, so an editor installed on the machine cannot
        // change the result.
        EXPECT_EQ(U8(BinaryEditorCommand("")), U8("\"" + later + "/ghex\" \"%path%\""));
    }
    {
        ScopedEnv path("PATH", earlier);
        // Without the ghex folder the next name in the order is okteta, although bless lies in the
        // same folder.
        EXPECT_EQ(U8(BinaryEditorCommand("")), U8("\"" + earlier + "/okteta\" \"%path%\""));
    }
    {
        ScopedEnv path("PATH", empty);
        // The only folder on PATH holds no program, so the command stays empty and no bare name is
        // put in its place.
        EXPECT_EQ(U8(BinaryEditorCommand("")), "");
    }
}

TEST(StartDefaults, PdfViewerFollowsTheAssociation)
{
    struct Case {
        const char* what;
        wxString stored;
        wxString associated;
        wxString expected;
        // Rows that leave this out describe a program with a window of its own.
        bool needsTerminal = false;
    };
    // A usable association wins over the stored command and is written with quotes around program
    // and file, so blanks in either do not split it. In the other rows the stored text comes back
    // unchanged, even when it is empty. The "Acro" test covers the whole path and minds the case:
    // "/opt/Acrobat Reader/bin/reader" matches through its folder alone.
    const Case cases[] = {
        {"no association keeps nothing", "", "", ""},
        {"no association keeps the stored command", "/opt/v/pdfv -p %page% %path%", "",
         "/opt/v/pdfv -p %page% %path%"},
        {"an association replaces the stored command", "/opt/v/pdfv %path%", "/usr/bin/pdfview",
         "\"/usr/bin/pdfview\" \"%path%\""},
        // Started alone it shows nothing.
        {"a terminal program keeps the stored command", "/opt/v/pdfv %path%", "/usr/bin/termpdf",
         "/opt/v/pdfv %path%", true},
        {"a terminal program keeps nothing", "", "/usr/bin/termpdf", "", true},
        {"\"Acro\" in the path adds the page", "", "/opt/Acrobat Reader/bin/reader",
         "\"/opt/Acrobat Reader/bin/reader\" /A \"page=%page%\" \"%path%\""},
        {"\"Acro\" in the name adds the page", "x", "/usr/bin/Acroread",
         "\"/usr/bin/Acroread\" /A \"page=%page%\" \"%path%\""},
        {"\"acro\" in small letters does not", "", "/usr/bin/acroread", "\"/usr/bin/acroread\" \"%path%\""},
        {"\"ACRO\" in capitals does not", "", "/usr/bin/ACROREAD", "\"/usr/bin/ACROREAD\" \"%path%\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The association is handed over as a value, so the result does not depend on what the
        // desktop has registered.
        EXPECT_EQ(U8(PdfViewerCommand(c.stored, {c.associated, c.needsTerminal})), U8(c.expected));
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
        // A slash at the end of HOME must not give a doubled slash in the middle of the path.
        ScopedEnv env("HOME", home + "/");
        EXPECT_EQ(U8(DefaultFavoritesFolder()), U8(home + "/Quillmark/Favorites"));
    }
    // Both scopes have ended, so HOME is again what it was before the test, and the folder must
    // follow the real home.
    EXPECT_EQ(U8(DefaultFavoritesFolder()), U8(wxGetHomeDir() + "/Quillmark/Favorites"));
}

TEST(StartDefaults, AFirstStartSearchesTheHomeFolder)
{
    const wxString home = qmtest::MakeTempFolder("home");
    // One or two slashes at the end are dropped, so all three values name the same folder.
    for (const wxString& value : {home, home + "/", home + "//"}) {
        ScopedEnv env("HOME", value);
        EXPECT_EQ(U8(FirstStartFolder()), U8(home));
    }
    {
        // The root consists of nothing but the slash that is dropped elsewhere. Removing it here
        // would leave an empty path, so it has to stay.
        ScopedEnv env("HOME", "/");
        EXPECT_EQ(U8(FirstStartFolder()), "/");
    }
}
