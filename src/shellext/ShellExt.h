#pragma once
#include "platform/ComShim.h"
#include "shellext/ShellSelection.h"

// The context-menu extension: one item that starts the main program with the selection.
class CShellExt final : public IContextMenu2, public IShellExtInit {
public:
    CShellExt();
    CShellExt(const CShellExt&) = delete;
    CShellExt& operator=(const CShellExt&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(UINT_PTR offset, UINT kind, UINT* reserved, char* buffer, UINT size) override;
    HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY classKey) override;

private:
    ~CShellExt();

    ULONG m_references = 0;
    IDataObject* m_data = nullptr;
    // Each object keeps the selection it was given: a host may show menus for two selections at once.
    ShellSelection m_selection;
};
