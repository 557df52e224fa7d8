// Names derived from the program's path, and when the check counts as offline.
#include "updater/OfflineCheck.h"
#include "updater/UpdatePaths.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>

TEST(UpdatePaths, NamesFromTheProgramPath)
{
    struct Case {
        const char* path;
        const char* fileName;
        const char* baseName;
        const char* backup;
    };
    // The base name ends at the first dot of the file name, so "v.1.2.exe" gives "v" and ".hidden"
    // gives an empty name, while the dot in the folder "q.d" has no effect. The backup keeps
    // everything up to the last slash, or stands alone when the path has none.
    const Case cases[] = {
        {"/opt/quillmark/bin/Quillmark64", "Quillmark64", "Quillmark64",
         "/opt/quillmark/bin/OldExecutable.bak"},
        {"/opt/q.d/Quillmark64.bin", "Quillmark64.bin", "Quillmark64", "/opt/q.d/OldExecutable.bak"},
        {"/opt/app/v.1.2.exe", "v.1.2.exe", "v", "/opt/app/OldExecutable.bak"},
        {"Quillmark64", "Quillmark64", "Quillmark64", "OldExecutable.bak"},
        {"Quill.mark", "Quill.mark", "Quill", "OldExecutable.bak"},
        {"/Quillmark64", "Quillmark64", "Quillmark64", "/OldExecutable.bak"},
        {".hidden", ".hidden", "", "OldExecutable.bak"},
    };
    for (const Case& c : cases) {
        const UpdatePaths paths = DeriveUpdatePaths(c.path);
        EXPECT_EQ(paths.fileName, c.fileName) << c.path;
        EXPECT_EQ(paths.baseName, c.baseName) << c.path;
        EXPECT_EQ(paths.backup, c.backup) << c.path;
    }
    // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole path would be
    // compared.
    EXPECT_EQ(GetModulePath().substr(GetModulePath().rfind('/') + 1), "test_updater");
}

TEST(UpdateOffline, LoopbackHosts)
{
    // The whole 127 range counts, and so do names ending in ".localhost". IPv6 addresses are taken
    // in brackets, as in a URL, so the bare "::1" is refused in the next list.
    for (const char* host : {"localhost", "LOCALHOST", "localhost.", "updates.localhost", "127.0.0.1",
                             "127.3.2.1", "[::1]", "[0:0:0:0:0:0:0:1]", "[::ffff:127.0.0.1]"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host :
         {"", "example.org", "localhost.example.org", "mylocalhost", "128.0.0.1", "10.0.0.1", "[::2]",
          "[::ffff:10.0.0.1]", "::1", "[::1", "127.0.0.1.example.org"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(UpdateOffline, DecidedByInterfacesAndHost)
{
    // An interface counts as a connection only when it is up and running, is not loopback and has
    // an IPv4 or IPv6 address. The ones below each miss one of these, apart from the two ethernet
    // ones.
    const unsigned up = IFF_UP | IFF_RUNNING;
    const NetInterface loopback{up | IFF_LOOPBACK, AF_INET};
    const NetInterface ethernet{up, AF_INET};
    const NetInterface ethernet6{up, AF_INET6};
    const NetInterface cableOut{IFF_UP, AF_INET};
    const NetInterface down{IFF_RUNNING, AF_INET};
    const NetInterface linkOnly{up, AF_PACKET}; // up, but no address yet
    struct Case {
        std::vector<NetInterface> interfaces;
        const char* host;
        bool offline;
    };
    // A loopback host is never offline, even with no interfaces. An empty host is not loopback, so
    // the interfaces decide.
    const Case cases[] = {
        {{loopback}, "updates.example.org", true},
        {{}, "updates.example.org", true},
        {{loopback, cableOut, down, linkOnly}, "updates.example.org", true},
        {{loopback, ethernet}, "updates.example.org", false},
        {{loopback, ethernet6}, "updates.example.org", false},
        {{loopback}, "127.0.0.1", false},
        {{}, "localhost", false},
        {{}, "[::1]", false},
        {{loopback}, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOffline(c.interfaces, c.host), c.offline) << c.host << " with " << c.interfaces.size();

    bool listed = false;
    // The real machine's network is unknown, so the question is put for a loopback host, whose
    // answer does not depend on it.
    const std::vector<NetInterface> here = ListNetInterfaces(listed);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(IsOffline(here, "127.0.0.1"));
}
