#pragma once
#include <string>
#include <vector>

#include "platform/ComShim.h"

// What the extension tests share: a scratch folder with the XDG variables pointing into it, the
// registry stand-in written there, the recorder that stands in for the main program, and a data
// object that hands out exactly the bytes a test gives it.
namespace shellext_test {

// The process's scratch root (made once, before any test runs, with XDG_DATA_HOME inside it).
const std::string& ScratchRoot();
std::string MakeFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& content);

// Writes the user's and the machine's registry files (empty text: no file).
void WriteUserRegistry(const std::string& ini);
void WriteMachineRegistry(const std::string& ini);

// The folder holding the recorder "Quillmark64", which writes its arguments NUL-separated.
std::string RecorderFolder();
// The user registry naming the recorder as the install path, plus `more` lines.
std::string RecorderRegistry(const std::string& more = std::string());
// Forgets an earlier recording.
void ClearRecording();
// The arguments of the next start (argv[0] left out); false when nothing started within the bound.
bool WaitForRecording(std::vector<std::string>& arguments, int milliseconds = 10000);
// True when the recorder did not start within the time (used to see that nothing starts).
bool NothingStarted(int milliseconds = 700);

// A data object whose GetData hands out a fresh copy of the given block bytes.
class CFakeDataObject final : public IDataObject {
public:
    static CFakeDataObject* FromNames(const std::vector<std::string>& names, bool wide = false);
    static CFakeDataObject* FromBytes(std::string bytes);
    static CFakeDataObject* Failing();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    ULONG references() const { return m_references; }
    int getDataCalls = 0;

private:
    CFakeDataObject() = default;
    ~CFakeDataObject() = default;
    ULONG m_references = 1;
    bool m_fail = false;
    std::string m_bytes;
};

// The block bytes of a list of names as MakeHDrop lays them out.
std::string BlockBytes(const std::vector<std::string>& names, bool wide = false);

} // namespace shellext_test
