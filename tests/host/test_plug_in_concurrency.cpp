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
// chunk in progress must never meet a freed object.
TEST(PlugInConcurrency, CreateAndCloseWhileChunksArrive) {
    std::atomic<bool> stop{false};
    std::atomic<int> chunks{0}, wrong{0};
    std::thread audio(PlayChunks, std::ref(stop), std::ref(chunks), std::ref(wrong), 3);
    for (int round = 0; round < 100; ++round) {
        CreatePlugIn(0);
        const int before = chunks.load();
        while (chunks.load() < before + 2) std::this_thread::yield();
        ClosePlugIn();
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
// for it (handling the message meanwhile) and only then free the object, and the chunk
// completes with its frame count.
TEST(PlugInConcurrency, CloseWaitsForAChunkInFlight) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TestWindow editor;
        CreatePlugIn(0);
        ASSERT_NE(CurrentPlugIn(), nullptr);
        CurrentPlugIn()->SetNotifyWindow(editor.Handle());
        std::atomic<bool> inside{false}, closeReturned{false}, messageWhileClosing{false};
        std::atomic<int32_t> answer{-1};
#ifdef _WIN32
        // The message waits in this thread's queue until the close handles it.
        editor.onMessage = [&](UINT message) {
            if (message == WM_EDITOR_FORMAT_CHANGED) {
                messageWhileClosing = CurrentPlugIn() == nullptr && !closeReturned.load();
            }
        };
#else
        // Natively the message is handled on the sending thread, inside the chunk: hold
        // the chunk there until the close has begun, and a while longer.
        editor.onMessage = [&](UINT message) {
            if (message != WM_EDITOR_FORMAT_CHANGED) {
                return;
            }
            inside = true;
            while (CurrentPlugIn() != nullptr) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            messageWhileClosing = !closeReturned.load();
        };
#endif
        std::thread audio([&] {
            std::vector<int16_t> pcm(2 * 576, 1000);
            answer = ProcessPlugInPcm(0, pcm.data(), 576, 16, 2, 48000);
        });
        // Provably in flight: the chunk's message is on its way to this thread.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
#ifdef _WIN32
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE);
#else
        while (!inside.load() && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(inside.load());
#endif
        ClosePlugIn();
        closeReturned = true;
        // A close that did not wait left the message unhandled: let it through.
        EXPECT_TRUE(editor.PumpUntil([&] { return answer.load() != -1; }));
        audio.join();
        EXPECT_TRUE(messageWhileClosing.load());
        EXPECT_EQ(answer.load(), 576);
        EXPECT_EQ(CurrentPlugIn(), nullptr);
    }
}

}  // namespace
