// The real libNovaprobe64.so, loaded by absolute path as the program loads it, against a server of
// the test's own on 127.0.0.1.
#include "support/SilentServer.h"
#include "updater/TestHttpServer.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using Parts = std::array<int, 4>;
// No version the tests expect holds a -1, so an array that still equals this was never written by
// the check.
const Parts kUntouched = {-1, -1, -1, -1};

// Holds one dlopen reference to the library for its lifetime and calls the export through the
// pointer found at load time. The pointer is good only while the handle is open, so both live and
// end together.
class CUpdateLibrary {
public:
    // RTLD_NOW resolves every function symbol at load time, so a missing one shows up as a failed
    // load and not in the middle of a check. RTLD_LOCAL keeps the library's symbols out of the
    // lookups of objects loaded later.
    CUpdateLibrary() : m_handle(dlopen(QM_UPDATER_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        // On Linux a null handle means RTLD_DEFAULT to dlsym: it would search the test program
        // itself instead of reporting the failed load.
        if (m_handle)
            m_check = reinterpret_cast<CheckForUpdateFunction>(dlsym(m_handle, kCheckForUpdateExport));
    }
    ~CUpdateLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    // A copy would close the same handle a second time and leave the other object with a pointer
    // into a library that may be gone.
    CUpdateLibrary(const CUpdateLibrary&) = delete;
    CUpdateLibrary& operator=(const CUpdateLibrary&) = delete;

    // True only when both the load and the symbol lookup worked, since m_check stays null if
    // either fails. Check calls through the pointer without testing it, so callers assert this
    // first.
    bool Loaded() const { return m_check != nullptr; }
    void* Handle() const { return m_handle; }

    // A null exe is handed on as a null path, which is a case of its own and not the same as an
    // empty path. Both strings are widened one char at a time, which keeps the text intact only
    // for ASCII.
    int Check(const std::string& prefix, const std::string* exe, Parts& installed, Parts& available,
              bool download = false) const
    {
        const std::wstring widePrefix(prefix.begin(), prefix.end());
        // Kept in a named variable because the call takes a pointer into it, which must stay good
        // until the export returns.
        const std::wstring wideExe = exe ? std::wstring(exe->begin(), exe->end()) : std::wstring();
        return m_check(widePrefix.c_str(), exe ? wideExe.c_str() : nullptr, installed.data(),
                       available.data(), download);
    }

private:
    void* m_handle;
    CheckForUpdateFunction m_check = nullptr;
};

// An installed program: a copy of the 2.4.9.9 fixture, named as the real one.
class UpdateCheckExport : public ::testing::Test {
protected:
    // Runs before each test, so each one starts with a fresh copy of the program in a new folder.
    // The file name matters: the check asks the server for the program's own name plus ".ver",
    // here /v/Quillmark64.ver.
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Loaded()) << dlerror();
        m_exe = m_folder / "Quillmark64";
        WriteWholeFile(m_exe, ReadWholeFile(QM_FIXTURE_old), 0755);
    }

    // Sets the version file before asking, so a table of cases can call this in a loop with a new
    // body each time.
    int Check(const std::string& versionFile, Parts& installed, Parts& available)
    {
        m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, versionFile});
        return m_library.Check(m_server.Url("/v/"), &m_exe, installed, available);
    }

    CUpdateLibrary m_library;
    CTestHttpServer m_server;
    CTempFolder m_folder;
    std::string m_exe;
};

} // namespace

TEST_F(UpdateCheckExport, VersionFileResults)
{
    // The sizes are 3 + 4093 + 6 + 898 = 5000. The first 4096 bytes end exactly after the last
    // 'x', so ".1.2.3" lies just beyond what counts and the version read is 3.0.
    const std::string longFile = "3.0" + std::string(4093, 'x') + ".1.2.3" + std::string(898, '\n');
    ASSERT_EQ(longFile.size(), 5000u);
    const Parts installed2499 = {9, 9, 4, 2};
    // Expected where the parse gave up. Zeros in place of the -1 put in beforehand show that the
    // check had cleared the arrays by then.
    const Parts zeros = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::string body;
        int result;
        Parts available;
        Parts installed; // an invalid version file stops the parse before the installed version
    };
    const Case cases[] = {
        {"newer", "2.5", kUpdateAvailable, {0, 0, 5, 2}, installed2499},
        {"newer, with a line end", "2.4.10.0\n", kUpdateAvailable, {0, 10, 4, 2}, installed2499},
        {"equal, with a line end", "2.4.9.9\r\n", kUpdateNotNewer, {9, 9, 4, 2}, installed2499},
        {"older", "2.4.9", kUpdateNotNewer, {0, 9, 4, 2}, installed2499},
        {"five numbers", "2.5.0.0.1", kUpdateNotNewer, {0, 0, 5, 2}, zeros},
        {"leading blank", " 2.5", kUpdateNotNewer, zeros, zeros},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "2.5",
         kUpdateNotNewer, zeros, zeros},
        {"letter", "v2.5", kUpdateNotNewer, zeros, zeros},
        {"number too large", "99999999999.0", kUpdateNotNewer, zeros, zeros},
        // Only the first 4096 bytes count: the whole file would hold five numbers.
        {"5000 bytes", longFile, kUpdateAvailable, {0, 0, 0, 3}, installed2499},
    };
    for (const Case& c : cases) {
        // Reset for each case, or the values left by the case before could pass for this one's.
        Parts installed = kUntouched, available = kUntouched;
        EXPECT_EQ(Check(c.body, installed, available), c.result) << c.what;
        EXPECT_EQ(available, c.available) << c.what;
        EXPECT_EQ(installed, c.installed) << c.what;
    }
}

