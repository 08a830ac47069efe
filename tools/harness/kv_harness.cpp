// kvharness [--dll PATH] [IN.wav OUT.wav]
//
// Plays the part of the player: loads KvMirelFx.wac with LoadLibrary, walks the
// component protocol step by step (version, init, enumerate, GUID, service
// registration with a recording host API, create notification on this thread, which
// keeps pumping messages, a converter from the factory, chunks from a second thread,
// destroy, release, deregistration, unload) and prints each step. Given two files it
// plays IN through the plug-in in host-sized chunks, a chunk at a time from the file, and
// writes the result to OUT; the output appears whole or not at all. Paths are taken and
// opened as UTF-16, so that no name stands for another file.
//
// Exit codes: 0 success, 1 a step answered wrongly, 2 bad arguments or input file (IN
// and OUT the same file included) or no memory, 3 the output could not be written.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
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

// The file being played: read a chunk at a time on the audio thread and written out as
// soon as the plug-in has processed it.
struct ChunkStream {
    WavReader reader;
    WavWriter writer;
    WavFile chunk;  // the format, and the frames of the chunk in flight
    uint32_t frames = 0;
    double inputPeak = 0.0;
    double outputPeak = 0.0;
    bool writeFailed = false;
};

struct AudioJob {
    Dispatchable* converter;
    WavFile* wav;                    // played whole when there is no stream
    ChunkStream* stream = nullptr;
    uint32_t chunks = 0;
    uint32_t wrongAnswers = 0;
};

void PlayStream(AudioJob* job) {
    ChunkStream& s = *job->stream;
    while (s.reader.ReadFrames(&s.chunk.data, HOST_CHUNK_FRAMES)) {
        const uint32_t n = s.chunk.Frames();
        const double in = WavPeak(s.chunk);
        s.inputPeak = in > s.inputPeak ? in : s.inputPeak;
        const int32_t answer = FeedChunk(job->converter, s.chunk.data.data(),
                                         static_cast<int32_t>(s.chunk.data.size()), s.chunk);
        ++job->chunks;
        if (answer != static_cast<int32_t>(n)) {
            ++job->wrongAnswers;
        }
        const double out = WavPeak(s.chunk);
        s.outputPeak = out > s.outputPeak ? out : s.outputPeak;
        if (!s.writer.Write(s.chunk.data.data(), s.chunk.data.size())) {
            s.writeFailed = true;
            return;
        }
        s.frames += n;
    }
}

DWORD WINAPI AudioThread(void* param) {
    auto* job = static_cast<AudioJob*>(param);
    if (job->stream != nullptr) {
        PlayStream(job);
        return 0;
    }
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

// A path as UTF-8, for messages.
std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                            nullptr, nullptr);
    }
    return out;
}

std::wstring DefaultLibraryPath() {
    std::vector<wchar_t> path(MAX_PATH);
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size()) {
        path.resize(path.size() * 2);
    }
    std::wstring dir(path.data(), n);
    const size_t slash = dir.find_last_of(L"\\/");
    dir = slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash + 1);
    return dir + L"KvMirelFx.wac";
}

double Decibels(double peak) { return peak > 0 ? 20.0 * std::log10(peak) : -INFINITY; }

