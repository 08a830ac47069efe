// The host's side of the chunk protocol and its API, for tests of the converter,
// factory and component: a PCM chunk, a chunk list, and a host API that records what
// it is sent.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dispatcher.h"

// Stands in for the host when a converter is driven by hand. ChunkCall fills a chunk with a buffer
// and its format, puts it in a list and sends the converter pointers to its arguments. A converter
// can then ask the list for a chunk by type, and that chunk for its data, size and info. Answers
// travel through the answer pointer, while the bool says whether the message was handled.
class FakeChunk : public Dispatcher {
public:
    void* data = nullptr;
    int32_t size = 0;
    std::map<std::string, int32_t> info;

    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override {
        switch (message) {
        case CHUNK_GET_DATA: KitAnswer(answer, data); return true;
        case CHUNK_GET_SIZE: KitAnswer(answer, size); return true;
        case CHUNK_GET_INFO: {
            const char* key = KitArg<const char*>(args, count, 0);
            // The null check comes first because find would build a std::string from the key; null
            // and unknown keys both end as unhandled, with no answer written.
            auto it = key ? info.find(key) : info.end();
            if (it == info.end()) return false;
            KitAnswer(answer, it->second);
            return true;
        }
        default: return false;
        }
    }
};

class FakeChunkList : public Dispatcher {
public:
    std::string type = "PCM";
    FakeChunk* chunk = nullptr;

    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override {
        if (message != CHUNK_LIST_GET_CHUNK) return false;
        const char* asked = KitArg<const char*>(args, count, 0);
        Dispatchable* found = nullptr;
        // Another type, such as "OGG" against "PCM", is still handled: the answer is a null chunk.
        if (asked != nullptr && type == asked && chunk != nullptr) found = chunk;
        KitAnswer(answer, found);
        return true;
    }
};

class RecordingHostApi : public Dispatcher {
public:
    struct Entry {
        int32_t message;
        Dispatchable* first;
        Dispatchable* second;
    };
    std::vector<Entry> log;

    std::vector<int32_t> Messages() const {
        std::vector<int32_t> m;
        for (const Entry& e : log) m.push_back(e.message);
        return m;
    }
    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override {
        log.push_back({message, KitArg<Dispatchable*>(args, count, 0),
                       KitArg<Dispatchable*>(args, count, 1)});
        KitAnswer(answer, int32_t{1});
        return true;
    }
};

// A PCM chunk in its list, sent to a converter as the host does.
struct ChunkCall {
    // The list and listArg point into this same object, so a copy would still refer to the
    // original's members.
    FakeChunk chunk;
    FakeChunkList list;
    Dispatchable* listArg;

    ChunkCall(void* data, int32_t size, int32_t rate, int32_t channels, int32_t bits) {
        chunk.data = data;
        chunk.size = size;
        chunk.info = {{"srate", rate}, {"nch", channels}, {"bps", bits}};
        list.chunk = &chunk;
        listArg = &list;
    }
    int32_t Send(Dispatchable* converter) {
        Dispatchable* info = nullptr;
        int32_t* kill = nullptr;
        void* args[3] = {&info, &listArg, &kill};
        return KitSendInt(converter, CONVERTER_PROCESS_CHUNK, args, 3);
    }
};

inline int32_t SendChunk(Dispatchable* converter, void* data, int32_t size, int32_t rate,
                         int32_t channels, int32_t bits) {
    // The temporary lives until the full expression ends, so chunk and list outlast Send.
    return ChunkCall(data, size, rate, channels, bits).Send(converter);
}
