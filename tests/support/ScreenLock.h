// CTest runs the GUI tests side by side on one display. A test that types through the X server (the
// simulator) or reads its window's pixels from the screen holds this lock meanwhile, so such tests never
// take the keyboard focus from each other or cover each other's windows.
#pragma once

#include "support/GuiTestSupport.h"

#include <wx/uiaction.h>
#include <wx/window.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qmtest {

class ScreenLock {
public:
    ScreenLock()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmark-gui-screen.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~ScreenLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    int m_fd = -1;
};

// Presses a key in the window as a user would, and waits until arrived() holds. A test program that is
// not in the lock (or a window manager) may take the focus between two keys: the window then takes it
// back and the key is pressed again, up to three times.
inline bool PressKey(wxWindow* window, int key, const std::function<bool()>& arrived,
                     int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator keys;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Focusing a text field again would select its text.
        if (!window->HasFocus()) {
            window->SetFocus();
            if (!Pump([window] { return window->HasFocus(); }, 2000))
                continue;
        }
        keys.Char(key, modifiers);
        if (Pump(arrived, 1500))
            return true;
    }
    return false;
}

} // namespace qmtest
