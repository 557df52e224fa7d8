// The update check as the user meets it: a scripted stand-in for the library answers, the message
// boxes are the toolkit's own (answered here), and the mail link is caught instead of opened.
#include "app/UpdateCheckCaller.h"
#include "platform/ProgramDir.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textfile.h>

#include <cstdlib>
#include <vector>

using namespace qmtest;

namespace {

// Drives the update check with its outside dependencies replaced through UpdateCheckHooks, then
// compares three records: the log the fake library writes, the boxes shown and the links opened.
// SetUp fills the configuration and the hooks, Run sets the fake's script and answers the dialogs,
// and the tests read the records afterwards. The log is also the fake's position in its script, so
// a test that runs a second script has to remove the log first. One test uses the default hooks
// and the real library instead, and the last group calls the mail text functions directly, without
// the fixture.
const char kPrimary[] = "http://one.example/versions/";
const char kFallback[] = "https://two.example/versions/";
const char kDesk[] = "updates@example.org";
const char kProgram[] = "/opt/Quillmark/Quillmark64";
const char kQuestion[] = "A new version is now available!\nWould you like to request it?";
const char kCouldNotDownload[] = "Could not download configuration information!\nPlease try again later!";

// A copy of what a box showed, taken while it was open. The style tells a question (wxYES_NO) from
// a plain notice (wxOK).
struct ShownBox {
    wxString message;
    wxString caption;
    long style;
};

// GoogleTest builds a new fixture for each test, so m_boxes and m_opened start empty. Inside a
// test they pile up over several runs unless they are cleared.
class UpdateCheckCallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display name belongs to the whole process and turns up in box captions and in the
        // mail, so the old one is kept for TearDown to put back.
        m_previousName = wxTheApp->GetAppDisplayName();
        wxTheApp->SetAppDisplayName("Quillmark");
        m_config.Config().Write(kUpdateUrlKey, kPrimary);
        m_config.Config().Write(kUpdateUrlFallbackKey, kFallback);
        m_config.Config().Write(kUpdateMailAddressKey, kDesk);
        // Only the path is set here. The fake creates the file at its first call, and until then
        // it counts zero lines and Calls() returns nothing.
        m_log = MakeTempFolder("updatecheck") + "/calls.log";
        // The fake is loaded into this process and reads its settings with getenv. setenv copies
        // the text, so the temporary UTF-8 buffer may end with this statement.
        setenv("QM_FAKE_NOVAPROBE_LOG", m_log.utf8_str(), 1);

