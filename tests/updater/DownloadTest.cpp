// The download branch: a newer program replaces the installed one only when its signature
// verifies, it is a program for this machine and it carries the announced, newer version. Every
// refusal leaves the folder exactly as it was.
#include "updater/AutoUpdater.h"
#include "updater/TestHttpServer.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace {

using Parts = std::array<int, 4>;
const std::vector<std::string> kOnlyProgram = {"Quillmark64"};
// Folder listings are compared element by element, so the names stand in byte order, and one
// leftover temporary file is enough to fail a test.
const std::vector<std::string> kProgramAndBackup = {"OldExecutable.bak", "Quillmark64"};

class UpdateDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = ReadWholeFile(QM_FIXTURE_old);
        m_new = ReadWholeFile(QM_FIXTURE_new);
        m_exe = m_folder / "Quillmark64";
        // An unusual mode, so a replacement that got some default mode instead of the old
        // program's would be noticed.
        WriteWholeFile(m_exe, m_old, 0751);
        Serve("2.5", m_new, m_signer.Sign(m_new));
    }

    // Sets all three files an update can ask for. They are independent, so a test can pair a
    // program with a version or signature that does not belong to it.
    void Serve(const std::string& version, const std::string& program, const std::string& signature)
    {
        m_server.SetRoute("/v/Quillmark64.ver", HttpRoute{200, version});
        m_server.SetRoute("/v/Quillmark64", HttpRoute{200, program});
        m_server.SetRoute("/v/Quillmark64.sig", HttpRoute{200, signature});
    }

    UpdaterOptions Options(bool answer = true)
    {
        UpdaterOptions options;
        options.publicKey = m_signer.PublicKeyBase64();
        // Records each question, so m_asked tells how often and for which file the user was asked.
        // The lambda holds the fixture's this pointer, so the options must not outlive the test.
        options.confirm = [this, answer](const std::string& fileName) {
            m_asked.push_back(fileName);
            return answer;
        };
        return options;
    }

    // Each run gets a new updater and both arrays back at -1, so nothing carries over between runs
    // in one test. The server's log and m_asked do carry over.
    int Run(UpdaterOptions options, const std::string& exe, bool download = true)
    {
        CAutoUpdater updater(std::move(options));
        m_installed = m_available = {-1, -1, -1, -1};
        return updater.Check(m_server.Url("/v/"), &exe, m_installed.data(), m_available.data(), download);
    }

    size_t ProgramFetches() const
    {
        // Whole targets are compared, so the .ver and .sig requests do not count. The log covers
        // the whole test, so a caller interested in one run takes the difference before and after.
        const std::vector<std::string> targets = m_server.RequestedTargets();
        return size_t(std::count(targets.begin(), targets.end(), "/v/Quillmark64"));
    }

    CTestSigner m_signer;
    CTestHttpServer m_server;
    CTempFolder m_folder;
    std::string m_old, m_new, m_exe;
    std::vector<std::string> m_asked;
    Parts m_installed{}, m_available{};
};

// Rewrites the machine field of the ELF header, bytes 18 and 19, low byte first: 183 is stored as
// 0xB7, 0x00. The program is a copy, so the caller's stays as it was; it must hold at least 20
// bytes.
std::string WithMachine(std::string program, uint16_t machine)
{
    program[18] = char(machine & 0xff);
    program[19] = char(machine >> 8);
    return program;
}

} // namespace

TEST_F(UpdateDownload, SignedNewerProgramReplacesTheOldOneKeepingItsModeAndABackup)
{
    // A backup left by an earlier update must not stop this one: it is overwritten with the
    // program being replaced now.
    WriteWholeFile(m_folder / "OldExecutable.bak", "an older backup", 0600);
    EXPECT_EQ(Run(Options(), m_exe), kUpdateAvailable);
    EXPECT_EQ(m_asked, std::vector<std::string>{"Quillmark64"});
    EXPECT_EQ(m_available, (Parts{0, 0, 5, 2}));
    EXPECT_EQ(m_installed, (Parts{9, 9, 4, 2}));
    EXPECT_EQ(ReadWholeFile(m_exe), m_new);
    EXPECT_EQ(ModeOf(m_exe), 0751u);
    EXPECT_EQ(ReadWholeFile(m_folder / "OldExecutable.bak"), m_old);
    // Exactly these two names, so the download left no temporary file.
    EXPECT_EQ(ListFolder(m_folder.Path()), kProgramAndBackup);
    // The program in place is the one the server announced.
    EXPECT_EQ(system((m_exe + " </dev/null").c_str()), 0);
}

