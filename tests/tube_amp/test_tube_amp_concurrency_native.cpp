// The pages' live data against a real engine whose blocks run on another thread, as the
// host's audio thread runs them: the limiter's histogram read in place, the band peaks
// and the processed flag taken. Run under
// ThreadSanitizer this shows the reads are whole-word atomic accesses.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/tube_amp/tube_amp_screen.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_engine.h"
#include "tests/ui/canvas.h"

namespace {

class TubeAmpConcurrency : public ScreenFixture {};

TEST_F(TubeAmpConcurrency, PagesDrawWhileTheAudioThreadFillsTheHistogram) {
    TestEngine live;
    live.SetStereoFormat(44100);
    ASSERT_EQ(live.PrepareStreaming(), 0);
    auto* screen = new TubeAmpScreen(host.get(), &live);
    host->AddWidget(screen);
    screen->SetRect(0, 0, 349, 271);
    ShowWidget(screen);
    screen->SetPage(1);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> il(512), ir(512), ol(512), orr(512);
        uint32_t frame = 0;
        while (!stop.load()) {
            for (uint32_t i = 0; i < 512; ++i, ++frame) {
                // A square wave at about -6 dBFS: the limiter's envelope sits near bin 6.
                il[i] = ir[i] = 0.5f * ((frame / 40) % 2 ? 1.0f : -1.0f);
            }
            live.Process(512, il.data(), ir.data(), ol.data(), orr.data());
            blocks.fetch_add(1);
        }
    });

    // Draw until the histogram shows: some bar's rightmost pixel is the bar colour.
    Canvas canvas(349, 271, 32);
    bool barShown = false;
    for (int round = 0; round < 20000 && !barShown; ++round) {
        TheSurfaceFake().tick += 20;
        canvas.Draw(*screen);
        for (int32_t i = 0; i < HISTOGRAM_BARS && !barShown; ++i) {
            const uint32_t p = canvas.Raw(278, 66 + 2 * i);
            barShown = p == 0x00FF00u || p == 0xFFFFFFu;
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(barShown);
    // Every page in turn polls its data while blocks run, with the dialog's fade between.
    for (int page : {0, 2, 1}) {
        screen->SetPage(page);
        for (int round = 0; round < 300; ++round) {
            TheSurfaceFake().tick += 20;
            if (round % 50 == 0) {
                screen->OnDisplaysIdle();
            }
            canvas.Draw(*screen);
        }
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

}  // namespace
