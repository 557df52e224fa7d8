// The update check's HTTP: addresses it accepts, answers it refuses, and limits that keep a slow
// or silent server from holding the caller forever.
#include "updater/HttpTransfer.h"
#include "support/SilentServer.h"
#include "updater/TestHttpServer.h"
#include "updater/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

TEST(UpdateHttp, AddressesAreHttpOrHttpsWithTheNameEncoded)
{
    CHttpSession session{HttpLimits()};
    ASSERT_TRUE(session.Ok());
    struct Case {
        const char* prefix;
        const char* name;
        const char* suffix;
        const char* url; // nullptr: refused
    };
    // Only the name is encoded; prefix and suffix go in as given, which is why "get?file=" still
    // works as a query. A space becomes %20, '#' %23 and '?' %3F. The slashes in "../etc/passwd"
    // become %2F, so a name cannot add path segments of its own. The scheme is matched without
    // regard to case and written in lower case, while the host keeps its spelling.
    const Case cases[] = {
        {"http://127.0.0.1:8080/versions/", "Quillmark64", ".ver",
         "http://127.0.0.1:8080/versions/Quillmark64.ver"},
        {"https://updates.example.org/v/", "Quillmark64", "", "https://updates.example.org/v/Quillmark64"},
        {"HTTP://Updates.Example.org/v/", "Quillmark64", ".sig",
         "http://Updates.Example.org/v/Quillmark64.sig"},
        {"http://[::1]/v/", "Quill mark#1?", ".ver", "http://[::1]/v/Quill%20mark%231%3F.ver"},
        {"http://127.0.0.1/v/", "Quillmark\xC3\xA9", "", "http://127.0.0.1/v/Quillmark%C3%A9"},
        {"http://127.0.0.1/v/", "../etc/passwd", "", "http://127.0.0.1/v/..%2Fetc%2Fpasswd"},
        {"http://127.0.0.1/get?file=", "Quillmark64", ".ver", "http://127.0.0.1/get?file=Quillmark64.ver"},
        {"file:///usr/share/", "Quillmark64", ".ver", nullptr},
        {"ftp://127.0.0.1/", "Quillmark64", ".ver", nullptr},
        {"gopher://127.0.0.1/", "Quillmark64", ".ver", nullptr},
        {"127.0.0.1/versions/", "Quillmark64", ".ver", nullptr},
        {"", "Quillmark64", ".ver", nullptr},
    };
    for (const Case& c : cases) {
        std::string url;
        EXPECT_EQ(session.BuildUrl(c.prefix, c.name, c.suffix, url), c.url != nullptr) << c.prefix;
        // A refused address must leave the output empty, not half built.
        EXPECT_EQ(url, c.url ? c.url : "") << c.prefix;
    }
    // The port is dropped, the brackets of an IPv6 address stay, and text without a scheme has no
    // host.
    EXPECT_EQ(UrlHost("http://127.0.0.1:99/v/"), "127.0.0.1");
    EXPECT_EQ(UrlHost("https://[::1]/v/"), "[::1]");
    EXPECT_EQ(UrlHost("versions/"), "");
}

