// main() of every GUI test program: starts the toolkit once for all tests of the program.
// Listing the tests (CTest's discovery) needs no display; running them does, and a missing display
// is a failure, never a silent skip.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // A test that fails an assertion of the toolkit fails the test program, rather than opening a box.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override
    {
        ADD_FAILURE() << "wx assertion: " << wxString(cond) << " " << wxString(msg) << " at " << wxString(file)
                      << ":" << line << " in " << wxString(func);
    }
};

bool WantsListOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (WantsListOnly(argc, argv) || ::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "GUI tests need a display: DISPLAY is not set (scripts/test starts Xvfb).\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");

    // The same character locale as the program: the toolkit converts non-ASCII text only under UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "GUI tests: the toolkit could not start on display %s.\n", display);
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    wxLog::SetLogLevel(wxLOG_Warning);
    // A stray wxConfigBase::Get() must never create a configuration in the user's folders.
    wxConfigBase::DontCreateOnDemand();

    int result = RUN_ALL_TESTS();

    delete wxConfigBase::Set(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
