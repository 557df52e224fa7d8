#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "platform/ComShim.h"

// A data object holding a list of paths, handed out as a dropped-files block: what a host gives an
// extension's Initialize. Each GetData hands out a fresh copy, which the receiver frees.
class CDropFilesDataObject final : public IDataObject {
public:
    explicit CDropFilesDataObject(std::vector<std::string> paths);
    CDropFilesDataObject(const CDropFilesDataObject&) = delete;
    CDropFilesDataObject& operator=(const CDropFilesDataObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;

private:
    ~CDropFilesDataObject() = default;

    std::atomic<ULONG> m_references{1};
    std::vector<std::string> m_paths;
};
