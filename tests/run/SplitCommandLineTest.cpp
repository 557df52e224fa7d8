/*
 * Tests the two steps that turn a viewer command line into a program and its arguments: finding
 * the program in the line, then splitting the rest and filling in its placeholders. The table
 * tests check each step alone. The last test chains them, starts a script without a shell and
 * compares the arguments the script recorded with those expected.
 */
#include "run/SplitCommandLine.h"

#include "run/PathHelpersFixture.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The last three fields are expectations: the two output strings and the return value. A row can
// expect false and still name a program.
struct SplitCase {
    const char* line; // "@" stands for the test's root folder
    const char* program;
    const char* arguments;
    bool exists;
};

wxString WithRoot(const char* text, const wxString& root)
{
    wxString out = text;
    out.Replace("@", root);
    return out;
}

// Runs argv without a shell and returns the arguments the program received.
std::vector<std::string> RunAndCollectArguments(const std::vector<wxString>& argv,
                                                const std::filesystem::path& output)
{
    std::vector<std::string> storage;
    for (const wxString& argument : argv)
        storage.push_back(std::string(argument.fn_str()));
    // Pointers are taken only once storage is complete, because growing that vector could move
    // short strings and leave earlier pointers dangling.
    std::vector<char*> pointers;
    for (std::string& argument : storage)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn does no PATH search, so argv[0] has to be a path. A failed start gives an empty
    // list.
    if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return {};
    int status = 0;
    // The script must have ended before its output file is read.
    waitpid(child, &status, 0);

    std::ifstream in(output, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> received;
    size_t start = 0;
    // Each NUL ends one argument, so two in a row yield an empty argument instead of being
    // skipped.
    for (size_t nul = all.find('\0'); nul != std::string::npos; nul = all.find('\0', start)) {
        received.push_back(all.substr(start, nul - start));
        start = nul + 1;
    }
    return received;
}

// Writes its arguments to "received" in the script's own folder, each followed by NUL, a byte no
// argument can contain.
const char kArgumentRecorder[] = "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/received\"\n";

} // namespace

TEST_F(PathHelpersTest, SplitCommandLineFindsTheProgram)
{
    MakeFile("my viewer/v", kArgumentRecorder, true);
    MakeFile("bin/qmview", kArgumentRecorder, true);
    MakeFile("bin/notexec", "data");
    // PATH is replaced, not extended, so bare names can only be found in this bin folder.
    setenv("PATH", (m_root.string() + "/bin").c_str(), 1);

    const SplitCase cases[] = {
        {"\"@/my viewer/v\" -r %PATH%", "@/my viewer/v", "-r %PATH%", true},
        {"\"@/my viewer/v\"", "@/my viewer/v", "", true},
        {"\"@/my viewer/v\"-r", "@/my viewer/v", "-r", true},
        {"@/my viewer/v -r  x", "@/my viewer/v", "-r  x", true}, // unquoted blank in a folder name
        {"  @/my viewer/v  ", "@/my viewer/v", "", true},
        {"@/none dir/v -r", "@/none", "dir/v -r", false}, // no prefix names a file: first blank
        {"qmview", "@/bin/qmview", "", true},             // a bare name is found on PATH
        {"qmview +%LINE% %PATH%", "@/bin/qmview", "+%LINE% %PATH%", true},
        {"\"qmview\" %PATH%", "@/bin/qmview", "%PATH%", true},
        {"notexec", "", "", false}, // not a program
        {"nosuchprogram", "", "", false},
        {"nosuchprogram -x", "nosuchprogram", "-x", false},
        {"\"unterminated -x", "\"unterminated", "-x", false},
        {"", "", "", false},
    };
    for (const SplitCase& c : cases) {
        // Starting from "old" shows that the outputs are overwritten even when the call returns
        // false.
        wxString program = "old";
        wxString arguments = "old";
        EXPECT_EQ(c.exists, SplitCommandLine(WithRoot(c.line, Root()), program, arguments)) << c.line;
        EXPECT_EQ(WithRoot(c.program, Root()), program) << c.line;
        EXPECT_EQ(wxString(c.arguments), arguments) << c.line;
    }
}

TEST(SplitCommandArguments, FillsPlaceholdersInsideEachArgument)
{
    // The path holds quotes, blanks and the text %LINE%. It still comes out as one argument with
    // %LINE% unchanged, so inserted values are neither split nor expanded again.
    const std::vector<CommandPlaceholder> placeholders = {
        {"%LINE%", "12"},
        {"%PATH%", "/t/a \"b\" 'c' %LINE%.txt"},
    };
    const struct {
        const char* arguments;
        std::vector<wxString> expected;
    } cases[] = {
        {"-n%LINE% \"%PATH%\"", {"-n12", "/t/a \"b\" 'c' %LINE%.txt"}},
        {"'%path%' %Line%", {"/t/a \"b\" 'c' %LINE%.txt", "12"}},
        {"%PATH%", {"/t/a \"b\" 'c' %LINE%.txt"}},
        {"a\\ b \"c d\" 'e f' \"\"", {"a b", "c d", "e f", ""}},
        {"%PAGE%", {"%PAGE%"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SplitCommandArguments(c.arguments, placeholders)) << c.arguments;
}

TEST_F(PathHelpersTest, ViewerReceivesAHostileFileNameAsOneArgument)
{
    const std::filesystem::path viewer = MakeFile("my viewer/v", kArgumentRecorder, true);
    // Inserted before splitting, the quote in this name would end the quoted argument and make
    // --evil a separate one.
    const std::filesystem::path file = MakeFile("a\" --evil \"b.txt");

    wxString program, arguments;
    ASSERT_TRUE(
        SplitCommandLine(WithRoot("\"@/my viewer/v\" -n%LINE% \"%PATH%\"", Root()), program, arguments));
    std::vector<wxString> argv = {program};
    for (const wxString& argument :
         SplitCommandArguments(arguments, {{"%LINE%", "3"}, {"%PATH%", wxString(file.string())}}))
        argv.push_back(argument);

    const std::vector<std::string> received = RunAndCollectArguments(argv, viewer.parent_path() / "received");
    EXPECT_EQ((std::vector<std::string>{"-n3", file.string()}), received);
}
