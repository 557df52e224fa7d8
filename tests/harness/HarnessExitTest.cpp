// The GUI test harness itself, run as a whole program: it uses the session bus and a window, then
// stops its display and bus at exit, and CTest checks that the program's exit status is its tests'
// verdict (run with no bus set, and inside a session that already has one).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Under(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
}

TEST(GuiHarnessSession, TheSessionBusIsTheProgramsOwnAndAnswers)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    ASSERT_NE(reply, nullptr) << (error ? error->message : "");
    g_variant_unref(reply);
    // The bus listens in the program's own desktop folder, so no other session is shared.
    const std::string address = Env("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_NE(address.find("/qm-desktop-"), std::string::npos) << address;
    g_object_unref(bus);

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness session");
    frame->Show();
    wxTheApp->Yield(true);
    frame->Destroy();
}

TEST(GuiHarnessSession, NoInstalledProgramClaimsAFileType)
{
    const std::string home = Env("XDG_DATA_HOME");
    EXPECT_NE(home.find("/qm-desktop-"), std::string::npos) << home;
    EXPECT_TRUE(Under(Env("XDG_CONFIG_HOME"), home.substr(0, home.rfind('/'))));
    for (const char* type : {"application/pdf", "text/plain", "inode/directory", "text/html"}) {
        GAppInfo* info = g_app_info_get_default_for_type(type, FALSE);
        EXPECT_EQ(info, nullptr) << type << " opens with " << (info ? g_app_info_get_id(info) : "");
        if (info)
            g_object_unref(info);
    }
    // The MIME database is still the system's: file types are still told apart.
    gchar* type = g_content_type_guess("manual.pdf", nullptr, 0, nullptr);
    gchar* mime = g_content_type_get_mime_type(type);
    EXPECT_STREQ(mime, "application/pdf");
    g_free(mime);
    g_free(type);
}

} // namespace