// Each of these cases ends before either array is written, so both keep their -1. That differs
// from a version file that is fetched but cannot be parsed, which leaves zeros.
TEST_F(UpdateCheckExport, FailuresBeforeTheComparisonLeaveTheArrays)
{
    // A program that carries no version note. Valid version files are served for it and for the
    // missing program, so those two cases can fail only on the installed side.
    const std::string plain = m_folder / "plain";
    WriteWholeFile(plain, ReadWholeFile(QM_FIXTURE_plain), 0755);
    // Only a path: no file is created there.
    const std::string missing = m_folder / "missing";
    m_server.SetRoute("/v/plain.ver", HttpRoute{200, "9.9"});
    m_server.SetRoute("/v/missing.ver", HttpRoute{200, "9.9"});
    m_server.SetRoute("/v/empty/Quillmark64.ver", HttpRoute{200, ""});
    // An error page is never read as a version, whatever it holds.
    m_server.SetRoute("/v/error/Quillmark64.ver", HttpRoute{500, "9.9.9.9"});
    // Two hops: this one leads to another http address, which is followed, and that one leads to a
    // file: address, which is refused. The body "9.9" would parse as a version if the redirect's
    // own page were read.
    m_server.SetRoute("/v/moved/Quillmark64.ver",
                      HttpRoute{302, "9.9", {"Location: /v/file/Quillmark64.ver"}});
    m_server.SetRoute("/v/file/Quillmark64.ver", HttpRoute{302, "", {"Location: file:///etc/hostname"}});
    // Nothing listens on this port, so the connection itself fails and the result is
    // kUpdateOffline. An address that is refused, or a server that answers with an error, gives
    // kUpdateUrlNotOpened.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/v/";
    struct Case {
        const char* what;
        std::string prefix;
        const std::string* exe;
        int result;
    };
    // The scheme cases have no usable http address to ask. The ftp one names the port of the
    // running test server, so it is not refused merely because nothing listens there.
    const Case cases[] = {
        {"404", m_server.Url("/v/none/"), &m_exe, kUpdateUrlNotOpened},
        {"500 with a version as its page", m_server.Url("/v/error/"), &m_exe, kUpdateUrlNotOpened},
        {"redirect to a file", m_server.Url("/v/moved/"), &m_exe, kUpdateUrlNotOpened},
        {"empty version file", m_server.Url("/v/empty/"), &m_exe, kUpdateVersionFileEmpty},
        {"closed port", closed, &m_exe, kUpdateOffline},
        {"program without a version note", m_server.Url("/v/"), &plain, kUpdateNoInstalledVersion},
        {"no program", m_server.Url("/v/"), &missing, kUpdateNoInstalledVersion},
        {"file address", "file://" + m_folder.Path() + "/", &m_exe, kUpdateUrlNotOpened},
        {"ftp address", "ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/v/", &m_exe,
         kUpdateUrlNotOpened},
        {"no address at all", "versions/", &m_exe, kUpdateUrlNotOpened},
    };
    for (const Case& c : cases) {
        Parts installed = kUntouched, available = kUntouched;
        EXPECT_EQ(m_library.Check(c.prefix, c.exe, installed, available), c.result) << c.what;
        EXPECT_EQ(installed, kUntouched) << c.what;
        EXPECT_EQ(available, kUntouched) << c.what;
    }
    // Nothing was ever fetched from a file, and the program was never touched.
    EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"Quillmark64", "plain"}));
}

