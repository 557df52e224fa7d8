#include "platform/Associations.h"

#include "platform/FileInfo.h"
#include "platform/Launcher.h"

#include <gio/gio.h>

#include <wx/filename.h>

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

wxString GetAssociatedExecutable(const wxString& extension)
{
    wxString suffix = extension;
    if (!suffix.StartsWith("."))
        suffix.Prepend(".");
    if (suffix.length() < 2 || suffix.find('/') != wxString::npos)
        return wxString();

    // The desktop knows kinds of file by name patterns; a made-up name with the extension asks for
    // exactly that pattern, without looking into any file.
    const std::string name = "file" + std::string(suffix.utf8_str());
    GCharPtr type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr), &g_free);
    if (!type || g_content_type_is_unknown(type.get()))
        return wxString();
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE), &g_object_unref);
    if (!app)
        return wxString();
    // The command line rather than the toolkit's executable: that is the Exec line cut at its first
    // blank, quotes and all, so a quoted program path would be lost.
    wxString program;
    gchar** words = nullptr;
    const char* commandLine = g_app_info_get_commandline(app.get());
    if (commandLine && g_shell_parse_argv(commandLine, nullptr, &words, nullptr) && words[0])
        program = PathFromBytes(words[0]);
    g_strfreev(words);
    if (program.empty())
        return wxString();
    if (program.find('/') == wxString::npos)
        return FindProgramOnPath(program);
    return wxFileName::FileExists(program) && wxFileName::IsFileExecutable(program) ? program : wxString();
}

bool OpenWithDefaultApplication(const wxString& path)
{
    const GObjectPtr<GFile> file = FileForPath(path);
    if (!file)
        return false;
    const GCharPtr uri(g_file_get_uri(file.get()), &g_free);
    return uri && LaunchDefaultForUri(uri.get());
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