// The whole session; stream (may be null) is played between create and destroy.
bool RunSession(const std::wstring& library, ChunkStream* stream) {
    HMODULE module = LoadLibraryW(library.c_str());
    Say("load %s: %s", Utf8(library).c_str(), module ? "ok" : "FAILED");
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

    if (stream == nullptr) {
        // Only without a file: the probe's loud tail would otherwise sound at the start
        // of the file, through the look-ahead delays and the reverb.
        AudioJob probeJob = {converter, &probe};
        PlayOnAudioThread(&probeJob);
        const bool processed = probe.data != original && probeJob.wrongAnswers == 0;
        Say("chunk after create (audio thread): %s", processed ? "processed" : "NOT PROCESSED");
        Check(processed, "chunk after create");
    } else {
        AudioJob job = {converter, nullptr, stream};
        PlayOnAudioThread(&job);
        Say("played %u frames in %u chunks of up to %u frames (%u wrong answers)", stream->frames,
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

namespace {

// The file's identity (volume and file index), to tell whether two names are one file
// however they are spelt; false when it cannot be opened.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = GetFileInformationByHandle(h, info) != FALSE;
    CloseHandle(h);
    return ok;
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return path;
    }
    std::vector<wchar_t> full(n);
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    return got > 0 && got < n ? std::wstring(full.data(), got) : path;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    if (FileIdentity(a, &x) && FileIdentity(b, &y)) {
        return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
               x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
    }
    return _wcsicmp(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

// A new file of this run's own beside out, "OUT.<process>-<n>.partial", never one that
// exists already; null when none can be made.
std::FILE* CreateTemporaryBeside(const std::wstring& out, std::wstring* name) {
    for (unsigned k = 0; k < 1000; ++k) {
        *name = out + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(k) + L".partial";
        HANDLE h = CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd == -1) {
            CloseHandle(h);
            DeleteFileW(name->c_str());
            return nullptr;
        }
        std::FILE* f = _wfdopen(fd, L"wb");
        if (f == nullptr) {
            _close(fd);
            DeleteFileW(name->c_str());
        }
        return f;
    }
    return nullptr;
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "kvharness: %s\n", message.c_str());
    return code;
}

int Main(int argc, wchar_t** argv) {
    std::wstring library = DefaultLibraryPath();
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--dll") == 0 && i + 1 < argc) {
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
    const std::wstring& inPath = files[0];
    const std::wstring& outPath = files[1];
    const std::string in8 = Utf8(inPath), out8 = Utf8(outPath);

    std::FILE* in = _wfopen(inPath.c_str(), L"rb");
    if (in == nullptr) {
        return Fail(2, in8 + ": cannot open");
    }
    ChunkStream stream;
    std::string error;
    if (!stream.reader.Open(in, &error)) {
        std::fclose(in);
        return Fail(2, in8 + ": " + error);
    }
    if (SameFile(inPath, outPath)) {
        std::fclose(in);
        return Fail(2, in8 + " and " + out8 + " are the same file; the output would replace the input");
    }
    stream.chunk = stream.reader.Format();
    const WavFile& format = stream.chunk;
    Say("input: %s, %u Hz, %u bits, %u channel(s), %u frames", in8.c_str(), format.rate, format.bits,
        format.channels, stream.reader.DeclaredFrames());

    std::wstring partial;
    std::FILE* out = CreateTemporaryBeside(outPath, &partial);
    if (out == nullptr || !stream.writer.Begin(out, format, stream.reader.DeclaredFrames())) {
        if (out != nullptr) {
            std::fclose(out);
            DeleteFileW(partial.c_str());
        }
        std::fclose(in);
        return Fail(3, "cannot write " + out8);
    }
    const bool played = RunSession(library, &stream);
    const bool readFailed = stream.reader.Failed();
    std::fclose(in);
    const bool written = !stream.writeFailed && stream.writer.Finish();
    const bool closed = std::fclose(out) == 0;
    int code = 0;
    if (!played) {
        code = Fail(1, "the session failed; no output written");
    } else if (readFailed) {
        code = Fail(2, in8 + ": cannot read");
    } else if (!written || !closed ||
               !MoveFileExW(partial.c_str(), outPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = Fail(3, "cannot write " + out8);
    }
    if (code != 0) {
        DeleteFileW(partial.c_str());
        return code;
    }
    if (stream.reader.Short()) {
        std::fprintf(stderr, "kvharness: warning: %s: the data chunk declares %u frames, the file holds %u; "
                     "played those\n", in8.c_str(), stream.reader.DeclaredFrames(), stream.frames);
    }
    Say("input peak: %.6f (%.2f dBFS)", stream.inputPeak, Decibels(stream.inputPeak));
    Say("output peak: %.6f (%.2f dBFS)", stream.outputPeak, Decibels(stream.outputPeak));
    Say("wrote %s", out8.c_str());
    // The file streams through in chunks: the memory it takes does not grow with it.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        Say("peak memory: %u MB", static_cast<unsigned>(memory.PeakWorkingSetSize >> 20));
    }
    return 0;
}

}  // namespace

// The wide entry point: arguments arrive as the caller wrote them, in UTF-16.
int wmain(int argc, wchar_t** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(2, "out of memory");
    }
}