TEST_F(UpdateCheckExport, AsksTheServerLikeABrowserThatWantsNoCache)
{
    Parts installed = kUntouched, available = kUntouched;
    ASSERT_EQ(Check("2.5", installed, available), kUpdateAvailable);
    const std::vector<HttpRequest> requests = m_server.Requests();
    // An ASSERT, because the lines below index the first request. It also pins that a plain check
    // costs exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v/Quillmark64.ver");
    // Header names are looked up in lower case; at() throws when one is missing, which gtest
    // reports as a failure of this test.
    EXPECT_EQ(requests[0].headers.at("user-agent"), "AutoUpdateAgent");
    EXPECT_EQ(requests[0].headers.at("cache-control"), "no-cache");
    EXPECT_EQ(requests[0].headers.at("pragma"), "no-cache");
}

TEST_F(UpdateCheckExport, VersionFileArrivingInPiecesIsReadWhole)
{
    // Only the first two bytes, "2.", go out before a pause. A reader that took the first piece
    // for the whole file could not arrive at {0, 1, 5, 2}, which is 2.5.1.
    m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, "2.5.1", {}, 2, 100});
    Parts installed = kUntouched, available = kUntouched;
    EXPECT_EQ(m_library.Check(m_server.Url("/v/"), &m_exe, installed, available), kUpdateAvailable);
    EXPECT_EQ(available, (Parts{0, 1, 5, 2}));
}

// With a null path the library finds both the name and the installed version from the running
// executable. The route below therefore depends on the test program being called test_updater.
TEST_F(UpdateCheckExport, NoPathMeansTheRunningProgram)
{
    // The test program carries the note 3.1.4.1.
    m_server.SetRoute("/v/test_updater.ver", HttpRoute{200, "3.2"});
    Parts installed = kUntouched, available = kUntouched;
    EXPECT_EQ(m_library.Check(m_server.Url("/v/"), nullptr, installed, available), kUpdateAvailable);
    EXPECT_EQ(installed, (Parts{1, 4, 1, 3}));
    EXPECT_EQ(available, (Parts{0, 0, 2, 3}));
}

TEST_F(UpdateCheckExport, LoadCallAndUnloadAgain)
{
    // The program loads the library for each check and frees it afterwards.
    for (int round = 0; round < 3; ++round) {
        // Closed again at the end of each round, so each check starts from its own dlopen and
        // dlsym.
        CUpdateLibrary again;
        ASSERT_TRUE(again.Loaded());
        Parts installed = kUntouched, available = kUntouched;
        m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, "2.5"});
        EXPECT_EQ(again.Check(m_server.Url("/v/"), &m_exe, installed, available), kUpdateAvailable);
    }
    // Only the export is visible from outside.
    EXPECT_EQ(dlsym(m_library.Handle(),
                    "_Z15CompareVersionsRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_PiS7_"),
              nullptr);
    // An empty prefix leaves an address without a scheme, which is refused before anything is
    // fetched. The call goes through the fixture's own handle, which the rounds above leave
    // usable.
    Parts installed = kUntouched, available = kUntouched;
    EXPECT_EQ(m_library.Check("", &m_exe, installed, available), kUpdateUrlNotOpened);
}

