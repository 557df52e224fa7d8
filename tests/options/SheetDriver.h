// Shows an options sheet for real, does something to it once it is up, presses OK, and reports
// whether OK closed it. Nested dialogs (questions, choosers) are answered by the given function.
#pragma once

#include <functional>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include "options/OptionsSheet.h"
#include "support/GuiTestSupport.h"

namespace optionstest {

struct SheetRun {
    int result = wxID_NONE;
    bool closedByOk = false;
    int nestedDialogs = 0;
};

// act runs with the sheet shown and initialised; then OK is pressed. When OK leaves the sheet open,
// afterRefusal (if given) looks at it before Cancel ends it.
inline SheetRun DriveSheet(wxDialog& sheet, const std::function<void()>& act,
                           const std::function<int(wxDialog*)>& nested = {},
                           const std::function<void()>& afterRefusal = {})
{
    SheetRun run;
    qmtest::ModalAnswerer answerer([&](wxDialog* dialog) -> int {
        if (dialog != &sheet) {
            ++run.nestedDialogs;
            return nested ? nested(dialog) : int(wxID_CANCEL);
        }
        sheet.CallAfter([&] {
            if (act)
                act();
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(sheet.FindWindow(wxID_OK));
            sheet.GetEventHandler()->ProcessEvent(ok);
            run.closedByOk = !sheet.IsModal();
            if (sheet.IsModal()) {
                if (afterRefusal)
                    afterRefusal();
                sheet.EndModal(wxID_CANCEL);
            }
        });
        return int(wxID_NONE);
    });
    run.result = sheet.ShowModal();
    return run;
}

// Shows the sheet and ends it with Cancel after act.
inline int CancelSheet(wxDialog& sheet, const std::function<void()>& act)
{
    qmtest::ModalAnswerer answerer([&](wxDialog* dialog) -> int {
        if (dialog != &sheet)
            return int(wxID_CANCEL);
        sheet.CallAfter([&] {
            if (act)
                act();
            sheet.EndModal(wxID_CANCEL);
        });
        return int(wxID_NONE);
    });
    return sheet.ShowModal();
}

} // namespace optionstest
