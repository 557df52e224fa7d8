// Each page of the options sheet, filled as a user's settings might be.
#include "Screens.h"

#include <wx/bookctrl.h>

#include "filemodel/FileFilter.h"
#include "options/FilterPage.h"
#include "options/OptionsSheet.h"

namespace {

// Every options screen starts from this filled sheet and differs only in the page Select turns to.
// The values travel two ways: most are left in m_values before the sheet is initialized, while the
// filter is handed straight to its page.
wxWindow* MakeSheet()
{
    auto* sheet = new OptionsSheet(nullptr);
    OptionsSheetValues& v = sheet->m_values;
    v.defaultViewer = "\"/usr/bin/gedit\" +%LINE% %PATH%";
    v.binaryEditor = "ghex %PATH%";
    v.favoritesPath = "/home/user/.local/share/Quillmark/Favorites";
    v.backupPath = "/home/user/backups";
    v.outputFile = "/home/user/results.txt";
    v.zipMasks = "*.zip;*.jar;*.docx";
    v.beforeHit = "<";
    v.afterHit = ">";
    v.sortIndex = 1;
    v.outputEncoding = 3;
    CFileFilter filter;
    filter.afterDate = wxDateTime(1, wxDateTime::Jan, 2024);
    // 1048576 is 1024 * 1024. The two masks below share no bit: 2 is binary 000010 and 53 is
    // 110101.
    filter.maxSize = 1048576;
    filter.skipBits = 2;
    filter.ignoreBits = 53;
    sheet->m_filterPage->ShowFilter(filter);
    return sheet;
}

void Select(wxWindow* window, int page)
{
    auto* sheet = static_cast<OptionsSheet*>(window);
    // Initialized before the page is chosen, so the selection made here comes last; the pump then
    // lets the page change be handled.
    sheet->InitDialog();
    sheet->GetBookCtrl()->SetSelection(page);
    qmscreens::PumpFor(200);
}

// The step receives only the window, so each lambda supplies its own page.
QM_SCREEN("options-general", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_GENERAL); });
QM_SCREEN("options-display", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_DISPLAY); });
QM_SCREEN("options-search", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_SEARCH); });
QM_SCREEN("options-replace", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_REPLACE); });
QM_SCREEN("options-output", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_OUTPUT); });
QM_SCREEN("options-filter", MakeSheet, [](wxWindow* w) { Select(w, OptionsSheet::PAGE_FILTER); });

} // namespace
