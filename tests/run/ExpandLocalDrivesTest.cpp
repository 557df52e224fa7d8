#include "run/ExpandLocalDrives.h"

#include "run/PathHelpersFixture.h"

namespace {

struct ExpandCase {
    const char* value; // "@" stands for the test's root folder
    const char* path;
    const char* mask;
};

wxString WithRoot(const char* text, const wxString& root)
{
    wxString out = text;
    out.Replace("@", root);
    return out;
}

} // namespace

TEST_F(PathHelpersTest, ExpandLocalDrivesSplitsFolderAndMask)
{
    MakeFile("code/a.cpp");
    MakeFile("d/a.txt");
    std::filesystem::create_directory_symlink(m_root / "code", m_root / "link");

    const ExpandCase cases[] = {
        {"@/code/*.cpp", "@/code/", "*.cpp"},
        {"@/d/a.txt", "@/d/", "a.txt"}, // an existing file
        {"@/d;a.txt;b.txt", "@/d/", "a.txt;b.txt"},
        {"@/d;;a.txt;", "@/d/", "a.txt"},
        {"@/code/*.cpp;*.h", "@/code/", "*.cpp;*.h"},
        {"@/code", "@/code/", "*"}, // a folder: all its files
        {"@/code/", "@/code/", "*"},
        {"code/*.cpp", "@/code/", "*.cpp"}, // relative paths are made absolute
        {"d/a.txt", "@/d/", "a.txt"},
        {"code", "@/code/", "*"},
        {"link", "@/code/", "*"}, // as the system names the folder
        {".", "@/", "*"},
        {"", "@/", "*"},
        {"*.cpp", "@/", "*.cpp"},
        {"*.cpp;*.h", "@/", "*.cpp;*.h"}, // a bare list of masks: the working folder
        {"/*.txt", "/", "*.txt"},
        {"/*.txt;a.txt", "/", "*.txt;a.txt"},   // never the working folder for the root
        {"missing/*.txt", "missing/", "*.txt"}, // unresolvable: kept, never "/"
        {"missing", "missing/", "*"},
        {"@/missing", "@/missing/", "*"},
        {"Local Hard Drives;*.txt", "Local Hard Drives", "*.txt"},
        {"local hard drives", "local hard drives", "*"},
    };
    for (const ExpandCase& c : cases) {
        wxString path = WithRoot(c.value, Root());
        wxString mask = "old";
        ExpandLocalDrives(path, mask);
        EXPECT_EQ(WithRoot(c.path, Root()), path) << c.value;
        EXPECT_EQ(wxString(c.mask), mask) << c.value;
    }
    EXPECT_EQ(m_root, std::filesystem::current_path()) << "the working folder must not change";
}

// A quoted path is a folder or a file as it stands, and quoted names after it stay whole, ";" and
// all: the file manager's entry hands its selection over this way.
TEST_F(PathHelpersTest, ExpandLocalDrivesTakesQuotedPathsAndNamesAsTheyStand)
{
    MakeFile("d/a.txt");
    MakeFile("d/semi;*.txt");
    MakeFile("d/-rf");
    MakeFile("d/*.txt");
    MakeFile("d;x/b.txt");
    MakeFile("d/say \"hi\".txt");

    const ExpandCase cases[] = {
        {"\"@/d\";\"-rf\";\"semi;*.txt\"", "@/d/", "\"-rf\";\"semi;*.txt\""},
        {"\"@/d/\";\"a;b.txt\"", "@/d/", "\"a;b.txt\""},
        {"\"@/d\";*.*", "@/d/", "*.*"},
        {"\"@/d\";*", "@/d/", "*"},
        // A quoted file alone: its folder, and its name quoted, never read as a mask.
        {"\"@/d/*.txt\"", "@/d/", "\"*.txt\""},
        {"\"@/d/semi;*.txt\"", "@/d/", "\"semi;*.txt\""},
        {"\"@/d/-rf\"", "@/d/", "\"-rf\""},
        {"\"@/d/say \"\"hi\"\".txt\"", "@/d/", "\"say \"\"hi\"\".txt\""},
        // A quoted folder with ";" or "*" in its name, or one that is not there.
        {"\"@/d;x\"", "@/d;x/", "*"},
        {"\"@/d*\"", "@/d*/", "*"},
        {"\"d\";\"a.txt\"", "@/d/", "\"a.txt\""},
        {"\"@/missing\"", "@/missing/", "*"},
        // Unquoted values read as they always did.
        {"@/d;semi;*.txt", "@/d/", "semi;*.txt"},
        {"@/d/*.txt", "@/d/", "*.txt"},
    };
    for (const ExpandCase& c : cases) {
        wxString path = WithRoot(c.value, Root());
        wxString mask = "old";
        ExpandLocalDrives(path, mask);
        EXPECT_EQ(WithRoot(c.path, Root()), path) << c.value;
        EXPECT_EQ(wxString(c.mask), mask) << c.value;
    }
}
