// The tube amplifier screen on real Win32 under Wine: a widget host in a top-level
// window of the editor's canvas size, the real engine with blocks on an audio thread,
// mouse messages through the window, the frame read back from the window, and a
// picture of each page written into the build tree (tube_amp_page_N.bmp).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "editor/tube_amp/tube_amp_screen.h"
#include "engine/editor_messages.h"
#include "tests/support/test_engine.h"
#include "tests/ui/test_bitmap.h"
#include "ui/widget_host.h"

namespace {

// The 349 by 271 screen at (13, 11) leaves 11 pixels free on the right and 12 at the bottom.
constexpr int32_t CANVAS_W = 373;
constexpr int32_t CANVAS_H = 294;
constexpr int32_t SCREEN_X = 13;
constexpr int32_t SCREEN_Y = 11;

// The window procedure is a free function, so it reaches the current test's host through this
// pointer. It is null until the host is created and again from TearDown on.
WidgetHost* routed = nullptr;
std::atomic<int> idleNotices{0};

LRESULT CALLBACK CanvasWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counted and answered here, ahead of the routing, so the host never receives its own notice
    // back.
    if (message == WM_EDITOR_DISPLAYS_IDLE) {
        idleNotices.fetch_add(1);
        return 0;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // With no host the message falls through to DefWindowProcA, as happens while the window is
        // being created or destroyed.
        if (routed != nullptr) {
            routed->HandleMessage(hwnd, message, wParam, lParam);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Real window, host and engine around one screen. Clicks go in through the window procedure,
// frames come out through ReadBack, and audio runs only in tests that call StartAudio. All window
// work stays on the test's thread; the audio thread touches just the engine and the two atomics.
class TubeAmpWindow : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CanvasWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KvTubeAmpTest";
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        RegisterClassA(&wc);  // fails harmlessly when already registered
        window = CreateWindowExA(WS_EX_TOOLWINDOW, "KvTubeAmpTest", "", WS_POPUP | WS_VISIBLE, 30, 30, CANVAS_W,
                                 CANVAS_H, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window == nullptr) {
            // The skip returns from SetUp, but TearDown still runs, with host and font null; hence
            // its null checks. The ASSERT lines below return early in the same way.
            GTEST_SKIP() << "no top-level window (no display)";
        }
        idleNotices = 0;
        font = EditorCreateFont(-11, 0, "Arial");
        host = std::make_unique<WidgetHost>("KvMirel.chm");
        ASSERT_EQ(host->Create(window, CANVAS_W, CANVAS_H), 0);
        host->framePeriod = 20;
        host->defaultFont = font;
        host->blitRect[2] = CANVAS_W;
        host->blitRect[3] = CANVAS_H;
        // Set only once Create has succeeded, so no message reaches a half-made host.
        routed = host.get();
        live.SetStereoFormat(44100);
        ASSERT_EQ(live.PrepareStreaming(), 0);
        screen = new TubeAmpScreen(host.get(), &live);
        host->AddWidget(screen);
        screen->SetRect(SCREEN_X, SCREEN_Y, 349, 271);
        ShowWidget(screen);
        host->ShowRoot();
        PumpMessages();
    }
    void TearDown() override {
        // The order matters: the audio thread stops before anything is taken apart, routing ends
        // before the host goes, the font outlives the widgets that use it, and the window goes
        // last because the host was created on it.
        StopAudio();
        routed = nullptr;
        if (host != nullptr) {
            host->Release();
            host.reset();
        }
        if (font != nullptr) {
            EditorDeleteFont(font);
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }

    void RenderFrame() {
        // Dating the last frame a second back makes the 20 ms frame period count as elapsed, so
        // Tick need not wait for real time to pass.
        host->lastFrameTick = GetTickCount() - 1000;
        host->Tick();
        // GDI may batch drawing calls; flushing completes them before the window is read.
        GdiFlush();
    }
    // Mouse messages as the window receives them, in canvas coordinates.
    void Click(int32_t x, int32_t y) {
        // SendMessageA to a window of the same thread calls its procedure directly, so the click
        // is fully handled on return and needs no pumping.
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void ClickSlider(SliderWidget* s, int32_t barLength) {
        // The 1 steps over the slider's left edge. A length of 0 therefore gives the minimum and
        // 59 the middle of the range.
        Click(s->absoluteX + 1 + barLength, s->absoluteY + s->height / 2);
    }
    // The window's picture, read back through a DIB section of our own.
    std::vector<uint32_t> ReadBack() {
        // If the DIB section can't be made, the picture stays all zero and no green or white pixel
        // is found in it.
        std::vector<uint32_t> out(size_t(CANVAS_W) * CANVAS_H, 0);
        BITMAPINFO info = TopDownInfo(CANVAS_W, CANVAS_H);
        HDC windowDC = GetDC(window);
        HDC memory = CreateCompatibleDC(windowDC);
        void* bits = nullptr;
        HBITMAP readBack = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (readBack != nullptr) {
            HGDIOBJ old = SelectObject(memory, readBack);
            BitBlt(memory, 0, 0, CANVAS_W, CANVAS_H, windowDC, 0, 0, SRCCOPY);
            // The bits are read directly from memory, so the copy must have finished first.
            GdiFlush();
            const auto* p = static_cast<const uint32_t*>(bits);
            for (size_t i = 0; i < out.size(); ++i) {
                // The top byte of a 32-bit pixel carries no colour; clearing it lets callers
                // compare with plain values such as 0x00FF00.
                out[i] = p[i] & 0xFFFFFF;
            }
            // A bitmap can't be deleted while it is selected into a device context, so the old one
            // goes back first.
            SelectObject(memory, old);
            DeleteObject(readBack);
        }
        DeleteDC(memory);
        ReleaseDC(window, windowDC);
        return out;
    }
    // A 24-bit bottom-up BMP file of the picture, for a person to look at.
    static bool WriteBmp(const char* path, const std::vector<uint32_t>& pixels) {
        // BMP rows are padded to a multiple of 4 bytes: 373 * 3 = 1119 becomes 1120, and 294 rows
        // make 329280 bytes.
        const uint32_t rowBytes = (CANVAS_W * 3 + 3) & ~3u;
        const uint32_t imageBytes = rowBytes * CANVAS_H;
        uint8_t header[54] = {'B', 'M'};
        // BMP fields are little-endian, so the low byte goes first whatever the machine's own
        // order.
        auto put32 = [&](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                header[at + i] = uint8_t(v >> (8 * i));
            }
        };
        put32(2, 54 + imageBytes);
        put32(10, 54);
        put32(14, 40);
        put32(18, CANVAS_W);
        // A positive height means the bottom row is stored first, which is why the loop below runs
        // y downwards.
        put32(22, CANVAS_H);
        header[26] = 1;
        header[28] = 24;
        put32(34, imageBytes);
        FILE* f = std::fopen(path, "wb");
        if (f == nullptr) {
            return false;
        }
        std::fwrite(header, 1, sizeof header, f);
        std::vector<uint8_t> row(rowBytes, 0);
        for (int32_t y = CANVAS_H - 1; y >= 0; --y) {
            for (int32_t x = 0; x < CANVAS_W; ++x) {
                const uint32_t c = pixels[size_t(y) * CANVAS_W + x];
                // The file wants blue, green, red, and blue is the low byte of the pixel. The
                // padding byte at the row's end keeps its initial zero.
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        // Closing flushes what is still buffered, so a write that fails at this point is reported
        // too.
        return std::fclose(f) == 0;
    }

    // Call it once per test: stop is not cleared again, so a second thread started after StopAudio
    // would leave its loop at once.
    void StartAudio() {
        audio = std::thread([this] {
            std::vector<float> il(512), ir(512), ol(512), orr(512);
            uint32_t frame = 0;
            while (!stop.load()) {
                for (uint32_t i = 0; i < 512; ++i, ++frame) {
                    // The sign flips every 40 frames, a square wave of 44100 / 80, about 551 Hz,
                    // at half of full scale. The frame count runs on across blocks, so the wave
                    // has no break at their edges.
                    il[i] = ir[i] = 0.5f * ((frame / 40) % 2 ? 1.0f : -1.0f);
                }
                live.Process(512, il.data(), ir.data(), ol.data(), orr.data());
                blocks.fetch_add(1);
                // Blocks are paced by this sleep, not by the 11.6 ms of sound that 512 frames
                // hold.
                Sleep(1);
            }
        });
    }
    // Works without a running thread and when called twice, as when a test stops the audio and
    // TearDown does so again.
    void StopAudio() {
        stop.store(true);
        if (audio.joinable()) {
            audio.join();
        }
    }

    HWND window = nullptr;
    HFONT font = nullptr;
    std::unique_ptr<WidgetHost> host;
    TestEngine live;
    TubeAmpScreen* screen = nullptr;
    // Must be joined before the fixture is destroyed, since destroying a joinable std::thread ends
    // the program. TearDown sees to it even when an ASSERT leaves the test early.
    std::thread audio;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
};

TEST_F(TubeAmpWindow, SlidersOfEveryPageMoveTheEnginesValues) {
    // Simple mode: Boost writes the gain and the threshold from the map.
    ClickSlider(screen->bassPage->sliders[0], 59);
    // Half of Boost's range of 22 is 11; the threshold follows from the same press through
    // BoostToThreshold.
    EXPECT_FLOAT_EQ(live.GetFloat(PARAM_BASS_GAIN), 11.0f);
    EXPECT_NEAR(live.GetFloat(PARAM_BASS_THRESHOLD), BoostToThreshold(11.0f), 1e-5f);

    Click(screen->tabs[1]->absoluteX + 50, screen->tabs[1]->absoluteY + 10);
    ASSERT_EQ(screen->GetPage(), 1);
    ClickSlider(screen->limiterPage->sliders[0], 59);  // threshold: -30 + 30 * 59 / 118
    EXPECT_FLOAT_EQ(live.GetFloat(PARAM_LIMITER_THRESHOLD), -15.0f);

    Click(screen->tabs[2]->absoluteX + 50, screen->tabs[2]->absoluteY + 10);
    ASSERT_EQ(screen->GetPage(), 2);
    ClickSlider(screen->saturationPage->sliders[1], 59);  // cutoff: halfway up its range
    // 1000 + 19000 * 59 / 118 = 10500.
    EXPECT_FLOAT_EQ(live.GetFloat(PARAM_SATURATION_CUTOFF), 10500.0f);
    ClickSlider(screen->saturationPage->sliders[0], 0);  // amount at its minimum
    EXPECT_FLOAT_EQ(live.GetFloat(PARAM_SATURATION_AMOUNT), 0.0f);
}

TEST_F(TubeAmpWindow, LimiterHistogramFillsWhileAudioPlays) {
    screen->SetPage(1);
    RenderFrame();
    // Nothing has played: every bar row shows only the display's tinted fill.
    std::vector<uint32_t> before = ReadBack();
    // Looks at one pixel column, every second row from 66 down. Bar 0 is read at canvas (13 + 278,
    // 11 + 66) = (291, 77); green or white counts as a bar.
    auto barShown = [&](const std::vector<uint32_t>& picture) {
        for (int32_t i = 0; i < HISTOGRAM_BARS; ++i) {
            const uint32_t p = picture[size_t(SCREEN_Y + 66 + 2 * i) * CANVAS_W + SCREEN_X + 278];
            if (p == 0x00FF00u || p == 0xFFFFFFu) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(barShown(before));
    StartAudio();
    bool shown = false;
    const DWORD end = GetTickCount() + 5000;
    // The signed difference keeps the 5 second limit right even if the tick count wraps past zero
    // meanwhile.
    while (!shown && int32_t(end - GetTickCount()) > 0) {
        PumpMessages();
        RenderFrame();
        shown = barShown(ReadBack());
        Sleep(20);
    }
    // Stopped before the checks, so the block count is final when it is read.
    StopAudio();
    EXPECT_TRUE(shown);
    EXPECT_GT(blocks.load(), 0);
}

TEST_F(TubeAmpWindow, PicturesOfThePages) {
    ParamSet p = DefaultParamSet();
    screen->Refresh(p);
    StartAudio();
    for (int page = 0; page < 3; ++page) {
        screen->SetPage(page);
        // Let the level fill and the histogram build up for a moment.
        for (int i = 0; i < 40; ++i) {
            // Forty rounds with a 20 ms sleep give each page at least about 800 ms of sound, with
            // messages handled between frames.
            PumpMessages();
            RenderFrame();
            Sleep(20);
        }
        const std::vector<uint32_t> picture = ReadBack();
        char name[64];
        // The name has no directory, so the files land in the working directory, replacing those
        // of an earlier run.
        std::snprintf(name, sizeof name, "tube_amp_page_%d.bmp", page);
        EXPECT_TRUE(WriteBmp(name, picture)) << name;
        // The title's rule runs green across the top of every page.
        EXPECT_EQ(picture[size_t(SCREEN_Y + 19) * CANVAS_W + SCREEN_X + 150], 0x00FF00u) << "page " << page;
    }
    StopAudio();
}

}  // namespace
