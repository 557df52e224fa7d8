#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

// The folder for the program's per-user run-time files (the single-instance lock, the raise
// socket, the instance slots): $XDG_RUNTIME_DIR when it is set, absolute, and a folder of the
// user's closed to everybody else; otherwise the private temporary folder. Empty when neither
// can be had.
wxString GetInstanceRuntimeDir();

// The number a new main window shows in its title, given the slots held by running instances:
// 0 (no number) when none is held, else one above the highest. A window without a number holds
// slot 1, so it counts as number 1.
int InstanceNumberFor(const std::vector<int>& heldSlots);

// The slot numbers whose lock files in folder are held by running processes, in ascending
// order. An entry with a slot's name that cannot be used as a lock counts as held.
std::vector<int> GetHeldInstanceSlots(const wxString& folder);

// A numbered slot ("Quillmark-instance-N.lock") locked for as long as the object lives, standing
// for this process's main window, and the instance number that window shows. Numbered: the
// number follows InstanceNumberFor and the slot taken is that number (slot 1 for number 0), so
// the slots always mirror the numbers on screen. Unnumbered (single-instance mode): number 0,
// and slot 1 when it is free, so that later numbered instances count this window.
// When the folder cannot be used no slot is held and the number is 0.
class CInstanceSlot {
public:
    explicit CInstanceSlot(const wxString& folder = GetInstanceRuntimeDir(), bool numbered = true);
    ~CInstanceSlot();
    CInstanceSlot(const CInstanceSlot&) = delete;
    CInstanceSlot& operator=(const CInstanceSlot&) = delete;

    int GetInstanceNumber() const { return m_number; }
    // The slot held, 0 when none.
    int GetSlot() const { return m_slot; }

private:
    int m_number = 0;
    int m_slot = 0;
    int m_fd = -1;
};

// Asks the instance listening in folder to raise its main window. False when nobody of this
// user listens there or the request could not be delivered; never waits for the other side.
bool SendRaiseRequest(const wxString& folder);

// Single-instance mode: a per-user lock in folder, and a local socket ("Quillmark-raise.sock")
// on which the instance holding the lock takes requests to raise its window.
class CSingleInstance {
public:
    using RaiseHandler = std::function<void()>;

    explicit CSingleInstance(const wxString& folder = GetInstanceRuntimeDir());
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Call once, on the GUI thread (the thread running the default GLib main context).
    // True: this process is the first instance and goes on; it listens for raise requests and
    // calls onRaise on that thread for each valid one. False: another instance holds the lock;
    // it has been asked to raise its window, and this process should end.
    // A lock that cannot be had for any other reason lets the process start as the first.
    bool Claim(RaiseHandler onRaise);
    bool IsListening() const;

    struct Listener;

private:
    std::string m_folder;
    int m_lockFd = -1;
    std::unique_ptr<Listener> m_listener;
};
