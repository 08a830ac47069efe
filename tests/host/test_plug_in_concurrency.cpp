#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/editor_messages.h"
#include "host/plug_in.h"
#include "tests/support/test_window.h"

namespace {

// The host's audio thread: chunks of 576 16-bit stereo frames, changing the rate every
// changeEvery chunks, until stop. Every answer must be the chunk's frame count (whether
// the chunk met an instance or not).
void PlayChunks(std::atomic<bool>& stop, std::atomic<int>& chunks, std::atomic<int>& wrong,
                int changeEvery) {
    std::vector<int16_t> pcm(2 * 576);
    int k = 0;
    while (!stop.load()) {
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 37 + k) % 20000 - 10000);
        const uint32_t rate = (k / changeEvery) % 2 ? 48000 : 44100;
        if (ProcessPlugInPcm(0, pcm.data(), 576, 16, 2, rate) != 576) wrong.fetch_add(1);
        chunks.fetch_add(1);
        ++k;
    }
}

// The host thread creates and closes the plug-in object while chunks keep arriving; a
// chunk in progress must never meet a freed object. Like the player's, the host thread
// keeps handling messages while it waits: a chunk of a new rate sends the editor, which
// this thread owns, its format-change message and waits for it.
TEST(PlugInConcurrency, CreateAndCloseWhileChunksArrive) {
    TestWindow host;  // pumps this thread's messages
    std::atomic<bool> stop{false};
    std::atomic<int> chunks{0}, wrong{0};
    std::thread audio(PlayChunks, std::ref(stop), std::ref(chunks), std::ref(wrong), 3);
    for (int round = 0; round < 100; ++round) {
        CreatePlugIn(0);
        const int before = chunks.load();
        const bool arrived = host.PumpUntil([&] { return chunks.load() >= before + 2; });
        ClosePlugIn();
        if (!arrived) {
            ADD_FAILURE() << "no chunk came through in round " << round;
            break;
        }
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(CurrentPlugIn(), nullptr);
}

// The audio thread sends the editor the format-change message and waits for the host
// thread to handle it; closing the object from that same host thread meanwhile must
// not wait forever.
TEST(PlugInConcurrency, CloseWhileTheAudioThreadSendsFormatChanges) {
    TestWindow editor;
    CreatePlugIn(0);
    ASSERT_NE(CurrentPlugIn(), nullptr);
    CurrentPlugIn()->SetNotifyWindow(editor.Handle());
    std::atomic<bool> stop{false};
    std::atomic<int> chunks{0}, wrong{0};
    std::thread audio(PlayChunks, std::ref(stop), std::ref(chunks), std::ref(wrong), 1);
    ASSERT_TRUE(editor.PumpUntil([&] { return editor.Count(WM_EDITOR_FORMAT_CHANGED) >= 5; }));
    // Without pumping, the audio thread's next chunk (a new rate again) is soon stuck
    // sending its message to this thread: close now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ClosePlugIn();
    const int after = chunks.load();
    // Chunks go on, untouched, without an instance.
    EXPECT_TRUE(editor.PumpUntil([&] { return chunks.load() > after + 5; }));
    stop.store(true);
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A chunk of a new format is inside the instance, waiting for the editor to take the
// format-change message, when the host thread closes the plug-in: the close must wait
// for it and only then free the object, and the chunk completes with its frame count.
// The notify window belongs to a thread of its own, whose handler holds the message (and
// so the chunk, which is sending it) until the close has begun, and a while longer. (On
// Windows the handler runs on that thread; natively, on the sending thread.)
TEST(PlugInConcurrency, CloseWaitsForAChunkInFlight) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CreatePlugIn(0);
        ASSERT_NE(CurrentPlugIn(), nullptr);
        std::atomic<bool> inside{false}, closeReturned{false}, messageWhileClosing{false};
        std::atomic<bool> windowReady{false}, windowDone{false};
        std::atomic<HWND> window{nullptr};
        std::thread owner([&] {
            TestWindow notify;
            notify.onMessage = [&](UINT message) {
                if (message != WM_EDITOR_FORMAT_CHANGED) {
                    return;
                }
                inside = true;
                while (CurrentPlugIn() != nullptr) {
                    std::this_thread::yield();
                }
                // A close that waits cannot return while this chunk is held here; one
                // that does not returns after tearing the editor down.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                while (!closeReturned.load() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                messageWhileClosing = !closeReturned.load();
            };
            window = notify.Handle();
            windowReady = true;
            notify.PumpUntil([&] { return windowDone.load(); }, 30000);
        });
        while (!windowReady.load()) {
            std::this_thread::yield();
        }
        CurrentPlugIn()->SetNotifyWindow(window.load());
        std::atomic<int32_t> answer{-1};
        std::thread audio([&] {
            std::vector<int16_t> pcm(2 * 576, 1000);
            answer = ProcessPlugInPcm(0, pcm.data(), 576, 16, 2, 48000);
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!inside.load() && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(inside.load());
        ClosePlugIn();
        closeReturned = true;
        audio.join();
        windowDone = true;
        owner.join();
        EXPECT_TRUE(messageWhileClosing.load());
        EXPECT_EQ(answer.load(), 576);
        EXPECT_EQ(CurrentPlugIn(), nullptr);
    }
}

}  // namespace
