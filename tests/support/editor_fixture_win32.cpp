#include "tests/support/editor_fixture_win32.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/editor_calls.h"
#include "settings/registry_settings.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Put32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc32(body.data(), body.size()));
}

// Removes a folder's files (not its subfolders) and the folder.
void RemoveFolderFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileA((folder + found.cFileName).c_str());
            }
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
}

std::string BuildFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".\\") : s.substr(0, cut + 1);
}

}  // namespace

EditorPixels ReadEditorPixels(HDC source, int x, int y, int width, int height) {
    EditorPixels p;
    p.width = width;
    p.height = height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    p.rgb.assign(words, words + size_t(width) * height);
    for (uint32_t& v : p.rgb) {
        v &= 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return p;
}

EditorPixels ReadEditorWindow(HWND window, int x, int y, int width, int height) {
    HDC dc = GetDC(window);
    EditorPixels p = ReadEditorPixels(dc, x, y, width, height);
    ReleaseDC(window, dc);
    return p;
}

EditorPixels ReadEditorBitmap(HBITMAP bitmap, int x, int y, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EditorPixels p = ReadEditorPixels(memory, x, y, width, height);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return p;
}

bool WriteEditorPng(const EditorPixels& image, const std::string& path) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(image.height) * (1 + 3 * size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = image.At(x, y);
            raw.push_back(uint8_t(v >> 16));
            raw.push_back(uint8_t(v >> 8));
            raw.push_back(uint8_t(v));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    Put32(z, (b << 16) | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(image.width));
    Put32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

void EditorFixture::SetUp() {
    // Editor tests of every process share the registry values and the tray.
    lock_ = CreateMutexA(nullptr, FALSE, "KvEditorFixture");
    if (lock_ != nullptr) {
        WaitForSingleObject(lock_, 120000);
    }
    library = LoadLibraryA("KvMirelFx.wac");
    ASSERT_NE(library, nullptr) << "the built library beside the tests";
    EditorSetResourceModule(library);
    EditorDialog::failControlsForTest = false;
    EditorDialog::helpHookForTest = nullptr;

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string base = BuildFolder() + "editor-tests\\";
    CreateDirectoryA(base.c_str(), nullptr);
    folder = base + info->test_suite_name() + "." + info->name() + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    RemoveFolderFiles(folder);
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, UNINSTALL_REGISTRY_KEY, APP_PATH_VALUE, folder));
    RemoveMinimizedValue();
}

void EditorFixture::TearDown() {
    StopFeeding();
    CloseEditor();
    EditorDialog::failControlsForTest = false;
    EditorDialog::helpHookForTest = nullptr;
    for (HBITMAP b : skins) {
        DeleteObject(b);
    }
    skins.clear();
    RemoveMinimizedValue();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_REGISTRY_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, APP_PATH_VALUE);
        RegCloseKey(key);
    }
    Pump();
    if (lock_ != nullptr) {
        ReleaseMutex(lock_);
        CloseHandle(lock_);
        lock_ = nullptr;
    }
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

void EditorFixture::WheelAt(int x, int y, int delta) {
    POINT p = {x, y};
    ClientToScreen(Dialog(), &p);
    SendMessageA(Frame(), WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16),
                 MAKELPARAM(p.x, p.y));
    Pump();
}

void EditorFixture::Key(UINT virtualKey, bool ctrl, bool shift) {
    // The modifiers as both key-state readers see them: the injected presses update
    // the asynchronous state, the keyboard state array the thread's own.
    BYTE state[256];
    GetKeyboardState(state);
    auto hold = [&](UINT vk, bool down) {
        keybd_event(BYTE(vk), 0, down ? 0 : KEYEVENTF_KEYUP, 0);
        state[vk] = down ? 0x80 : 0;
    };
    if (ctrl) {
        hold(VK_CONTROL, true);
    }
    if (shift) {
        hold(VK_SHIFT, true);
    }
    SetKeyboardState(state);
    SendMessageA(Frame(), WM_KEYDOWN, virtualKey, 1);
    Pump();
    SendMessageA(Frame(), WM_KEYUP, virtualKey, LPARAM(0xC0000001u));
    if (ctrl) {
        hold(VK_CONTROL, false);
    }
    if (shift) {
        hold(VK_SHIFT, false);
    }
    SetKeyboardState(state);
    Pump();
}

EditorPixels EditorFixture::DialogPixels(int x, int y, int width, int height) const {
    return ReadEditorWindow(Dialog(), x, y, width, height);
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
    return b != nullptr ? ReadEditorBitmap(b, frame * width, 0, width, height) : EditorPixels();
}

bool EditorFixture::Screenshot(const std::string& name) {
    const std::string dir = BuildFolder() + "screenshots\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    RECT r;
    if (Frame() == nullptr || !GetClientRect(Frame(), &r)) {
        return false;
    }
    return WriteEditorPng(ReadEditorWindow(Frame(), 0, 0, r.right, r.bottom), dir + name + ".png");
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
