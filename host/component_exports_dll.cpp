// The library's boundary: the one component object, built when the library loads, and
// the three entry points through which the host reaches it.
#include <windows.h>

#include "host/host_component.h"

namespace {

HostComponent component;

}  // namespace

extern "C" {

__declspec(dllexport) int32_t KV_CDECL WAC_getVersion() { return KIT_COMPONENT_VERSION; }

__declspec(dllexport) int32_t KV_CDECL WAC_init(HMODULE module) {
    component.SetModule(module);
    return 1;
}

__declspec(dllexport) Dispatchable* KV_CDECL WAC_enumComponent() {
    return &component;
}

}  // extern "C"
