#pragma once
// The update check's wait: the library asks servers that may take half a minute to answer, or never
// answer at all, so it runs on a worker thread while a progress window with Cancel stands over the
// program's windows and the program keeps taking its events.
#include <wx/string.h>

#include <atomic>
#include <functional>

class wxProgressDialogEx;
class wxWindow;

// The progress window of the wait, shown over parent (may be null): "Check for Updates" with Cancel
// and the time that has passed. Application-modal unless said otherwise.
wxProgressDialogEx* CreateUpdateCheckProgress(wxWindow* parent, bool appModal = true);

// Runs work on a worker thread and shows a progress window over parent (may be null) until it has
// returned. Cancel sets the flag work is given, which work must watch to return soon; the window
// stays until it has. True unless the user cancelled.
bool WaitForUpdateCheck(wxWindow* parent, const std::function<void(const std::atomic<bool>& cancel)>& work);
