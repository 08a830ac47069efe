// libFuzzer target for the configuration file reader. Every input is written as the
// configuration file and loaded. A load may only give its documented codes; a failed
// load must leave the file as it was; after a successful one, the saved file must load
// again and save to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace {

std::string ScratchDirectory() {
    const char* base = std::getenv("KV_FUZZ_TMP");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kvfuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::abort();
    }
    return pattern + "/";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "config file fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string directory = ScratchDirectory();
    const std::string path = directory + CONFIG_FILE_NAME;
    const std::vector<uint8_t> input(data, data + size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    int code;
    {
        SettingsStore store;
        code = store.Load(directory, DefaultParamSet());
        Check(code == SETTINGS_OK || code == SETTINGS_NO_STREAM || code == SETTINGS_OLD_VERSION ||
                  code == SETTINGS_MALFORMED,
              "undocumented result code");
        if (code == SETTINGS_OK) {
            Check(store.Save() == SETTINGS_OK, "saving what was read failed");
        }
    }
    if (code != SETTINGS_OK) {
        Check(ReadAll(path) == input, "a failed read changed the file");
        return 0;
    }
    const std::vector<uint8_t> first = ReadAll(path);
    {
        SettingsStore again;
        Check(again.Load(directory, DefaultParamSet()) == SETTINGS_OK, "a saved file does not load");
    }
    Check(ReadAll(path) == first, "save, load, save is not byte-stable");
    return 0;
}
