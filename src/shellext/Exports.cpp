/*
 * Holds the library's two entry points: one hands out a class factory for CLSID_ShellExt, the
 * other permits unloading once g_objectCount is zero.
 */
#include <new>

#include "shellext/ObjectCount.h"
#include "shellext/ShellExtClassFactory.h"

std::atomic<long> g_objectCount{0};

#define QMEXT_EXPORT extern "C" __attribute__((visibility("default")))

QMEXT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (clsid != CLSID_ShellExt)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CShellExtClassFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    // A new factory has no references. Holding one across the query makes Release delete it if the
    // interface is refused.
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(riid, object);
    factory->Release();
    return result;
}

QMEXT_EXPORT HRESULT DllCanUnloadNow()
{
    return g_objectCount.load() == 0 ? S_OK : S_FALSE;
}
