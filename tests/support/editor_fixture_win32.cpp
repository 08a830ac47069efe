#include "tests/support/editor_fixture_win32.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/editor_calls.h"
#include "settings/registry_settings.h"
#include "settings/settings_store.h"
#include "tests/support/test_folders_win32.h"


void EditorFixture::SetUp() {
    // Editor tests of every process share the registry values and the tray.
    lock_ = CreateMutexA(nullptr, FALSE, "KvEditorFixture");
    if (lock_ != nullptr) {
        WaitForSingleObject(lock_, 120000);
    }
    // No installer value, so that the editor keeps its configuration beside the copy
    // below. A host test process sets one for its whole run, holding this lock; one that
    // died leaves it behind. What was there is put back at TearDown.
    hadInstallFolder_ = ReadInstallFolderValue(&installFolder_);
    SetInstallFolderValue(nullptr);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string base = ExecutableFolder() + "editor-tests\\";
    CreateDirectoryA(base.c_str(), nullptr);
    folder = base + info->test_suite_name() + "." + info->name() + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    RemoveFolderFiles(folder);
    // A copy of the library in the test's own folder: the editor finds no installer
    // value and keeps its configuration beside the library, so that tests running at
    // the same time never share a file and the machine's registry stays untouched.
    // TearDown unloads the copy again; should a copy still be loaded (a test run again
    // after a failed SetUp), it is used as it is.
    const std::string copy = folder + "KvMirelFx.wac";
    library = GetModuleHandleA(copy.c_str());
    if (library == nullptr) {
        ASSERT_TRUE(CopyFileA((ExecutableFolder() + "KvMirelFx.wac").c_str(), copy.c_str(), FALSE))
            << "the built library beside the tests";
        library = LoadLibraryA(copy.c_str());
    }
    ASSERT_NE(library, nullptr);
    EditorSetResourceModule(library);
    EditorDialog::failControlsForTest = false;
    EditorDialog::helpHookForTest = nullptr;
    EditorDialog::openHookForTest = nullptr;
    RemoveMinimizedValue();
}

void EditorFixture::TearDown() {
    StopFeeding();
    CloseEditor();
    EditorDialog::failControlsForTest = false;
    EditorDialog::helpHookForTest = nullptr;
    EditorDialog::openHookForTest = nullptr;
    for (HBITMAP b : skins) {
        DeleteObject(b);
    }
    skins.clear();
    RemoveMinimizedValue();
    Pump();
    // The process goes on as SetUp found it: the plug-in finds the library by its name,
    // so a later test that is not an editor test would otherwise open a complete editor
    // from this copy, with its tray icon, its refresh thread and the engine's
    // notifications, outside this fixture's lock. The classes go with the copy.
    EditorSetResourceModule(nullptr);
    if (library != nullptr) {
        UnregisterClassA(EDITOR_FRAME_CLASS, library);
        UnregisterClassA("KVCONTROL", library);
        FreeLibrary(library);
        library = nullptr;
    }
    if (hadInstallFolder_) {
        SetInstallFolderValue(&installFolder_);
        hadInstallFolder_ = false;
    }
    if (lock_ != nullptr) {
        ReleaseMutex(lock_);
        CloseHandle(lock_);
        lock_ = nullptr;
    }
}

void EditorFixture::WriteConfig(int16_t version, const SettingsBlock& block) const {
    FILE* f = std::fopen(ConfigPath().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint16_t magic = CONFIG_MAGIC, magic2 = CONFIG_MAGIC2;
    std::fwrite(&magic, 2, 1, f);
    std::fwrite(&version, 2, 1, f);
    std::fwrite(&magic2, 2, 1, f);
    std::fwrite(&block, sizeof block, 1, f);
    std::fclose(f);
}

SettingsBlock EditorFixture::NoWelcomeBlock(int32_t screen) {
    SettingsBlock b = DefaultSettingsBlock();
    b.showWelcome = 0;
    b.screen = screen;
    b.presetsShown = 0;
    return b;
}

void EditorFixture::SetMinimizedValue(bool minimized) {
    WriteRegDword(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, MINIMIZED_VALUE, minimized ? 1 : 0);
}

void EditorFixture::RemoveMinimizedValue() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, MINIMIZED_VALUE);
        RegCloseKey(key);
    }
}

bool EditorFixture::ReadMinimizedValue(uint32_t* value) {
    return ReadRegDword(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, MINIMIZED_VALUE, *value);
}

void EditorFixture::OpenEditor(bool shown) {
    if (shown) {
        SetMinimizedValue(false);
    } else {
        RemoveMinimizedValue();
    }
    CreatePlugIn(0);
    plugIn = CurrentPlugIn();
    Pump();
}

void EditorFixture::CloseEditor() {
    if (plugIn != nullptr) {
        ClosePlugIn();
        plugIn = nullptr;
    }
    StopFeeding();
    Pump();
}

HWND EditorFixture::Frame() const { return Editor() != nullptr ? Editor()->GetFrame() : nullptr; }

HWND EditorFixture::Dialog() const { return Editor() != nullptr ? Editor()->GetDialog() : nullptr; }

