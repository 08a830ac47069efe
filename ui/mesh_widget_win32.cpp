/*
 * Fetches a model resource's bytes through the Win32 resource calls for LoadModelBytes to parse; a
 * failed step leaves the mesh empty.
 */
#include "ui/mesh_widget.h"

bool MeshWidget::LoadModel(HMODULE module, HRSRC resource) {
    FreeModel();
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL handle = size != 0 ? LoadResource(module, resource) : nullptr;
    const void* data = handle != nullptr ? LockResource(handle) : nullptr;
    if (data == nullptr) {
        return false;
    }
    return LoadModelBytes(static_cast<const uint8_t*>(data), size);
}