        // Starting from the defaults leaves messageBox as it is, so the toolkit's own dialogs
        // appear and ModalAnswerer can answer them.
        m_hooks = DefaultUpdateCheckHooks();
        m_hooks.libraryPath = [] { return wxString(QM_FAKE_NOVAPROBE); };
        m_hooks.programPath = [] { return wxString(kProgram); };
        m_hooks.ownerName = [] { return wxString("Ada Lovelace"); };
        // Keeps the link instead of opening it; returning true reports that the opening worked.
        m_hooks.openUrl = [this](const wxString& url) {
            m_opened.push_back(url);
            return true;
        };
    }

    void TearDown() override
    {
        // Environment variables outlive the fixture, so both are removed here, including the one
        // set by Run.
        unsetenv("QM_FAKE_NOVAPROBE_LOG");
        unsetenv("QM_FAKE_NOVAPROBE_SCRIPT");
        wxTheApp->SetAppDisplayName(m_previousName);
    }

    // Runs the command with the library answering from script; a question gets the answer given.
    void Run(const char* script, int answer = wxID_YES)
    {
        // Setting a script does not rewind it: the fake picks its answer by the number of lines in
        // the log. With two lines left from an earlier run, a script of one answer is already past
        // its end and gives -1.
        setenv("QM_FAKE_NOVAPROBE_SCRIPT", script, 1);
        // Has to exist before RunUpdateCheck is called, because a modal box would otherwise wait
        // for a user. It answers only until Run returns.
        ModalAnswerer answerer([&](wxDialog* dialog) {
            auto* box = dynamic_cast<wxMessageDialog*>(dialog);
            // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda must
            // return an int. The check below then keeps the null pointer from being used.
            EXPECT_NE(box, nullptr);
            if (!box)
                return int(wxID_CANCEL);
            m_boxes.push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle()});
            // Only a box with Yes and No gets the test's answer; a notice is closed with OK. The
            // int casts give all returns one type, which the lambda's deduced return type
            // requires.
            return (box->GetMessageDialogStyle() & wxYES_NO) ? answer : int(wxID_OK);
        });
        RunUpdateCheck(m_hooks);
    }

    // One line per call of the library: prefix, program, download flag.
    std::vector<wxString> Calls() const
    {
        std::vector<wxString> lines;
        wxTextFile file;
        // A missing log is an ordinary result, meaning that no call was made, so the file is
        // looked for before it is opened.
        if (wxFileExists(m_log) && file.Open(m_log, wxConvUTF8))
            for (size_t i = 0; i < file.GetLineCount(); ++i)
                lines.push_back(file[i]);
        return lines;
    }

    // The line the fake logs for one call. The last field is the download flag, expected to be
    // false: the check only asks for the versions.
    static wxString Call(const wxString& prefix) { return prefix + "\t" + kProgram + "\tfalse"; }

    ScopedTestConfig m_config;
    UpdateCheckHooks m_hooks;
    wxString m_log;
    wxString m_previousName;
    std::vector<ShownBox> m_boxes;
    std::vector<wxString> m_opened;
};

} // namespace

TEST_F(UpdateCheckCallerTest, NoAnswerFromThePrimaryAsksTheFallbackOnce)
{
    for (const char* script : {"1;0:1.4.2.7:2.0.1.0", "2;0:1.4.2.7:2.0.1.0", "3;0:1.4.2.7:2.0.1.0"}) {
        SCOPED_TRACE(script);
        // Takes the fake back to its first answer. With the two lines of the previous script still
        // there, the next one would start past its end.
        wxRemoveFile(m_log);
        m_boxes.clear();
        m_opened.clear();
        Run(script);
        EXPECT_EQ(Calls(), (std::vector<wxString>{Call(kPrimary), Call(kFallback)}));
        // The newer version found on the fallback: one question, no error box.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].message, kQuestion);
        EXPECT_EQ(m_boxes[0].caption, "Quillmark");
        EXPECT_TRUE(m_boxes[0].style & wxYES_NO);
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(
            m_opened[0],
            "mailto:updates@example.org?body=Hello!%0D%0A%0D%0AI%20have%20Quillmark%20version%201.4.2%20"
            "and%20I'd%20like%20to%20update%20to%20version%202.0.1.%0D%0A%0D%0ACan%20you%20help%20me%3F"
            "%0D%0A%0D%0AThank%20you!%0D%0A%0D%0AAda%20Lovelace%0D%0A&subject=Quillmark%20Updates");
    }
}

TEST_F(UpdateCheckCallerTest, EachOutcomeAndWhatTheUserSees)
{
    const wxString upToDate = "Quillmark is up to date!";
    struct Case {
        const char* script;
        // One call when the primary's answer settles the check, two when it is 1, 2 or 3. The
        // fallback's answer is final: "1;3" stops after two calls although 3 from the primary
        // would have led on.
        size_t calls;
        wxString message; // the one box shown
    };
    const Case cases[] = {
        {"6", 1, upToDate},
        {"5", 1, kCouldNotDownload}, // the installed version is unreadable: no other server helps
        {"4", 1, kCouldNotDownload},
        {"7", 1, kCouldNotDownload},
        {"-1", 1, kCouldNotDownload}, // a result the library does not define
        {"1;6", 2, upToDate},
        {"2;1", 2, kCouldNotDownload},
        {"3;5", 2, kCouldNotDownload},
        {"1;3", 2, kCouldNotDownload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        wxRemoveFile(m_log);
        m_boxes.clear();
        Run(c.script);
        // The count matters beside the message: a call past the script's end gets -1, which shows
        // the same error box as a real failure.
        EXPECT_EQ(Calls().size(), c.calls);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].message, c.message);
        EXPECT_EQ(m_boxes[0].caption, "Quillmark");
        EXPECT_TRUE(m_boxes[0].style & wxOK);
        EXPECT_FALSE(m_boxes[0].style & wxYES_NO);
        // The links are not cleared in this loop, so this also covers the cases before.
        EXPECT_TRUE(m_opened.empty());
    }
}

