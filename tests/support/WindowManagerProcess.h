// A window manager (openbox) on the current DISPLAY, started before or after the toolkit: it needs
// none of it. It is ended with its owner, and with the test program if that dies. Openbox runs its
// start command once it manages the screen, so a file that command makes says it is ready.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qmtest {

class WindowManagerProcess {
public:
    WindowManagerProcess() = default;
    WindowManagerProcess(const WindowManagerProcess&) = delete;
    WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;
    ~WindowManagerProcess() { Stop(); }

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

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (!m_folder.empty()) {
            unlink((m_folder + "/ready").c_str());
            unlink((m_folder + "/messages").c_str());
            rmdir(m_folder.c_str());
            m_folder.clear();
        }
    }

private:
    bool StartOnce()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-wm-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        m_folder = pattern;
        const std::string ready = m_folder + "/ready";
        const std::string messages = m_folder + "/messages";
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int out = open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const std::string startup = "touch '" + ready + "'";
            execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return false;
        struct stat info;
        for (int i = 0; i < 1500; ++i) {
            if (stat(ready.c_str(), &info) == 0)
                return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                std::fprintf(stderr, "GUI tests: openbox ended (status %d) before it managed the screen; it said:\n",
                             status);
                CopyToStandardError(messages);
                return false;
            }
            usleep(20000);
        }
        return false;
    }

    static void CopyToStandardError(const std::string& path)
    {
        if (FILE* in = std::fopen(path.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                std::fwrite(buffer, 1, n, stderr);
            std::fclose(in);
        }
    }

    pid_t m_pid = -1;
    std::string m_folder;
};

} // namespace qmtest
