/*
 * Reads and writes typed values, opening the key afresh for each operation. Readers ask for type
 * and size first, reject a wrong type, then fetch the data with a second query and check that the
 * size still agrees. RegistrySettings builds on these functions and turns a failed read into the
 * caller's default, or into empty data for GetBinary, so its callers cannot tell a missing value
 * from one of the wrong type.
 */
#include "settings/registry_settings.h"

#include <cstring>

namespace {

// Asks for the value's type and size; false when the key or value is missing.
bool QueryTypeAndSize(const RegistryKey& key, const std::string& name, uint32_t& type,
                      uint32_t& size) {
    size = 0;
    return key.Query(name, &type, nullptr, &size);
}

}  // namespace

bool WriteRegBinary(HKEY root, const std::string& subkey, const std::string& name,
                    const void* bytes, uint32_t size) {
    // The temporary key lives until the end of the statement, so it closes after Set; if it could
    // not be opened, Set answers false.
    return RegistryKey::CreateForWrite(root, subkey).Set(name, REG_BINARY, bytes, size);
}

bool WriteRegString(HKEY root, const std::string& subkey, const std::string& name,
                    const std::string& text) {
    // The terminating zero is part of the stored value.
    return RegistryKey::CreateForWrite(root, subkey)
        .Set(name, REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

bool WriteRegDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t value) {
    return RegistryKey::CreateForWrite(root, subkey).Set(name, REG_DWORD, &value, sizeof value);
}

bool ReadRegBinary(HKEY root, const std::string& subkey, const std::string& name,
                   std::vector<uint8_t>& out) {
    const RegistryKey key = RegistryKey::OpenForRead(root, subkey);
    uint32_t type = 0, size = 0;
    // Failing here leaves out as it was, while a failure in the second query empties it.
    if (!QueryTypeAndSize(key, name, type, size) || type != REG_BINARY) {
        return false;
    }
    out.clear();
    if (size == 0) {
        return true;
    }
    out.resize(size);
    uint32_t got = size;
    // The value can change between the two queries: a larger one makes this query fail, a smaller
    // one shows up in got.
    if (!key.Query(name, &type, out.data(), &got) || got != size) {
        out.clear();
        return false;
    }
    return true;
}

bool ReadRegString(HKEY root, const std::string& subkey, const std::string& name, std::string& out) {
    const RegistryKey key = RegistryKey::OpenForRead(root, subkey);
    uint32_t type = 0, size = 0;
    if (!QueryTypeAndSize(key, name, type, size) || type != REG_SZ) {
        return false;
    }
    // A value of no bytes, not even a terminator, reads as an empty string.
    if (size == 0) {
        out.clear();
        return true;
    }
    // One byte more than reported: a string stored without its terminator keeps its
    // last character and still ends in a zero here.
    std::vector<char> buffer(size + 1, 0);
    uint32_t got = size;
    if (!key.Query(name, &type, buffer.data(), &got) || got != size) {
        return false;
    }
    buffer[size] = 0;
    // Copying stops at the first zero, so a stored "ab", zero, "cd" reads back as "ab".
    out.assign(buffer.data());
    return true;
}

bool ReadRegDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t& out) {
    const RegistryKey key = RegistryKey::OpenForRead(root, subkey);
    uint32_t type = 0, size = 0;
    if (!QueryTypeAndSize(key, name, type, size) || type != REG_DWORD || size != sizeof(uint32_t)) {
        return false;
    }
    uint32_t value = 0;
    uint32_t got = sizeof value;
    // Type and size are checked again in case the value was replaced since the first query; out is
    // written only after that.
    if (!key.Query(name, &type, &value, &got) || type != REG_DWORD || got != sizeof value) {
        return false;
    }
    out = value;
    return true;
}

std::string RegistrySettings::GetString(const std::string& name,
                                        const std::string& defaultValue) const {
    std::string text;
    return ReadRegString(root_, subkey_, name, text) ? text : defaultValue;
}

bool RegistrySettings::SetString(const std::string& name, const std::string& text) const {
    return WriteRegString(root_, subkey_, name, text);
}

bool RegistrySettings::GetBool(const std::string& name, bool defaultValue) const {
    uint32_t value = 0;
    // A nonzero number counts as true, not just the 1 that SetBool writes.
    return ReadRegDword(root_, subkey_, name, value) ? value != 0 : defaultValue;
}

bool RegistrySettings::SetBool(const std::string& name, bool value) const {
    return WriteRegDword(root_, subkey_, name, value ? 1u : 0u);
}

uint32_t RegistrySettings::GetDword(const std::string& name, uint32_t defaultValue) const {
    uint32_t value = 0;
    return ReadRegDword(root_, subkey_, name, value) ? value : defaultValue;
}

bool RegistrySettings::SetDword(const std::string& name, uint32_t value) const {
    return WriteRegDword(root_, subkey_, name, value);
}

float RegistrySettings::GetFloat(const std::string& name, float defaultValue) const {
    std::vector<uint8_t> bytes;
    // Floats are stored as raw bytes in a binary value, so the length is the only sign that the
    // data fits.
    if (!ReadRegBinary(root_, subkey_, name, bytes) || bytes.size() != sizeof(float)) {
        return defaultValue;
    }
    float value;
    // Copying the bytes avoids reading the vector's storage through a float pointer, which the
    // aliasing rules forbid.
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

bool RegistrySettings::SetFloat(const std::string& name, float value) const {
    return WriteRegBinary(root_, subkey_, name, &value, sizeof value);
}

void RegistrySettings::GetBinary(const std::string& name, std::vector<uint8_t>& out) const {
    // ReadRegBinary may leave old contents in out when it fails; clearing keeps them from passing
    // as the stored value.
    if (!ReadRegBinary(root_, subkey_, name, out)) {
        out.clear();
    }
}

bool RegistrySettings::SetBinary(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // An empty vector is written as a value of size 0, which GetBinary returns as empty, just like
    // a missing one.
    return WriteRegBinary(root_, subkey_, name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