TEST_F(UpdateCheckCallerTest, DeclinedRequestOpensNothing)
{
    Run("0:1.0.0.0:1.1.0.0", wxID_NO);
    EXPECT_EQ(Calls().size(), 1u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].message, kQuestion);
    EXPECT_TRUE(m_opened.empty());

    const int installed[4] = {0, 0, 0, 1}, available[4] = {0, 0, 1, 1};
    // The messageBox hook answers with wxYES, wxNO or wxCANCEL, as wxMessageBox does, not with the
    // wxID_ values that end a dialog. Anything but Yes must open nothing and return false.
    for (const int answer : {wxNO, wxCANCEL}) {
        m_hooks.messageBox = [answer](const wxString&, const wxString&, long) { return answer; };
        EXPECT_FALSE(RequestUpdateByMail(installed, available, m_hooks));
    }
    EXPECT_TRUE(m_opened.empty());
    // The same call with Yes opens one link, which shows that the answer alone held it back
    // before.
    m_hooks.messageBox = [](const wxString&, const wxString&, long) { return int(wxYES); };
    EXPECT_TRUE(RequestUpdateByMail(installed, available, m_hooks));
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(UpdateCheckCallerTest, EmptySettingsStillReachTheLibrary)
{
    // Removes the addresses SetUp wrote, so the check has to work with missing keys.
    m_config.Config().DeleteAll();
    Run("2;2");
    // Without addresses the library cannot open anything, and the user is told the check failed.
    EXPECT_EQ(Calls(), (std::vector<wxString>{Call(""), Call("")}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].message, kCouldNotDownload);

    // No mail address: the mail program opens with the recipient left for the user to fill in.
    m_boxes.clear();
    // The two calls above left two lines in the log; without this the script's only answer would
    // be skipped.
    wxRemoveFile(m_log);
    Run("0:1.0.0.0:2.0.0.0");
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_opened[0].StartsWith("mailto:?body=Hello!%0D%0A"));
}

TEST_F(UpdateCheckCallerTest, ProgramPathAndNonAsciiReachTheLibraryWhole)
{
    // The path travels as wide characters to the library, and the fake writes it back as UTF-8. A
    // lossy conversion on the way would change the logged line.
    m_hooks.programPath = [] { return wxString::FromUTF8("/home/jos\xC3\xA9/bin/Quillmark64"); };
    m_config.Config().Write(kUpdateUrlKey, wxString::FromUTF8("http://\xC3\xBC.example/versions/"));
    Run("6");
    EXPECT_EQ(Calls(), (std::vector<wxString>{wxString::FromUTF8(
                           "http://\xC3\xBC.example/versions/\t/home/jos\xC3\xA9/bin/Quillmark64\tfalse")}));

    // Without a path of its own the library looks at the running program.
    wxRemoveFile(m_log);
    // An empty path has to arrive as a null pointer, which the fake logs as "(null)", while an
    // empty address arrives as an empty string.
    m_hooks.programPath = [] { return wxString(); };
    Run("6");
    EXPECT_EQ(Calls(), (std::vector<wxString>{
                           wxString::FromUTF8("http://\xC3\xBC.example/versions/\t(null)\tfalse")}));
}

