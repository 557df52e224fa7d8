/*
 * Turns command templates into argument lists and running programs, mostly by starting real
 * processes and comparing what they received. The recorders stand at different paths but are given
 * one output file, which is reset before a start and waited for after it; where nothing may start,
 * its absence is the proof. The working folder and PATH belong to the whole test process, so the
 * fixture saves both and restores them after each test. The end of a watched program is reported
 * through the GLib main context, which the test has to run itself.
 */
#include "platform/Launcher.h"

#include "platform/ArgumentRecorder.h"
#include "platform/FileInfo.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/filename.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using qmtest::ArgumentRecorder;

namespace {

namespace fs = std::filesystem;

// A fresh folder that is also the working folder, with a recorder whose own folder name holds a blank
// and a quote; PATH and the working folder are given back afterwards.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedCwd = fs::current_path();
        if (const char* path = std::getenv("PATH"))
            m_savedPath = path;
        std::string pattern = (fs::temp_directory_path() / "qm-launch-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        // Links in the temporary path are resolved, so m_root is the same path that the system
        // reports for the working folder.
        m_root = fs::canonical(pattern);
        fs::current_path(m_root);
        fs::create_directories(m_root / "Viewer's dir");
        m_recorder = std::make_unique<ArgumentRecorder>((m_root / "Viewer's dir" / "rec").string(),
                                                        (m_root / "received").string());
    }

