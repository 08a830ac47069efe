// A few settings that live in the registry rather than in the configuration file.
// Every call opens (or creates) its key, handles one value and closes the key again,
// so nothing stays open between calls and any thread may use the same key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/registry_key.h"

// The product's own key in the current user's hive ("Minimized", "network_off",
// "update_notice").
constexpr const char* PRODUCT_REGISTRY_KEY = "Software\\Korvane\\Mirel\\Velmora";
constexpr const char* MINIMIZED_VALUE = "Minimized";

// The installer's uninstall key of this product in the machine hive, whose value
// "Inno Setup: App Path" names the installation folder. The key's name belongs to the
// installation, so a build may set another.
#ifndef KV_UNINSTALL_KEY
#define KV_UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KvMirelFx_is1"
#endif
constexpr const char* UNINSTALL_REGISTRY_KEY = KV_UNINSTALL_KEY;
constexpr const char* APP_PATH_VALUE = "Inno Setup: App Path";

// One call each: open or create the key, one value, close. Writers return false on
// any failure; readers return false for a missing key or value, a wrong type, or a
// value that changed size between the size query and the read.
bool WriteRegBinary(HKEY root, const std::string& subkey, const std::string& name,
                    const void* bytes, uint32_t size);
bool WriteRegString(HKEY root, const std::string& subkey, const std::string& name,
                    const std::string& text);
bool WriteRegDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t value);
bool ReadRegBinary(HKEY root, const std::string& subkey, const std::string& name,
                   std::vector<uint8_t>& out);
bool ReadRegString(HKEY root, const std::string& subkey, const std::string& name, std::string& out);
bool ReadRegDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t& out);

class RegistrySettings {
public:
    RegistrySettings(HKEY root, const std::string& subkey) : root_(root), subkey_(subkey) {}

    std::string GetString(const std::string& name, const std::string& defaultValue) const;
    bool SetString(const std::string& name, const std::string& text) const;
    // A REG_DWORD read as non-zero; anything else that cannot be read gives the default.
    bool GetBool(const std::string& name, bool defaultValue) const;
    bool SetBool(const std::string& name, bool value) const;
    uint32_t GetDword(const std::string& name, uint32_t defaultValue) const;
    bool SetDword(const std::string& name, uint32_t value) const;
    uint32_t GetUint32(const std::string& name, uint32_t defaultValue) const {
        return GetDword(name, defaultValue);
    }
    bool SetUint32(const std::string& name, uint32_t value) const { return SetDword(name, value); }
    // A REG_BINARY of exactly four bytes.
    float GetFloat(const std::string& name, float defaultValue) const;
    bool SetFloat(const std::string& name, float value) const;
    // out is emptied when the value cannot be read.
    void GetBinary(const std::string& name, std::vector<uint8_t>& out) const;
    bool SetBinary(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    HKEY root_;
    std::string subkey_;
};