TEST_F(UpdateCheckCallerTest, MissingLibraryOrExportShowsNothing)
{
    const wxString relative = [] {
        wxFileName name(QM_FAKE_NOVAPROBE);
        name.MakeRelativeTo(wxGetCwd());
        return name.GetFullPath();
    }();
    // These two checks make the relative case meaningful: the path really is relative, and it
    // leads to an existing file, so a refusal can only come from its form.
    ASSERT_FALSE(relative.StartsWith("/"));
    ASSERT_TRUE(wxFileExists(relative));
    const wxString paths[] = {
        MakeTempFolder("nolib") + "/libNovaprobe64.so", // not there
        QM_FAKE_NOVAPROBE_NOEXPORT,                     // there, without the export
        relative,                                       // there, but only an absolute path is ever loaded
        "",
    };
    for (const wxString& path : paths) {
        SCOPED_TRACE(path.utf8_string());
        m_hooks.libraryPath = [path] { return path; };
        EXPECT_FALSE(IsUpdateCheckAvailable(m_hooks));
        // This script would bring up the question and open a link if the fake were loaded, so
        // empty records show that no library was called.
        Run("0:1.0.0.0:2.0.0.0");
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_TRUE(m_opened.empty());
        EXPECT_TRUE(Calls().empty());
    }

    m_hooks.libraryPath = [] { return wxString(QM_FAKE_NOVAPROBE); };
    EXPECT_TRUE(IsUpdateCheckAvailable(m_hooks));
    EXPECT_TRUE(Calls().empty()); // looking for it checks nothing
}

TEST_F(UpdateCheckCallerTest, TheRealLibraryBesideTheProgram)
{
    const UpdateCheckHooks hooks = DefaultUpdateCheckHooks();
    EXPECT_EQ(hooks.libraryPath(), GetProgramDir() + "/libNovaprobe64.so");
    EXPECT_TRUE(hooks.programPath().StartsWith(GetProgramDir() + "/"));
    EXPECT_TRUE(IsUpdateCheckAvailable());

    // Addresses that are not http or https: the library refuses them without touching the network.
    m_config.Config().Write(kUpdateUrlKey, "ftp://one.example/versions/");
    m_config.Config().Write(kUpdateUrlFallbackKey, "");
    std::vector<wxString> messages;
    // Run would use the fixture's hooks, so this test answers the boxes itself and calls
    // RunUpdateCheck with its defaults.
    ModalAnswerer answerer([&](wxDialog* dialog) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage());
        return int(wxID_OK);
    });
    RunUpdateCheck();
    // Exactly one box for the whole check, although neither address can be used.
    EXPECT_EQ(messages, (std::vector<wxString>{kCouldNotDownload}));
}

TEST(UpdateCheckCallerMail, VersionsAreTheFirstThreeParts)
{
    // Element 3 is printed first and element 0 is left out: {4, 3, 2, 1} gives 1.2.3. Parts may
    // have several digits and zeros are kept, as in 10.12.0.
    const int a[4] = {4, 3, 2, 1}, b[4] = {0, 0, 5, 2}, c[4] = {9, 0, 12, 10};
    EXPECT_EQ(FormatUpdateVersion(a), "1.2.3");
    EXPECT_EQ(FormatUpdateVersion(b), "2.5.0");
    EXPECT_EQ(FormatUpdateVersion(c), "10.12.0");
}

TEST(UpdateCheckCallerMail, BodyAddsOnlyAPersonsName)
{
    const int installed[4] = {0, 9, 4, 2}, available[4] = {0, 0, 5, 2};
    const wxString base =
        "Hello!\n\nI have Quillmark version 2.4.9 and I'd like to update to version 2.5.0.\n\n"
        "Can you help me?\n\nThank you!\n\n";
    // Neither an empty name nor "root" is added, so the body ends after the thanks. A person's
    // name adds one more line with its own line end.
    EXPECT_EQ(MakeUpdateMailBody("Quillmark", installed, available, "root"), base);
    EXPECT_EQ(MakeUpdateMailBody("Quillmark", installed, available, ""), base);
    EXPECT_EQ(MakeUpdateMailBody("Quillmark", installed, available, "Ada Lovelace"), base + "Ada Lovelace\n");
}

