#include "settings/settings_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "settings/file_commit.h"

namespace {

// A parameter set from the file goes to the engine as it is, and the engine checks no
// value: a damaged or hand-edited file would play as NaN, or as a filter running away
// (a Q or a cutoff of 0, a room size above 1). So a value that is not a finite number
// takes its row's default, and a finite value outside its row's range is brought to the
// nearer end of the range, unless it is the row's own default ("Reverb Dry Out" keeps
// its 0.93). Within the ranges every setting plays stably, and the editor's controls
// keep their values inside them. Switches and stage order play whatever they hold.
void MendStoredValues(ParamSet& p) {
    for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        const FloatParamInfo& row = FLOAT_PARAMS[i];
        float& v = p.values[i];
        if (!std::isfinite(v)) {
            v = row.defaultValue;
        } else if (v != row.defaultValue) {
            v = std::clamp(v, row.min, row.max);
        }
    }
}

}  // namespace

SettingsStore::SettingsStore()
    : settings(DefaultSettingsBlock()), fileName_(CONFIG_FILE_NAME) {}

SettingsStore::~SettingsStore() {
    Save();
    stream_.reset();
}

int SettingsStore::Load(const std::string& directory, const ParamSet& current) {
    directory_ = directory;
    references_.clear();
    presets_.clear();
    presets_.push_back(Preset{DEFAULT_PRESET_NAME, current});
    int code = Open();
    if (code == SETTINGS_OK) {
        code = Read();
    }
    return code;
}

int SettingsStore::Open() {
    const std::string path = GetFullPath();
    if (path.empty()) {
        return SETTINGS_NO_PATH;
    }
    stream_.reset(new ConfigStream);
    if (!FileExists(path)) {
        return Save();
    }
    stream_->file = std::fopen(path.c_str(), "rb");
    if (stream_->file == nullptr) {
        stream_.reset();
        return SETTINGS_NO_STREAM;
    }
    return SETTINGS_OK;
}

bool SettingsStore::AtEnd() const {
    // At its end means no byte is left to read, whatever the stream's flags say.
    const int c = std::fgetc(stream_->file);
    if (c == EOF) {
        return true;
    }
    std::ungetc(c, stream_->file);
    return false;
}

bool SettingsStore::ReadBytes(void* out, size_t size) {
    // ReadString is open to callers outside a read: without a file it reads nothing.
    return stream_ && stream_->file != nullptr &&
           std::fread(out, 1, size, stream_->file) == size;
}

int SettingsStore::ReadString(std::string& text) {
    uint32_t length = 0;
    if (!ReadBytes(&length, sizeof length)) {
        return SETTINGS_NO_STREAM;
    }
    if (length == 0 || length >= MAX_CONFIG_STRING) {
        return SETTINGS_MALFORMED;
    }
    std::vector<char> chars(length);
    if (!ReadBytes(chars.data(), length)) {
        return SETTINGS_NO_STREAM;
    }
    if (chars[length - 1] != 0) {
        return SETTINGS_MALFORMED;
    }
    text.assign(chars.data());
    return SETTINGS_OK;
}

