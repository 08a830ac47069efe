// kveditor [--dll PATH] [--shots DIR] [--live IN.wav OUT.wav] [--cpu]
//
// Plays the part of the player around the plug-in's editor: loads KvMirelFx.wac, walks
// the component protocol up to the create notification (which opens the editor), and
// keeps a message loop on this thread while a second thread feeds PCM chunks.
//
// Without --live it runs a script and checks each step: the editor starts hidden in
// the tray (the registry value "Minimized" is removed first), the tray message shows
// it and writes "Minimized" 0, a full-scale sine lights the input meters at the skin's
// frame 19, silence lets them fall back to frame 0, a change of rate is handled,
// clicks on the tabs, the wheel over the input spinner and the shortcuts do what they
// should, the power toggle bypasses the engine, and the destroy notification saves the
// configuration file. A PNG screenshot of every tab goes into the shots folder.
//
// With --live it plays IN paced in real time, as a player does, with the editor shown
// and live (the user can watch the meters and change settings), writes the processed
// OUT, and takes the screenshots when a shots folder is given.
//
// With --cpu it measures what the open editor costs without audio: the process's CPU
// time over three seconds shown and three seconds hidden in the tray (the render loop
// runs in both).
//
// Exit codes: 0 success, 1 a check failed, 2 bad arguments or input, 3 output not written.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/harness/editor_pixels.h"
#include "tools/harness/player_side.h"
#include "tools/harness/wav_file.h"

namespace {

// Drives the plug-in through its component protocol on the main thread, which also pumps the
// editor's messages, while a worker thread feeds PCM to the converter. After registering, fetching
// the converter and sending the create notification, main measures CPU, runs the script against a
// Feeder, or plays a file through LiveJob. The script steers the Feeder and reads its results
// through atomics; LiveJob's error count is read once its thread has ended. Failed checks are
// counted rather than fatal, and the count decides the exit code and whether live output is
// written. The worker must end before the destroy notification, and the library is unloaded last.
constexpr uint32_t CHUNK_FRAMES = 576;
constexpr UINT EDITOR_TRAY_MESSAGE = 0xBD0;
constexpr const char* PRODUCT_KEY = "Software\\Korvane\\Mirel\\Velmora";
constexpr int METER_SKIN = 158;

// A plain int is enough because Check is called from the main thread; the workers record results
// in their own fields.
int failures = 0;

// Flushing after each line keeps the log complete up to the last step if the plug-in brings the
// process down.
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

void Check(bool ok, const char* what) {
    Say("%s: %s", ok ? "ok" : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

// The player's API object: keeps the factory the component registers.
struct HostApi : player::PlayerSideObject {
    std::vector<PlayerObject*> registered;
    // Registered services are kept in order of arrival, and main takes the first as the converter
    // factory. The pointers are stored as they come, with no reference counting here.
    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("API object", msg,
                  {player::API_REGISTER_SERVICE, player::API_DEREGISTER_SERVICE, player::API_SERVICE_OWNER,
                   player::API_REGISTER_CONFIG, player::API_DEREGISTER_CONFIG});
        if (msg == player::API_REGISTER_SERVICE) {
            registered.push_back(player::Arg<PlayerObject*>(params, nparam, 0));
        }
        player::Answer(retval, 1);
        return 1;
    }
};

// Presents one PCM buffer to the plug-in. It hands out the caller's own pointer, so processing
// happens in place and the result is found in the same buffer after the call.
struct Chunk : player::PlayerSideObject {
    void* data = nullptr;
    int size = 0, rate = 0, channels = 0, bits = 0;
    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("chunk", msg, {player::CHUNK_DATA, player::CHUNK_SIZE, player::CHUNK_INFO});
        switch (msg) {
        case player::CHUNK_DATA:
            player::Answer(retval, data);
            return 1;
        case player::CHUNK_SIZE:
            player::Answer(retval, size);
            return 1;
        default: {
            const char* key = player::Arg<const char*>(params, nparam, 0);
            if (key == nullptr) {
                return 0;
            }
            // An unknown key becomes -1 and returns 0 with retval untouched, so the caller can
            // tell it from a real value.
            const int v = std::strcmp(key, "srate") == 0 ? rate
                          : std::strcmp(key, "nch") == 0  ? channels
                          : std::strcmp(key, "bps") == 0  ? bits
                                                          : -1;
            if (v < 0) {
                return 0;
            }
            player::Answer(retval, v);
            return 1;
        }
        }
    }
};

// Offers a single chunk under the type "PCM". Any other type, or a null one, is still answered,
// but with a null chunk.
struct ChunkList : player::PlayerSideObject {
    Chunk* pcm = nullptr;
    int _dispatch(int msg, void* retval, void** params, int nparam) override {
        CheckCall("chunk list", msg, {player::LIST_CHUNK_OF_TYPE});
        const char* type = player::Arg<const char*>(params, nparam, 0);
        PlayerObject* chunk = type != nullptr && std::strcmp(type, "PCM") == 0 ? pcm : nullptr;
        player::Answer(retval, chunk);
        return 1;
    }
};

// Wraps one buffer in a chunk and a list that live on this stack frame, so they are valid only
// during the call. Each entry of args is the address of a variable holding the argument, not the
// argument itself. LiveJob expects the answer to equal the number of frames passed in.
int Feed(PlayerObject* converter, void* data, int bytes, uint32_t rate, int channels, int bits) {
    Chunk chunk;
    chunk.data = data;
    chunk.size = bytes;
    chunk.rate = int(rate);
    chunk.channels = channels;
    chunk.bits = bits;
    ChunkList list;
    list.pcm = &chunk;
    PlayerObject* info = nullptr;
    PlayerObject* listArg = &list;
    int kill = 0;
    int* killArg = &kill;
    void* args[3] = {&info, &listArg, &killArg};
    return player::Ask(converter, "converter", player::CONVERTER_PROCESS, 0, args, 3);
}

// The feeder of the script: 16-bit stereo sine chunks at a peak and rate the host
// thread changes, paced in real time.
struct Feeder {
    // Not atomic, so it has to be set before the thread starts.
    PlayerObject* converter = nullptr;
    // Clearing this lets the thread finish its current chunk and leave; the owner must still wait
    // for the thread before the Feeder goes out of scope.
    std::atomic<bool> running{true};
    std::atomic<double> peak{0.0};
    std::atomic<uint32_t> rate{44100};
    std::atomic<uint32_t> chunks{0};
    // Bypass probe: the largest change the plug-in made to a sample of the last chunk.
    std::atomic<int> lastChange{0};