    void TearDown() override
    {
        // The working folder is left before it is removed. The error code keeps a failed removal
        // from throwing out of the tear-down.
        fs::current_path(m_savedCwd);
        setenv("PATH", m_savedPath.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    wxString Recorder() const { return PathFromBytes(m_recorder->Script()); }
    wxString Root() const { return PathFromBytes(m_root.string()); }

    // Starts the template and returns what the recorder received, without its own path.
    std::vector<std::string> Run(const wxString& commandTemplate,
                                 const std::vector<CommandPlaceholder>& placeholders,
                                 const wxString& fileWhenNoArguments = wxString())
    {
        m_recorder->Reset();
        wxString reason;
        // EXPECT and not ASSERT, because an ASSERT cannot return from a function that has a
        // result.
        EXPECT_TRUE(StartCommand(commandTemplate, placeholders, fileWhenNoArguments, &reason))
            << commandTemplate << ": " << reason;
        std::vector<std::string> received = m_recorder->Wait();
        EXPECT_FALSE(received.empty()) << commandTemplate << ": the program did not run";
        // The first entry is the program's own path. It is checked and dropped, so callers list
        // arguments only; the test for emptiness comes first because front() needs an element.
        if (!received.empty()) {
            EXPECT_EQ(m_recorder->Script(), received.front());
            received.erase(received.begin());
        }
        return received;
    }

    fs::path m_root;
    std::unique_ptr<ArgumentRecorder> m_recorder;

private:
    fs::path m_savedCwd;
    std::string m_savedPath;
};

} // namespace

TEST_F(LauncherTest, HostileFileNamesArriveAsExactlyOneArgument)
{
    const char* const names[] = {
        "a\"b.txt",
        "it's.txt",
        "$(touch pwned).txt",
        "two  blanks .txt",
        "line\nbreak.txt",
        "%LINE% and %PATH%.txt",
        "`touch pwned`;|&<>*?~{a,b}.txt",
        "back\\slash\\",
        "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt",
    };
    std::vector<wxString> values;
    for (const char* name : names)
        values.push_back(Root() + "/" + wxString::FromUTF8(name));
    values.push_back("-rf");      // a leading "-" as the whole argument
    values.push_back("--help ."); // and with a blank after it
    values.push_back("");         // an empty value stays an (empty) argument

    // "@" in an expected argument stands for the value put in for %PATH%.
    const struct {
        const char* arguments;
        std::vector<std::string> expected;
    } templates[] = {
        {"\"%path%\" --line=%line%", {"@", "--line=7"}},
        {"%PATH% --line=%LINE%", {"@", "--line=7"}},
        {"'%Path%' -n%line%x", {"@", "-n7x"}},
        {"--file=%path%", {"--file=@"}},
    };
    // Each of the four templates meets each of the twelve values. With "--file=%path%" and the
    // value "-rf", the program must receive the single argument "--file=-rf".
    for (const auto& t : templates) {
        for (const wxString& value : values) {
            std::vector<std::string> expected = t.expected;
            for (std::string& argument : expected)
                if (const size_t at = argument.find('@'); at != std::string::npos)
                    argument.replace(at, 1, PathToBytes(value));
            // The template is quoted in different ways on purpose: a value put in before the split
            // would end the quotes with its own quote character, or fall apart at its blanks.
            const wxString commandTemplate = "\"" + Recorder() + "\" " + t.arguments;
            // One of the names contains %LINE% and %PATH% itself. It has to arrive unchanged;
            // going over filled-in text again would put the 7 into the file name.
            EXPECT_EQ(expected, Run(commandTemplate, {{"%LINE%", "7"}, {"%PATH%", value}}))
                << t.arguments << " with " << value;
        }
    }
    // The working folder is m_root, so a touch run by a shell would have left its file here.
    EXPECT_FALSE(fs::exists(m_root / "pwned")) << "a shell ran somewhere";
}

TEST_F(LauncherTest, AViewerAloneGetsTheFileAsItsOnlyArgument)
{
    const wxString file = Root() + "/my file's name.txt";
    // Unquoted: the blank in the folder name is bridged because the program file exists.
    EXPECT_EQ(std::vector<std::string>{PathToBytes(file)}, Run(Recorder(), {}, file));
    EXPECT_EQ(std::vector<std::string>{PathToBytes(file)}, Run("\"" + Recorder() + "\"", {}, file));
    // Arguments in the template: the file goes only where a placeholder puts it.
    EXPECT_EQ(std::vector<std::string>{"-x"}, Run("\"" + Recorder() + "\" -x", {{"%PATH%", file}}, file));
    // With no file given, nothing is added, not even an empty argument.
    EXPECT_EQ(std::vector<std::string>{}, Run(Recorder(), {}));
}

TEST_F(LauncherTest, ABareProgramNameIsFoundOnThePathOnly)
{
    fs::create_directories(m_root / "bin");
    // It writes to the same output file as m_recorder, whose Reset and Wait therefore serve for
    // this program too.
    ArgumentRecorder onPath((m_root / "bin" / "qm-viewer").string(), (m_root / "received").string());
    setenv("PATH", (m_root.string() + "/bin:/usr/bin:/bin").c_str(), 1);

    EXPECT_EQ(wxString(onPath.Script()), FindProgramOnPath("qm-viewer"));
    m_recorder->Reset();
    ASSERT_TRUE(StartCommand("qm-viewer +%line% %path%", {{"%LINE%", "3"}, {"%PATH%", "x y"}}));
    // The expected list begins with the full path, which shows that the bare name was resolved
    // through PATH. "x y" stays one argument although its placeholder is not quoted.
    EXPECT_EQ((std::vector<std::string>{onPath.Script(), "+3", "x y"}), m_recorder->Wait());
    m_recorder->Reset();
    ASSERT_TRUE(StartProgram({"qm-viewer", "-a"}));
    EXPECT_EQ((std::vector<std::string>{onPath.Script(), "-a"}), m_recorder->Wait());

    // A program in the working folder is never started by its bare name, not even with "." or an
    // empty entry on PATH.
    ArgumentRecorder here((m_root / "qm-here").string(), (m_root / "received").string());
    here.Reset();
    // An empty entry in PATH traditionally means the working folder, so this value names it three
    // times: by the dot, between the two colons and after the last one.
    setenv("PATH", ".::/usr/bin:/bin:", 1);
    EXPECT_EQ(wxString(), FindProgramOnPath("qm-here"));
    wxString reason;
    EXPECT_FALSE(StartProgram({"qm-here"}, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(StartCommand("qm-here %path%", {{"%PATH%", "x"}}));
    // A recorder that had been started would have left this file.
    EXPECT_FALSE(fs::exists(m_root / "received"));
}

TEST_F(LauncherTest, WhatCannotBeStartedIsReportedAsAFailure)
{
    const fs::path plain = m_root / "plain.txt";
    // A file made by a stream gets no execute bit.
    std::ofstream(plain) << "not a program";
    fs::create_directories(m_root / "folder");

    const struct {
        const char* what;
        // In the last case the explicit length 3 keeps the NUL inside the string. A program's
        // arguments end at their first NUL, so it would have received just "a"; the start is
        // refused instead.
        std::vector<wxString> argv;
    } cases[] = {
        {"nothing", {}},
        {"an empty program", {""}},
        {"a missing file", {Root() + "/no such viewer", "x"}},
        {"a file that is not executable", {PathFromBytes(plain.string())}},
        {"a folder", {Root() + "/folder"}},
        {"an argument holding NUL", {Recorder(), wxString("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        wxString reason;
        EXPECT_FALSE(StartProgram(c.argv, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    wxString reason;
    // A file to open does not make up for a template that names no program.
    EXPECT_FALSE(StartCommand("", {}, "file", &reason));
    EXPECT_FALSE(StartCommand("no-such-viewer-anywhere %path%", {{"%PATH%", "x"}}, "", &reason));
    EXPECT_FALSE(fs::exists(m_root / "received"));
}

TEST_F(LauncherTest, BuildCommandArgvSplitsFirstAndFillsEachArgumentOnce)
{
    const wxString rec = Recorder();
    // The value of %PATH% ends in the text %END%, which must survive, while the template's own
    // %End% becomes 104 whatever its case.
    const std::vector<CommandPlaceholder> placeholders = {
        {"%START%", "100"}, {"%LENGTH%", "4"}, {"%END%", "104"}, {"%PATH%", "/t/a \"b\" %END%"}};
    const struct {
        wxString commandTemplate;
        // Added only when the template has no arguments of its own: "%START%-%END%" gives just
        // "100-104", and "/f" is left out.
        wxString lone;
        // An empty list means that there is nothing to start, either because the template is empty
        // or because its program was not found.
        std::vector<wxString> expected;
    } cases[] = {
        {"\"" + rec + "\" -s %start% -l %LENGTH% -e %End% \"%PATH%\"",
         "",
         {rec, "-s", "100", "-l", "4", "-e", "104", "/t/a \"b\" %END%"}},
        {"\"" + rec + "\" %START%-%END%", "/f", {rec, "100-104"}},
        {"\"" + rec + "\"", "/f", {rec, "/f"}},
        {"\"" + rec + "\"", "", {rec}},
        {rec + " 'a b' \"c d\" e\\ f", "", {rec, "a b", "c d", "e f"}},
        {"", "/f", {}},
        {"no-such-viewer-anywhere", "/f", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, BuildCommandArgv(c.commandTemplate, placeholders, c.lone)) << c.commandTemplate;
}

TEST_F(LauncherTest, AWatchedProgramReportsHowItEnded)
{
    // Exit status and signal exclude each other here: the shell that sends SIGTERM to itself is
    // expected with status 0 and the signal set.
    const struct {
        const char* script;
        int exitStatus;
        int signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"kill -TERM $$", 0, SIGTERM},
    };
    for (const auto& c : cases) {
        int calls = 0;
        ProgramEnd end;
        wxString reason;
        ASSERT_TRUE(StartProgram({"/bin/sh", "-c", c.script}, &reason, [&](const ProgramEnd& ended) {
            ++calls;
            end = ended;
        })) << reason;
        // A report that never comes fails the test after ten seconds instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
            // Nothing else runs the default context in this test. FALSE keeps the call from
            // blocking, so pending events are handled until none is left, and then the loop sleeps
            // briefly.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The report must come once; end holds only default values until then.
        ASSERT_EQ(calls, 1) << c.script;
        EXPECT_EQ(c.exitStatus, end.exitStatus) << c.script;
        EXPECT_EQ(c.signal, end.signal) << c.script;
        // Either a nonzero status or a signal counts as failure: "exit 3" and the killed shell
        // fail, "exit 0" does not.
        EXPECT_EQ(c.exitStatus != 0 || c.signal != 0, end.Failed()) << c.script;
        EXPECT_GE(end.running.count(), 0) << c.script;
    }

    // A program that could not be started has no end to report.
    int calls = 0;
    wxString reason;
    EXPECT_FALSE(StartProgram({Root() + "/no such viewer"}, &reason, [&](const ProgramEnd&) { ++calls; }));
    // Pending events are handled first, so a report wrongly queued for the failed start would be
    // counted before the check.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(calls, 0);
}
