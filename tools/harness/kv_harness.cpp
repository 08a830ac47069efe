// kvharness [--dll PATH] [IN.wav OUT.wav]
//
// Plays the part of the player: loads KvMirelFx.wac with LoadLibrary, walks the
// component protocol step by step (version, init, enumerate, GUID, service
// registration with a recording host API, create notification on this thread, which
// keeps pumping messages, a converter from the factory, chunks from a second thread,
// destroy, release, deregistration, unload) and prints each step. Given two files it
// plays IN through the plug-in in host-sized chunks and writes the result to OUT; the
// output appears whole or not at all.
//
// Exit codes: 0 success, 1 a step answered wrongly, 2 bad arguments or input file,
// 3 the output could not be written.
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/component_kit.h"
#include "tools/harness/probe_chunk.h"
#include "tools/harness/wav_file.h"

namespace {

constexpr uint32_t HOST_CHUNK_FRAMES = 576;

typedef int32_t(KV_CDECL* GetVersionFn)();
typedef int32_t(KV_CDECL* InitFn)(HMODULE);
typedef Dispatchable*(KV_CDECL* EnumComponentFn)();

int failures = 0;

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        Say("FAIL: %s", what);
    }
}

// The host API: records what the component sends it.
struct HostApi : Dispatchable {
    struct Entry {
        int32_t message;
        Dispatchable* first;
        Dispatchable* second;
    };
    std::vector<Entry> log;
    CRITICAL_SECTION lock;

    HostApi() {
        table = &TABLE;
        InitializeCriticalSection(&lock);
    }
    ~HostApi() { DeleteCriticalSection(&lock); }

    std::vector<Entry> Take() {
        EnterCriticalSection(&lock);
        std::vector<Entry> out;
        out.swap(log);
        LeaveCriticalSection(&lock);
        return out;
    }

    static int32_t KV_CDECL Entry_(Dispatchable* self, int32_t message, void* answer,
                                   void** args, int32_t count) {
        auto* api = static_cast<HostApi*>(self);
        Entry e = {message, KitArg<Dispatchable*>(args, count, 0),
                   KitArg<Dispatchable*>(args, count, 1)};
        EnterCriticalSection(&api->lock);
        api->log.push_back(e);
        LeaveCriticalSection(&api->lock);
        KitAnswer(answer, int32_t{1});
        return 1;
    }
    static const DispatchTable TABLE;
};
const DispatchTable HostApi::TABLE = {&HostApi::Entry_};

const char* HostMessageName(int32_t message) {
    switch (message) {
    case HOST_REGISTER_SERVICE: return "register service";
    case HOST_DEREGISTER_SERVICE: return "deregister service";
    case HOST_SERVICE_BELONGS_TO: return "service belongs to factory";
    case HOST_REGISTER_CONFIG_ITEM: return "register configuration item";
    case HOST_DEREGISTER_CONFIG_ITEM: return "deregister configuration item";
    default: return "unknown";
    }
}

// Prints what the component sent since the last look and checks it against expected.
void ExpectHostMessages(HostApi& api, const std::vector<int32_t>& expected, const char* step) {
    const std::vector<HostApi::Entry> got = api.Take();
    std::vector<int32_t> messages;
    for (const HostApi::Entry& e : got) {
        messages.push_back(e.message);
        Say("  host api <- %d (%s)", e.message, HostMessageName(e.message));
    }
    Check(messages == expected, step);
}

// A chunk and the chunk list that holds it, as the host hands them to a converter.
struct HostChunk : Dispatchable {
    void* data = nullptr;
    int32_t size = 0;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bits = 0;

    HostChunk() { table = &TABLE; }
    static int32_t KV_CDECL Entry(Dispatchable* self, int32_t message, void* answer, void** args,
                                  int32_t count) {
        auto* c = static_cast<HostChunk*>(self);
        switch (message) {
        case CHUNK_GET_DATA: KitAnswer(answer, c->data); return 1;
        case CHUNK_GET_SIZE: KitAnswer(answer, c->size); return 1;
        case CHUNK_GET_INFO: {
            const char* key = KitArg<const char*>(args, count, 0);
            if (key == nullptr) return 0;
            if (std::strcmp(key, "srate") == 0) { KitAnswer(answer, c->rate); return 1; }
            if (std::strcmp(key, "nch") == 0) { KitAnswer(answer, c->channels); return 1; }
            if (std::strcmp(key, "bps") == 0) { KitAnswer(answer, c->bits); return 1; }
            return 0;
        }
        default: return 0;
        }
    }
    static const DispatchTable TABLE;
};
const DispatchTable HostChunk::TABLE = {&HostChunk::Entry};

struct HostChunkList : Dispatchable {
    HostChunk* pcm = nullptr;

