/*
 * Keeps a registry in memory: one map from full key path to values, guarded by one mutex. An open
 * handle holds just the path, and Query and Set look the key up again under the lock. A key
 * deleted while handles are open therefore makes their calls fail rather than leaving them with a
 * dangling pointer. Paths and value names are folded to lower case before use.
 */
#include "settings/registry_key.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct StoredValue {
    uint32_t type;
    std::vector<uint8_t> bytes;
};

struct StoredKey {
    std::map<std::string, StoredValue> values;  // by lower-case name
};

// Key paths and value names compare without case, as in the real registry.
std::string Folded(const std::string& s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only the two predefined roots exist; the real registry refuses any other handle.
bool KnownRoot(HKEY root) { return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE; }

std::string KeyPath(HKEY root, const std::string& subkey) {
    // The root's number leads the path, so equal subkeys under the two roots stay separate.
    return std::to_string(reinterpret_cast<uintptr_t>(root)) + "\\" + Folded(subkey);
}

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, StoredKey>& Keys() {
    static std::map<std::string, StoredKey> keys;
    return keys;
}

struct OpenKey {
    std::string path;
};

// The key an open handle names, or null once it has been deleted. Call with the lock held.
StoredKey* FindKey(void* handle) {
    auto key = Keys().find(static_cast<OpenKey*>(handle)->path);
    return key == Keys().end() ? nullptr : &key->second;
}

}  // namespace

RegistryKey RegistryKey::OpenForRead(HKEY root, const std::string& subkey) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const std::string path = KeyPath(root, subkey);
    // An unknown root needs no check here: CreateForWrite refuses it, so no such path is ever
    // stored.
    if (Keys().count(path) == 0) {
        return RegistryKey(nullptr);
    }
    return RegistryKey(new OpenKey{path});
}

RegistryKey RegistryKey::CreateForWrite(HKEY root, const std::string& subkey) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (!KnownRoot(root)) {
        return RegistryKey(nullptr);
    }
    const std::string path = KeyPath(root, subkey);
    // Indexing adds an empty key when the path is new and leaves an existing key's values alone.
    Keys()[path];
    return RegistryKey(new OpenKey{path});
}

bool RegistryKey::Delete(HKEY root, const std::string& subkey) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Keys().erase(KeyPath(root, subkey)) == 1;
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : handle_(other.handle_) {
    // Emptying the source leaves one owner, so the OpenKey is deleted once.
    other.handle_ = nullptr;
}

RegistryKey::~RegistryKey() { delete static_cast<OpenKey*>(handle_); }

bool RegistryKey::Query(const std::string& name, uint32_t* type, void* data, uint32_t* size) const {
    if (handle_ == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    StoredKey* key = FindKey(handle_);
    if (key == nullptr) {
        return false;
    }
    auto value = key->values.find(Folded(name));
    if (value == key->values.end()) {
        return false;
    }
    // Must be saved before *size is overwritten. A 10-byte value with a 4-byte buffer returns
    // false with *size set to 10 and nothing copied.
    const uint32_t capacity = *size;
    *type = value->second.type;
    *size = static_cast<uint32_t>(value->second.bytes.size());
    // Comes before the capacity test, so a size query succeeds even when the caller passes in 0.
    if (data == nullptr) {
        return true;
    }
    if (capacity < *size) {
        return false;
    }
    // An empty vector's data pointer may be null, which memcpy must not be given.
    if (*size != 0) {
        std::memcpy(data, value->second.bytes.data(), *size);
    }
    return true;
}

bool RegistryKey::Set(const std::string& name, uint32_t type, const void* data, uint32_t size) const {
    if (handle_ == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    StoredKey* key = FindKey(handle_);
    if (key == nullptr) {
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Replaces an earlier value completely, type included, with a copy of the caller's bytes.
    key->values[Folded(name)] = StoredValue{type, std::vector<uint8_t>(p, p + size)};
    return true;
}
