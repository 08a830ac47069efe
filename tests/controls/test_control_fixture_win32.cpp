/*
 * Gives the window tests a recording parent window and the means to compare what a control shows
 * with a piece of its bitmap. The window procedure appends the two control messages to one list
 * shared by the whole process; SetUp empties it and TakePosted pumps the queue before handing it
 * over, so a test gets what was posted up to that call. MakeParent comes after SetUp and before a
 * control is created in parent_. The skins a test loads are kept in a list that TearDown frees.
 */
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
    // Claims the background is erased, so the fill happens once, in WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // COLORREF keeps red in its low byte, so 0x203040 is split into 0x20, 0x30 and 0x40 and
        // put together by RGB.
        HBRUSH brush = CreateSolidBrush(RGB((PARENT_COLOUR >> 16) & 0xFF, (PARENT_COLOUR >> 8) & 0xFF,
                                            PARENT_COLOUR & 0xFF));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        // The parent has no WS_CLIPCHILDREN, so the fill also covers the children; without this
        // they would stay hidden until something else invalidated them.
        EnumChildWindows(window, InvalidateChild, 0);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

Pixels ReadPixels(HDC source, int x, int y, int width, int height) { return ReadDcPixels(source, x, y, width, height); }

Pixels ReadWindow(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return ReadWindowPixels(window, 0, 0, r.right, r.bottom);
}

Pixels ReadBitmap(HBITMAP bitmap, int x, int y, int width, int height) {
    return ReadBitmapPixels(bitmap, x, y, width, height);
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

bool WritePng(const Pixels& image, const char* path) { return WritePixelsPng(image, path); }

void ControlWindowTest::SetUp() {
    posted.clear();
    module_ = LoadLibraryA("KvMirelFx.wac");
    ASSERT_NE(module_, nullptr) << "the built library beside the tests";
}

void ControlWindowTest::TearDown() {
    // Children still in the parent go with it, before the bitmaps they paint from are deleted.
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
    // Three empty polls in a row, 5 ms apart, end the loop; a message starts the count again, and
    // 2000 ms is the limit.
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
    // Frame n starts at n client widths: for a 38-pixel control, frame 1 is read from x = 38.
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
    // The mutex is named, so separate test processes wait for each other, each for at most a
    // minute.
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