TEST_F(UpdateDownload, EveryRefusalLeavesTheFolderAsItWas)
{
    const CTestSigner stranger;
    const std::string text = "2.5\n";
    // The uint8_t casts keep a byte above 127 from turning negative and spoiling the other half of
    // the number.
    const uint16_t native = uint16_t(uint8_t(m_new[18]) | uint8_t(m_new[19]) << 8);
    // Picks whichever of the two numbers is not this build's own, so the program is foreign on any
    // machine the tests run on.
    const std::string foreign = WithMachine(m_new, native == 62 ? 183 : 62);
    const std::string newer = ReadWholeFile(QM_FIXTURE_newer);
    const std::string plain = ReadWholeFile(QM_FIXTURE_plain);
    std::string tampered = m_new;
    // Flips one bit after signing. The length stays the same, so only the signature can give it
    // away.
    tampered[tampered.size() / 2] ^= 1;
    struct Case {
        const char* what;
        std::string program;
        std::string signature;
        int programStatus;
        std::string key;
        bool fetchesProgram;
    };
    const std::string key = m_signer.PublicKeyBase64();
    // The signature is fetched before the program, so one cut to 63 bytes ends the update with no
    // program fetch. The last four programs are correctly signed, so what refuses them is their
    // content. Only the first two cases fail before the question: 11 cases give 9 questions, and
    // another case with a bad key would change the 2 in the count at the end.
    const Case cases[] = {
        {"no key", m_new, m_signer.Sign(m_new), 200, "", false},
        {"unusable key", m_new, m_signer.Sign(m_new), 200, "not a key", false},
        {"signed by another key", m_new, stranger.Sign(m_new), 200, key, true},
        {"changed after signing", tampered, m_signer.Sign(m_new), 200, key, true},
        {"signature cut short", m_new, m_signer.Sign(m_new).substr(0, 63), 200, key, false},
        {"program missing", m_new, m_signer.Sign(m_new), 404, key, true},
        {"server error", m_new, m_signer.Sign(m_new), 500, key, true},
        {"signed text, no program", text, m_signer.Sign(text), 200, key, true},
        {"program for another machine", foreign, m_signer.Sign(foreign), 200, key, true},
        {"another version than announced", newer, m_signer.Sign(newer), 200, key, true},
        {"program without a version", plain, m_signer.Sign(plain), 200, key, true},
    };
    for (const Case& c : cases) {
        m_server.SetRoute("/v/Quillmark64", HttpRoute{c.programStatus, c.program});
        m_server.SetRoute("/v/Quillmark64.sig", HttpRoute{200, c.signature});
        UpdaterOptions options = Options();
        options.publicKey = c.key;
        const size_t fetchedBefore = ProgramFetches();
        EXPECT_EQ(Run(options, m_exe), kUpdateDownloadFailed) << c.what;
        EXPECT_EQ(ProgramFetches() - fetchedBefore, c.fetchesProgram ? 1u : 0u) << c.what;
        EXPECT_EQ(ReadWholeFile(m_exe), m_old) << c.what;
        EXPECT_EQ(ModeOf(m_exe), 0751u) << c.what;
        EXPECT_EQ(ListFolder(m_folder.Path()), kOnlyProgram) << c.what;
    }
    // Without a key nothing is asked, nor fetched beyond the version file.
    EXPECT_EQ(m_asked.size(), std::size(cases) - 2);
}

TEST_F(UpdateDownload, TooLargeDownloadIsDropped)
{
    UpdaterOptions options = Options();
    // One byte less than the program, so only the size limit can refuse this properly signed
    // download.
    options.maxDownloadBytes = m_new.size() - 1;
    EXPECT_EQ(Run(options, m_exe), kUpdateDownloadFailed);
    EXPECT_EQ(ListFolder(m_folder.Path()), kOnlyProgram);
    EXPECT_EQ(ReadWholeFile(m_exe), m_old);
}

