// The favorites dialogs: naming a new favorite, organizing and picking among a folder of saved jobs.
#include "Screens.h"

#include "dialogs/Add2FavsDlg.h"
#include "dialogs/OrgFavsDlg.h"
#include "dialogs/SelFavsDlg.h"

#include <wx/filename.h>
#include <wx/textctrl.h>

#include <fstream>

namespace {

// A favorites folder with a dozen saved jobs, made once in the screens program's temporary folder.
wxString FavoritesPattern()
{
    static const wxString folder = [] {
        const wxString root = wxFileName::CreateTempFileName("favorites");
        wxRemoveFile(root);
        wxFileName::Mkdir(root + "/archive", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        for (const char* name :
             {"Copyright year 2019 to 2024", "rename colour to color", "fix include guards", "R&D header",
              "Tabs to spaces", "trailing blanks", "old licence text", "Makefile flags", "été",
              "unused imports", "archive/2019 cleanup", "archive/proxy settings"}) {
            std::ofstream(std::string((root + "/" + wxString::FromUTF8(name) + ".jxx").fn_str()))
                << "<vm_jx_script/>";
        }
        return root;
    }();
    return folder + "/*.jxx";
}

wxWindow* MakeAdd()
{
    auto* dlg = new Add2FavsDlg(nullptr);
    dlg->m_pattern = FavoritesPattern();
    dlg->m_name = "Copyright year";
    dlg->TransferDataToWindow();
    return dlg;
}

wxWindow* MakeOrganize()
{
    auto* dlg = new OrgFavsDlg(nullptr);
    dlg->m_pattern = FavoritesPattern();
    dlg->InitDialog();
    return dlg;
}

wxWindow* MakeSelect()
{
    auto* dlg = new SelFavsDlg(nullptr);
    dlg->m_pattern = FavoritesPattern();
    dlg->InitDialog();
    return dlg;
}

QM_SCREEN("add-favorite", MakeAdd, nullptr);
QM_SCREEN("organize-favorites", MakeOrganize, nullptr);
QM_SCREEN("select-favorite", MakeSelect, nullptr);

} // namespace
