/*
 * Wraps the ANSI registry calls around one owned handle. A failed open gives a null handle, and
 * Query and Set answer false for it, so callers may chain an open and a Set without a check
 * between. Moving hands over the duty to close.
 */
#include "settings/registry_key.h"

RegistryKey RegistryKey::OpenForRead(HKEY root, const std::string& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        key = nullptr;
    }
    return RegistryKey(key);
}

RegistryKey RegistryKey::CreateForWrite(HKEY root, const std::string& subkey) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        key = nullptr;
    }
    return RegistryKey(key);
}

bool RegistryKey::Delete(HKEY root, const std::string& subkey) {
    return RegDeleteKeyA(root, subkey.c_str()) == ERROR_SUCCESS;
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : handle_(other.handle_) {
    // Without this, both objects would close the same handle.
    other.handle_ = nullptr;
}

RegistryKey::~RegistryKey() {
    if (handle_ != nullptr) {
        RegCloseKey(static_cast<HKEY>(handle_));
    }
}

bool RegistryKey::Query(const std::string& name, uint32_t* type, void* data, uint32_t* size) const {
    if (handle_ == nullptr) {
        return false;
    }
    DWORD t = 0;
    // A local DWORD is used because uint32_t is a different type here. It is copied back even on
    // failure, so a caller whose buffer was too small learns the needed size.
    DWORD n = *size;
    const LONG rc = RegQueryValueExA(static_cast<HKEY>(handle_), name.c_str(), nullptr, &t,
                                     static_cast<BYTE*>(data), &n);
    *type = t;
    *size = n;
    return rc == ERROR_SUCCESS;
}

bool RegistryKey::Set(const std::string& name, uint32_t type, const void* data, uint32_t size) const {
    return handle_ != nullptr &&
           RegSetValueExA(static_cast<HKEY>(handle_), name.c_str(), 0, type,
                          static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}
