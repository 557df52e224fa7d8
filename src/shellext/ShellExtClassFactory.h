/*
 * Declares the reference-counted factory through which a host obtains extension objects.
 */
#pragma once
#include "platform/ComShim.h"

class CShellExtClassFactory final : public IClassFactory {
public:
    CShellExtClassFactory();
    CShellExtClassFactory(const CShellExtClassFactory&) = delete;
    CShellExtClassFactory& operator=(const CShellExtClassFactory&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    /* Private so that Release is the one way to destroy a factory; it cannot live on the stack. */
    ~CShellExtClassFactory();

    /* Starts at zero, so the creator must call AddRef before using the object. */
    ULONG m_references = 0;
};