    static DWORD WINAPI Run(void* param) {
        auto* f = static_cast<Feeder*>(param);
        std::vector<int16_t> samples(2 * CHUNK_FRAMES), original;
        double phase = 0.0;
        while (f->running.load()) {
            // Read once per chunk, so the sine step, the rate told to the plug-in and the sleep
            // agree even if the host thread changes it meanwhile.
            const uint32_t r = f->rate.load();
            for (uint32_t i = 0; i < CHUNK_FRAMES; ++i) {
                const double v = f->peak.load() * std::sin(phase) * 32767.0;
                // The phase runs on across chunks and rate changes, which keeps the 997 Hz sine
                // free of jumps at chunk borders.
                phase += 2.0 * 3.141592653589793 * 997.0 / r;
                samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(v));
            }
            // Feed overwrites samples, so the input is copied first to measure what the plug-in
            // changed.
            original = samples;
            Feed(f->converter, samples.data(), int32_t(samples.size() * 2), r, 2, 16);
            int change = 0;
            for (size_t i = 0; i < samples.size(); ++i) {
                change = std::max(change, std::abs(int(samples[i]) - int(original[i])));
            }
            f->lastChange.store(change);
            // Counted after lastChange is stored: a reader that sees the count move finds the
            // result of that chunk or a later one.
            f->chunks.fetch_add(1);
            // Whole milliseconds: 576000 / 44100 gives 13, and 576000 / 48000 gives 12.
            Sleep(CHUNK_FRAMES * 1000 / r);
        }
        return 0;
    }
};

