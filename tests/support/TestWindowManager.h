// A window manager on the test program's own X server, for the tests whose point is where the keyboard
// focus goes: without one, X gives the keys to whatever window is under the pointer, and no window is
// ever activated. Openbox is started for the life of this object and ended with it; the windows it
// managed go back to the bare server. The toolkit keeps what it learnt of the manager's window frames for
// the rest of the process, which would move every later window: a test that starts one runs alone in its
// process (RunsAlone).
#pragma once

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/GuiTestSupport.h"

namespace qmtest {

class TestWindowManager {
public:
    TestWindowManager()
    {
        m_folder = MakeTempFolder("wm");
        const std::string ready = (m_folder + "/ready").ToStdString(wxConvUTF8);
        m_pid = fork();
        if (m_pid == 0) {
            // A test program that crashes must not leave the window manager behind.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            // Openbox runs the start command once it manages the screen.
            const std::string startup = "touch '" + ready + "'";
            execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return;
        wxStopWatch watch;
        while (watch.Time() < 10000 && !wxFileExists(m_folder + "/ready") && !Exited())
            wxMilliSleep(20);
        m_running = wxFileExists(m_folder + "/ready") && !Exited();
        // The toolkit learns of the manager through the root window's properties.
        PumpFor(100);
    }
    ~TestWindowManager()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_folder.empty()) {
            wxRemoveFile(m_folder + "/ready");
            wxRmdir(m_folder);
        }
        PumpFor(100);
    }
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    // Openbox is installed (scripts/install-deps) and manages the screen.
    bool IsRunning() const { return m_running; }

private:
    bool Exited()
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return true;
        }
        return m_pid <= 0;
    }

    pid_t m_pid = -1;
    bool m_running = false;
    wxString m_folder;
};

// True when the running test is the only one this process runs, as under CTest, which starts the test
// program once per test. Otherwise the test is run in a fresh copy of the program of its own (with an X
// server of its own), its outcome becomes this test's, and false is returned: the caller skips the rest.
inline bool RunsAlone()
{
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    if (unit->test_to_run_count() <= 1)
        return true;
    const ::testing::TestInfo* info = unit->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed in the process of its own that ran it (its output is above)";
    return false;
}

// Brings the top-level window to the front through the window manager and waits until the manager has
// activated it, with the focus in one of its controls (in focus when given); false when that never
// happens. The toolkit reports a control focused at once after SetFocus, so the activation is what
// tells that keys pressed now reach the window.
inline bool ActivateWindow(wxWindow* window, wxWindow* focus = nullptr, int timeoutMs = 10000)
{
    auto* top = wxDynamicCast(wxGetTopLevelParent(window), wxTopLevelWindow);
    if (!top)
        return false;
    top->Raise();
    if (focus)
        focus->SetFocus();
    const bool active = Pump(
        [&] {
            wxWindow* now = wxWindow::FindFocus();
            return top->IsActive() && now && wxGetTopLevelParent(now) == top && (!focus || now == focus);
        },
        timeoutMs);
    PumpFor(30);
    return active;
}

} // namespace qmtest
