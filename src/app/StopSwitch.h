// The one stop request of the main window. The window owns the flag for as long as it lives: the
// walk polls it directly, and a run, whose own flag lives and dies with the run (on the worker's
// stack for a search), is attached to it for its length. A request reaches the attached run under
// a lock, so the window never writes into a run that is already gone; a request made before the
// run was attached, or before the run cleared its flag on starting, is handed on again each time
// the run reports (Reassert).
#pragma once

#include <atomic>
#include <mutex>

class CStopSwitch {
public:
    CStopSwitch() = default;
    CStopSwitch(const CStopSwitch&) = delete;
    CStopSwitch& operator=(const CStopSwitch&) = delete;

    // The flag itself, for the walk (which clears it when it starts).
    std::atomic<bool>* Flag() { return &m_requested; }
    bool IsRequested() const { return m_requested.load(); }

    // GUI thread, before a walk or a run starts.
    void Reset();
    // Any thread: asks what is going on to stop.
    void Request();
    // The thread of the run: from now until Detach, requests also set the run's own flag.
    void Attach(std::atomic<bool>* runFlag);
    void Detach();
    // The thread of the run: hands a standing request on to the attached run.
    void Reassert();

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::atomic<bool>* m_run = nullptr; // the attached run's flag; guarded by m_mutex
};