// Empties this thread's message queue and returns without waiting for more.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The 5 ms timeout wakes the loop even when no message arrives, so the time limit is noticed.
// Unsigned subtraction keeps the elapsed time right when the tick count wraps to zero.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
}

// Tests the condition between pumps and once more at the end, so one that becomes true during the
// last pump still counts. It runs on the pumping thread and may therefore read windows directly.
template <typename Done>
bool PumpUntil(Done done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    return done();
}

// The editor's two windows and the input the script sends them. Points are in client coordinates
// of the dialog. Input goes through SendMessage, so the handler has run before the call returns;
// the Pump after it handles whatever the handler posted. The handles are borrowed, and FindEditor
// fills them in.
struct Editor {
    HWND frame = nullptr;
    HWND dialog = nullptr;

    // Hidden children are skipped, so with overlapping pages the visible one is hit. A point on no
    // child gives the dialog itself, which MeterShows treats as a miss.
    HWND At(int x, int y) const {
        POINT p = {x, y};
        HWND child = ChildWindowFromPointEx(dialog, p, CWP_SKIPINVISIBLE);
        return child != nullptr ? child : dialog;
    }
    void Click(int x, int y) const {
        HWND target = At(x, y);
        POINT p = {x, y};
        // Button messages carry coordinates relative to the window that receives them, so the
        // point is converted from the dialog to the child.
        MapWindowPoints(dialog, target, &p, 1);
        SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        Pump();
    }
    void Wheel(int x, int y, int delta) const {
        POINT p = {x, y};
        // Unlike button messages, WM_MOUSEWHEEL carries screen coordinates.
        ClientToScreen(dialog, &p);
        // The delta sits in the high word as a signed 16-bit value. The casts keep its sign
        // without spilling into other bits: -120 becomes 0xFF88, then 0xFF880000.
        SendMessageA(frame, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16), MAKELPARAM(p.x, p.y));
        Pump();
    }
    // A sent key message does not alter the key state, so Ctrl is marked as held in this thread's
    // keyboard table while the key goes down and up, then released. Left set, it would turn later
    // input into Ctrl combinations.
    void CtrlKey(UINT key) const {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        SendMessageA(frame, WM_KEYDOWN, key, 1);
        // Bits 30 and 31 say that the key was down and is now being released; the low word is a
        // repeat count of 1.
        SendMessageA(frame, WM_KEYUP, key, LPARAM(0xC0000001u));
        state[VK_CONTROL] = 0;
        SetKeyboardState(state);
        Pump();
    }
    EditorPixels Shows(int x, int y, int w, int h) const { return ReadWindowPixels(dialog, x, y, w, h); }
};

