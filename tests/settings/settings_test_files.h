// Shared by the settings tests: a scratch folder per test, files as bytes, and a
// registry key per test (parallel tests under Wine share one registry).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "engine/param_set.h"
#include "settings/registry_key.h"

namespace settings_test {

// The same for the whole process and different in every other one (the process id and
// a random number), so that two runs of these tests on one machine, or in one Wine
// prefix, never share a folder or a registry key.
inline const std::string& ProcessTag() {
    static const std::string tag = [] {
#ifdef _WIN32
        const long pid = _getpid();
#else
        const long pid = getpid();
#endif
        std::random_device device;
        const unsigned long random = (static_cast<unsigned long>(device()) << 16) ^ device();
        return std::to_string(pid) + "-" + std::to_string(random);
    }();
    return tag;
}

inline std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

// An empty folder of the test's own, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        path_ = std::filesystem::temp_directory_path() / ("kvmirel-" + TestName() + "-" + ProcessTag());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    // The folder as the store takes it: with its trailing separator.
    std::string Directory() const {
        return path_.string() + static_cast<char>(std::filesystem::path::preferred_separator);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian file contents built field by field.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& U8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    Bytes& Str(const std::string& s) { return U32(uint32_t(s.size() + 1)).Raw(s.data(), s.size()).U8(0); }
    Bytes& Params(const ParamSet& p) { return Raw(&p, sizeof p); }
    Bytes& Cut(size_t n) {
        data.resize(data.size() - n);
        return *this;
    }
};

// A registry key of the test's own under the current user, deleted at both ends.
class ScratchKey {
public:
    ScratchKey() : subkey_("Software\\KvMirelTest\\" + TestName() + "-" + ProcessTag()) {
        RegistryKey::Delete(HKEY_CURRENT_USER, subkey_);
    }
    ~ScratchKey() { RegistryKey::Delete(HKEY_CURRENT_USER, subkey_); }
    const std::string& Subkey() const { return subkey_; }
    void SetRaw(const std::string& name, uint32_t type, const void* data, uint32_t size) const {
        ASSERT_TRUE(RegistryKey::CreateForWrite(HKEY_CURRENT_USER, subkey_).Set(name, type, data, size));
    }

private:
    std::string subkey_;
};

}  // namespace settings_test