int SettingsStore::Read() {
    if (!stream_ || stream_->file == nullptr) {
        return SETTINGS_NO_STREAM;
    }
    StreamGuard guard(stream_);
    if (std::fseek(stream_->file, 0, SEEK_SET) != 0 || std::ftell(stream_->file) != 0) {
        return SETTINGS_NO_STREAM;
    }

    uint16_t magic = 0, magic2 = 0;
    int16_t version = 0;
    if (!ReadBytes(&magic, 2) || !ReadBytes(&version, 2) || !ReadBytes(&magic2, 2)) {
        return SETTINGS_NO_STREAM;
    }
    if (magic != CONFIG_MAGIC) {
        return SETTINGS_MALFORMED;
    }
    if (version < CONFIG_VERSION) {
        return SETTINGS_OLD_VERSION;
    }
    if (version > CONFIG_VERSION) {
        return SETTINGS_MALFORMED;
    }
    if (magic2 != CONFIG_MAGIC2) {
        return SETTINGS_MALFORMED;
    }
    // A short block keeps the bytes that arrived, mended like a whole one.
    const bool wholeBlock = ReadBytes(&settings, sizeof settings);
    MendStoredValues(settings.params);
    if (!wholeBlock) {
        return SETTINGS_NO_STREAM;
    }

    // Index 0 is the list's first preset; with every preset deleted there is none, and
    // a reference to it is refused like one past the presets read.
    std::vector<const Preset*> indexTable;
    indexTable.push_back(presets_.empty() ? nullptr : &presets_.front());
    uint16_t tag = 0;
    if (!AtEnd() && !ReadBytes(&tag, sizeof tag)) {
        return SETTINGS_NO_STREAM;
    }
    while (!AtEnd() && tag == PRESET_RECORD_TAG) {
        Preset preset;
        if (ReadString(preset.name) != SETTINGS_OK) {
            return SETTINGS_MALFORMED;
        }
        if (!ReadBytes(&preset.values, sizeof preset.values)) {
            return SETTINGS_NO_STREAM;
        }
        MendStoredValues(preset.values);
        presets_.push_back(preset);
        indexTable.push_back(&presets_.back());
        if (!AtEnd() && !ReadBytes(&tag, sizeof tag)) {
            return SETTINGS_NO_STREAM;
        }
    }
    while (!AtEnd() && tag == REFERENCE_RECORD_TAG) {
        PresetReference reference;
        if (ReadString(reference.name) != SETTINGS_OK) {
            return SETTINGS_MALFORMED;
        }
        uint32_t index = 0;
        if (!ReadBytes(&index, sizeof index)) {
            return SETTINGS_NO_STREAM;
        }
        if (index >= indexTable.size() || indexTable[index] == nullptr) {
            return SETTINGS_MALFORMED;
        }
        reference.target = indexTable[index];
        references_.push_back(reference);
        if (!AtEnd() && !ReadBytes(&tag, sizeof tag)) {
            return SETTINGS_NO_STREAM;
        }
    }
    // The file's end, an unknown tag or a preset after the references: the rest is ignored.
    std::clearerr(stream_->file);
    guard.Release();
    return SETTINGS_OK;
}

bool SettingsStore::WriteBytes(const void* data, size_t size) {
    return writing_ != nullptr && std::fwrite(data, 1, size, writing_) == size &&
           !std::ferror(writing_);
}

int SettingsStore::WriteString(const std::string& text) {
    // The writer refuses what the reader would refuse.
    const size_t length = text.size() + 1;
    if (length >= MAX_CONFIG_STRING) {
        return SETTINGS_WRITE_FAILED;
    }
    const uint32_t stored = static_cast<uint32_t>(length);
    if (!WriteBytes(&stored, sizeof stored) || !WriteBytes(text.c_str(), length)) {
        return SETTINGS_WRITE_FAILED;
    }
    return SETTINGS_OK;
}

// Everything that can make a save fail before a byte is written: a name the reader
// would refuse, or a reference whose preset is not in the list. Fills the references'
// preset indexes in list order.
int SettingsStore::CheckBeforeSave(std::list<uint32_t>& indexes) const {
    bool first = true;
    for (const Preset& preset : presets_) {
        if (!first && preset.name.size() + 1 >= MAX_CONFIG_STRING) {
            return SETTINGS_WRITE_FAILED;
        }
        first = false;
    }
    for (const PresetReference& reference : references_) {
        if (reference.name.size() + 1 >= MAX_CONFIG_STRING) {
            return SETTINGS_WRITE_FAILED;
        }
        uint32_t index = 0;
        auto it = presets_.begin();
        while (it != presets_.end() && &*it != reference.target) {
            ++it;
            ++index;
        }
        if (it == presets_.end()) {
            return SETTINGS_WRITE_FAILED;
        }
        indexes.push_back(index);
    }
    return SETTINGS_OK;
}

