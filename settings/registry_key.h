// One open registry key, closed when the object goes. On Windows it is the real
// registry; natively it is an in-memory stand-in with the same value rules, so that
// the value store and the update notice run in the native tests too.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
struct NativeRegistryRoot;
typedef NativeRegistryRoot* HKEY;
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4
#endif

class RegistryKey {
public:
    // Opens an existing key with read access only.
    static RegistryKey OpenForRead(HKEY root, const std::string& subkey);
    // Opens or creates the key (non-volatile, default security) with write access only.
    static RegistryKey CreateForWrite(HKEY root, const std::string& subkey);
    // Removes a key that has no subkeys, with its values.
    static bool Delete(HKEY root, const std::string& subkey);

    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&&) = delete;
    RegistryKey(const RegistryKey&) = delete;
    ~RegistryKey();

    bool IsOpen() const { return handle_ != nullptr; }

    // The query call's rules: with data null, only type and size are reported; with a
    // buffer, size is its capacity on entry and the value's size on return. False when
    // the value is missing or the buffer is too small (size then holds what is needed).
    bool Query(const std::string& name, uint32_t* type, void* data, uint32_t* size) const;
    bool Set(const std::string& name, uint32_t type, const void* data, uint32_t size) const;

private:
    explicit RegistryKey(void* handle) : handle_(handle) {}
    void* handle_;
};