    HostChunkList() { table = &TABLE; }
    static int32_t KV_CDECL Entry(Dispatchable* self, int32_t message, void* answer, void** args,
                                  int32_t count) {
        if (message != CHUNK_LIST_GET_CHUNK) return 0;
        const char* type = KitArg<const char*>(args, count, 0);
        Dispatchable* chunk = nullptr;
        if (type != nullptr && std::strcmp(type, CHUNK_TYPE_PCM) == 0) {
            chunk = static_cast<HostChunkList*>(self)->pcm;
        }
        KitAnswer(answer, chunk);
        return 1;
    }
    static const DispatchTable TABLE;
};
const DispatchTable HostChunkList::TABLE = {&HostChunkList::Entry};

// One chunk through the converter; returns its answer.
int32_t FeedChunk(Dispatchable* converter, void* data, int32_t bytes, const WavFile& format) {
    HostChunk chunk;
    chunk.data = data;
    chunk.size = bytes;
    chunk.rate = static_cast<int32_t>(format.rate);
    chunk.channels = format.channels;
    chunk.bits = format.bits;
    HostChunkList list;
    list.pcm = &chunk;
    Dispatchable* info = nullptr;
    Dispatchable* listArg = &list;
    int32_t killSwitch = 0;
    int32_t* killArg = &killSwitch;
    void* args[3] = {&info, &listArg, &killArg};
    return KitSendInt(converter, CONVERTER_PROCESS_CHUNK, args, 3);
}

struct AudioJob {
    Dispatchable* converter;
    WavFile* wav;
    uint32_t chunks = 0;
    uint32_t wrongAnswers = 0;
};

DWORD WINAPI AudioThread(void* param) {
    auto* job = static_cast<AudioJob*>(param);
    const uint32_t frameBytes = job->wav->FrameBytes();
    const uint32_t frames = job->wav->Frames();
    for (uint32_t start = 0; start < frames; start += HOST_CHUNK_FRAMES) {
        const uint32_t n = frames - start < HOST_CHUNK_FRAMES ? frames - start : HOST_CHUNK_FRAMES;
        const int32_t answer = FeedChunk(job->converter, job->wav->data.data() + start * frameBytes,
                                         static_cast<int32_t>(n * frameBytes), *job->wav);
        ++job->chunks;
        if (answer != static_cast<int32_t>(n)) {
            ++job->wrongAnswers;
        }
    }
    return 0;
}

// Runs job on a second thread while this thread, the host thread, pumps messages.
void PlayOnAudioThread(AudioJob* job) {
    HANDLE thread = CreateThread(nullptr, 0, AudioThread, job, 0, nullptr);
    if (thread == nullptr) {
        Check(false, "audio thread could not start");
        return;
    }
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    CloseHandle(thread);
}

std::string DefaultLibraryPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    const size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    return dir + "KvMirelFx.wac";
}

double Decibels(double peak) { return peak > 0 ? 20.0 * std::log10(peak) : -INFINITY; }

