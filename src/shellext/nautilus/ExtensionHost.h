#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ComShim.h"

// Drives a shell extension library the way the desktop shell does: class factory, an extension object
// initialised with the selection as a dropped-files data object, its context menu, and the command.

struct HostMenuItem {
    std::string label; // the menu text without its access-key marks
    std::string help;
    UINT offset = 0; // the command offset to invoke
};

// One extension object with the menu it gave for one selection.
class CShellMenu {
public:
    explicit CShellMenu(IContextMenu* menu);
    ~CShellMenu();
    CShellMenu(const CShellMenu&) = delete;
    CShellMenu& operator=(const CShellMenu&) = delete;

    std::vector<HostMenuItem> items;
    HRESULT Invoke(UINT offset);

private:
    IContextMenu* m_menu;
};

class CExtensionHost {
public:
    // The library is loaded by this absolute path on first use, never through the search path.
    explicit CExtensionHost(std::string libraryPath);
    ~CExtensionHost();
    CExtensionHost(const CExtensionHost&) = delete;
    CExtensionHost& operator=(const CExtensionHost&) = delete;

    // Null when the library, its object or its menu cannot be had, or it offers nothing.
    std::shared_ptr<CShellMenu> QueryMenu(const CLSID& clsid, const std::vector<std::string>& paths);

private:
    bool Load();

    std::string m_path;
    void* m_library = nullptr;
    DllGetClassObjectFn m_getClassObject = nullptr;
    DllCanUnloadNowFn m_canUnloadNow = nullptr;
};

// "&Find && Replace..." -> "Find & Replace...".
std::string RemoveAccessKeyMarks(const std::string& text);
