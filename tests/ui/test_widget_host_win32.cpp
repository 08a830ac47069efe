// The widget host on real Win32: a frame presented into a top-level window, read back
// from the screen, and widget timers driven by real WM_TIMER messages.
#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/probe_widget.h"
#include "tests/ui/test_bitmap.h"
#include "ui/box_widget.h"
#include "ui/effect_widget.h"
#include "ui/line_widget.h"
#include "ui/widget_host.h"

namespace {

WidgetHost* routed = nullptr;  // the host the test window forwards its messages to

// Forwards only timer and left-button messages, and only while a test has set a host; the rest
// gets the default handling.
LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (routed != nullptr && (message == WM_TIMER || message == WM_LBUTTONDOWN)) {
        routed->HandleMessage(hwnd, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs the message loop for a fixed time, since posted messages and timers reach the window
// procedure only when this thread dispatches them.
void Pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    // The signed difference keeps the deadline right when the tick count wraps: an end of 5 seen
    // from 0xFFFFFFF0 is still 21 ms away.
    while (int32_t(end - GetTickCount()) > 0) {
        // Waits at most 5 ms, so the deadline is checked even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        // Empties the queue before waiting again, because the wait wakes for new input, not for
        // messages already seen there.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

class HostWindowTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KvWidgetHostTest";
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        RegisterClassA(&wc);  // fails harmlessly when already registered
        window = CreateWindowExA(WS_EX_TOOLWINDOW, "KvWidgetHostTest", "", WS_POPUP | WS_VISIBLE, 40, 40, 140, 110,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window == nullptr) {
            // TearDown still runs after a skip, which is why it checks the window for null.
            GTEST_SKIP() << "no top-level window (no display)";
        }
        Pump(100);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT leaves this pointing at a host that was local to
        // it, so it is cleared before the window gets further messages.
        routed = nullptr;
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }

    HWND window = nullptr;
};

}  // namespace

TEST_F(HostWindowTest, PresentedFrameReadsBackAtTheBlitOffset) {
    const int32_t W = 64, H = 48, LEFT = 26, TOP = 20;
    std::vector<uint32_t> picture;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            // Red follows x and green follows y, up to 252 and 235, so each pixel has its own
            // colour and a shifted or swapped copy shows up.
            picture.push_back(uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40);
        }
    }
    TestBitmap background(W, H, picture);
    ASSERT_TRUE(background.Valid());

    WidgetHost host("");
    ASSERT_EQ(host.Create(window, W, H), 0);
    host.blitRect[0] = LEFT;
    host.blitRect[1] = TOP;
    host.blitRect[2] = LEFT + W;
    host.blitRect[3] = TOP + H;
    ASSERT_TRUE(host.SetBackground(background.Handle()));
    // A first frame leaves the clean picture in the back buffer; the next one is kept
    // there to compare with.
    host.lastFrameTick = GetTickCount() - 1000;
    host.Tick();
    // Otherwise the next Tick would put the clean picture back, and the comparison below would
    // lack the box and the line.
    host.restoreAfterFrame = 0;

    auto* box = new BoxWidget(&host, 1);
    box->style = BOX_FILLED;
    box->colour = 0xE0C020;
    box->SetTransparency(90);
    host.AddWidget(box);
    box->SetRect(5, 6, 20, 12);
    box->visible = 1;
    auto* line = new LineWidget(&host, 2);
    line->colour = 0xFFFFFF;
    host.AddWidget(line);
    line->SetRect(2, 40, 58, -30);
    line->visible = 1;
    host.ShowRoot();
    // Backdating the last frame makes the next Tick draw at once instead of waiting out the frame
    // period.
    host.lastFrameTick = GetTickCount() - 1000;
    host.Tick();
    GdiFlush();

    // Read the window back through a DIB section of our own.
    BITMAPINFO info = TopDownInfo(W, H);
    HDC windowDC = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    HBITMAP readBack = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(readBack, nullptr);
    HGDIOBJ old = SelectObject(memory, readBack);
    ASSERT_TRUE(BitBlt(memory, 0, 0, W, H, windowDC, LEFT, TOP, SRCCOPY));
    // GDI batches its calls, so the copy must be finished before the pixels are read through the
    // pointer.
    GdiFlush();

    const auto* shown = static_cast<const uint32_t*>(bits);
    const auto* rendered = static_cast<const uint32_t*>(host.backBuffer.pixels);
    int mismatches = 0;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            // The top byte is not part of the colour and may differ after the copy. The back
            // buffer has its own stride, while the read-back rows are exactly W pixels.
            const uint32_t want = rendered[y * host.backBuffer.stride + x] & 0xFFFFFF;
            // Counts each differing pixel but reports only the first five.
            if ((shown[y * W + x] & 0xFFFFFF) != want && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown[y * W + x]
                              << " rendered " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The frame holds both the picture and the tree drawn over it.
    EXPECT_EQ(rendered[0] & 0xFFFFFF, picture[0]);
    // (10, 10) lies inside the box, so it must show the box colour blended at level 90 over the
    // picture.
    EXPECT_EQ(rendered[10 * host.backBuffer.stride + 10] & 0xFFFFFF, BlendRgb(picture[10 * W + 10], 0xE0C020, 90));

    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(readBack);
    DeleteDC(memory);
    ReleaseDC(window, windowDC);
    host.Release();
}

TEST_F(HostWindowTest, WidgetTimersFireThroughTheWindow) {
    WidgetHost host("");
    ASSERT_EQ(host.Create(window, 16, 16), 0);
    routed = &host;
    auto* probe = new ProbeWidget(&host, 0);
    auto* once = new ProbeWidget(&host, 0);
    host.AddWidget(probe);
    host.AddWidget(once);
    const uint32_t repeating = host.SetTimer(probe, 10, false);
    const uint32_t oneShot = host.SetTimer(once, 10, true);
    EXPECT_EQ(repeating, 1u);
    EXPECT_EQ(oneShot, 2u);
    Pump(300);
    // The bound is loose because WM_TIMER comes late and merges under load; only the one-shot
    // count is exact.
    EXPECT_GE(probe->timerCalls, 2);
    EXPECT_EQ(once->timerCalls, 1);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_TRUE(host.KillTimer(repeating));
    // The one-shot timer removed its own record when it fired, so there is nothing left to kill.
    EXPECT_FALSE(host.KillTimer(oneShot));
    routed = nullptr;
    host.Release();
}
