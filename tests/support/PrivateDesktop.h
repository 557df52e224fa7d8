// A desktop session of the test program's own: a session bus nobody else uses and desktop folders
// whose associations only the tests write. A GUI test then never depends on which programs the
// machine has installed, and stopping the session never ends the test program with a signal.
#pragma once

#include <string>
#include <sys/types.h>

struct _GDBusConnection;

namespace qmtest {

class PrivateDesktop {
public:
    PrivateDesktop() = default;
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;
    ~PrivateDesktop() { Stop(); }

    // Makes the folders, starts the bus and points the environment at both. Returns false, with
    // the reason in *problem, when the session cannot be made.
    bool Start(std::string* problem);
    // Stops the bus and removes the folders. The process's bus connection was told beforehand not
    // to end the process when the bus goes.
    void Stop();

    const std::string& Root() const { return m_root; }

private:
    bool MakeFolders(std::string* problem);
    bool StartBus(std::string* problem);

    std::string m_root;
    pid_t m_busPid = -1;
    _GDBusConnection* m_bus = nullptr; // the process's shared session connection, held while the bus lives
};

} // namespace qmtest
