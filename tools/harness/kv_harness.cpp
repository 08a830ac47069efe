// kvharness [--dll PATH] [IN.wav OUT.wav]
//
// Plays the part of the player: loads KvMirelFx.wac with LoadLibrary, walks the
// component protocol step by step (version, init, enumerate, GUID, service
// registration with a recording host API, create notification on this thread, which
// keeps pumping messages, a converter from the factory, chunks from a second thread,
// destroy, release, deregistration, unload) and prints each step, checking every answer
// of the factory and the converter. It calls through its own declarations of the
// player's side (player_side.h), never through the library's kit. Given two files it
// plays IN through the plug-in in host-sized chunks, read from the file and written back
// a block of chunks at a time, and writes the result to OUT; the output appears whole or
// not at all. Paths are taken and opened as UTF-16, so that no name stands for another
// file.
//
// Exit codes: 0 success, 1 a step answered wrongly (or the library crashed, or called the
// harness in another form than the player's), 2 bad arguments or input file (IN and OUT
// the same file included) or no memory, 3 the output could not be written.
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

#include "tools/harness/player_side.h"
#include "tools/harness/probe_chunk.h"
#include "tools/harness/wav_file.h"

namespace {

constexpr uint32_t HOST_CHUNK_FRAMES = 576;
// The file is read and written this many host chunks at a time: a few large reads and
// writes instead of a system call (a round trip through Wine) every few kilobytes.
constexpr uint32_t CHUNKS_PER_FILE_BLOCK = 64;

using player::EnumComponentFn;
using player::GetVersionFn;
using player::InitFn;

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
struct HostApi : player::PlayerSideObject {
    struct Entry {
        int message;
        PlayerObject* first;
        PlayerObject* second;
    };
    std::vector<Entry> log;
    CRITICAL_SECTION lock;

    HostApi() { InitializeCriticalSection(&lock); }
    ~HostApi() { DeleteCriticalSection(&lock); }

    std::vector<Entry> Take() {
        EnterCriticalSection(&lock);
        std::vector<Entry> out;
        out.swap(log);
        LeaveCriticalSection(&lock);
        return out;
    }

    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("API object", msg,
                  {player::API_REGISTER_SERVICE, player::API_DEREGISTER_SERVICE,
                   player::API_SERVICE_OWNER, player::API_REGISTER_CONFIG,
                   player::API_DEREGISTER_CONFIG});
        Entry e = {msg, player::Arg<PlayerObject*>(params, nparam, 0),
                   player::Arg<PlayerObject*>(params, nparam, 1)};
        EnterCriticalSection(&lock);
        log.push_back(e);
        LeaveCriticalSection(&lock);
        player::Answer(retval, 1);
        return 1;
    }
};

const char* HostMessageName(int message) {
    switch (message) {
    case player::API_REGISTER_SERVICE: return "register service";
    case player::API_DEREGISTER_SERVICE: return "deregister service";
    case player::API_SERVICE_OWNER: return "service belongs to factory";
    case player::API_REGISTER_CONFIG: return "register configuration item";
    case player::API_DEREGISTER_CONFIG: return "deregister configuration item";
    default: return "unknown";
    }
}

// Prints what the component sent since the last look and checks it against expected.
void ExpectHostMessages(HostApi& api, const std::vector<int>& expected, const char* step) {
    const std::vector<HostApi::Entry> got = api.Take();
    std::vector<int> messages;
    for (const HostApi::Entry& e : got) {
        messages.push_back(e.message);
        Say("  host api <- %d (%s)", e.message, HostMessageName(e.message));
    }
    Check(messages == expected, step);
}

// A chunk and the chunk list that holds it, as the host hands them to a converter.
struct HostChunk : player::PlayerSideObject {
    void* data = nullptr;
    int size = 0;
    int rate = 0;
    int channels = 0;
    int bits = 0;

    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("chunk", msg, {player::CHUNK_DATA, player::CHUNK_SIZE, player::CHUNK_INFO});
        switch (msg) {
        case player::CHUNK_DATA: player::Answer(retval, data); return 1;
        case player::CHUNK_SIZE: player::Answer(retval, size); return 1;
        default: {
            const char* key = player::Arg<const char*>(params, nparam, 0);
            if (key == nullptr) return 0;
            if (std::strcmp(key, "srate") == 0) { player::Answer(retval, rate); return 1; }
            if (std::strcmp(key, "nch") == 0) { player::Answer(retval, channels); return 1; }
            if (std::strcmp(key, "bps") == 0) { player::Answer(retval, bits); return 1; }
            return 0;
        }
        }
    }
};

