#include "shellext/ShellExtTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace shellext_test {

namespace {

std::string MakeScratch()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so afterwards the string
    // is the path of the new folder.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qmext-test.XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("no scratch folder");
    // Set before any GLib call of the process, which reads the data folder once.
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    // The order matters: sys1 is searched before sys2, and the registry test relies on the first
    // one winning.
    setenv("XDG_CONFIG_DIRS", (pattern + "/sys1:" + pattern + "/sys2").c_str(), 1);
    return pattern;
}

// Made at static initialisation, before main and before the library is loaded.
const std::string g_root = MakeScratch();

} // namespace

const std::string& ScratchRoot()
{
    return g_root;
}

// Creates each level in turn, since mkdir makes one folder at a time: "sys2/Quillmark" makes sys2,
// then sys2/Quillmark. The result of mkdir is ignored, so levels that already exist are no
// obstacle and the call can be repeated.
std::string MakeFolder(const std::string& name)
{
    std::string path = g_root;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        path += "/" + name.substr(start, end - start);
        mkdir(path.c_str(), 0700);
        start = end + 1;
    }
    return path;
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void WriteUserRegistry(const std::string& ini)
{
    const std::string file = MakeFolder("config/Quillmark") + "/registry.ini";
    // Removing the file first means that empty text leaves no file at all, rather than an empty
    // one.
    unlink(file.c_str());
    if (!ini.empty())
        WriteFile(file, ini);
}

void WriteMachineRegistry(const std::string& ini)
{
    const std::string file = MakeFolder("sys1/Quillmark") + "/registry.ini";
    unlink(file.c_str());
    if (!ini.empty())
        WriteFile(file, ini);
}

std::string RecorderFolder()
{
    // The static makes the script once per process; later calls only return the path. The space in
    // the folder name puts the extension's handling of such install paths to use.
    static const std::string folder = [] {
        const std::string dir = MakeFolder("install dir");
        const std::string script = dir + "/Quillmark64";
        // The arguments are written to "argv.part" and then renamed, so the polling test sees
        // either no "argv" or a complete one.
        WriteFile(script, "#!/bin/sh\n"
                          "out=\"$(dirname \"$0\")/argv\"\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                          "mv \"$out.part\" \"$out\"\n");
        chmod(script.c_str(), 0755);
        return dir;
    }();
    return folder;
}

// The extra lines follow directly, so they belong to the same section until they open one of their
// own.
std::string RecorderRegistry(const std::string& more)
{
    return "[Software\\Velmor Software Inc.\\QmPro\\Flags]\nInstall Path=" + RecorderFolder() + "\n" + more;
}

void ClearRecording()
{
    unlink((RecorderFolder() + "/argv").c_str());
}

bool WaitForRecording(std::vector<std::string>& arguments, int milliseconds)
{
    const std::string file = RecorderFolder() + "/argv";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A start without arguments leaves an empty file, which gives true with an empty list.
            arguments.clear();
            size_t start = 0;
            while (start < all.size()) {
                // Each argument ends with a nul: "-d", nul, "-bb", nul gives "-d" and "-bb", and
                // the search resumes one past each nul.
                const size_t nul = all.find('\0', start);
                arguments.push_back(all.substr(start, nul - start));
                start = nul + 1;
            }
            // Uses the recording up, so the next wait can succeed only on a new start.
            unlink(file.c_str());
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Takes the full time when nothing starts, and uses up a recording if one does appear.
bool NothingStarted(int milliseconds)
{
    std::vector<std::string> arguments;
    return !WaitForRecording(arguments, milliseconds);
}

std::string BlockBytes(const std::vector<std::string>& names, bool wide)
{
    HGLOBAL block = MakeHDrop(names, wide);
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalFree(block);
    return bytes;
}

// As with the other factories, the object starts with one reference, which belongs to the caller
// and is given back through Release.
CFakeDataObject* CFakeDataObject::FromNames(const std::vector<std::string>& names, bool wide)
{
    return FromBytes(BlockBytes(names, wide));
}

CFakeDataObject* CFakeDataObject::FromBytes(std::string bytes)
{
    auto* object = new CFakeDataObject;
    object->m_bytes = std::move(bytes);
    return object;
}

CFakeDataObject* CFakeDataObject::Failing()
{
    auto* object = new CFakeDataObject;
    object->m_fail = true;
    return object;
}

HRESULT CFakeDataObject::QueryInterface(REFIID riid, void** object)
{
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDataObject)
        return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG CFakeDataObject::AddRef()
{
    return ++m_references;
}

ULONG CFakeDataObject::Release()
{
    // The count is copied first because the member is gone once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CFakeDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    // Refused requests are counted too, since this comes before the checks.
    ++getDataCalls;
    *medium = STGMEDIUM{};
    if (m_fail || !format || format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT ||
        format->lindex != -1 || !(format->tymed & TYMED_HGLOBAL) || format->ptd)
        return E_FAIL;
    // Exactly the bytes, so a read past them is a read outside the block.
    HGLOBAL block = GlobalAlloc(0, m_bytes.size());
    std::memcpy(GlobalLock(block), m_bytes.data(), m_bytes.size());
    // The medium names no owner, so the receiver has to free the block, normally through
    // ReleaseStgMedium.
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
}

} // namespace shellext_test