// Escaping as a mailto address needs it: only letters, digits and "-._~!$'()*+,;:@" stay, line ends
// become CR LF.
TEST(UpdateCheckCallerMail, BodyEscaping)
{
    struct Case {
        const char* utf8;
        const char* escaped;
    };
    // A CR LF pair counts as one line end, and a lone CR or LF as one each: "\r\r\n\n" is CR, CR
    // LF, LF and gives three. The literal with the accented name is split after \xB1 because the
    // following "e" is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"100%", "100%25"},
        {"%0a", "%250a"}, // an escape already in the text is sent as typed
        {"a\r\nb", "a%0D%0Ab"},
        {"a\nb", "a%0D%0Ab"},
        {"a\rb", "a%0D%0Ab"},
        {"\r\r\n\n", "%0D%0A%0D%0A%0D%0A"},
        {"?<=>&", "%3F%3C%3D%3E%26"},
        {"a=1&b=<2>?", "a%3D1%26b%3D%3C2%3E%3F"},
        // Every blank is escaped: a strict mail program ends the body at the first one.
        {"Hello, I'd like it!", "Hello,%20I'd%20like%20it!"},
        {"  ", "%20%20"},
        {"a/b#c[d]\"e\\f{g}|h^i`j", "a%2Fb%23c%5Bd%5D%22e%5Cf%7Bg%7D%7Ch%5Ei%60j"},
        {"-._~!$'()*+,;:@", "-._~!$'()*+,;:@"},
        {"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
         "ez",
         "Jos%C3%A9%20N%C3%BA%C3%B1ez"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        {"Room #4", "Room%20%234"},
        {"a\tb\x7F", "a%09b%7F"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(EscapeUpdateMailBody(wxString::FromUTF8(c.utf8)), c.escaped);
    }
}

// The whole link: address, body and subject each escaped, the body before the subject, no empty
// field.
TEST(UpdateCheckCallerMail, LinkPutsTheBodyBeforeTheSubject)
{
    const int installed[4] = {0, 0, 0, 1}, available[4] = {0, 0, 1, 1};
    const wxString body = MakeUpdateMailBody("Quillmark", installed, available,
                                             wxString::FromUTF8("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
                                                                "ez"));
    // The body is escaped before the call and goes in unchanged, while the address and the program
    // name are escaped inside. Escaping the body twice would turn %20 into %2520.
    EXPECT_EQ(
        MakeUpdateMailLink("desk@example.org", EscapeUpdateMailBody(body), "Quillmark"),
        "mailto:desk@example.org?body=Hello!%0D%0A%0D%0AI%20have%20Quillmark%20version%201.0.0%20and%20"
        "I'd%20like%20to%20update%20to%20version%201.1.0.%0D%0A%0D%0ACan%20you%20help%20me%3F%0D%0A%0D%0A"
        "Thank%20you!%0D%0A%0D%0AJos%C3%A9%20N%C3%BA%C3%B1ez%0D%0A&subject=Quillmark%20Updates");

    struct Case {
        const char* address;
        const char* body;
        const char* app;
        const char* link;
    };
    const Case cases[] = {
        {"desk@example.org", "", "Quillmark", "mailto:desk@example.org?body=&subject=Quillmark%20Updates"},
        {"a@x.org,b@y.org", "x", "Q", "mailto:a@x.org,b@y.org?body=x&subject=Q%20Updates"},
        // An address or a name holding a field's delimiters cannot add or end a field.
        {"desk@example.org?cc=boss@example.org", "x", "Q",
         "mailto:desk@example.org%3Fcc%3Dboss@example.org?body=x&subject=Q%20Updates"},
        {"desk@example.org", "x", "Q&A #1", "mailto:desk@example.org?body=x&subject=Q%26A%20%231%20Updates"},
        {"", "x", "Q", "mailto:?body=x&subject=Q%20Updates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(MakeUpdateMailLink(c.address, EscapeUpdateMailBody(wxString::FromUTF8(c.body)), c.app),
                  c.link);
    }
}