int SettingsStore::Save() {
    if (!stream_) {
        return SETTINGS_NO_STREAM;
    }
    StreamGuard guard(stream_);
    if (stream_->file != nullptr) {
        std::fclose(stream_->file);
        stream_->file = nullptr;
    }
    const std::string path = GetFullPath();
    if (path.empty()) {
        return SETTINGS_NO_PATH;
    }
    std::list<uint32_t> indexes;
    const int checked = CheckBeforeSave(indexes);
    if (checked != SETTINGS_OK) {
        return checked;
    }

    const std::string temporary = path + ".tmp";
    writing_ = std::fopen(temporary.c_str(), "wb");
    if (writing_ == nullptr) {
        return SETTINGS_WRITE_FAILED;
    }
    const uint16_t magic = CONFIG_MAGIC, magic2 = CONFIG_MAGIC2;
    const int16_t version = CONFIG_VERSION;
    bool ok = WriteBytes(&magic, 2) && WriteBytes(&version, 2) && WriteBytes(&magic2, 2) &&
              WriteBytes(&settings, sizeof settings);
    for (auto it = std::next(presets_.begin(), presets_.empty() ? 0 : 1);
         ok && it != presets_.end(); ++it) {
        ok = WriteBytes(&PRESET_RECORD_TAG, 2) && WriteString(it->name) == SETTINGS_OK &&
             WriteBytes(&it->values, sizeof it->values);
    }
    auto index = indexes.begin();
    for (auto it = references_.begin(); ok && it != references_.end(); ++it, ++index) {
        ok = WriteBytes(&REFERENCE_RECORD_TAG, 2) && WriteString(it->name) == SETTINGS_OK &&
             WriteBytes(&*index, sizeof *index);
    }
    ok = ok && CommitFile(writing_);
    ok = (std::fclose(writing_) == 0) && ok;
    writing_ = nullptr;
    if (!ok || !ReplaceFileWith(temporary, path)) {
        std::remove(temporary.c_str());
        return SETTINGS_WRITE_FAILED;
    }

    stream_->file = std::fopen(path.c_str(), "rb");
    if (stream_->file == nullptr) {
        return SETTINGS_NO_STREAM;
    }
    std::clearerr(stream_->file);
    guard.Release();
    return SETTINGS_OK;
}

int SettingsStore::DeleteFile() {
    const std::string path = GetFullPath();
    if (path.empty()) {
        return SETTINGS_NO_PATH;
    }
    return std::remove(path.c_str()) == 0 ? SETTINGS_OK : SETTINGS_DELETE_FAILED;
}

int SettingsStore::SetSettings(const SettingsBlock& block) {
    std::memcpy(&settings, &block, sizeof settings);
    return SETTINGS_OK;
}

void SettingsStore::ReplacePreset(size_t position, const Preset& preset) {
    if (position < presets_.size()) {
        Preset& target = *std::next(presets_.begin(), position);
        target.name = preset.name;
        target.values = preset.values;
    }
}

namespace {

// Inserts a copy before the position; a position past the end appends.
template <typename T>
size_t InsertAt(std::list<T>& list, const T& item, size_t position) {
    if (position > list.size()) {
        position = list.size();
    }
    list.insert(std::next(list.begin(), position), item);
    return position;
}

}  // namespace

size_t SettingsStore::InsertPreset(const Preset& preset, size_t position) {
    return InsertAt(presets_, preset, position);
}

void SettingsStore::DeletePreset(size_t position) {
    if (position >= presets_.size()) {
        return;
    }
    auto it = std::next(presets_.begin(), position);
    references_.remove_if([&](const PresetReference& r) { return r.target == &*it; });
    presets_.erase(it);
}

size_t SettingsStore::InsertReference(const PresetReference& reference, size_t position) {
    return InsertAt(references_, reference, position);
}

void SettingsStore::EraseReference(size_t position) {
    if (position < references_.size()) {
        references_.erase(std::next(references_.begin(), position));
    }
}

void SettingsStore::ReplaceReference(size_t position, const PresetReference& reference) {
    if (position < references_.size()) {
        PresetReference& target = *std::next(references_.begin(), position);
        target.name = reference.name;
        target.target = reference.target;
    }
}