TEST(UpdateHttp, RedirectsStayOnHttpAndAreLimited)
{
    CTestHttpServer server;
    CHttpSession session{HttpLimits()};
    server.SetRoute("/ok", HttpRoute{200, "2.5"});
    server.SetRoute("/to-ok", HttpRoute{302, "", {"Location: " + server.Url("/ok")}});
    server.SetRoute("/to-file", HttpRoute{301, "", {"Location: file:///etc/hostname"}});
    server.SetRoute(
        "/to-ftp",
        HttpRoute{302, "", {"Location: ftp://127.0.0.1:" + std::to_string(server.Port()) + "/ok"}});
    // /loop0 to /loop5 each point to the next and /loop6 is the page, so starting at /loop0 takes
    // six redirects.
    for (int i = 0; i < 6; ++i)
        server.SetRoute("/loop" + std::to_string(i),
                        HttpRoute{302, "", {"Location: /loop" + std::to_string(i + 1)}});
    server.SetRoute("/loop6", HttpRoute{200, "2.5"});
    // Enters the chain at /loop2: this redirect plus those of /loop2 to /loop5 make five, the most
    // that are followed.
    server.SetRoute("/loop1-of-5", HttpRoute{302, "", {"Location: /loop2"}});
    struct Case {
        const char* path;
        FetchStatus status;
        const char* body;
    };
    const Case cases[] = {
        {"/to-ok", FetchStatus::Ok, "2.5"},
        {"/to-file", FetchStatus::NotOpened, ""},
        {"/to-ftp", FetchStatus::NotOpened, ""},
        {"/loop1-of-5", FetchStatus::Ok, "2.5"}, // five redirects are followed
        {"/loop0", FetchStatus::NotOpened, ""},  // six are not
    };
    for (const Case& c : cases) {
        std::string body;
        EXPECT_EQ(session.FetchStart(server.Url(c.path), 4096, body), c.status) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
}

TEST(UpdateHttp, ErrorPagesAreNeverKept)
{
    CTestHttpServer server;
    CHttpSession session{HttpLimits()};
    // The body would pass for a version, so only the status can keep it out.
    server.SetRoute("/gone", HttpRoute{410, "2.5"});
    server.SetRoute("/fail", HttpRoute{500, std::string(100000, 'e')});
    CTempFolder folder;
    // One descriptor serves all three failed downloads, so a single look at its end afterwards
    // covers them together.
    const int fd = open((folder / "download").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (const char* path : {"/gone", "/fail", "/missing"}) {
        std::string body;
        EXPECT_EQ(session.FetchStart(server.Url(path), 4096, body), FetchStatus::NotOpened) << path;
        EXPECT_EQ(body, "") << path;
        EXPECT_EQ(session.FetchToFile(server.Url(path), fd, 1 << 20), FetchStatus::NotOpened) << path;
    }
    // The end of the file is still at 0: not one byte of an error page was written.
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
    close(fd);
}

TEST(UpdateHttp, DownloadsAreWrittenWholeUpToTheirLimit)
{
    CTestHttpServer server;
    CHttpSession session{HttpLimits()};
    std::string program(300000, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern as it goes, so a block that
    // is lost, doubled or misplaced shows in the comparison. The zero bytes would expose a copy
    // that stops at a null.
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = char(i * 7 + i / 251);
    server.SetRoute("/program", HttpRoute{200, program});
    CTempFolder folder;
    // The limit is inclusive: 300000 bytes pass a limit of 300000 and fail one of 299999.
    for (const uint64_t limit : {uint64_t(300000), uint64_t(299999)}) {
        const std::string path = folder / ("download" + std::to_string(limit));
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const FetchStatus status = session.FetchToFile(server.Url("/program"), fd, limit);
        close(fd);
        if (limit == program.size()) {
            EXPECT_EQ(status, FetchStatus::Ok);
            EXPECT_EQ(ReadWholeFile(path), program);
        } else {
            EXPECT_EQ(status, FetchStatus::TooLarge);
        }
    }
}

// The limits with short values: a server that says nothing, and one that stops halfway.
TEST(UpdateHttp, SilentAndStalledServersAreGivenUp)
{
    CTestHttpServer server;
    // One second for each limit, well short of the pause in the two routes below, so it is the
    // limit that ends each transfer.
    HttpLimits limits;
    limits.lowSpeedSeconds = 1;
    limits.totalSeconds = 1;
    CHttpSession session{limits};
    // No byte before the pause here, two bytes ("2.") in the next route. That decides the result:
    // nothing received is NotOpened, while a stop after the first bytes is ReadFailed.
    server.SetRoute("/silent", HttpRoute{200, "2.5", {}, 0, 5000});
    server.SetRoute("/stalled", HttpRoute{200, "2.5.1", {}, 2, 5000});
    std::string body;
    EXPECT_EQ(session.FetchStart(server.Url("/silent"), 4096, body), FetchStatus::NotOpened);
    EXPECT_EQ(body, "");
    // What arrived before the stall is kept: it is the first read.
    EXPECT_EQ(session.FetchStart(server.Url("/stalled"), 4096, body), FetchStatus::ReadFailed);
    EXPECT_EQ(body, "2.");
}

// A server that accepts and never answers keeps a transfer waiting for the limits' 30 s; the cancel
// flag, set from another thread, ends the wait and closes the connection long before.
TEST(UpdateHttp, TheCancelFlagEndsTheWaitForASilentServer)
{
    qmtest::CSilentServer server;
    std::atomic<bool> cancel{false};
    // The session is given the flag's address, so the flag is declared first and outlives it.
    CHttpSession session{HttpLimits(), &cancel};
    // Sets the flag only once the server has accepted the connection, so the transfer is already
    // under way when it is cancelled.
    std::thread canceller([&] {
        qmtest::CSilentServer::WaitUntil([&] { return server.Accepted() == 1; }, 10000);
        cancel = true;
    });
    // Starts with old text to show that a cancelled fetch clears the body and does not leave a
    // previous answer in it.
    std::string body = "old";
    EXPECT_EQ(session.FetchStart(server.Url("/v/Quillmark64.ver"), 4096, body), FetchStatus::Cancelled);
    canceller.join();
    EXPECT_EQ(body, "");
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_TRUE(qmtest::CSilentServer::WaitUntil([&] { return server.ClosedByClient() == 1; }, 5000))
        << "the connection was left open";

    // Once set, nothing more is asked.
    EXPECT_EQ(session.FetchStart(server.Url("/v/Quillmark64.ver"), 4096, body), FetchStatus::Cancelled);
    // The count has not moved, so the second fetch ended without opening a connection.
    EXPECT_EQ(server.Accepted(), 1);
}
