#pragma once
// The program's side of the update check: it loads libNovaprobe64.so from its own folder only when
// asked, lets it compare the installed version with the one on the update servers, and, when a
// newer one exists, offers a prepared mail to the update desk. The servers are asked on a worker
// thread behind a progress window with Cancel; everything else runs on the GUI thread.
#include <wx/string.h>

#include <atomic>
#include <functional>
#include <string>

// What the update check takes from outside: the library, the running program, the user's name, the
// questions and messages, and the desktop's mail program. Tests put their own in.
struct UpdateCheckHooks {
    // Absolute path of the update-check library; anything else is never loaded.
    std::function<wxString()> libraryPath;
    // The program file whose version is compared.
    std::function<wxString()> programPath;
    // The user's full name, added to the mail when it has a blank in it.
    std::function<wxString()> ownerName;
    // Shows a message box (wxOK or wxYES_NO styles) and returns wxOK, wxYES, wxNO or wxCANCEL.
    std::function<int(const wxString& text, const wxString& caption, long style)> messageBox;
    // Opens an address with the desktop's program for it.
    std::function<bool(const wxString& url)> openUrl;
    // Runs the servers' questions (work, which watches the flag it is given) while the user may
    // cancel; false when the user did.
    std::function<bool(const std::function<void(const std::atomic<bool>& cancel)>& work)> wait;
};

// The program's own: the library beside the program, /proc/self/exe, the account's full name,
// the toolkit's message boxes, the desktop's mail program, and a progress window over the top
// window for the wait.
UpdateCheckHooks DefaultUpdateCheckHooks();

// Settings (in the root of the configuration); all empty by default.
constexpr char kUpdateUrlKey[] = "/Update URL";
constexpr char kUpdateUrlFallbackKey[] = "/Update URL Fallback";
constexpr char kUpdateMailAddressKey[] = "/Update Mail Address";

// True when the library loads and offers its export; the library is freed again at once.
bool IsUpdateCheckAvailable(const UpdateCheckHooks& hooks = DefaultUpdateCheckHooks());

// The "Check for updates" command: asks the primary server, then the fallback when the first gave
// no answer, and tells the user the outcome. A missing library or export shows nothing, and so does
// a check the user cancelled: the transfer under way is abandoned and the fallback is not asked.
// (A library without the cancellable export cannot be stopped: Cancel then waits for its answer.)
void RunUpdateCheck(const UpdateCheckHooks& hooks = DefaultUpdateCheckHooks());

// Asks whether to request the new version, and opens the prepared mail when the user agrees; true
// when the mail link was opened.
bool RequestUpdateByMail(const int installed[4], const int available[4],
                         const UpdateCheckHooks& hooks = DefaultUpdateCheckHooks());

// The first three parts of a version as "1.2.3" (element 3 of the array is the first part).
wxString FormatUpdateVersion(const int version[4]);

// The mail's text, before escaping: the fixed greeting with both versions, and the owner's name on
// a line of its own when it has a blank in it.
wxString MakeUpdateMailBody(const wxString& appName, const int installed[4], const int available[4],
                            const wxString& owner);

// A text made fit for a mailto address (RFC 6068): every line end (CR LF, LF or a lone CR) becomes
// "%0D%0A", and every byte of its UTF-8 but the letters, digits and "-._~!$'()*+,;:@" becomes
// "%XX", the blank included: a strict mail program ends a field at the first raw blank.
std::string EscapeUpdateMailBody(const wxString& body);

// "mailto:ADDRESS?body=BODY&subject=APP%20Updates", the address and the subject escaped as the body
// is (an "@" and the "," between addresses stay).
wxString MakeUpdateMailLink(const wxString& address, const std::string& escapedBody, const wxString& appName);
