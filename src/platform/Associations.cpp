#include "platform/Associations.h"

#include "platform/FileInfo.h"
#include "platform/Launcher.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <wx/filename.h>
#include <wx/intl.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using GCharPtr = std::unique_ptr<gchar, decltype(&g_free)>;
template <typename T> using GObjectPtr = std::unique_ptr<T, decltype(&g_object_unref)>;

// A file manager that is being started on demand needs a moment; one that never answers must not
// hold the window much longer than that.
constexpr int kFileManagerTimeoutMs = 5000;

bool LaunchDefaultForUri(const char* uri)
{
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_clear_error(&error);
    return ok;
}

wxString ErrorText(const GError* error)
{
    return wxString::FromUTF8(error && error->message ? error->message : "");
}

struct LaunchWatch {
    std::chrono::steady_clock::time_point started;
    const ProgramEndHandler* onEnd;
};

void OnLaunched(GDesktopAppInfo*, GPid pid, gpointer data)
{
    const auto* watch = static_cast<const LaunchWatch*>(data);
    WatchProgramEnd(pid, watch->started, *watch->onEnd);
}

// The program is our own child (so that its end can be heard), and its watch reaps it.
bool LaunchEntry(GDesktopAppInfo* app, const char* uri, const ProgramEndHandler& onEnd, GError** error)
{
    LaunchWatch watch{std::chrono::steady_clock::now(), &onEnd};
    GList uris = {const_cast<char*>(uri), nullptr, nullptr};
    return g_desktop_app_info_launch_uris_as_manager(
        app, &uris, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
        &OnLaunched, &watch, error);
}

// GLib looks for terminal emulators from a short list of its own. A desktop whose terminal is not on it
// names its terminal to programs as "x-terminal-emulator", which runs the command given after "-e": the
// entry is started through that instead, with its own command line (GLib still fills its file codes).
GObjectPtr<GDesktopAppInfo> ThroughNamedTerminal(GDesktopAppInfo* app)
{
    GObjectPtr<GDesktopAppInfo> none(nullptr, &g_object_unref);
    const wxString terminal = FindProgramOnPath("x-terminal-emulator");
    const char* entryFile = g_desktop_app_info_get_filename(app);
    if (terminal.empty() || !entryFile)
        return none;
    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> entry(g_key_file_new(), &g_key_file_unref);
    if (!g_key_file_load_from_file(entry.get(), entryFile, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return none;
    const GCharPtr exec(
        g_key_file_get_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr),
        &g_free);
    const GCharPtr quoted(g_shell_quote(PathToBytes(terminal).c_str()), &g_free);
    if (!exec || !quoted)
        return none;
    const std::string wrapped = std::string(quoted.get()) + " -e " + exec.get();
    g_key_file_set_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          wrapped.c_str());
    g_key_file_set_boolean(entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_remove_key(entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE,
                          nullptr);
    return GObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new_from_keyfile(entry.get()), &g_object_unref);
}

GObjectPtr<GFile> FileForPath(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    return GObjectPtr<GFile>(bytes.empty() ? nullptr : g_file_new_for_path(bytes.c_str()), &g_object_unref);
}

// A connection of our own rather than the process's shared session bus: the shared one ends the whole
// program when the bus goes away, and the file manager is asked only now and then.
bool AskFileManagerToShow(const char* uri)
{
    GError* error = nullptr;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error), &g_free);
    if (!address) {
        g_clear_error(&error);
        return false;
    }
    GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
                                        address.get(),
                                        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                        nullptr, nullptr, &error),
                                    &g_object_unref);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    const gchar* const uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

} // namespace

AssociatedProgram GetAssociatedProgram(const wxString& extension)
{
    wxString suffix = extension;
    if (!suffix.StartsWith("."))
        suffix.Prepend(".");
    if (suffix.length() < 2 || suffix.find('/') != wxString::npos)
        return {};

    // The desktop knows kinds of file by name patterns; a made-up name with the extension asks for
    // exactly that pattern, without looking into any file.
    const std::string name = "file" + std::string(suffix.utf8_str());
    GCharPtr type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr), &g_free);
    if (!type || g_content_type_is_unknown(type.get()))
        return {};
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE), &g_object_unref);
    if (!app)
        return {};
    // The command line rather than the toolkit's executable: that is the Exec line cut at its first
    // blank, quotes and all, so a quoted program path would be lost.
    wxString program;
    gchar** words = nullptr;
    const char* commandLine = g_app_info_get_commandline(app.get());
    if (commandLine && g_shell_parse_argv(commandLine, nullptr, &words, nullptr) && words[0])
        program = PathFromBytes(words[0]);
    g_strfreev(words);
    if (program.empty())
        return {};
    if (program.find('/') == wxString::npos)
        program = FindProgramOnPath(program);
    else if (!wxFileName::FileExists(program) || !wxFileName::IsFileExecutable(program))
        program.clear();
    if (program.empty())
        return {};
    AssociatedProgram found;
    found.path = program;
    found.needsTerminal =
        G_IS_DESKTOP_APP_INFO(app.get()) &&
        g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app.get()), G_KEY_FILE_DESKTOP_KEY_TERMINAL);
    return found;
}

wxString GetAssociatedExecutable(const wxString& extension)
{
    return GetAssociatedProgram(extension).path;
}

bool OpenWithDefaultApplication(const wxString& path, wxString* reason, ProgramEndHandler onEnd)
{
    const auto fail = [reason](const wxString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const GObjectPtr<GFile> file = FileForPath(path);
    if (!file)
        return fail(_("The file name cannot be passed to another program."));
    const GCharPtr uri(g_file_get_uri(file.get()), &g_free);
    GError* error = nullptr;
    GObjectPtr<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &error), &g_object_unref);
    if (!app) {
        const wxString why = ErrorText(error);
        g_clear_error(&error);
        return fail(why);
    }
    if (!G_IS_DESKTOP_APP_INFO(app.get())) {
        GList uris = {uri.get(), nullptr, nullptr};
        const bool ok = g_app_info_launch_uris(app.get(), &uris, nullptr, &error);
        const wxString why = ErrorText(error);
        g_clear_error(&error);
        return ok || fail(why);
    }
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(app.get());
    if (LaunchEntry(entry, uri.get(), onEnd, &error))
        return true;
    const wxString why = ErrorText(error);
    g_clear_error(&error);
    if (g_desktop_app_info_get_boolean(entry, G_KEY_FILE_DESKTOP_KEY_TERMINAL)) {
        const GObjectPtr<GDesktopAppInfo> wrapped = ThroughNamedTerminal(entry);
        if (wrapped && LaunchEntry(wrapped.get(), uri.get(), onEnd, nullptr))
            return true;
    }
    return fail(why);
}

bool OpenUrl(const wxString& url)
{
    const std::string text(url.utf8_str());
    const GCharPtr scheme(g_uri_parse_scheme(text.c_str()), &g_free);
    if (!scheme)
        return false;
    return LaunchDefaultForUri(text.c_str());
}

bool ShowInFileManager(const wxString& path)
{
    const GObjectPtr<GFile> file = FileForPath(path);
    if (!file)
        return false;
    const GCharPtr uri(g_file_get_uri(file.get()), &g_free);
    if (!uri)
        return false;
    if (AskFileManagerToShow(uri.get()))
        return true;

    GObjectPtr<GFile> folder(g_file_get_parent(file.get()), &g_object_unref);
    const GCharPtr folderUri(g_file_get_uri(folder ? folder.get() : file.get()), &g_free);
    return folderUri && LaunchDefaultForUri(folderUri.get());
}
