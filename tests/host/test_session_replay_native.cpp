#include <gtest/gtest.h>

#include "tests/host/session_replay.h"

namespace {

// The native engine's results for the harness's session, left in the native tree for
// the cross tree to compare with the real library under Wine. The replay must process
// every chunk, and the file must read back as written.
TEST(SessionReplay, NativeResultsForTheCrossTree) {
    for (const SignalCase& c : SIGNAL_CASES) {
        SCOPED_TRACE(c.name);
        WavFile wav = MakeSignal(c);
        ASSERT_TRUE(ReplaySession(&wav));
        const std::string path = NativeReferencePath(c.name, false);
        ASSERT_TRUE(WriteWavFile(path, wav));
        WavFile back;
        std::string error;
        ASSERT_TRUE(ReadWavFile(path, &back, &error)) << error;
        EXPECT_EQ(back.data, wav.data);
        EXPECT_EQ(back.rate, c.rate);
        EXPECT_EQ(back.bits, c.bits);
        EXPECT_EQ(back.channels, c.channels);
    }
}

}  // namespace
