#include "app/UpdateCheckCaller.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dynlib.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <glib.h>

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

    const wxString program = hooks.programPath ? hooks.programPath() : wxString();
    // An empty path lets the library look at the running program itself.
    const wchar_t* programArgument = program.empty() ? nullptr : program.wc_str();
    int installed[4] = {};
    int available[4] = {};
    // With an empty prefix the library still answers (it cannot open the address), and the user
    // learns that the check failed rather than nothing at all.
    const wxString primary = ReadSetting(kUpdateUrlKey);
    int result = check(primary.wc_str(), programArgument, installed, available, false);
    if (IsNoAnswer(result)) {
        const wxString fallback = ReadSetting(kUpdateUrlFallbackKey);
        result = check(fallback.wc_str(), programArgument, installed, available, false);
    }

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
    // One pass gives what the replacements one after the other give: none of them produces a
    // character a later one would replace, and CR LF is taken before a lone LF.
    const std::string text = body.utf8_string();
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                out += "%0a";
                ++i;
            } else {
                AppendEscaped(out, c);
            }
            break;
        case '\n':
            out += "%0a";
            break;
        case '?':
            out += "%3f";
            break;
        case '<':
            out += "%3c";
            break;
        case '=':
            out += "%3d";
            break;
        case '>':
            out += "%3e";
            break;
        case '&':
            out += "%26";
            break;
        default:
            // Raw bytes outside printable ASCII do not belong in an address, and "#" would end
            // the mail's fields there (a name holding it would lose the rest of the mail).
            if (c < 0x20 || c >= 0x7F || c == '#')
                AppendEscaped(out, c);
            else
                out += char(c);
        }
    }
    return out;
}

wxString MakeUpdateMailLink(const wxString& address, const std::string& escapedBody, const wxString& appName)
{
    return "mailto:" + address + "?&body=" + wxString::FromAscii(escapedBody.c_str()) +
           "&subject=" + appName + "%20Updates";
}
