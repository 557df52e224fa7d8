// The view-context window on a hit of a small file, with the hit line and the file's other hits
// marked, and its options and line-ending questions.
#include "Screens.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include <memory>
#include <vector>

#include "dialogs/IncLineEndingsDlg.h"
#include "dialogs/ViewContextDlg.h"
#include "dialogs/ViewContextOptionsDlg.h"
#include "platform/TempDir.h"

namespace {

// A row may hold null, as row 0 does here, so GetHit returns null for such a row as well as for
// one out of range.
class ScreenHits : public ContextHitList {
public:
    int64_t GetRowCount() const override { return int64_t(rows.size()); }
    const CContextHitInfo* GetHit(int64_t row) const override
    {
        return row >= 0 && row < GetRowCount() ? rows[size_t(row)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CContextHitInfo>> rows;
};

// The dialog is given only a pointer to this list and lives on after MakeViewContext returns, so
// the list is static.
ScreenHits& Hits()
{
    static ScreenHits hits;
    return hits;
}

wxString WriteSample()
{
    const wxString path = GetProcessTempDir() + "/palette.cpp";
    wxFFile out(path, "wb");
    // Counting from 1 makes i the line number that the hit records use.
    for (int i = 1; i <= 60; ++i) {
        wxString line = wxString::Format("    // step %d of the palette\n", i);
        if (i == 20 || i == 24 || i == 31)
            line = wxString::Format("    return colours[index %d] ^ colourMask;\n", i);
        out.Write(line.utf8_str().data(), line.utf8_str().length());
    }
    // The wxFFile destructor closes the file on return, so the whole text is on disk before a
    // dialog is built.
    return path;
}

wxWindow* MakeViewContext()
{
    const CSharedPath path(WriteSample());
    ScreenHits& hits = Hits();
    hits.rows.clear();
    hits.rows.push_back(nullptr);
    for (int line : {20, 24, 31}) {
        auto hit = std::make_unique<CContextHitInfo>();
        hit->path = path;
        hit->line = line;
        // Four spaces, "return" and a space fill columns 0 to 10, so "colours" starts at offset 11
        // and is 7 long.
        hit->offset = 11;
        hit->matchLength = 7;
        hits.rows.push_back(std::move(hit));
    }
    auto* dlg = new ViewContextDlg(nullptr);
    dlg->m_hits = &hits;
    dlg->m_currentRow = 2;
    return dlg;
}

wxWindow* MakeOptions()
{
    // Copied on the first call, when the toolkit is already running, and static because the dialog
    // keeps its address.
    static wxFont font = *wxSWISS_FONT;
    auto* dlg = new ViewContextOptionsDlg(nullptr);
    dlg->m_font = &font;
    return dlg;
}

QM_SCREEN("view-context", MakeViewContext, [](wxWindow* window) {
    auto* dlg = static_cast<ViewContextDlg*>(window);
    dlg->GoToHit(2, true);
});
QM_SCREEN("view-context-options", MakeOptions, [](wxWindow* window) { window->InitDialog(); });
QM_SCREEN(
    "inconsistent-line-endings", [] { return static_cast<wxWindow*>(new IncLineEndingsDlg(nullptr)); }, nullptr);

} // namespace
