/*
 * Serves a fixed list of paths as a dropped-files block from a reference-counted object that
 * deletes itself. GetData checks the request through QueryGetData and builds a new block from
 * m_paths, while methods for other uses answer E_NOTIMPL. The count starts at 1, so whoever
 * creates the object owns that reference and must Release it.
 */
#include "shellext/nautilus/DropFilesDataObject.h"

CDropFilesDataObject::CDropFilesDataObject(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

HRESULT CDropFilesDataObject::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDataObject)
        return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG CDropFilesDataObject::AddRef()
{
    return ++m_references;
}

ULONG CDropFilesDataObject::Release()
{
    // Kept in a local because no member may be read once delete has run.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDropFilesDataObject::QueryGetData(FORMATETC* format)
{
    if (!format)
        return E_INVALIDARG;
    // tymed is a bit mask: a caller accepting several media qualifies if TYMED_HGLOBAL is among
    // them.
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : E_FAIL;
}

HRESULT CDropFilesDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!medium)
        return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // A null format also ends here, as E_FAIL, with the medium already cleared.
    if (QueryGetData(format) != S_OK)
        return E_FAIL;
    HGLOBAL block = MakeHDrop(m_paths);
    if (!block)
        return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
}

HRESULT CDropFilesDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::DUnadvise(DWORD)
{
    return E_NOTIMPL;
}

HRESULT CDropFilesDataObject::EnumDAdvise(IEnumSTATDATA**)
{
    return E_NOTIMPL;
}
