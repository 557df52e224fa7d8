// The desktop's associations, opening with the usual program and showing a file in the file manager,
// against a desktop set up for the test: its own data and configuration folders (a MIME package, desktop
// entries and mimeapps.list naming a recorder script) and its own session bus, on which a test may play
// the file manager.
#include "platform/Associations.h"

#include "platform/ArgumentRecorder.h"
#include "platform/FileInfo.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using qmtest::ArgumentRecorder;

namespace {

namespace fs = std::filesystem;

// Five made-up types, each tied to one file extension. The desktop entries written in
// SetUpTestSuite refer to them by type name, so the two must be changed together. The orphan type
// gets no entry on purpose: it is the known kind of file that nothing opens.
const char kMimePackage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quillmark-test"><comment>test document</comment><glob pattern="*.qmzz"/></mime-type>
  <mime-type type="application/x-quillmark-bare"><comment>test document</comment><glob pattern="*.qmbare"/></mime-type>
  <mime-type type="application/x-quillmark-orphan"><comment>test document</comment><glob pattern="*.qmorphan"/></mime-type>
  <mime-type type="application/x-quillmark-term"><comment>test document</comment><glob pattern="*.qmterm"/></mime-type>
  <mime-type type="application/x-quillmark-fail"><comment>test document</comment><glob pattern="*.qmfail"/></mime-type>
</mime-info>
)";

// The argument types here, a string array and a string, must agree with the format that
// OnMethodCall unpacks. Serve registers the first interface of this node, so another one must not
// be put before it.
const char kFileManagerInterface[] = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Creates missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the whole text is written before a program started next can read it.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The text in more follows the MimeType line with no new group header, so its keys, such as
// Terminal=true, still belong to the desktop entry. NoDisplay keeps the entry out of menus without
// taking away its associations.
std::string DesktopEntry(const std::string& exec, const std::string& mimeTypes, const std::string& more = "")
{
    return "[Desktop Entry]\nType=Application\nName=Quillmark test viewer\nNoDisplay=true\nExec=" + exec +
           "\nMimeType=" + mimeTypes + "\n" + more;
}

// Runs GLib's default main context (where the ends of watched programs are reported) until done() or
// the time is up.
bool IterateUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Runs everything that is ready without blocking, then sleeps briefly so that the loop
        // does not spin. Callbacks run on the calling thread inside this call, so the variables
        // they set need no lock.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sets PATH for a while and puts the old value back.