// The second export: the same check, given up when the caller's flag turns true.
TEST_F(UpdateCheckExport, TheCancellableCheckEndsWhenTheCallerCancels)
{
    // Taken from the fixture's handle, so it stays callable as long as m_library lives.
    const auto cancellable = reinterpret_cast<CheckForUpdateCancellableFunction>(
        dlsym(m_library.Handle(), kCheckForUpdateCancellableExport));
    ASSERT_NE(cancellable, nullptr);
    const std::wstring exe(m_exe.begin(), m_exe.end());
    // The fifth argument is the download switch, kept off here, so only the version file is asked
    // for. The flag is passed by address and may be null.
    const auto check = [&](const std::string& prefix, Parts& installed, Parts& available,
                           const std::atomic<bool>* cancel) {
        const std::wstring widePrefix(prefix.begin(), prefix.end());
        return cancellable(widePrefix.c_str(), exe.c_str(), installed.data(), available.data(), false,
                           cancel);
    };

    // Without a flag, or with one never set, it answers as CheckForUpdate does.
    m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, "2.5"});
    std::atomic<bool> never{false};
    // The casts give both list elements the same type; a bare nullptr beside &never would leave
    // the loop no type to deduce.
    for (const std::atomic<bool>* flag :
         {static_cast<const std::atomic<bool>*>(nullptr), static_cast<const std::atomic<bool>*>(&never)}) {
        Parts installed = kUntouched, available = kUntouched;
        EXPECT_EQ(check(m_server.Url("/v/"), installed, available, flag), kUpdateAvailable);
        EXPECT_EQ(available, (Parts{0, 0, 5, 2}));
    }

    // A server that never answers: the flag set while the library waits ends the check at once.
    qmtest::CSilentServer silent;
    std::atomic<bool> cancel{false};
    // Waits for the connection before setting the flag, so the cancel lands while the library is
    // waiting for an answer; set earlier, it would stop the check before it connected. If no
    // connection comes within the time limit the flag is set all the same, so the check below
    // cannot wait on it forever.
    std::thread canceller([&] {
        qmtest::CSilentServer::WaitUntil([&] { return silent.Accepted() == 1; }, 10000);
        cancel = true;
    });
    Parts installed = kUntouched, available = kUntouched;
    // EXPECT and not ASSERT: leaving the test before the join would destroy a running std::thread,
    // which ends the whole program.
    EXPECT_EQ(check(silent.Url("/v/"), installed, available, &cancel), kUpdateCancelled);
    canceller.join();
    EXPECT_EQ(installed, kUntouched);
    EXPECT_EQ(available, kUntouched);
    // The server notices the closed connection in its own time, so this waits for it instead of
    // looking once.
    EXPECT_TRUE(qmtest::CSilentServer::WaitUntil([&] { return silent.ClosedByClient() == 1; }, 5000));

    // A flag already set asks nobody.
    EXPECT_EQ(check(silent.Url("/v/"), installed, available, &cancel), kUpdateCancelled);
    // Still the one connection from the check before.
    EXPECT_EQ(silent.Accepted(), 1);
}

// The download branch of the export itself. It reads the key from the program's configuration,
// and asks through the toolkit; a test program has no toolkit running, so nobody can say yes.
TEST_F(UpdateCheckExport, DownloadNeedsAKeyAndSomebodyToSayYes)
{
    // The server offers a good program with a good signature, so each result below depends only on
    // the key in the configuration and on the missing answer.
    const CTestSigner signer;
    const std::string update = ReadWholeFile(QM_FIXTURE_new);
    m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, "2.5"});
    m_server.SetRoute("/v/Quillmark64", HttpRoute{200, update});
    m_server.SetRoute("/v/Quillmark64.sig", HttpRoute{200, signer.Sign(update)});

    CTempFolder config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv below may make the pointer from getenv invalid.
    const std::string savedValue = saved ? saved : "";
    // Set before the first check, since the library looks for Quillmark/Quillmark.cfg under this
    // folder. It also keeps the tester's own configuration out of the test.
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    mkdir((config / "Quillmark").c_str(), 0700);
    const std::string configFile = config / "Quillmark/Quillmark.cfg";

    struct Case {
        const char* what;
        std::string configText; // as the program's configuration writes it; "" for no file
        int result;
    };
    // The key counts only above the first group: the same entry under [Favorites] is as good as
    // none. "AAAA" is valid base64 but holds just three bytes. A usable key takes the check as far
    // as the question, and so to kUpdateDeclined in place of kUpdateDownloadFailed.
    const Case cases[] = {
        {"no configuration", "", kUpdateDownloadFailed},
        {"no key", "One\\ Instance=1\n[Favorites]\nUpdate\\ Public\\ Key=x\n", kUpdateDownloadFailed},
        {"unusable key", "Update\\ Public\\ Key=AAAA\n", kUpdateDownloadFailed},
        {"key", "One\\ Instance=1\nUpdate\\ Public\\ Key=" + signer.PublicKeyBase64() + "\n",
         kUpdateDeclined},
    };
    for (const Case& c : cases) {
        if (c.configText.empty())
            unlink(configFile.c_str());
        else
            WriteWholeFile(configFile, c.configText);
        Parts installed = kUntouched, available = kUntouched;
        EXPECT_EQ(m_library.Check(m_server.Url("/v/"), &m_exe, installed, available, true), c.result)
            << c.what;
        // Filled even though the download came to nothing, because the versions are compared
        // first.
        EXPECT_EQ(available, (Parts{0, 0, 5, 2})) << c.what;
        EXPECT_EQ(ListFolder(m_folder.Path()), std::vector<std::string>{"Quillmark64"}) << c.what;
        EXPECT_EQ(ReadWholeFile(m_exe), ReadWholeFile(QM_FIXTURE_old)) << c.what;
    }
    // Neither the program nor its signature was ever fetched.
    for (const std::string& target : m_server.RequestedTargets())
        EXPECT_EQ(target, "/v/Quillmark64.ver");
    // A variable that was not set is removed again and not left empty, so later tests find the
    // environment as it was.
    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
