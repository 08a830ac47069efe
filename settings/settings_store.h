// The editor's settings block, the user's presets and the named preset references,
// kept in one binary file "KvMirel.cfg" in the installation folder.
//
// File, little-endian, fields back to back:
//   u16 CONFIG_MAGIC, i16 CONFIG_VERSION, u16 CONFIG_MAGIC2, the 196-byte SettingsBlock,
//   then preset records  {u16 PRESET_RECORD_TAG, string name, 172-byte ParamSet}
//   then reference records {u16 REFERENCE_RECORD_TAG, string name, u32 preset index}.
// A string is u32 L (characters + 1), the characters, one 0 byte. Preset index 0 is
// "<Default>", which is never written; k is the k-th preset record of the file.
//
// UI thread only.
#pragma once

#ifdef _WIN32
// windows.h renames DeleteFile; including it here keeps the member's name the same in
// every file that sees this header.
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include "settings/preset.h"
#include "settings/settings_block.h"

constexpr const char* CONFIG_FILE_NAME = "KvMirel.cfg";
constexpr const char* DEFAULT_PRESET_NAME = "<Default>";
constexpr uint16_t CONFIG_MAGIC = 0x6C01;
constexpr int16_t CONFIG_VERSION = 15;
constexpr uint16_t CONFIG_MAGIC2 = 0x7A5B;
constexpr uint16_t PRESET_RECORD_TAG = 0x3987;
constexpr uint16_t REFERENCE_RECORD_TAG = 0x591E;
constexpr uint32_t MAX_CONFIG_STRING = 5000;  // the first stored length refused
constexpr size_t CONFIG_HEADER_SIZE = 6 + sizeof(SettingsBlock);

// Result codes of the file operations.
enum SettingsResult : int {
    SETTINGS_OK = 0,
    SETTINGS_NO_PATH = 1,
    SETTINGS_NO_STREAM = 2,     // no stream, open or reopen failed, or a short read
    SETTINGS_WRITE_FAILED = 3,  // a write failed, or a reference to a preset not in the list
    SETTINGS_DELETE_FAILED = 4,
    SETTINGS_OLD_VERSION = 5,
    SETTINGS_MALFORMED = 6,
};

// The configuration file as the store holds it: the stream object exists once a load
// has begun, and its file is open for reading between successful loads and saves.
struct ConfigStream {
    std::FILE* file = nullptr;
    ~ConfigStream() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// Unless released, closes and discards the stream when it leaves scope, so that every
// failed read or save leaves the store without a stream.
class StreamGuard {
public:
    explicit StreamGuard(std::unique_ptr<ConfigStream>& stream) : stream_(stream) {}
    ~StreamGuard() {
        if (!released_) {
            stream_.reset();
        }
    }
    StreamGuard(const StreamGuard&) = delete;
    StreamGuard& operator=(const StreamGuard&) = delete;
    void Release() { released_ = true; }

private:
    std::unique_ptr<ConfigStream>& stream_;
    bool released_ = false;
};

class SettingsStore {
public:
    SettingsStore();
    // Saves (the result is dropped): only a store that holds a stream writes the file.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // directory ends with its separator. Starts the preset list with "<Default>"
    // holding current, then opens and reads the file (a missing file is created).
    int Load(const std::string& directory, const ParamSet& current);
    int Open();
    int Read();
    // Writes a temporary file beside the configuration file and puts it in the old
    // file's place in one step; a failed save leaves the old file as it was.
    int Save();
    int DeleteFile();
    std::string GetFullPath() const { return directory_ + fileName_; }

    int SetSettings(const SettingsBlock& block);

    const std::list<Preset>& Presets() const { return presets_; }
    const std::list<PresetReference>& References() const { return references_; }

    void ReplacePreset(size_t position, const Preset& preset);
    size_t InsertPreset(const Preset& preset, size_t position);
    // Erases every reference to the preset, then the preset.
    void DeletePreset(size_t position);
    size_t InsertReference(const PresetReference& reference, size_t position);
    void EraseReference(size_t position);
    void ReplaceReference(size_t position, const PresetReference& reference);

    int WriteString(const std::string& text);
    int ReadString(std::string& text);

    SettingsBlock settings;

private:
    bool AtEnd() const;
    bool ReadBytes(void* out, size_t size);
    bool WriteBytes(const void* data, size_t size);
    int CheckBeforeSave(std::list<uint32_t>& indexes) const;

    std::list<Preset> presets_;
    std::list<PresetReference> references_;
    std::unique_ptr<ConfigStream> stream_;
    std::string fileName_;
    std::string directory_;
    std::FILE* writing_ = nullptr;  // the temporary file while a save runs
};