class ScopedPath {
public:
    // setenv copies the value, so a temporary string may be passed.
    explicit ScopedPath(const std::string& value)
    {
        if (const char* path = std::getenv("PATH"))
            m_old = path;
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// The test's own session bus: a message bus with no service files, so nothing is started on demand.
class PrivateBus {
public:
    // Writes the configuration, starts the daemon and reads back the address it chose. A failure
    // is kept in m_problem instead of being thrown; SetUpTestSuite takes it over and SetUp then
    // fails each test with that text.
    explicit PrivateBus(const fs::path& folder)
    {
        const fs::path config = folder / "bus.conf";
        // The socket is made in the test's own folder. The policy lets every client own names and
        // send to any name; without it the bus would refuse the fake file manager its name.
        WriteFile(config,
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:tmpdir=" +
                      folder.string() +
                      "</listen><auth>EXTERNAL</auth>"
                      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        std::string configArg = "--config-file=" + config.string();
        char program[] = "dbus-daemon";
        // Without forking, the daemon stays the direct child, so m_pid is the process that the
        // destructor has to end.
        char noFork[] = "--nofork";
        // Descriptor 1 is the daemon's standard output, which is the pipe read below.
        char printAddress[] = "--print-address=1";
        char* argv[] = {program, configArg.data(), noFork, printAddress, nullptr};
        int out = -1;
        GError* error = nullptr;
        // The child is left unreaped for the waitpid in the destructor. Its output comes back
        // through the pipe in out, and its error output is dropped.
        if (!g_spawn_async_with_pipes(
                nullptr, argv, nullptr,
                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, &m_pid, nullptr, &out, nullptr, &error)) {
            m_problem = std::string("dbus-daemon could not be started: ") + error->message;
            g_clear_error(&error);
            return;
        }
        char c = 0;
        pollfd pfd{out, POLLIN, 0};
        // Reads byte by byte up to the newline and leaves that out of the address. The ten seconds
        // apply to each byte, not to the whole line. A timeout or an early end of output leaves c
        // as something other than a newline, which is how the check below recognises a missing or
        // cut-off address.
        while (poll(&pfd, 1, 10000) == 1 && read(out, &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out);
        if (c != '\n')
            m_problem = "dbus-daemon gave no address";
    }

    ~PrivateBus()
    {
        // m_pid stays 0 when nothing was started, and kill with 0 would signal the test program's
        // own process group. The wait after the signal keeps a zombie from remaining and makes
        // sure the daemon is gone before its folder is deleted.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            g_spawn_close_pid(m_pid);
        }
    }

    const std::string& Address() const { return m_address; }
    const std::string& Problem() const { return m_problem; }

private:
    GPid m_pid = 0;
    std::string m_address;
    std::string m_problem;
};

// A file manager on the private bus, on a thread of its own, recording every ShowItems call.
class FakeFileManager {
public:
    // Waits until Serve has reported whether it got the name, so OwnsName is final and calls can
    // be answered as soon as the object exists. The future is taken before the thread starts.
    explicit FakeFileManager(const std::string& address) : m_address(address)
    {
        std::future<bool> ready = m_ready.get_future();
        m_thread = std::thread([this] { Serve(); });
        m_owned = ready.get();
    }

    ~FakeFileManager()
    {
        // The flag is set before the wakeup: woken first, the loop could still read false and
        // block again. The context is released only after the join because the thread uses it to
        // the end.
        m_stop = true;
        g_main_context_wakeup(m_context);
        m_thread.join();
        g_main_context_unref(m_context);
    }

    bool OwnsName() const { return m_owned; }

    std::vector<std::vector<std::string>> Calls()
    {
        // Returns a copy made under the lock, since the serving thread may add a call at the same
        // time.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* manager = static_cast<FakeFileManager*>(self);
        gchar** uris = nullptr;
        const gchar* startupId = nullptr;
        // "^as" hands over a newly allocated array that must be freed with g_strfreev, while "&s"
        // only points into the parameters and must not be freed.
        g_variant_get(parameters, "(^as&s)", &uris, &startupId);
        std::vector<std::string> call;
        for (gchar** uri = uris; uri && *uri; ++uri)
            call.push_back(*uri);
        g_strfreev(uris);
        {
            // The call is recorded before the reply goes out, so a caller that waited for the
            // reply finds it in Calls. The inner block gives up the lock before replying.
            std::lock_guard<std::mutex> lock(manager->m_mutex);
            manager->m_calls.push_back(call);
        }
        EXPECT_STREQ("ShowItems", method);
        // ShowItems has no output arguments, so the reply is empty; without one the caller would
        // wait until its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void Serve()
    {
        // GDBus delivers method calls to the context that is the thread's default at registration.
        // It is pushed first so that OnMethodCall runs in the loop below, on this thread, and not
        // in the main context, which the tests do not always run.
        g_main_context_push_thread_default(m_context);
        GError* error = nullptr;
        // Opens a connection of its own instead of using the process's shared session connection,
        // so the fake file manager is a separate client of the bus, as a real one would be.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileManagerInterface, &error);
        static const GDBusInterfaceVTable vtable = {OnMethodCall, nullptr, nullptr, {}};
        guint registration = 0;
        bool owned = false;
        if (bus && node) {
            // The object is registered before the name is requested, so nobody can reach the name
            // while the object is still missing.
            registration = g_dbus_connection_register_object(
                bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this, nullptr, &error);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
            // No reply means the request failed, and owned stays false.
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned = registration != 0 && result == 1; // primary owner
                g_variant_unref(reply);
            }
        }
        g_clear_error(&error);
        // Reached on every path, including a failed connection; otherwise the constructor would
        // wait forever.
        m_ready.set_value(owned);
        // Each round blocks until there is something to do, then looks at the flag again. Without
        // the name the loop is skipped and the thread goes straight to cleaning up.
        while (owned && !m_stop)
            g_main_context_iteration(m_context, TRUE);
        // Undone in reverse order: the object is unregistered while its connection is still open.
        // Each step has its own check because the setup may have stopped halfway.
        if (registration)
            g_dbus_connection_unregister_object(bus, registration);
        if (node)
            g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(m_context);
    }

    std::string m_address;
    // Created together with the object, so it already exists when the thread starts and when the
    // destructor wakes it.
    GMainContext* m_context = g_main_context_new();
    std::promise<bool> m_ready;
    std::atomic<bool> m_stop{false};
    bool m_owned = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_calls;
};

// The desktop is set up once per test program: GLib reads the data and configuration folders once.
class DesktopTest : public ::testing::Test {
protected:
    // Nothing is asserted here. Problems are left in s_problem, or show as an empty s_root, and
    // SetUp turns them into failures of the tests.
    static void SetUpTestSuite()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-desktop-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        // Resolves symbolic links in the temporary folder's path, so the expected paths do not
        // differ from those a started program reports merely by a link.
        s_root = fs::canonical(pattern);
        const fs::path data = s_root / "data";
        const fs::path bin = s_root / "bin";
        fs::create_directories(bin);
        // The machine's own desktop files and defaults (a desktop machine has plenty, and a default for
        // folders among them) are kept out: every folder GLib reads them from is the test's.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // This folder and system-config are never created, so nothing is found there. Leaving the
        // variables unset would make GLib fall back to the machine's standard folders.
        setenv("XDG_DATA_DIRS", (s_root / "system-data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (s_root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (s_root / "system-config").c_str(), 1);
        // With a desktop named here, GLib would also look for association lists specific to that
        // desktop.
        unsetenv("XDG_CURRENT_DESKTOP");
        const char* path = std::getenv("PATH");
        // The test's programs come first, but the old PATH is kept behind them because
        // update-mime-database and dbus-daemon are still looked up there.
        setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

        s_recorder = new ArgumentRecorder((bin / "qm-recorder").string(), (s_root / "received").string());
        // Only the script on disk matters; it stays when this object goes out of scope.
        ArgumentRecorder bare((bin / "qm-bare-viewer").string(), (s_root / "received").string());
        // A terminal program, the terminals that may start it (each alone in a folder that a test makes
        // the whole PATH), and a viewer that refuses every file.
        fs::create_directories(s_root / "known-terminal");
        fs::create_directories(s_root / "named-terminal");
        // Records into a file of its own, so a test can tell the program being started directly
        // from a terminal being started with it.
        ArgumentRecorder terminalProgram((bin / "qm-terminal-viewer").string(),
                                         (s_root / "received-by-terminal-viewer").string());
        s_terminal = new ArgumentRecorder((s_root / "known-terminal" / "xterm").string(),
                                          (s_root / "received-by-terminal").string());
        s_namedTerminal = new ArgumentRecorder((s_root / "named-terminal" / "x-terminal-emulator").string(),
                                               (s_root / "received-by-terminal").string());
        fs::create_directories(s_root / "no-terminal");
        // The exit status 3 is what TheEndOfAnOpenedProgramIsReported expects back.
        WriteFile(bin / "qm-refusing-viewer", "#!/bin/sh\nexit 3\n");
        fs::permissions(bin / "qm-refusing-viewer", fs::perms::owner_all);

        WriteFile(data / "mime" / "packages" / "quillmark-test.xml", kMimePackage);
        // Quoted so that a temporary folder with spaces in its path still reads as one word in the
        // Exec line.
        const std::string recorder = "\"" + s_recorder->Script() + "\"";
        // %F passes local paths, so the tests expect plain paths and not file addresses. Folders
        // are given to this entry too, which lets the same recorder show that a folder was opened.
        WriteFile(data / "applications" / "qm-files.desktop",
                  DesktopEntry(recorder + " %F", "application/x-quillmark-test;inode/directory;"));
        // %u passes the address itself, and the x-scheme-handler type ties the entry to a scheme
        // instead of a kind of file.
        WriteFile(data / "applications" / "qm-urls.desktop",
                  DesktopEntry(recorder + " %u", "x-scheme-handler/x-quillmark-test;"));
        WriteFile(data / "applications" / "qm-bare.desktop",
                  DesktopEntry("qm-bare-viewer %f", "application/x-quillmark-bare;"));
        // The fixed --opened argument lets a test see that a terminal receives the program's own
        // options and not just its path and the file.
        WriteFile(data / "applications" / "qm-term.desktop",
                  DesktopEntry("\"" + terminalProgram.Script() + "\" --opened %f",
                               "application/x-quillmark-term;", "Terminal=true\n"));
        WriteFile(data / "applications" / "qm-refusing.desktop",
                  DesktopEntry("\"" + (bin / "qm-refusing-viewer").string() + "\" %f",
                               "application/x-quillmark-fail;"));
        // Names the default program of each type that has one; the orphan type is left out here as
        // well.
        WriteFile(data / "applications" / "mimeapps.list",
                  "[Default Applications]\n"
                  "application/x-quillmark-test=qm-files.desktop\n"
                  "inode/directory=qm-files.desktop\n"
                  "x-scheme-handler/x-quillmark-test=qm-urls.desktop\n"
                  "application/x-quillmark-bare=qm-bare.desktop\n"
                  "application/x-quillmark-term=qm-term.desktop\n"
                  "application/x-quillmark-fail=qm-refusing.desktop\n");

        // The shared MIME database is read in its compiled form, so the package is compiled as a
        // desktop's package manager would.
        const std::string mimeFolder = (data / "mime").string();
        gchar* argv[] = {const_cast<gchar*>("update-mime-database"), const_cast<gchar*>(mimeFolder.c_str()),
                         nullptr};
        gint status = -1;
        GError* error = nullptr;
        // Two failures are told apart: the tool could not be started at all, or it ran and ended
        // with an error.
        if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                          &status, &error)) {
            s_problem =
                std::string("update-mime-database (shared-mime-info) could not run: ") + error->message;
            g_clear_error(&error);
        } else if (!g_spawn_check_wait_status(status, nullptr)) {
            s_problem = "update-mime-database failed";
        }

        s_bus = new PrivateBus(s_root);
        // An earlier problem is kept, since it is the first cause.
        if (s_problem.empty())
            s_problem = s_bus->Problem();
        // Set before any test runs, because GLib connects its shared session connection once and
        // then keeps using it.
        setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->Address().c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        // Launching through the desktop connects the process's shared session connection to the test's
        // bus, and that connection would end the test program once the bus is gone.
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        delete s_bus;
        delete s_recorder;
        delete s_terminal;
        delete s_namedTerminal;
        // With an error code remove_all does not throw, so a leftover file cannot break the end of
        // the run.
        std::error_code ignored;
        fs::remove_all(s_root, ignored);
    }

    void SetUp() override
    {
        // These checks come before the Reset calls because the recorders do not exist when the
        // folder could not be made. A fatal failure here also keeps the test body from running.
        ASSERT_FALSE(s_root.empty());
        ASSERT_EQ("", s_problem);
        s_recorder->Reset();
        // Clears the record of both terminals, as they write to the same file.
        s_terminal->Reset();
    }

    static wxString Root() { return PathFromBytes(s_root.string()); }

    static fs::path s_root;
    static std::string s_problem;
    static ArgumentRecorder* s_recorder;
    static ArgumentRecorder* s_terminal;      // a terminal GLib knows by name
    static ArgumentRecorder* s_namedTerminal; // the one the system names; records where s_terminal does
    static PrivateBus* s_bus;
};

fs::path DesktopTest::s_root;
std::string DesktopTest::s_problem;
ArgumentRecorder* DesktopTest::s_recorder = nullptr;
ArgumentRecorder* DesktopTest::s_terminal = nullptr;
ArgumentRecorder* DesktopTest::s_namedTerminal = nullptr;
PrivateBus* DesktopTest::s_bus = nullptr;

// Builds the expected address with GLib's own escaping: a space becomes %20, '#' becomes %23 and
// '%' becomes %25. The result is empty when GLib cannot convert the path, for example because it
// is relative.
std::string FileUri(const wxString& path)
{
    gchar* uri = g_filename_to_uri(PathToBytes(path).c_str(), nullptr, nullptr);
    const std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

} // namespace

TEST_F(DesktopTest, AssociatedExecutableComesFromTheDesktopSettings)
{
    const wxString recorder = PathFromBytes(s_recorder->Script());
    const wxString bare = Root() + "/bin/qm-bare-viewer";
    const struct {
        const char* extension;
        wxString expected;
    } cases[] = {
        {".qmzz", recorder}, // named by its full path in the desktop entry
        {"qmzz", recorder},  // the dot may be left out
        {".QMZZ", recorder}, // name patterns ignore case
        {".qmbare", bare},   // named bare in the desktop entry: found on PATH
        {".qmorphan", ""},   // a known kind of file that no program opens
        {".zzqq", ""},       // an unknown extension
        {"", ""},            // no extension
        {".", ""},           // nothing after the dot
        {"/etc/x.qmzz", ""}, // a path is not an extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetAssociatedExecutable(c.extension)) << c.extension;
}

TEST_F(DesktopTest, AssociatedProgramSaysWhetherItNeedsATerminal)
{
    // For the terminal program the path is still that of the program itself; the need for a
    // terminal is told only by the flag.
    const struct {
        const char* extension;
        wxString path;
        bool needsTerminal;
    } cases[] = {
        {".qmzz", PathFromBytes(s_recorder->Script()), false},
        {".qmbare", Root() + "/bin/qm-bare-viewer", false},
        {".qmterm", Root() + "/bin/qm-terminal-viewer", true},
        {".qmorphan", "", false},
    };
    for (const auto& c : cases) {
        const AssociatedProgram program = GetAssociatedProgram(c.extension);
        EXPECT_EQ(c.path, program.path) << c.extension;
        EXPECT_EQ(c.needsTerminal, program.needsTerminal) << c.extension;
        EXPECT_EQ(c.path, GetAssociatedExecutable(c.extension)) << c.extension;
    }
}

TEST_F(DesktopTest, ATerminalProgramIsOpenedInATerminal)
{
    // The space, the accented letter and the quotes would split or change the name if the command
    // were joined into one string without proper quoting.
    const wxString file = Root() + wxString::FromUTF8("/notes \xc3\xa9 'x'.qmterm");
    WriteFile(PathToBytes(file), "content");
    const std::string program = (s_root / "bin" / "qm-terminal-viewer").string();
    // The terminal gets the program's whole command; started alone the program would show nothing.
    const auto expectCommandInTerminal = [&](const std::vector<std::string>& received) {
        // At least the terminal's own path and the three words of the command; with fewer, end() -
        // 3 could point before the start. Only the tail is compared because the options a terminal
        // takes before the command are not this test's concern.
        ASSERT_GE(received.size(), 4u);
        const std::vector<std::string> tail(received.end() - 3, received.end());
        EXPECT_EQ((std::vector<std::string>{program, "--opened", PathToBytes(file)}), tail);
    };

    // A terminal GLib knows.
    {
        // This folder becomes the whole PATH, so no terminal of the machine can be picked. The
        // viewer is still found because its desktop entry gives the full path.
        ScopedPath path((s_root / "known-terminal").string());
        wxString reason;
        ASSERT_TRUE(OpenWithDefaultApplication(file, &reason)) << reason;
        const std::vector<std::string> received = s_terminal->Wait();
        ASSERT_FALSE(received.empty()) << "the terminal was not started";
        EXPECT_EQ(s_terminal->Script(), received[0]);
        expectCommandInTerminal(received);
    }
    // None of those: the terminal the system names, which takes the command after "-e".
    s_terminal->Reset();
    {
        ScopedPath path((s_root / "named-terminal").string());
        wxString reason;
        ASSERT_TRUE(OpenWithDefaultApplication(file, &reason)) << reason;
        const std::vector<std::string> received = s_terminal->Wait();
        ASSERT_FALSE(received.empty()) << "the named terminal was not started";
        // Compared in full, since here the exact form of the command is known. The first word
        // shows which terminal ran, although both record to one file.
        EXPECT_EQ((std::vector<std::string>{s_namedTerminal->Script(), "-e", program, "--opened",
                                            PathToBytes(file)}),
                  received);
    }
    // No terminal at all: a failure with the desktop's reason, and nothing started.
    s_terminal->Reset();
    {
        ScopedPath path((s_root / "no-terminal").string());
        wxString reason;
        EXPECT_FALSE(OpenWithDefaultApplication(file, &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_FALSE(fs::exists(s_root / "received-by-terminal"));
    // This record is never reset, so its absence covers the two successful openings above as well.
    EXPECT_FALSE(fs::exists(s_root / "received-by-terminal-viewer"));
}

TEST_F(DesktopTest, TheEndOfAnOpenedProgramIsReported)
{
    const struct {
        const char* name;
        int exitStatus;
    } cases[] = {
        {"refused.qmfail", 3},
        {"shown.qmzz", 0},
    };
    for (const auto& c : cases) {
        const wxString file = Root() + "/" + c.name;
        WriteFile(PathToBytes(file), "content");
        int calls = 0;
        ProgramEnd end;
        wxString reason;
        ASSERT_TRUE(OpenWithDefaultApplication(file, &reason,
                                               [&](const ProgramEnd& ended) {
                                                   ++calls;
                                                   end = ended;
                                               }))
            << c.name << ": " << reason;
        ASSERT_TRUE(IterateUntil([&] { return calls > 0; })) << c.name << ": no end was reported";
        // More than one report of the same end would also be an error.
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(c.exitStatus, end.exitStatus) << c.name;
        EXPECT_EQ(0, end.signal) << c.name;
        EXPECT_EQ(c.exitStatus != 0, end.Failed()) << c.name;
    }
    // The refusing viewer records nothing, so the recorder holds only the start for shown.qmzz.
    EXPECT_EQ(s_recorder->Wait(),
              (std::vector<std::string>{s_recorder->Script(), PathToBytes(Root() + "/shown.qmzz")}));
}

TEST_F(DesktopTest, OpenWithDefaultApplicationStartsTheAssociatedProgram)
{
    const wxString folder = Root() + wxString::FromUTF8("/my docs \xc3\xa9");
    const wxString file = folder + "/it's a \"report\".qmzz";
    WriteFile(PathToBytes(file), "content");

    ASSERT_TRUE(OpenWithDefaultApplication(file));
    EXPECT_EQ((std::vector<std::string>{s_recorder->Script(), PathToBytes(file)}), s_recorder->Wait());

    // Wait returns as soon as a record exists, so without this it would hand back the one from the
    // first opening.
    s_recorder->Reset();
    ASSERT_TRUE(OpenWithDefaultApplication(folder));
    EXPECT_EQ((std::vector<std::string>{s_recorder->Script(), PathToBytes(folder)}), s_recorder->Wait());
}

TEST_F(DesktopTest, OpenUrlHandsTheAddressToTheProgramOfItsScheme)
{
    // The escaped space, the ampersand and the quotes must arrive as one argument, neither decoded
    // nor split.
    const std::string url = "x-quillmark-test:hello%20there?a=1&b='2'";
    ASSERT_TRUE(OpenUrl(url));
    EXPECT_EQ((std::vector<std::string>{s_recorder->Script(), url}), s_recorder->Wait());

    // None of these begins with a scheme, so there is no program to choose; a plain file path is
    // refused too.
    for (const char* notAnAddress : {"", "plain words", "/home/user/file.qmzz", "relative/file.qmzz"})
        EXPECT_FALSE(OpenUrl(notAnAddress)) << notAnAddress;
}

TEST_F(DesktopTest, ShowInFileManagerAsksTheFileManagerForTheItem)
{
    // Holds the file manager's name only for this test. Once it is destroyed the bus has no file
    // manager again, which the next test needs.
    FakeFileManager fileManager(s_bus->Address());
    ASSERT_TRUE(fileManager.OwnsName());
    const wxString file = Root() + wxString::FromUTF8("/shown \xc3\xa9 #1%.qmzz");
    WriteFile(PathToBytes(file), "content");

    ASSERT_TRUE(ShowInFileManager(file));
    ASSERT_TRUE(ShowInFileManager(Root()));
    // One call for each request, in order, each with a single address. The root folder is passed
    // as an item to show, just like the file.
    const std::vector<std::vector<std::string>> expected = {{FileUri(file)}, {FileUri(Root())}};
    EXPECT_EQ(expected, fileManager.Calls());
}

TEST_F(DesktopTest, ShowInFileManagerOpensTheFolderWhenNoFileManagerAnswers)
{
    const wxString folder = Root() + "/unshown";
    const wxString file = folder + "/a b.qmzz";
    WriteFile(PathToBytes(file), "content");

    // A bus without a file manager, then no bus at all.
    for (const std::string& address : {s_bus->Address(), "unix:path=" + s_root.string() + "/no-bus"}) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        s_recorder->Reset();
        // Falling back to the folder counts as success, and the recorder must receive the folder
        // and not the file in it.
        ASSERT_TRUE(ShowInFileManager(file)) << address;
        EXPECT_EQ((std::vector<std::string>{s_recorder->Script(), PathToBytes(folder)}), s_recorder->Wait())
            << address;
    }
    // The environment belongs to the whole test program, so the working address is put back for
    // whatever runs next.
    setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->Address().c_str(), 1);
}
