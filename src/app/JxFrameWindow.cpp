// The main window's commands on the window itself: exit, help, the update check, About, the keys and
// the menus' opening and closing, and the entries to the dialogs of file operations and favorites.
// The commands whose dialogs are not there yet do nothing: none of them pretends to have done its work.
#include <wx/helpbase.h>
#include <wx/menu.h>

#include "app/AboutBox.h"
#include "app/JxFrame.h"
#include "app/StartConfig.h"
#include "app/StartContext.h"
#include "app/UpdateCheckCaller.h"
#include "dialogs/NoFilesDlg.h"
#include "widgets/DialogContextHelpProvider.h"
#include "widgets/SearchList.h"

void jxFrame::OnExit(wxCommandEvent&)
{
    m_menuOpen = false;
    Close();
}

// ---- favorites, help and the window

void jxFrame::OnHelpContents(wxCommandEvent&)
{
    m_menuOpen = false;
    // Help in the main window is where a new user asks how to begin: the book opens at the Welcome
    // page's first search, with its contents beside it.
    auto* provider = dynamic_cast<wxDialogContextHelpProvider*>(wxHelpProvider::Get());
    if (!provider)
        return;
    if (wxHelpControllerBase* help = provider->GetHelpController())
        help->DisplaySection(kFirstSearchHelpSection);
    else
        provider->ShowHelp(this);
}

void jxFrame::OnCheckForUpdates(wxCommandEvent&)
{
    m_menuOpen = false;
    RunUpdateCheck();
}

void jxFrame::OnUpdateCheckForUpdates(wxUpdateUIEvent& event)
{
    event.Enable(GetStartContext().updateCheckAvailable);
}

void jxFrame::OnAbout(wxCommandEvent&)
{
    m_menuOpen = false;
    // Control held: the settings file in use, opened with the desktop's program for it.
    if (wxGetMouseState().ControlDown())
        GetAboutHooks().openSettings(ConfigurationPathInUse());
    GetAboutHooks().showAbout(MakeAboutInfo());
}

void jxFrame::OnCharHook(wxKeyEvent& event)
{
    // An open menu takes its own keys.
    if (m_menuOpen) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        // Enter starts a search from any field, also the replace field; during a run it stops it. The
        // keys go to the rows, and stay with them after the run and whatever it showed meanwhile.
        if (!IsRunActive())
            m_focusListAfterRun = true;
        if (m_results)
            m_results->SetFocus();
        auto* search = new wxCommandEvent(wxEVT_MENU, ID_SEARCH);
        search->SetEventObject(this);
        wxQueueEvent(this, search);
        return;
    }
    if (key == WXK_ESCAPE && !event.HasAnyModifiers()) {
        if (IsRunActive())
            RequestStop();
        else if (m_escapeCloses)
            Close();
        return;
    }
    event.Skip();
}

void jxFrame::OnMenuOpen(wxMenuEvent& event)
{
    m_menuOpen = true;
    event.Skip();
}

void jxFrame::OnMenuClose(wxMenuEvent& event)
{
    m_menuOpen = false;
    event.Skip();
}

void jxFrame::ShowNoFilesNotice()
{
    NoFilesDlg notice(this);
    notice.ShowModal();
}
