// The About box: the program's name, its version, the copyright line and the maker's address.
#pragma once

#include <functional>

#include <wx/aboutdlg.h>

// What About shows. The version is the one the build gives the program; the address is the setting
// "Maker Web Address" (left out while it is empty).
wxAboutDialogInfo MakeAboutInfo();

// Where About shows its box and opens the settings file; tests put recorders here.
struct AboutHooks {
    std::function<void(const wxAboutDialogInfo&)> showAbout;
    std::function<bool(const wxString& path)> openSettings;
};
AboutHooks& GetAboutHooks();
