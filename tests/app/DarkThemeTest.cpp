// Under a dark GTK theme the results and the context view stay readable: the program's own default
// colours follow the theme's text and background. The toolkit reads the theme once, when it starts, so
// each test here runs again in a child of this test program started under GTK_THEME=Adwaita:dark; the
// child's result is the test's.
#include "dialogs/ViewContextDlg.h"
#include "run/HitLocation.h"
#include "support/GuiTestSupport.h"
#include "widgets/ColorScheme.h"
#include "widgets/ColourContrast.h"
#include "widgets/SearchList.h"
#include "widgets/SearchListText.h"
#include "widgets/VmStc.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

using namespace qmtest;

namespace {

const char* const kChildMark = "QM_DARK_THEME_CHILD";

bool InDarkThemeChild()
{
    const char* mark = std::getenv(kChildMark);
    return mark && std::strcmp(mark, "1") == 0;
}

// Runs the current test again in a child of this program under the dark theme and waits for it.
void RunUnderDarkTheme()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTK_THEME=", 10) != 0 &&
            std::strncmp(*e, kChildMark, std::strlen(kChildMark)) != 0)
            settings.push_back(*e);
    settings.push_back("GTK_THEME=Adwaita:dark");
    settings.push_back(std::string(kChildMark) + "=1");
    std::vector<char*> env;
    for (std::string& setting : settings)
        env.push_back(setting.data());
    env.push_back(nullptr);
    std::string filterArg = filter;
    char* argv[] = {self, filterArg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed under the dark theme (its output is above)";
}

#define QM_UNDER_DARK_THEME()                                                                                \
    if (!InDarkThemeChild()) {                                                                               \
        RunUnderDarkTheme();                                                                                 \
        return;                                                                                              \
    }                                                                                                        \
    ASSERT_LT(RelativeLuminance(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)), 0.2)                      \
        << "the theme did not take: the window colour is light"

std::string Html(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}

// The process's scheme at its defaults for a test, put back after.
class DefaultScheme {
public:
    DefaultScheme() : m_saved(ColorScheme()) { ColorScheme() = CColorScheme(); }
    ~DefaultScheme() { ColorScheme() = m_saved; }

private:
    CColorScheme m_saved;
};

// The most contrast any pixel inside the rectangle has against the colour at its right end, where no
// text is drawn: what the text drawn there reaches at its strongest.
double StrongestContrast(const wxImage& image, const wxRect& inside)
{
    const wxColour background(image.GetRed(inside.GetRight(), inside.y),
                              image.GetGreen(inside.GetRight(), inside.y),
                              image.GetBlue(inside.GetRight(), inside.y));
    double strongest = 1;
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            strongest = std::max(strongest, ContrastRatio(wxColour(image.GetRed(x, y), image.GetGreen(x, y),
                                                                   image.GetBlue(x, y)),
                                                          background));
    return strongest;
}

} // namespace

TEST(DarkTheme, FileNamesAndHitsReadWellInTheResults)
{
    QM_UNDER_DARK_THEME();
    DefaultScheme scheme;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "results", wxDefaultPosition, wxSize(560, 300));
    auto* list = new SearchList(frame, wxID_ANY);
    list->AddColumn("Search Results");
    list->SetTreeMode(false);
    list->SetLinesBelow(false);
    frame->Show();
    ASSERT_TRUE(Pump([&] { return list->GetClientSize().y > 100; }));
    // Rows holding nothing but a file name, a hit, and a hit on a selected row.
    const wxString file = wxString(kFileRowMarker) + "/home/me/projects/palette/src/colours.cpp";
    const wxString hit = wxString(kHitStartMarker) + "colours colours colours" + kHitEndMarker;
    list->InsertItem(TreeListItem(file, 0));
    list->InsertItem(TreeListItem(hit, 1));
    list->InsertItem(TreeListItem(hit, 1));
    list->InsertItem(TreeListItem("the last row", 0));
    list->SetSelected(2, true);
    list->FlushPendingUpdate();
    const wxImage image = RenderToImage(list->GetClientSize(), [&](wxDC& dc) { list->Render(dc, false); });
    // Inside each band, clear of the outline of the current row.
    auto band = [&](int position) {
        return wxRect(2, list->GetHeaderHeight() + position * list->GetRowHeight() + 1,
                      list->GetClientSize().x - 5, list->GetRowHeight() - 4);
    };
    const struct {
        const char* what;
        int position;
    } rows[] = {{"the file name", 0}, {"the hit", 1}, {"the hit on the selected row", 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_GE(StrongestContrast(image, band(row.position)), kReadableContrast - 0.1);
    }
    frame->Destroy();
    PumpFor(20);
}

TEST(DarkTheme, TheContextViewsTextFollowsTheTheme)
{
    QM_UNDER_DARK_THEME();
    DefaultScheme scheme;
    ScopedTestConfig config;
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    auto readsWell = [&](VmStc* view) {
        EXPECT_EQ(Html(view->StyleGetBackground(0)), Html(window));
        EXPECT_GE(ContrastRatio(view->StyleGetForeground(0), view->StyleGetBackground(0)), kReadableContrast);
        EXPECT_GE(ContrastRatio(view->StyleGetForeground(wxSTC_STYLE_LINENUMBER),
                                view->StyleGetBackground(wxSTC_STYLE_LINENUMBER)),
                  kReadableContrast);
        EXPECT_EQ(Html(view->GetCaretForeground()), Html(view->StyleGetForeground(0)));
    };
    {
        SCOPED_TRACE("the text view as made");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "view");
        readsWell(new VmStc(frame));
        frame->Destroy();
    }
    for (const bool fontStored : {false, true}) {
        SCOPED_TRACE(fontStored ? "View Context with a stored font" : "View Context on a first start");
        if (fontStored)
            config.Config().Write(kViewContextFontKey, wxSWISS_FONT->GetNativeFontInfoDesc());
        ViewContextDlg dialog(nullptr);
        readsWell(dialog.GetEditor());
    }
    PumpFor(20);
}
