/*
 * Creates CShellExt objects for a COM host and hands them out through the interface asked for. The
 * factory counts its own references and deletes itself when the last is released. It also adds
 * itself to g_objectCount, so a host holding only a factory still keeps the library loaded.
 */
#include "shellext/ShellExtClassFactory.h"

#include <new>

#include "shellext/ObjectCount.h"
#include "shellext/ShellExt.h"

CShellExtClassFactory::CShellExtClassFactory()
{
    ++g_objectCount;
}

CShellExtClassFactory::~CShellExtClassFactory()
{
    --g_objectCount;
}

HRESULT CShellExtClassFactory::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
}

ULONG CShellExtClassFactory::AddRef()
{
    return ++m_references;
}

ULONG CShellExtClassFactory::Release()
{
    // Kept in a local, since the delete below destroys the member.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CShellExtClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // The extension cannot be made part of an outer object, so a request for that is refused
    // before anything is allocated.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* extension = new (std::nothrow) CShellExt;
    if (!extension)
        return E_OUTOFMEMORY;
    // Held across the question so that a refused interface frees the object.
    extension->AddRef();
    const HRESULT result = extension->QueryInterface(riid, object);
    extension->Release();
    return result;
}

HRESULT CShellExtClassFactory::LockServer(BOOL)
{
    return S_OK;
}
