#include "support/PrivateDesktop.h"

#include <gio/gio.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qmtest {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A session bus with no service folders: nothing is started on demand (an accessibility bus, a
// file manager), so whatever a test talks to is what the test put there.
std::string BusConfig(const fs::path& folder)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" +
           folder.string() +
           "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

} // namespace

bool PrivateDesktop::MakeFolders(std::string* problem)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-desktop-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *problem = "no folder for the test's desktop in " + pattern;
        return false;
    }
    m_root = pattern;
    const fs::path root(m_root);
    std::error_code error;
    for (const char* sub : {"data/applications", "config", "xdg"})
        fs::create_directories(root / sub, error);

    // The system's data folders stay readable (MIME database, themes, icons, settings schemas),
    // but without their "applications" folder: that is where installed programs claim file types.
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> systemDirs = SplitColons(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    std::string shares;
    int index = 0;
    for (const std::string& dir : systemDirs) {
        const fs::path share = root / ("share-" + std::to_string(index++));
        fs::create_directories(share, error);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            if (entry.path().filename() == "applications")
                continue;
            fs::create_directory_symlink(entry.path(), share / entry.path().filename(), error);
        }
        shares += (shares.empty() ? "" : ":") + share.string();
    }

    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", shares.c_str(), 1);
    // Desktop-specific association files (GNOME-mimeapps.list and the like) are not looked for.
    unsetenv("XDG_CURRENT_DESKTOP");
    return true;
}

bool PrivateDesktop::StartBus(std::string* problem)
{
    const fs::path config = fs::path(m_root) / "bus.conf";
    std::ofstream(config) << BusConfig(m_root);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *problem = "no pipe for the test's session bus";
        return false;
    }
    m_busPid = fork();
    if (m_busPid == 0) {
        // A test program that dies must not leave its bus behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string configArg = "--config-file=" + config.string();
        execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--print-address=3",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (m_busPid < 0) {
        close(fds[0]);
        *problem = "the test's session bus could not be started";
        return false;
    }
    std::string address;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        address += c;
    close(fds[0]);
    if (address.empty()) {
        *problem = "dbus-daemon gave no address (is the dbus-daemon package installed?)";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    // GLib's shared session connection ends its process when the bus closes. The test program
    // connects first and turns that off, so the connection everyone in the process shares outlives
    // the bus quietly, and a test program's exit status stays its tests' verdict.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        *problem = std::string("the test's session bus does not answer: ") + (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // GLib keeps the shared connection only while somebody holds it; holding it keeps it this one.
    m_bus = bus;
    return true;
}

bool PrivateDesktop::Start(std::string* problem)
{
    return MakeFolders(problem) && StartBus(problem);
}

void PrivateDesktop::Stop()
{
    if (m_busPid > 0) {
        kill(m_busPid, SIGTERM);
        waitpid(m_busPid, nullptr, 0);
        m_busPid = -1;
    }
    if (m_bus) {
        g_object_unref(m_bus);
        m_bus = nullptr;
    }
    if (!m_root.empty()) {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        m_root.clear();
    }
}

} // namespace qmtest