void EditorFixture::RegainFocus() {
    SetForegroundWindow(Frame());
    SetFocus(Frame());
    Pump();
}

void EditorFixture::Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void EditorFixture::PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
}

bool EditorFixture::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    return done();
}

HWND EditorFixture::WindowAt(int x, int y) const {
    POINT p = {x, y};
    HWND child = ChildWindowFromPointEx(Dialog(), p, CWP_SKIPINVISIBLE);
    return child != nullptr ? child : Dialog();
}

void EditorFixture::ClickAt(int x, int y) {
    HWND target = WindowAt(x, y);
    POINT p = {x, y};
    MapWindowPoints(Dialog(), target, &p, 1);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(target, WM_LBUTTONUP, 0, at);
    Pump();
}

void EditorFixture::DoubleClickAt(int x, int y) {
    HWND target = WindowAt(x, y);
    POINT p = {x, y};
    MapWindowPoints(Dialog(), target, &p, 1);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(target, WM_LBUTTONUP, 0, at);
    SendMessageA(target, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(target, WM_LBUTTONUP, 0, at);
    Pump();
}

void EditorFixture::ClickCanvas(int x, int y) {
    const LPARAM at = MAKELPARAM(x + 26, y + 26);
    SendMessageA(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(Dialog(), WM_LBUTTONUP, 0, at);
    Pump();
}

void EditorFixture::DragCanvas(int x0, int y0, int x1, int y1) {
    SendMessageA(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0 + 26, y0 + 26));
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps + 26;
        const int y = y0 + (y1 - y0) * i / steps + 26;
        SendMessageA(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageA(Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(x1 + 26, y1 + 26));
    Pump();
}

void EditorFixture::WheelAt(int x, int y, int delta) {
    POINT p = {x, y};
    ClientToScreen(Dialog(), &p);
    SendMessageA(Frame(), WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16),
                 MAKELPARAM(p.x, p.y));
    Pump();
}

void EditorFixture::Key(UINT virtualKey, bool ctrl, bool shift) {
    // The modifiers as the thread's key state shows them (what the canvas reads); no
    // input is injected, so other processes' tests see nothing of it.
    BYTE state[256];
    GetKeyboardState(state);
    const BYTE ctrlWas = state[VK_CONTROL], shiftWas = state[VK_SHIFT];
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageA(Frame(), WM_KEYDOWN, virtualKey, 1);
    Pump();
    SendMessageA(Frame(), WM_KEYUP, virtualKey, LPARAM(0xC0000001u));
    state[VK_CONTROL] = ctrlWas;
    state[VK_SHIFT] = shiftWas;
    SetKeyboardState(state);
    Pump();
}

EditorPixels EditorFixture::DialogPixels(int x, int y, int width, int height) const {
    return ReadWindowPixels(Dialog(), x, y, width, height);
}

uint32_t EditorFixture::PixelAt(int x, int y) const { return DialogPixels(x, y, 1, 1).At(0, 0); }

HBITMAP EditorFixture::Skin(uint32_t id) {
    HBITMAP b = LoadBitmapA(library, MAKEINTRESOURCEA(id));
    if (b != nullptr) {
        skins.push_back(b);
    }
    return b;
}

EditorPixels EditorFixture::SkinFrame(uint32_t id, int frame, int width, int height) {
    HBITMAP b = Skin(id);
    return b != nullptr ? ReadBitmapPixels(b, frame * width, 0, width, height) : EditorPixels();
}

bool EditorFixture::Screenshot(const std::string& name) {
    const std::string dir = ExecutableFolder() + "screenshots\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    RECT r;
    if (Frame() == nullptr || !GetClientRect(Frame(), &r)) {
        return false;
    }
    return WritePixelsPng(ReadWindowPixels(Frame(), 0, 0, r.right, r.bottom), dir + name + ".png");
}

void EditorFixture::StartFeeding(double peak, uint32_t rate) {
    StopFeeding();
    feedPeak.store(peak);
    feedRate.store(rate);
    feeding.store(true);
    feederDone.store(false);
    feeder_ = std::thread([this] {
        std::vector<int16_t> chunk(2 * 576);
        double phase = 0.0;
        while (feeding.load()) {
            const uint32_t rate = feedRate.load();
            const double peak = feedPeak.load();
            for (size_t i = 0; i < 576; ++i) {
                const double v = peak * std::sin(phase) * 32767.0;
                phase += 2.0 * 3.141592653589793 * 1000.0 / rate;
                chunk[2 * i] = chunk[2 * i + 1] = int16_t(std::lround(v));
            }
            ProcessPlugInPcm(0, chunk.data(), 576, 16, 2, rate);
            Sleep(576 * 1000 / rate);
        }
        feederDone.store(true);
    });
}

void EditorFixture::StopFeeding() {
    feeding.store(false);
    if (feeder_.joinable()) {
        // The feeder may be waiting for this thread to handle a format change.
        while (!feederDone.load()) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_SENDMESSAGE);
        }
        feeder_.join();
    }
}
