// main() of every GUI test program: starts the toolkit once for all tests of the program, in a
// desktop session of the program's own (X server, session bus, associations).
// Listing the tests (CTest's discovery) needs no display; running them does, and a missing display
// is a failure, never a silent skip.
#include "support/PrivateDesktop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // A test that fails an assertion of the toolkit fails the test program, rather than opening a box.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override
    {
        ADD_FAILURE() << "wx assertion: " << wxString(cond) << " " << wxString(msg) << " at " << wxString(file)
                      << ":" << line << " in " << wxString(func);
    }
};

bool WantsListOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

// CTest runs many GUI test programs at once. On one shared display they would take the keyboard
// focus from each other, so each program gets an X server of its own when Xvfb is at hand. Its screen
// is 1280x1024 (a laptop's 1280x800 under a window manager) unless QM_TEST_SCREEN names another
// ("1024x600x24").
class PrivateDisplay {
public:
    bool Start()
    {
        const char* screenVariable = std::getenv("QM_TEST_SCREEN");
#ifdef QM_TEST_WINDOW_MANAGER
        const char* fallback = "1280x800x24";
#else
        const char* fallback = "1280x1024x24";
#endif
        const std::string screen = screenVariable && *screenVariable ? screenVariable : fallback;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // A test program that crashes must not leave its X server behind.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // fds[0] may itself be 3: dup2 then replaces it, so it must not be closed afterwards.
            if (fds[0] != 3)
                close(fds[0]);
            dup2(fds[1], 3);
            if (fds[1] != 3)
                close(fds[1]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        char c;
        while (poll(&pfd, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    // The server then ends with this process (its parent-death signal), not before it.
    void Leave() { m_pid = -1; }

    ~PrivateDisplay() { Stop(); }

private:
    pid_t m_pid = -1;
};

#ifdef QM_TEST_WINDOW_MANAGER
// The tests of a program built with a window manager's name run under that window manager, started on
// the program's display once its X server runs; what only a window manager does (placing, maximising,
// frames) is then tested for real.
class WindowManager {
public:
    // A window manager that gives up while the machine is busy with other tests gets another go.
    bool Start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartOnce())
                return true;
            Stop();
        }
        return false;
    }

    bool StartOnce()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string log = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-window-manager.log";
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (out < 0)
                out = open("/dev/null", O_WRONLY);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execlp(QM_TEST_WINDOW_MANAGER, QM_TEST_WINDOW_MANAGER, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return false;
        // It runs once it has announced itself on the root window.
        for (int i = 0; i < 600; ++i) {
            if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0)
                return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                std::fprintf(stderr, "GUI tests: %s ended (status %d); its messages are in %s.\n",
                             QM_TEST_WINDOW_MANAGER, status, log.c_str());
                m_pid = -1;
                return false;
            }
            usleep(50000);
        }
        return false;
    }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    ~WindowManager() { Stop(); }

private:
    pid_t m_pid = -1;
};
#endif

bool HaveXvfb()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (WantsListOnly(argc, argv) || ::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // Before anything can reach for a session bus: with none set, GLib would start one tied to
    // the private X server, and that bus ending with the server ends the test program.
    qmtest::PrivateDesktop desktop;
    std::string problem;
    if (!desktop.Start(&problem)) {
        std::fprintf(stderr, "GUI tests: no desktop session of their own: %s\n", problem.c_str());
        return 1;
    }

    PrivateDisplay privateDisplay;
    const char* shared = std::getenv("QM_SHARED_DISPLAY");
    if (!(shared && *shared) && HaveXvfb() && !privateDisplay.Start())
        std::fprintf(stderr, "GUI tests: could not start a private Xvfb; using DISPLAY.\n");
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "GUI tests need a display: DISPLAY is not set (scripts/test starts Xvfb).\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");
#ifdef QM_TEST_WINDOW_MANAGER
    WindowManager windowManager;
    if (!windowManager.Start()) {
        std::fprintf(stderr, "GUI tests: the window manager %s did not start on display %s.\n",
                     QM_TEST_WINDOW_MANAGER, display);
        return 1;
    }
#endif

    // The same character locale as the program: the toolkit converts non-ASCII text only under UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "GUI tests: the toolkit could not start on display %s.\n", display);
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    // Messages go to stderr: a log window opened at shutdown would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Warning);
    // The program registers the image handlers at start; so do the tests.
    wxInitAllImageHandlers();
    // A stray wxConfigBase::Get() must never create a configuration in the user's folders.
    wxConfigBase::DontCreateOnDemand();

    int result = RUN_ALL_TESTS();

    delete wxConfigBase::Set(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
#ifdef QM_TEST_WINDOW_MANAGER
    windowManager.Stop();
#endif
    privateDisplay.Stop();
    desktop.Stop();
    return result;
}