// The whole session; wav (may be null) is played between create and destroy.
bool RunSession(const std::string& library, WavFile* wav) {
    HMODULE module = LoadLibraryA(library.c_str());
    Say("load %s: %s", library.c_str(), module ? "ok" : "FAILED");
    if (module == nullptr) {
        Check(false, "the library does not load");
        return false;
    }
    auto getVersion = reinterpret_cast<GetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "WAC_getVersion")));
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(module, "WAC_init")));
    auto enumComponent = reinterpret_cast<EnumComponentFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "WAC_enumComponent")));
    if (!getVersion || !init || !enumComponent) {
        Check(false, "an export is missing");
        FreeLibrary(module);
        return false;
    }
    const int32_t version = getVersion();
    Say("WAC_getVersion: %d", version);
    Check(version == KIT_COMPONENT_VERSION, "WAC_getVersion");
    const int32_t initAnswer = init(module);
    Say("WAC_init: %d", initAnswer);
    Check(initAnswer == 1, "WAC_init");
    Dispatchable* component = enumComponent();
    Say("WAC_enumComponent: %s", component ? "component" : "null");
    if (component == nullptr) {
        Check(false, "WAC_enumComponent");
        FreeLibrary(module);
        return false;
    }

    const char* name = static_cast<const char*>(KitSendPointer(component, COMPONENT_GET_NAME));
    KitGuid guid = {};
    KitSend(component, COMPONENT_GET_GUID, &guid);
    Say("component name: %s", name ? name : "(none)");
    Say("component guid: {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
        guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
        guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);

    HostApi api;
    Dispatchable* apiArg = &api;
    void* apiArgs[1] = {&apiArg};
    Say("register services:");
    KitSend(component, COMPONENT_REGISTER_SERVICES, nullptr, apiArgs, 1);
    std::vector<HostApi::Entry> registered = api.log;
    ExpectHostMessages(api, {HOST_REGISTER_SERVICE, HOST_REGISTER_CONFIG_ITEM}, "registration");
    Dispatchable* factory = registered.empty() ? nullptr : registered[0].first;
    const uint32_t type = static_cast<uint32_t>(KitSendInt(factory, FACTORY_GET_SERVICE_TYPE));
    const char* factoryName = static_cast<const char*>(KitSendPointer(factory, FACTORY_GET_SERVICE_NAME));
    Say("factory: type %c%c%c%c, name %s", (type >> 24) & 0xFF, (type >> 16) & 0xFF,
        (type >> 8) & 0xFF, type & 0xFF, factoryName ? factoryName : "(none)");
    Check(type == SERVICE_TYPE_CONV, "factory service type");

    Say("get converter:");
    Dispatchable* converter = static_cast<Dispatchable*>(KitSendPointer(factory, FACTORY_GET_INTERFACE));
    ExpectHostMessages(api, {HOST_SERVICE_BELONGS_TO}, "converter notice");
    Check(converter != nullptr, "factory made no converter");
    const char* pcmText = "PCM";
    Dispatchable* noReader = nullptr;
    const char* noName = "";
    void* acceptArgs[3] = {&noReader, &noName, &pcmText};
    const int32_t accepts = KitSendInt(converter, CONVERTER_ACCEPTS_CHUNK_TYPE, acceptArgs, 3);
    Say("converter accepts \"PCM\": %d", accepts);
    Check(accepts == 1, "converter accepts PCM");

    WavFile probe = MakeProbeChunk();
    const std::vector<uint8_t> original = probe.data;
    int32_t answer = FeedChunk(converter, probe.data.data(), static_cast<int32_t>(probe.data.size()), probe);
    const bool untouched = probe.data == original;
    Say("chunk before create: answer %d, %s", answer, untouched ? "untouched" : "CHANGED");
    Check(answer == static_cast<int32_t>(probe.Frames()) && untouched, "chunk before create");

    Say("create notification");
    KitSend(component, COMPONENT_ON_CREATE);

    if (wav == nullptr) {
        // Only without a file: the probe's loud tail would otherwise sound at the start
        // of the file, through the look-ahead delays and the reverb.
        AudioJob probeJob = {converter, &probe};
        PlayOnAudioThread(&probeJob);
        const bool processed = probe.data != original && probeJob.wrongAnswers == 0;
        Say("chunk after create (audio thread): %s", processed ? "processed" : "NOT PROCESSED");
        Check(processed, "chunk after create");
    } else {
        AudioJob job = {converter, wav};
        PlayOnAudioThread(&job);
        Say("played %u frames in %u chunks of up to %u frames (%u wrong answers)", wav->Frames(),
            job.chunks, HOST_CHUNK_FRAMES, job.wrongAnswers);
        Check(job.wrongAnswers == 0, "every chunk processed");
    }

    Say("destroy notification");
    KitSend(component, COMPONENT_ON_DESTROY);
    Dispatchable* converterArg = converter;
    void* releaseArgs[1] = {&converterArg};
    const int32_t released = KitSendInt(factory, FACTORY_RELEASE_INTERFACE, releaseArgs, 1);
    Say("release converter: %d", released);
    Check(released == 1, "release converter");
    Say("deregister services:");
    KitSend(component, COMPONENT_DEREGISTER_SERVICES, nullptr, apiArgs, 1);
    ExpectHostMessages(api, {HOST_DEREGISTER_SERVICE, HOST_DEREGISTER_CONFIG_ITEM}, "deregistration");
    const bool unloaded = FreeLibrary(module) != FALSE;
    Say("unload: %s", unloaded ? "ok" : "FAILED");
    Check(unloaded, "unload");
    return failures == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string library = DefaultLibraryPath();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) {
            library = argv[++i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 0 && files.size() != 2) {
        std::fprintf(stderr, "usage: kvharness [--dll PATH] [IN.wav OUT.wav]\n");
        return 2;
    }
    if (files.empty()) {
        return RunSession(library, nullptr) ? 0 : 1;
    }

    WavFile wav;
    std::string error;
    if (!ReadWavFile(files[0], &wav, &error)) {
        std::fprintf(stderr, "kvharness: %s: %s\n", files[0].c_str(), error.c_str());
        return 2;
    }
    const double inputPeak = WavPeak(wav);
    Say("input: %s, %u Hz, %u bits, %u channel(s), %u frames", files[0].c_str(), wav.rate, wav.bits,
        wav.channels, wav.Frames());
    if (!RunSession(library, &wav)) {
        std::fprintf(stderr, "kvharness: the session failed; no output written\n");
        return 1;
    }
    const std::string partial = files[1] + ".partial";
    if (!WriteWavFile(partial, wav) ||
        !MoveFileExA(partial.c_str(), files[1].c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(partial.c_str());
        std::fprintf(stderr, "kvharness: cannot write %s\n", files[1].c_str());
        return 3;
    }
    const double outputPeak = WavPeak(wav);
    Say("input peak: %.6f (%.2f dBFS)", inputPeak, Decibels(inputPeak));
    Say("output peak: %.6f (%.2f dBFS)", outputPeak, Decibels(outputPeak));
    Say("wrote %s", files[1].c_str());
    return 0;
}