// The editor frame of this process (other programs may show theirs at the same time).
HWND FindOwnFrame() {
    // EnumWindows takes a plain function, so Visit is static and gets the Search through the
    // context value. Returning FALSE ends the enumeration at the first match.
    struct Search {
        HWND found = nullptr;
        static BOOL CALLBACK Visit(HWND window, LPARAM context) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (process == GetCurrentProcessId() && std::strcmp(name, "Korvane Winamp Mirel") == 0) {
                reinterpret_cast<Search*>(context)->found = window;
                return FALSE;
            }
            return TRUE;
        }
    } search;
    // Hidden top-level windows are enumerated too, so the frame is found even while the editor is
    // in the tray.
    EnumWindows(&Search::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Takes the frame's first child as the dialog. When either window is missing, dialog is null, and
// main tests that before using the editor.
bool FindEditor(Editor* e) {
    e->frame = FindOwnFrame();
    e->dialog = e->frame != nullptr ? GetWindow(e->frame, GW_CHILD) : nullptr;
    return e->dialog != nullptr;
}

// Does nothing without a shots folder. Otherwise a PNG that cannot be written counts as a failed
// check.
void Shot(const Editor& e, const std::string& dir, const char* name) {
    if (dir.empty()) {
        return;
    }
    PumpFor(80);  // a few canvas frames
    RECT r;
    GetClientRect(e.frame, &r);
    const std::string path = dir + "\\" + name + ".png";
    Check(WritePixelsPng(ReadWindowPixels(e.frame, 0, 0, r.right, r.bottom), path), ("screenshot " + path).c_str());
}

// Returns 0 both for a missing value and for a stored 0, so callers need present to tell them
// apart. A value of another type than REG_DWORD counts as missing.
uint32_t ReadMinimized(bool* present) {
    DWORD value = 0, size = sizeof value, type = 0;
    HKEY key;
    *present = false;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        *present = RegQueryValueExA(key, "Minimized", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                       ERROR_SUCCESS &&
                   type == REG_DWORD;
        RegCloseKey(key);
    }
    return value;
}

// With set false the value is deleted and the second argument is ignored.
void WriteMinimized(bool set, DWORD value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, PRODUCT_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        if (set) {
            RegSetValueExA(key, "Minimized", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        } else {
            RegDeleteValueA(key, "Minimized");
        }
        RegCloseKey(key);
    }
}

// The meter window at dialog point x shows frame n of the meter skin.
bool MeterShows(const Editor& e, HMODULE module, int x, int frame) {
    // The meter skin is a strip of frames 12 pixels wide and 206 high, side by side: frame 19
    // starts at x = 228. The comparison is exact, so one differing pixel means false.
    HWND meter = e.At(x, 150);
    HBITMAP skin = LoadBitmapA(module, MAKEINTRESOURCEA(METER_SKIN));
    const bool same = skin != nullptr && meter != e.dialog &&
                      ReadWindowPixels(meter, 0, 0, 12, 206) == ReadBitmapPixels(skin, frame * 12, 0, 12, 206);
    if (skin != nullptr) {
        DeleteObject(skin);
    }
    return same;
}

// The steps build on each other: the tray click shows the window that the later pixel reads need,
// and the wheel and power steps undo their change before the script goes on. The feeder must
// already be running.
void RunScript(Editor& e, HMODULE module, Feeder& feeder, const std::string& shots) {
    Check(!IsWindowVisible(e.frame), "the editor starts hidden without the registry value");
    // The last parameter holds the mouse message, so this acts as a left click on the tray icon.
    SendMessageA(e.dialog, EDITOR_TRAY_MESSAGE, 0, WM_LBUTTONDOWN);
    Pump();
    bool present = false;
    const uint32_t minimized = ReadMinimized(&present);
    Check(IsWindowVisible(e.frame) && present && minimized == 0, "the tray icon shows it and writes Minimized 0");
    Shot(e, shots, "welcome");

    feeder.peak.store(1.0);
    // Polled because the sound arrives from the other thread and the meters repaint while messages
    // are pumped; a single look could come too early.
    Check(PumpUntil([&] { return MeterShows(e, module, 448, 19) && MeterShows(e, module, 463, 19); }, 3000),
          "a 0 dBFS sine lights both input meters at frame 19");
    Shot(e, shots, "meters-full-scale");
    feeder.peak.store(0.0);
    Check(PumpUntil([&] { return MeterShows(e, module, 448, 0) && MeterShows(e, module, 504, 0); }, 3000),
          "after silence the meters fall back to frame 0");
    feeder.rate.store(48000);
    feeder.peak.store(0.5);
    const uint32_t before = feeder.chunks.load();
    // More than ten further chunks show that the feeder is not stuck in a call after the switch.
    Check(PumpUntil([&] { return feeder.chunks.load() > before + 10; }, 3000), "a rate change is handled");

    struct Tab {
        int x, y;
        const char* name;
    } tabs[] = {{50, 359, "tab-equalizer"}, {120, 397, "tab-room"}, {50, 435, "tab-tube-amp"}};
    for (const Tab& t : tabs) {
        // The strip with the tabs is read just before each click, so the check shows that this
        // click changed it. Clicking a tab that is already selected would change nothing and fail.
        const EditorPixels was = e.Shows(31, 340, 38, 114);
        e.Click(t.x, t.y);
        Check(!(e.Shows(31, 340, 38, 114) == was), (std::string("a click selects ") + t.name).c_str());
        Shot(e, shots, t.name);
    }
    e.Click(351, 361);
    Shot(e, shots, "presets");
    e.Click(351, 361);

    const EditorPixels inputText = e.Shows(447, 347, 76, 26);
    e.Wheel(421, 362, 120);
    // Gives the new text time to be drawn before it is read back.
    PumpFor(50);
    Check(!(e.Shows(447, 347, 76, 26) == inputText), "the wheel over the input spinner changes the input gain");
    e.Wheel(421, 362, -120);
    PumpFor(50);
    Check(e.Shows(447, 347, 76, 26) == inputText, "and back");

    const EditorPixels tabsBefore = e.Shows(31, 340, 38, 114);
    e.CtrlKey('2');
    Check(!(e.Shows(31, 340, 38, 114) == tabsBefore), "Ctrl+2 selects the room tab");
    e.CtrlKey('1');

    e.Click(351, 429);  // power off: the engine is bypassed
    const uint32_t mark = feeder.chunks.load();
    // The chunk under way at the click may have been processed in the old state. Waiting for four
    // more makes lastChange come from one that began after it.
    PumpUntil([&] { return feeder.chunks.load() > mark + 3; }, 2000);
    // Bypassed, only the conversion to floats and back (with its tiny offsets) remains.
    Say("largest change bypassed: %d", feeder.lastChange.load());
    Check(feeder.lastChange.load() <= 1, "the power toggle bypasses the engine");
    e.Click(351, 429);
    const uint32_t mark2 = feeder.chunks.load();
    PumpUntil([&] { return feeder.chunks.load() > mark2 + 3; }, 2000);
    Say("largest change processed: %d", feeder.lastChange.load());
    // This depends on the peak of 0.5 set earlier: silence could pass through an active engine
    // unchanged.
    Check(feeder.lastChange.load() > 1, "and turns it on again");
    SendMessageA(e.frame, WM_CLOSE, 0, 0);
    Pump();
    Check(IsWindow(e.frame) && IsWindowVisible(e.frame), "WM_CLOSE leaves the editor open");
}

// Kernel plus user time of the whole process, all threads included. FILETIME counts units of 100
// ns, so 30000 units are 3 ms.
double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& f) {
        return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// CPU per second of wall time while the editor idles, shown and then hidden.
void MeasureCpu(const Editor& e) {
    // Shows the editor first, since it may have started in the tray; the pause after it keeps the
    // cost of opening out of the figures.
    SendMessageA(e.dialog, EDITOR_TRAY_MESSAGE, 0, WM_LBUTTONDOWN);
    PumpFor(500);
    for (int hidden = 0; hidden < 2; ++hidden) {
        if (hidden) {
            e.Click(531, 21);  // the hide-to-tray button
            PumpFor(300);
        }
        // The real elapsed time is the divisor because the pump can overrun its 3000 ms. For
        // example, 60 ms of CPU over 3000 ms gives 20 ms per second, or 2.0 %.
        const DWORD wall0 = GetTickCount();
        const double cpu0 = ProcessCpuMs();
        PumpFor(3000);
        const double wall = double(GetTickCount() - wall0);
        const double cpu = ProcessCpuMs() - cpu0;
        Say("editor %s: CPU %.1f ms per second of wall time (%.1f %% of one core)", hidden ? "hidden in the tray" : "shown",
            cpu * 1000.0 / wall, cpu * 100.0 / wall);
    }
}

// Plays the loaded file through the converter in place, so wav holds the processed sound
// afterwards. While the thread runs, the main thread must leave wav.data and wrong alone.
struct LiveJob {
    PlayerObject* converter;
    WavFile* wav;
    uint32_t wrong = 0;
    static DWORD WINAPI Run(void* param) {
        auto* j = static_cast<LiveJob*>(param);
        const uint32_t frameBytes = j->wav->FrameBytes();
        const uint32_t frames = j->wav->Frames();
        const DWORD start = GetTickCount();
        for (uint32_t at = 0; at < frames; at += CHUNK_FRAMES) {
            // The last chunk takes what is left: 1000 frames are fed as 576 and 424.
            const uint32_t n = frames - at < CHUNK_FRAMES ? frames - at : CHUNK_FRAMES;
            if (Feed(j->converter, j->wav->data.data() + size_t(at) * frameBytes, int32_t(n * frameBytes),
                     j->wav->rate, j->wav->channels, j->wav->bits) != int32_t(n)) {
                ++j->wrong;
            }
            // Paced as a player plays: chunk k leaves no earlier than its own time.
            const uint64_t due = uint64_t(at + n) * 1000 / j->wav->rate;
            // Due times count from the start of playback, not from the previous chunk, so sleep
            // errors do not add up: at 44100 Hz the first two chunks end at 13 and 26 ms. A late
            // chunk is followed by the next without a pause.
            const DWORD now = GetTickCount() - start;
            if (due > now) {
                Sleep(DWORD(due - now));
            }
        }
        return 0;
    }
};

// Gives "." for a bare file name, so that appending a backslash and a name still forms a relative
// path.
std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace

int main(int argc, char** argv) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string library = FolderOf(self) + "\\KvMirelFx.wac";
    std::string shots, liveIn, liveOut;
    bool cpu = false;
    for (int i = 1; i < argc; ++i) {
        // An option without its value fails the bounds test and falls through to the usage
        // message.
        if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) {
            library = argv[++i];
        } else if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
            shots = argv[++i];
        } else if (std::strcmp(argv[i], "--cpu") == 0) {
            cpu = true;
        } else if (std::strcmp(argv[i], "--live") == 0 && i + 2 < argc) {
            liveIn = argv[++i];
            liveOut = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kveditor [--dll PATH] [--shots DIR] [--live IN.wav OUT.wav] [--cpu]\n");
            return 2;
        }
    }
    WavFile wav;
    // Read before the registry is touched or the plug-in loaded, so a bad input file ends the run
    // with nothing changed.
    if (!liveIn.empty()) {
        std::string error;
        if (!ReadWavFile(liveIn, &wav, &error)) {
            std::fprintf(stderr, "kveditor: %s: %s\n", liveIn.c_str(), error.c_str());
            return 2;
        }
    }
    if (!shots.empty()) {
        // Every missing level of the folder, so a fresh build tree takes a nested one.
        for (size_t at = shots.find_first_of("\\/", 1); at != std::string::npos;
             at = shots.find_first_of("\\/", at + 1)) {
            // The result is ignored because an existing folder also reports failure. For
            // out\shots\a the loop makes out and out\shots, and the call after it makes the last
            // level.
            CreateDirectoryA(shots.substr(0, at).c_str(), nullptr);
        }
        CreateDirectoryA(shots.c_str(), nullptr);
    }
    // Script: the editor starts hidden. Live: it shows at once.
    WriteMinimized(!liveIn.empty(), 0);

    HMODULE module = LoadLibraryA(library.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "kveditor: cannot load %s\n", library.c_str());
        return 2;
    }
    SetUnhandledExceptionFilter(&player::ReportCrash);
    auto init = reinterpret_cast<player::InitFn>(reinterpret_cast<void*>(GetProcAddress(module, "WAC_init")));
    auto enumComponent = reinterpret_cast<player::EnumComponentFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "WAC_enumComponent")));
    // The order of the tests matters: init runs only if both exports were found, and the component
    // is requested only after init returned 1.
    PlayerObject* component = init != nullptr && enumComponent != nullptr && init(module) == 1 ? enumComponent() : nullptr;
    if (component == nullptr) {
        std::fprintf(stderr, "kveditor: %s is not a component\n", library.c_str());
        return 2;
    }
    HostApi api;
    PlayerObject* apiArg = &api;
    // The array holds the address of apiArg, not of the object. It is used again to deregister, so
    // api and apiArg must live until then.
    void* apiArgs[1] = {&apiArg};
    player::Call(component, "component", player::COMPONENT_REGISTER, nullptr, apiArgs, 1);
    PlayerObject* factory = api.registered.empty() ? nullptr : api.registered[0];
    int globalLock = 0;
    void* lockArgs[1] = {&globalLock};
    PlayerObject* converter =
        player::Ask<PlayerObject*>(factory, "factory", player::FACTORY_GET, nullptr, lockArgs, 1);
    Check(converter != nullptr, "the converter service");
    if (converter == nullptr) {
        return 1;
    }
    player::Call(component, "component", player::COMPONENT_CREATED);
    Editor e;
    Check(FindEditor(&e), "the editor window exists after the create notification");

    if (cpu) {
        if (e.dialog != nullptr) {
            MeasureCpu(e);
        }
    } else if (liveIn.empty()) {
        if (e.dialog != nullptr) {
            Feeder feeder;
            feeder.converter = converter;
            HANDLE thread = CreateThread(nullptr, 0, &Feeder::Run, &feeder, 0, nullptr);
            RunScript(e, module, feeder, shots);
            feeder.running.store(false);
            // A result of WAIT_OBJECT_0 + 1 means messages are waiting, WAIT_OBJECT_0 that the
            // thread has ended. Pumping meanwhile avoids a deadlock should the feeding thread send
            // a message to a window of this one. The Feeder is a local of this block, so the
            // thread must be gone before it ends.
            while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
                Pump();
            }
            CloseHandle(thread);
        }
    } else {
        Say("playing %s live: %u Hz, %u bits, %u channel(s), %u frames", liveIn.c_str(), wav.rate, wav.bits,
            wav.channels, wav.Frames());
        LiveJob job = {converter, &wav};
        HANDLE thread = CreateThread(nullptr, 0, &LiveJob::Run, &job, 0, nullptr);
        // The thread uses job and wav until it exits, so wrong is read only after this loop.
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            Pump();
        }
        CloseHandle(thread);
        Check(job.wrong == 0, "every chunk processed");
        if (e.dialog != nullptr && !shots.empty()) {
            Shot(e, shots, "live-end");
            const struct {
                int x, y;
                const char* name;
            } tabs[] = {{50, 359, "live-equalizer"}, {120, 397, "live-room"}, {50, 435, "live-tube-amp"}};
            for (const auto& t : tabs) {
                e.Click(t.x, t.y);
                Shot(e, shots, t.name);
            }
        }
    }

    char configPath[MAX_PATH];
    const std::string config = FolderOf(library) + "\\KvMirel.cfg";
    std::strncpy(configPath, config.c_str(), MAX_PATH - 1);
    // strncpy adds no terminator when the path fills the buffer, so it is set by hand.
    configPath[MAX_PATH - 1] = 0;
    player::Call(component, "component", player::COMPONENT_DESTROYED);
    Pump();
    Check(FindOwnFrame() == nullptr, "the destroy notification closes the editor");
    if (liveIn.empty() && !cpu) {
        Check(GetFileAttributesA(configPath) != INVALID_FILE_ATTRIBUTES, "the configuration file is saved");
    }
    // Teardown runs in reverse: the converter goes back to its factory, then the component
    // deregisters through the same api object, and only then is the library holding their code
    // unloaded.
    PlayerObject* converterArg = converter;
    void* releaseArgs[1] = {&converterArg};
    player::Call(factory, "factory", player::FACTORY_RELEASE, nullptr, releaseArgs, 1);
    player::Call(component, "component", player::COMPONENT_DEREGISTER, nullptr, apiArgs, 1);
    FreeLibrary(module);

    if (!liveIn.empty() && failures == 0) {
        // Written under a temporary name and then moved over the target, so a failed write leaves
        // an existing output file as it was. The move is tried only if the write succeeded.
        const std::string partial = liveOut + ".partial";
        if (!WriteWavFile(partial, wav) || !MoveFileExA(partial.c_str(), liveOut.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(partial.c_str());
            std::fprintf(stderr, "kveditor: cannot write %s\n", liveOut.c_str());
            return 3;
        }
        Say("wrote %s", liveOut.c_str());
    }
    if (failures == 0) {
        Say("all checks passed");
    } else {
        Say("%d check(s) failed", failures);
    }
    return failures == 0 ? 0 : 1;
}
