#include "app/UpdateCheckCaller.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dynlib.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <glib.h>

#include <cstring>

#include "app/UpdateCheckWait.h"
#include "platform/Associations.h"
#include "platform/ProgramDir.h"
#include "updater/UpdateCheck.h"

namespace {

wxString ApplicationName()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Quillmark");
}

wxString ReadSetting(const char* key)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    return config ? config->Read(key, wxString()) : wxString();
}

// The passwd entry's name is in the system's encoding, which on any current system is UTF-8.
wxString AccountFullName()
{
    const char* name = g_get_real_name();
    if (!name)
        return wxString();
    const wxString utf8 = wxString::FromUTF8(name);
    return utf8.empty() ? wxString(name, wxConvLibc) : utf8;
}

// Loads the library and finds its export; null when either is missing. Only an absolute path is
// tried: a bare name would go through the library search path and could pick up someone else's.
CheckForUpdateFunction LoadUpdateLibrary(const UpdateCheckHooks& hooks, wxDynamicLibrary& library)
{
    const wxString path = hooks.libraryPath ? hooks.libraryPath() : wxString();
    if (!path.StartsWith("/"))
        return nullptr;
    // Neither a missing library nor one without the export is the user's business.
    if (!library.Load(path, wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET))
        return nullptr;
    return reinterpret_cast<CheckForUpdateFunction>(library.RawGetSymbol(kCheckForUpdateExport));
}

bool IsNoAnswer(int result)
{
    return result == kUpdateOffline || result == kUpdateUrlNotOpened || result == kUpdateVersionFileEmpty;
}

// What a mailto field may hold as it is: the unreserved characters and the delimiters that mean
// nothing inside a field. Everything else, "%", "?", "&", "=", "#", "/" and the blank among them, is
// escaped.
bool IsMailtoChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static const char kKept[] = "-._~!$'()*+,;:@";
    return c != 0 && std::strchr(kKept, c) != nullptr;
}

void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

} // namespace

UpdateCheckHooks DefaultUpdateCheckHooks()
{
    UpdateCheckHooks hooks;
    hooks.libraryPath = [] {
        const wxString dir = GetProgramDir();
        return dir.empty() ? wxString() : dir + "/" + kUpdateLibraryName;
    };
    hooks.programPath = [] { return wxStandardPaths::Get().GetExecutablePath(); };
    hooks.ownerName = AccountFullName;
    hooks.messageBox = [](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style);
    };
    hooks.openUrl = [](const wxString& url) { return OpenUrl(url); };
    hooks.wait = [](const std::function<void(const std::atomic<bool>&)>& work) {
        return WaitForUpdateCheck(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, work);
    };
    return hooks;
}

bool IsUpdateCheckAvailable(const UpdateCheckHooks& hooks)
{
    // A library without the export could not check anything, so the command would do nothing.
    wxDynamicLibrary library;
    return LoadUpdateLibrary(hooks, library) != nullptr;
}

void RunUpdateCheck(const UpdateCheckHooks& hooks)
{
    wxDynamicLibrary library;
    const CheckForUpdateFunction check = LoadUpdateLibrary(hooks, library);
    if (!check)
        return;
    const auto cancellable = reinterpret_cast<CheckForUpdateCancellableFunction>(
        library.RawGetSymbol(kCheckForUpdateCancellableExport));

    // Everything the worker reads is made here, on the GUI thread, before it starts.
    const std::wstring program = hooks.programPath ? hooks.programPath().ToStdWstring() : std::wstring();
    // An empty path lets the library look at the running program itself.
    const wchar_t* programArgument = program.empty() ? nullptr : program.c_str();
    // With an empty prefix the library still answers (it cannot open the address), and the user
    // learns that the check failed rather than nothing at all.
    const std::wstring primary = ReadSetting(kUpdateUrlKey).ToStdWstring();
    const std::wstring fallback = ReadSetting(kUpdateUrlFallbackKey).ToStdWstring();
    int installed[4] = {};
    int available[4] = {};
    int result = kUpdateCancelled;
    const auto work = [&](const std::atomic<bool>& cancel) {
        const auto ask = [&](const std::wstring& prefix) {
            return cancellable
                       ? cancellable(prefix.c_str(), programArgument, installed, available, false, &cancel)
                       : check(prefix.c_str(), programArgument, installed, available, false);
        };
        result = ask(primary);
        if (IsNoAnswer(result) && !cancel)
            result = ask(fallback);
    };
    const bool finished = hooks.wait ? hooks.wait(work) : (work(std::atomic<bool>(false)), true);
    if (!finished || result == kUpdateCancelled)
        return;

    const wxString appName = ApplicationName();
    if (result == kUpdateAvailable) {
        RequestUpdateByMail(installed, available, hooks);
    } else if (result == kUpdateNotNewer) {
        wxString text = _("<PROG_NAME> is up to date!");
        text.Replace("<PROG_NAME>", appName);
        hooks.messageBox(text, appName, wxOK | wxCENTRE);
    } else {
        hooks.messageBox(_("Could not download configuration information!\nPlease try again later!"), appName,
                         wxOK | wxCENTRE);
    }
}

bool RequestUpdateByMail(const int installed[4], const int available[4], const UpdateCheckHooks& hooks)
{
    const wxString appName = ApplicationName();
    if (hooks.messageBox(_("A new version is now available!\nWould you like to request it?"), appName,
                         wxYES_NO | wxICON_QUESTION | wxCENTRE) != wxYES)
        return false;

    const wxString owner = hooks.ownerName ? hooks.ownerName() : wxString();
    const std::string body = EscapeUpdateMailBody(MakeUpdateMailBody(appName, installed, available, owner));
    // Whether a mail program started is not reported: the user sees it, or sees nothing open.
    hooks.openUrl(MakeUpdateMailLink(ReadSetting(kUpdateMailAddressKey), body, appName));
    return true;
}

wxString FormatUpdateVersion(const int version[4])
{
    return wxString::Format("%d.%d.%d", version[3], version[2], version[1]);
}

wxString MakeUpdateMailBody(const wxString& appName, const int installed[4], const int available[4],
                            const wxString& owner)
{
    wxString body = "Hello!\n\nI have " + appName + " version " + FormatUpdateVersion(installed) +
                    " and I'd like to update to version " + FormatUpdateVersion(available) +
                    ".\n\nCan you help me?\n\nThank you!\n\n";
    // A single word is a login name rather than a person's name.
    if (owner.Contains(" "))
        body += owner + "\n";
    return body;
}

std::string EscapeUpdateMailBody(const wxString& body)
{
    const std::string text = body.utf8_string();
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            // A mail's lines end in CR LF, whichever end the text had.
            out += "%0D%0A";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (IsMailtoChar(c)) {
            out += char(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

wxString MakeUpdateMailLink(const wxString& address, const std::string& escapedBody, const wxString& appName)
{
    return wxString::FromAscii(("mailto:" + EscapeUpdateMailBody(address) + "?body=" + escapedBody +
                                "&subject=" + EscapeUpdateMailBody(appName + " Updates"))
                                   .c_str());
}
