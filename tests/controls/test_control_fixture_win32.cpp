#include "tests/controls/test_control_fixture_win32.h"

#include <cstdio>
#include <cstring>

#include "engine/editor_messages.h"

namespace {

const char* const PARENT_CLASS = "KvControlTestParent";
std::vector<PostedMessage> posted;

BOOL CALLBACK InvalidateChild(HWND child, LPARAM) {
    InvalidateRect(child, nullptr, TRUE);
    return TRUE;
}

// Paints its background and then has the children paint over it again, as the
// editor's dialog does; records the controls' messages.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_EDITOR_CONTROL_PRESSED:
    case WM_EDITOR_CONTROL_NOTIFY: posted.push_back({message, wParam, lParam}); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(RGB((PARENT_COLOUR >> 16) & 0xFF, (PARENT_COLOUR >> 8) & 0xFF,
                                            PARENT_COLOUR & 0xFF));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        EnumChildWindows(window, InvalidateChild, 0);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

Pixels ReadPixels(HDC source, int x, int y, int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    const uint32_t* words = static_cast<const uint32_t*>(bits);
    p.rgb.assign(words, words + size_t(width) * height);
    for (uint32_t& v : p.rgb) {
        v &= 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return p;
}

Pixels ReadWindow(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    Pixels p = ReadPixels(dc, 0, 0, r.right, r.bottom);
    ReleaseDC(window, dc);
    return p;
}

Pixels ReadBitmap(HBITMAP bitmap, int x, int y, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    Pixels p = ReadPixels(memory, x, y, width, height);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return p;
}

void PasteBitmap(Pixels& into, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width, int height) {
    const Pixels piece = ReadBitmap(bitmap, srcX, srcY, width, height);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            if (x + i >= 0 && x + i < into.width && y + j >= 0 && y + j < into.height) {
                into.rgb[size_t(y + j) * into.width + x + i] = piece.At(i, j);
            }
        }
    }
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        out.push_back(uint8_t(v >> s));
    }
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Put32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc32(body.data(), body.size()));
}

}  // namespace

bool WritePng(const Pixels& image, const char* path) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = image.At(x, y);
            raw.push_back(uint8_t(v >> 16));
            raw.push_back(uint8_t(v >> 8));
            raw.push_back(uint8_t(v));
        }
    }
    // A zlib stream of stored blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (n == 0) {
            break;
        }
    }
    Put32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(image.width));
    Put32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

void ControlWindowTest::SetUp() {
    posted.clear();
    module_ = LoadLibraryA("KvMirelFx.wac");
    ASSERT_NE(module_, nullptr) << "the built library beside the tests";
}

void ControlWindowTest::TearDown() {
    if (parent_ != nullptr) {
        DestroyWindow(parent_);
    }
    for (HBITMAP b : skins_) {
        DeleteObject(b);
    }
    // The library stays loaded: the control class is registered in it for the process.
}

HWND ControlWindowTest::MakeParent(int x, int y, int width, int height, bool topmost) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = PARENT_CLASS;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    parent_ = CreateWindowExA(WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0), PARENT_CLASS, "controls",
                              WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (parent_ != nullptr) {
        UpdateWindow(parent_);
        Pump();
    }
    return parent_;
}

void ControlWindowTest::Pump() {
    MSG msg;
    // Until the queue stays empty for a moment; bounded, so that a window that never
    // validates its area cannot hold the test forever.
    const DWORD start = GetTickCount();
    for (int idle = 0; idle < 3 && GetTickCount() - start < 2000;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            idle = 0;
        } else {
            Sleep(5);
            ++idle;
        }
    }
}

HBITMAP ControlWindowTest::Skin(int id) {
    HBITMAP b = LoadBitmapA(module_, MAKEINTRESOURCEA(id));
    if (b != nullptr) {
        skins_.push_back(b);
    }
    return b;
}

void ControlWindowTest::ExpectFrame(HWND control, HBITMAP strip, int frame, const std::string& what) {
    RECT r;
    GetClientRect(control, &r);
    Pump();
    EXPECT_TRUE(ReadWindow(control) == ReadBitmap(strip, frame * r.right, 0, r.right, r.bottom))
        << what << ": frame " << frame;
}

std::vector<PostedMessage> ControlWindowTest::TakePosted() {
    Pump();
    std::vector<PostedMessage> out;
    out.swap(posted);
    return out;
}

PointerLock::PointerLock() : mutex_(CreateMutexA(nullptr, FALSE, "KvControlTestPointer")) {
    if (mutex_ != nullptr) {
        WaitForSingleObject(mutex_, 60000);
    }
}

PointerLock::~PointerLock() {
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}