struct HostChunkList : player::PlayerSideObject {
    HostChunk* pcm = nullptr;
    const char* pcmType = "PCM";

    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("chunk list", msg, {player::LIST_CHUNK_OF_TYPE});
        const char* type = player::Arg<const char*>(params, nparam, 0);
        PlayerObject* chunk = nullptr;
        if (type != nullptr && std::strcmp(type, pcmType) == 0) chunk = pcm;
        player::Answer(retval, chunk);
        return 1;
    }
};

// One chunk through the converter, as the player sends it; returns its answer.
int SendChunk(PlayerObject* converter, HostChunkList& list) {
    PlayerObject* info = nullptr;
    PlayerObject* listArg = &list;
    int killSwitch = 0;
    int* killArg = &killSwitch;
    void* args[3] = {&info, &listArg, &killArg};
    return player::Ask(converter, "converter", player::CONVERTER_PROCESS, 0, args, 3);
}

int FeedChunk(PlayerObject* converter, void* data, int32_t bytes, const WavFile& format) {
    HostChunk chunk;
    chunk.data = data;
    chunk.size = bytes;
    chunk.rate = static_cast<int>(format.rate);
    chunk.channels = format.channels;
    chunk.bits = format.bits;
    HostChunkList list;
    list.pcm = &chunk;
    return SendChunk(converter, list);
}

// The file being played: read a block of chunks at a time on the audio thread, handed
// to the plug-in a chunk at a time in place, and written out as soon as the plug-in has
// processed the block.
struct ChunkStream {
    WavReader reader;
    WavWriter writer;
    WavFile block;  // the format, and the frames of the block in flight
    uint32_t frames = 0;
    double inputPeak = 0.0;
    double outputPeak = 0.0;
    bool writeFailed = false;
};

struct AudioJob {
    PlayerObject* converter;
    WavFile* wav;                    // played whole when there is no stream
    ChunkStream* stream = nullptr;
    uint32_t chunks = 0;
    uint32_t wrongAnswers = 0;
};

// The frames of wav through the converter in host-sized chunks.
void FeedChunks(AudioJob* job, WavFile* wav) {
    const uint32_t frameBytes = wav->FrameBytes();
    const uint32_t frames = wav->Frames();
    for (uint32_t start = 0; start < frames; start += HOST_CHUNK_FRAMES) {
        const uint32_t n = frames - start < HOST_CHUNK_FRAMES ? frames - start : HOST_CHUNK_FRAMES;
        const int32_t answer = FeedChunk(job->converter, wav->data.data() + start * frameBytes,
                                         static_cast<int32_t>(n * frameBytes), *wav);
        ++job->chunks;
        if (answer != static_cast<int32_t>(n)) {
            ++job->wrongAnswers;
        }
    }
}

void PlayStream(AudioJob* job) {
    ChunkStream& s = *job->stream;
    while (s.reader.ReadFrames(&s.block.data, HOST_CHUNK_FRAMES * CHUNKS_PER_FILE_BLOCK)) {
        const double in = WavPeak(s.block);
        s.inputPeak = in > s.inputPeak ? in : s.inputPeak;
        FeedChunks(job, &s.block);
        const double out = WavPeak(s.block);
        s.outputPeak = out > s.outputPeak ? out : s.outputPeak;
        if (!s.writer.Write(s.block.data.data(), s.block.data.size())) {
            s.writeFailed = true;
            return;
        }
        s.frames += s.block.Frames();
    }
}

