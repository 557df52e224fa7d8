// Each test program gets temporary folders of its own. CTest runs many test programs at once, and
// tests that check that a run leaves no temporary file behind must not see another program's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct ProcessTempDir {
    std::string path;

    ProcessTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qmtest.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        path = pattern;
        setenv("TMPDIR", path.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        // Replace journals too: a test's records are never another test's to recover.
        setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
    }

    ~ProcessTempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

ProcessTempDir g_processTempDir;

} // namespace