TEST_F(UpdateDownload, DeclinedMeansNothingFetchedNorWritten)
{
    EXPECT_EQ(Run(Options(false), m_exe), kUpdateDeclined);
    EXPECT_EQ(m_asked, std::vector<std::string>{"Quillmark64"});
    UpdaterOptions nobodyToAsk = Options();
    // Having nobody to ask counts as a no, not as consent.
    nobodyToAsk.confirm = nullptr;
    EXPECT_EQ(Run(nobodyToAsk, m_exe), kUpdateDeclined);
    // One version file for each of the two runs. Even the signature is fetched only after a yes.
    EXPECT_EQ(m_server.RequestedTargets(),
              (std::vector<std::string>{"/v/Quillmark64.ver", "/v/Quillmark64.ver"}));
    EXPECT_EQ(ListFolder(m_folder.Path()), kOnlyProgram);
    EXPECT_EQ(ReadWholeFile(m_exe), m_old);
}

// Two separate reasons to stop: the same version with downloads allowed, and a newer one with the
// download switch off. The second still reports kUpdateAvailable, but asks no question.
TEST_F(UpdateDownload, NothingNewerMeansNoDownload)
{
    Serve("2.4.9.9", m_new, m_signer.Sign(m_new));
    EXPECT_EQ(Run(Options(), m_exe), kUpdateNotNewer);
    Serve("2.5", m_new, m_signer.Sign(m_new));
    EXPECT_EQ(Run(Options(), m_exe, false), kUpdateAvailable);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(ProgramFetches(), 0u);
    EXPECT_EQ(ListFolder(m_folder.Path()), kOnlyProgram);
}

TEST_F(UpdateDownload, FailedSwapLeavesTheProgramAndNoDownload)
{
    // A backup name that cannot be taken: a folder with something in it.
    ASSERT_EQ(mkdir((m_folder / "OldExecutable.bak").c_str(), 0700), 0);
    WriteWholeFile(m_folder / "OldExecutable.bak/keep", "x");
    // A swap that fails after a good download reports the same result as a user who said no.
    EXPECT_EQ(Run(Options(), m_exe), kUpdateDeclined);
    EXPECT_EQ(ReadWholeFile(m_exe), m_old);
    EXPECT_EQ(ListFolder(m_folder.Path()), kProgramAndBackup);
    EXPECT_EQ(ReadWholeFile(m_folder / "OldExecutable.bak/keep"), "x");
}

TEST_F(UpdateDownload, PathWithoutFolderWorksInTheWorkingFolder)
{
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    const int result = Run(Options(), "Quillmark64");
    // The working folder belongs to the whole process, so it is put back before any result is
    // checked.
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(result, kUpdateAvailable);
    EXPECT_EQ(ReadWholeFile(m_exe), m_new);
    EXPECT_EQ(ReadWholeFile(m_folder / "OldExecutable.bak"), m_old);
    EXPECT_EQ(ListFolder(m_folder.Path()), kProgramAndBackup);
}

// The update follows the link and works in the folder of the real program: the new file and the
// backup appear there, and the link's own folder gains nothing.
TEST_F(UpdateDownload, LinkToTheProgramStaysALink)
{
    CTempFolder links;
    const std::string link = links / "Quillmark64";
    ASSERT_EQ(symlink(m_exe.c_str(), link.c_str()), 0);
    EXPECT_EQ(Run(Options(), link), kUpdateAvailable);
    char target[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    ASSERT_GT(n, 0);
    // readlink adds no terminating null, so the length it returned sets the end of the string.
    EXPECT_EQ(std::string(target, size_t(n)), m_exe);
    EXPECT_EQ(ReadWholeFile(m_exe), m_new);
    EXPECT_EQ(ListFolder(m_folder.Path()), kProgramAndBackup);
    EXPECT_EQ(ListFolder(links.Path()), kOnlyProgram);
}