DWORD WINAPI AudioThread(void* param) {
    auto* job = static_cast<AudioJob*>(param);
    if (job->stream != nullptr) {
        PlayStream(job);
        return 0;
    }
    FeedChunks(job, job->wav);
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

// The factory's answers to the player's questions.
void CheckFactoryAnswers(PlayerObject* factory) {
    const uint32_t type = player::Ask<uint32_t>(factory, "factory", player::FACTORY_TYPE, 0);
    const char* name = player::Ask<const char*>(factory, "factory", player::FACTORY_NAME, nullptr);
    Say("factory: type %c%c%c%c, name %s", (type >> 24) & 0xFF, (type >> 16) & 0xFF,
        (type >> 8) & 0xFF, type & 0xFF, name ? name : "(none)");
    Check(type == player::CONVERTER_SERVICE, "factory service type");
    Check(name != nullptr && std::strcmp(name, "Korvane Mirel") == 0, "factory name");
    player::Guid guid;
    std::memset(&guid, 0xA5, sizeof(guid));
    const int handled = player::Call(factory, "factory", player::FACTORY_GUID, &guid);
    const player::Guid zero = {};
    const bool zeroGuid = std::memcmp(&guid, &zero, sizeof(guid)) == 0;
    Say("factory guid: %s", zeroGuid ? "all zero" : "NOT ZERO");
    Check(handled == 1 && zeroGuid, "factory GUID");
    const char* text = player::Ask<const char*>(factory, "factory", player::FACTORY_TEST_STRING, "x");
    int a = 1, b = 2, c = 3;
    void* three[3] = {&a, &b, &c};
    const int notified = player::Ask(factory, "factory", player::FACTORY_NOTIFY, -1, three, 3);
    Say("factory test string: %s, notification: %d", text ? text : "(null)", notified);
    Check(text == nullptr && notified == 0, "factory test string and notification");
    // A message the factory does not know stays unanswered.
    int untouched = 99;
    Check(player::Call(factory, "factory", 10, &untouched) == 0 && untouched == 99,
          "factory leaves an unknown message unanswered");
}

// The converter's answers to every message of its set but the chunk itself.
void CheckConverterAnswers(PlayerObject* converter) {
    struct Accept {
        const char* type;
        int answer;
    };
    const Accept accepts[] = {{"PCM", 1}, {"pcm", 1}, {"Pcm", 1}, {"PCMx", 1},
                              {"PC", 0},  {"PAM", 0}, {nullptr, 0}};
    for (const Accept& t : accepts) {
        PlayerObject* reader = nullptr;
        const char* file = "";
        const char* type = t.type;
        void* args[3] = {&reader, &file, &type};
        const int got = player::Ask(converter, "converter", player::CONVERTER_ACCEPTS, -1, args, 3);
        if (t.type != nullptr && std::strcmp(t.type, "PCM") == 0) {
            Say("converter accepts \"PCM\": %d", got);
        }
        if (got != t.answer) {
            Say("FAIL: converter accepts \"%s\": %d", t.type ? t.type : "(null)", got);
            ++failures;
        }
    }
    const char* output =
        player::Ask<const char*>(converter, "converter", player::CONVERTER_OUTPUT_TYPE, nullptr);
    Check(output != nullptr && std::strcmp(output, "PCM") == 0, "converter output chunk type");
    int one = 5;
    void* oneArg[1] = {&one};
    struct Plain {
        int msg;
        int nparam;
        int answer;
    };
    const Plain plain[] = {{player::CONVERTER_CONFIG, 1, 0},      {player::CONVERTER_LATENCY, 0, -1},
                           {player::CONVERTER_PLACEMENT, 0, 0},   {player::CONVERTER_NOTIFY_80, 1, 0},
                           {player::CONVERTER_NOTIFY_90, 1, 0},   {player::CONVERTER_NOTIFY_110, 1, 0},
                           {player::CONVERTER_SELECTABLE, 0, 0}};
    for (const Plain& m : plain) {
        const int got = player::Ask(converter, "converter", m.msg, 77, oneArg, m.nparam);
        if (got != m.answer) {
            Say("FAIL: converter message %d: %d", m.msg, got);
            ++failures;
        }
    }
    int kept = 77;
    Check(player::Call(converter, "converter", player::CONVERTER_VALUE, &kept, oneArg, 1) == 1 &&
              kept == 77,
          "converter stores a value and hands nothing back");
    PlayerObject* callback =
        player::Ask<PlayerObject*>(converter, "converter", player::CONVERTER_CALLBACK, nullptr);
    const int callbackAnswer = player::Ask(callback, "core callback", 1234, 77, oneArg, 1);
    Check(callback != nullptr && callbackAnswer == 0, "converter's core callback answers 0");
    int untouched = 99;
    Check(player::Call(converter, "converter", 999, &untouched) == 0 && untouched == 99,
          "converter leaves an unknown message unanswered");

    // Chunks it must leave alone: a list without a PCM chunk, a chunk without channels.
    int16_t samples[4] = {32767, -32768, 1000, -1000};
    const int16_t before[4] = {32767, -32768, 1000, -1000};
    HostChunk chunk;
    chunk.data = samples;
    chunk.size = sizeof(samples);
    chunk.rate = 44100;
    chunk.channels = 2;
    chunk.bits = 16;
    HostChunkList list;
    list.pcm = &chunk;
    list.pcmType = "VIS";
    const int otherType = SendChunk(converter, list);
    list.pcmType = "PCM";
    chunk.channels = 0;
    const int noChannels = SendChunk(converter, list);
    Check(otherType == 0 && noChannels == 0 && std::memcmp(samples, before, sizeof(samples)) == 0,
          "converter leaves a list without PCM, and a chunk without channels, alone");
    Say("converter answers checked");
}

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
    SetUnhandledExceptionFilter(player::ReportCrash);
    const int32_t version = getVersion();
    Say("WAC_getVersion: %d", version);
    Check(version == player::COMPONENT_VERSION, "WAC_getVersion");
    const int32_t initAnswer = init(module);
    Say("WAC_init: %d", initAnswer);
    Check(initAnswer == 1, "WAC_init");
    PlayerObject* component = enumComponent();
    Say("WAC_enumComponent: %s", component ? "component" : "null");
    if (component == nullptr) {
        Check(false, "WAC_enumComponent");
        FreeLibrary(module);
        return false;
    }

    const char* name =
        player::Ask<const char*>(component, "component", player::COMPONENT_NAME, nullptr);
    player::Guid guid = {};
    Check(player::Call(component, "component", player::COMPONENT_GUID, &guid) == 1,
          "component GUID handled");
    Say("component name: %s", name ? name : "(none)");
    Say("component guid: {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
        guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
        guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);

    HostApi api;
    PlayerObject* apiArg = &api;
    void* apiArgs[1] = {&apiArg};
    Say("register services:");
    Check(player::Call(component, "component", player::COMPONENT_REGISTER, nullptr, apiArgs, 1) == 1,
          "registration handled");
    std::vector<HostApi::Entry> registered = api.log;
    ExpectHostMessages(api, {player::API_REGISTER_SERVICE, player::API_REGISTER_CONFIG},
                       "registration");
    PlayerObject* factory = registered.empty() ? nullptr : registered[0].first;
    CheckFactoryAnswers(factory);

    Say("get converter:");
    int globalLock = 0;
    void* lockArgs[1] = {&globalLock};
    PlayerObject* converter =
        player::Ask<PlayerObject*>(factory, "factory", player::FACTORY_GET, nullptr, lockArgs, 1);
    std::vector<HostApi::Entry> notice = api.log;
    ExpectHostMessages(api, {player::API_SERVICE_OWNER}, "converter notice");
    Check(converter != nullptr, "factory made no converter");
    Check(notice.size() == 1 && notice[0].first == converter && notice[0].second == factory,
          "the notice names the converter and its factory");
    CheckConverterAnswers(converter);

    WavFile probe = MakeProbeChunk();
    const std::vector<uint8_t> original = probe.data;
    int32_t answer = FeedChunk(converter, probe.data.data(), static_cast<int32_t>(probe.data.size()), probe);
    const bool untouched = probe.data == original;
    Say("chunk before create: answer %d, %s", answer, untouched ? "untouched" : "CHANGED");
    Check(answer == static_cast<int32_t>(probe.Frames()) && untouched, "chunk before create");

    Say("create notification");
    Check(player::Call(component, "component", player::COMPONENT_CREATED) == 1, "create handled");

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
    Check(player::Call(component, "component", player::COMPONENT_DESTROYED) == 1, "destroy handled");
    PlayerObject* converterArg = converter;
    void* releaseArgs[1] = {&converterArg};
    const int released = player::Ask(factory, "factory", player::FACTORY_RELEASE, -1, releaseArgs, 1);
    Say("release converter: %d", released);
    Check(released == 1, "release converter");
    // The converter is gone now; its address is only compared, never called.
    const int again = player::Ask(factory, "factory", player::FACTORY_RELEASE, -1, releaseArgs, 1);
    Say("release it again: %d", again);
    Check(again == 0, "a converter the factory no longer holds");
    Say("deregister services:");
    Check(player::Call(component, "component", player::COMPONENT_DEREGISTER, nullptr, apiArgs, 1) == 1,
          "deregistration handled");
    ExpectHostMessages(api, {player::API_DEREGISTER_SERVICE, player::API_DEREGISTER_CONFIG},
                       "deregistration");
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
    stream.block = stream.reader.Format();
    const WavFile& format = stream.block;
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
