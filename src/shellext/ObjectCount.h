#pragma once
#include <atomic>

#include "platform/ComShim.h"

// The live class factories and extension objects of the process. The library may be unloaded only
// when none is left; objects are made and released on several threads of a host.
extern std::atomic<long> g_objectCount;

// The class the library serves.
constexpr CLSID CLSID_ShellExt = ParseGuid("{A90D5EAA-A1D7-11CF-8DC1-00805FC2353F}");
