/*
 * Plays the host's part against the component, its factory and its converters, reaching them
 * mostly through numbered messages. KitSend tells whether a message was answered, while KitSendInt
 * and KitSendPointer hand back the answer itself. The factory and the configuration item are found
 * as a host finds them, from what the component registers with the recording host API. The current
 * plug-in and the registered host API are shared by the whole process, so a test that creates or
 * registers must also close or deregister.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host_component.h"
#include "host/plug_in.h"
#include "tests/host/fake_host.h"

namespace {

// Each entry of args is the address of a variable holding the argument. A null type therefore
// still travels as a valid entry that points at a null pointer.
int32_t Accepts(PcmConverter& c, const char* type) {
    Dispatchable* reader = nullptr;
    const char* name = "file.wav";
    void* args[3] = {&reader, &name, &type};
    return KitSendInt(&c, CONVERTER_ACCEPTS_CHUNK_TYPE, args, 3);
}

TEST(PcmConverter, AcceptsChunkTypesByTheirFirstThreeLetters) {
    PcmConverter converter;
    struct Case {
        const char* type;
        int32_t accepted;
    };
    // Case is ignored and anything after the third letter does not count, so "pCm float" passes.
    // "PC" is too short, "XPCM" has the letters in the wrong place, and a null type has to give 0
    // without being read.
    const Case cases[] = {{"PCM", 1}, {"pcm", 1}, {"Pcm", 1}, {"PCMx", 1}, {"pCm float", 1},
                          {"PC", 0},  {"PAM", 0}, {"", 0},    {nullptr, 0}, {"XPCM", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Accepts(converter, c.type), c.accepted) << (c.type ? c.type : "(null)");
    }
}

// The answers of the converter's other messages.
TEST(PcmConverter, AnswersTheHostsOtherMessages) {
    PcmConverter converter;
    Dispatchable* d = &converter;
    EXPECT_STREQ(static_cast<const char*>(KitSendPointer(d, CONVERTER_OUTPUT_CHUNK_TYPE)), "PCM");
    EXPECT_EQ(KitSendInt(d, CONVERTER_GET_LATENCY), -1);
    int32_t one = 5;
    void* arg[1] = {&one};
    for (int32_t m : {CONVERTER_SET_CONFIG, CONVERTER_NOTIFY_A, CONVERTER_NOTIFY_B, CONVERTER_NOTIFY_C}) {
        // Starting from 99 shows that the 0 was really written, and not left over from an
        // unanswered message.
        int32_t answer = 99;
        EXPECT_TRUE(KitSend(d, m, &answer, arg, 1)) << m;
        EXPECT_EQ(answer, 0) << m;
    }
    for (int32_t m : {CONVERTER_SORT_PLACEMENT, CONVERTER_IS_SELECTABLE}) {
        EXPECT_EQ(KitSendInt(d, m), 0) << m;
    }
    int32_t value = 42;
    void* valueArg[1] = {&value};
    EXPECT_TRUE(KitSend(d, CONVERTER_SET_VALUE, nullptr, valueArg, 1));
    EXPECT_EQ(converter.GetValue(), 42);
    auto* callback = static_cast<Dispatchable*>(KitSendPointer(d, CONVERTER_GET_CORE_CALLBACK));
    ASSERT_NE(callback, nullptr);
    int32_t answer = 99;
    // The callback object answers even this arbitrary number with 0, whereas the converter itself
    // leaves the unknown 9999 below unanswered.
    EXPECT_TRUE(KitSend(callback, 1234, &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(KitSend(d, 9999));
}

// With an active plug-in in bypass, a full-scale 16-bit sample shows whether a chunk
// was processed (32767 comes back as 32766).
class ConverterChunks : public ::testing::Test {
protected:
    // The converter is given no plug-in; its chunks reach the current one, so that must exist
    // before a chunk is sent.
    void SetUp() override {
        CreatePlugIn(0);
        ASSERT_NE(CurrentPlugIn(), nullptr);
        CurrentPlugIn()->SetSwitch(SWITCH_GLOBAL_BYPASS, true, false);
    }
    // This runs even when an assertion in SetUp fails, so no plug-in is left for the later test
    // that expects none at its start.
    void TearDown() override { ClosePlugIn(); }
    PcmConverter converter;
};

TEST_F(ConverterChunks, FramesAreTheChunkSizeOverTheFrameBytes) {
    struct Case {
        int32_t bytes, channels, bits, frames;
    };
    // Bits are rounded up to whole bytes: 12-bit mono takes 2 bytes a frame, so 2304 bytes are
    // 1152 frames. 4611 bytes of 16-bit stereo are 1152 frames of 4 bytes with 3 left over, and 3
    // bytes alone make no frame.
    const Case cases[] = {
        {4608, 2, 16, 1152}, {6912, 2, 24, 1152}, {1152, 1, 8, 1152},
        {4611, 2, 16, 1152},  // a partial frame at the end is not processed
        {9216, 2, 32, 1152}, {2304, 1, 12, 1152}, {3, 2, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, " << c.channels << " x " << c.bits);
        std::vector<uint8_t> data(c.bytes, 0);
        EXPECT_EQ(SendChunk(&converter, data.data(), c.bytes, 44100, c.channels, c.bits),
                  c.frames);
    }
    // 8 bytes at 4 a frame are two frames. The full-scale pair drops by one and the 1000s stay,
    // which shows the samples are rewritten in the caller's buffer.
    std::vector<int16_t> pcm = {32767, 32767, 1000, 1000};
    EXPECT_EQ(SendChunk(&converter, pcm.data(), 8, 44100, 2, 16), 2);
    EXPECT_EQ(pcm, (std::vector<int16_t>{32766, 32766, 1000, 1000}));
}

// Whatever the host's chunk says, a chunk that gives no positive frame size, or a list
// without a PCM chunk, gets 0 and is left alone.
TEST_F(ConverterChunks, MalformedChunksAreLeftAlone) {
    struct Case {
        int32_t size, rate, channels, bits;
    };
    // Several sizes are chosen to trip 32-bit arithmetic: 0x40000000 channels of 4 bytes wrap to
    // 0, 0x7FFFFFFF channels of 2 bytes wrap to -2, and adding 7 to 0x7FFFFFFF bits to round up
    // overflows. 33 bits would round to a positive 5 bytes, so the width needs its own limit.
    const Case cases[] = {
        {64, 44100, 0, 16},  {64, 44100, 2, 0},          {64, 44100, -1, 16},
        {64, 44100, 2, -1},  {64, 44100, 2, -7},         {64, 44100, 2, -8},
        {64, 44100, 2, 33},  {64, 44100, 2, 0x7FFFFFFF}, {64, 44100, 0x40000000, 32},
        {64, 44100, 0x7FFFFFFF, 16}, {-64, 44100, 2, 16}, {64, -1, 2, 16},
        {64, 44100, static_cast<int32_t>(0x80000000), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.rate << " " << c.channels << " " << c.bits);
        // 32 samples fill exactly the 64 bytes most cases declare, and at full scale a processed
        // sample would show as 32766.
        std::vector<int16_t> pcm(32, 32767);
        EXPECT_EQ(SendChunk(&converter, pcm.data(), c.size, c.rate, c.channels, c.bits), 0);
        EXPECT_EQ(pcm, std::vector<int16_t>(32, 32767));
    }

    std::vector<int16_t> pcm(4, 32767);
    // As built, this call describes two good frames, so each 0 below comes from what is changed.
    // The type and the data are put back before the next change; the erased entry stays out, which
    // no longer matters once the list is gone.
    ChunkCall call(pcm.data(), 8, 44100, 2, 16);
    Dispatchable* converterArg = &converter;
    call.list.type = "VIS";  // only a chunk of another type
    EXPECT_EQ(call.Send(converterArg), 0);
    call.list.type = "PCM";
    call.chunk.data = nullptr;  // no sample data
    EXPECT_EQ(call.Send(converterArg), 0);
    call.chunk.data = pcm.data();
    call.chunk.info.erase("bps");  // an info the chunk does not answer counts as 0
    EXPECT_EQ(call.Send(converterArg), 0);
    call.listArg = nullptr;  // no list at all
    EXPECT_EQ(call.Send(converterArg), 0);
    EXPECT_EQ(pcm, std::vector<int16_t>(4, 32767));
}

TEST(ConverterFactory, MakesAndReleasesConvertersAndTellsTheHost) {
    RecordingHostApi api;
    HostComponent component;
    Dispatchable* apiArg = &api;
    void* apiArgs[1] = {&apiArg};
    ASSERT_TRUE(KitSend(&component, COMPONENT_REGISTER_SERVICES, nullptr, apiArgs, 1));
    // The count is asserted because the next line indexes the log.
    ASSERT_EQ(api.log.size(), 2u);
    Dispatchable* factory = api.log[0].first;
    ASSERT_EQ(factory, static_cast<Dispatchable*>(&component.GetFactory()));
    api.log.clear();

    EXPECT_EQ(static_cast<uint32_t>(KitSendInt(factory, FACTORY_GET_SERVICE_TYPE)), 0x636F6E76u);
    EXPECT_STREQ(static_cast<const char*>(KitSendPointer(factory, FACTORY_GET_SERVICE_NAME)),
                 "Korvane Mirel");
    // The GUID and the string below start with other values, so the zeros and the null must have
    // been written by the factory.
    KitGuid guid = {1, 2, 3, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_TRUE(KitSend(factory, FACTORY_GET_GUID, &guid));
    EXPECT_EQ(guid, KitGuid{});
    const char* text = "stale";
    EXPECT_TRUE(KitSend(factory, FACTORY_GET_TEST_STRING, &text));
    EXPECT_EQ(text, nullptr);
    int32_t a = 1, b = 2, c = 3;
    void* three[3] = {&a, &b, &c};
    EXPECT_EQ(KitSendInt(factory, FACTORY_SERVICE_NOTIFY, three, 3), 0);

    // Messages outside the factory's set are not answered.
    for (int32_t m : {10, 20, 30, 40, 50, 60, 70, 110, 400}) {
        int32_t answer = 99;
        EXPECT_FALSE(KitSend(factory, m, &answer)) << m;
        EXPECT_EQ(answer, 99) << m;
    }

    int32_t globalLock = 1;
    void* lockArg[1] = {&globalLock};
    // The lock argument is optional: the second request omits it and still gets a converter of its
    // own.
    auto* first = static_cast<Dispatchable*>(KitSendPointer(factory, FACTORY_GET_INTERFACE, lockArg, 1));
    auto* second = static_cast<Dispatchable*>(KitSendPointer(factory, FACTORY_GET_INTERFACE));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Each converter made sends the host one message, naming the converter first and its owning
    // factory second.
    ASSERT_EQ(api.log.size(), 2u);
    EXPECT_EQ(api.log[0].message, HOST_SERVICE_BELONGS_TO);
    EXPECT_EQ(api.log[0].first, first);
    EXPECT_EQ(api.log[0].second, factory);
    EXPECT_EQ(api.log[1].first, second);
    EXPECT_EQ(component.GetFactory().ServiceCount(), 2u);
    // The converter it made answers as a converter.
    EXPECT_STREQ(static_cast<const char*>(KitSendPointer(first, CONVERTER_OUTPUT_CHUNK_TYPE)), "PCM");

    PcmConverter stranger;
    struct Release {
        Dispatchable* service;
        int32_t answer;
    };
    // Only a converter this factory made and still holds gives 1. The count goes from 2 to 1 to 0,
    // while the stranger, the repeated release and the null leave it unchanged.
    for (Release r : {Release{&stranger, 0}, Release{first, 1}, Release{first, 0},
                      Release{nullptr, 0}, Release{second, 1}}) {
        Dispatchable* arg = r.service;
        void* args[1] = {&arg};
        EXPECT_EQ(KitSendInt(factory, FACTORY_RELEASE_INTERFACE, args, 1), r.answer);
    }
    EXPECT_EQ(component.GetFactory().ServiceCount(), 0u);
    // Deregistering makes the process forget api, which is about to go out of scope with this
    // test.
    KitSend(&component, COMPONENT_DEREGISTER_SERVICES, nullptr, apiArgs, 1);
}

// The component's protocol: name and GUID, registration and deregistration in order,
// and the plug-in object's lifetime between the create and destroy notifications.
TEST(HostComponent, ProtocolFromRegistrationToDeregistration) {
    HostComponent component;
    Dispatchable* d = &component;
    EXPECT_STREQ(static_cast<const char*>(KitSendPointer(d, COMPONENT_GET_NAME)), "Korvane Mirel");
    KitGuid guid = {};
    ASSERT_TRUE(KitSend(d, COMPONENT_GET_GUID, &guid));
    // {42A21E13-819F-40D6-B9B2-38A4E47A3DC3} in its 16-byte record form.
    const uint8_t bytes[16] = {0x13, 0x1E, 0xA2, 0x42, 0x9F, 0x81, 0xD6, 0x40,
                               0xB9, 0xB2, 0x38, 0xA4, 0xE4, 0x7A, 0x3D, 0xC3};
    uint8_t got[16];
    // Comparing raw bytes pins the layout: the first three fields are little-endian, so 42A21E13
    // is stored as 13 1E A2 42, and the last eight bytes keep their written order.
    std::memcpy(got, &guid, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], bytes[i]) << i;

    RecordingHostApi api;
    Dispatchable* apiArg = &api;
    void* apiArgs[1] = {&apiArg};
    ASSERT_TRUE(KitSend(d, COMPONENT_REGISTER_SERVICES, nullptr, apiArgs, 1));
    EXPECT_EQ(api.Messages(), (std::vector<int32_t>{HOST_REGISTER_SERVICE, HOST_REGISTER_CONFIG_ITEM}));
    EXPECT_EQ(api.log[0].first, static_cast<Dispatchable*>(&component.GetFactory()));
    Dispatchable* item = api.log[1].first;
    EXPECT_STREQ(static_cast<const char*>(KitSendPointer(item, CONFIG_ITEM_GET_NAME)), "Korvane Mirel");
    EXPECT_EQ(KitHostApi(), apiArg);

    // Registration alone makes no plug-in; it exists only from the create notification to the
    // destroy one.
    ASSERT_EQ(CurrentPlugIn(), nullptr);
    EXPECT_TRUE(KitSend(d, COMPONENT_ON_CREATE));
    EXPECT_NE(CurrentPlugIn(), nullptr);
    EXPECT_TRUE(KitSend(d, COMPONENT_ON_DESTROY));
    EXPECT_EQ(CurrentPlugIn(), nullptr);

    api.log.clear();
    ASSERT_TRUE(KitSend(d, COMPONENT_DEREGISTER_SERVICES, nullptr, apiArgs, 1));
    // Deregistration follows the order of registration, service first, and must name the same two
    // objects so that the host can match them.
    EXPECT_EQ(api.Messages(), (std::vector<int32_t>{HOST_DEREGISTER_SERVICE, HOST_DEREGISTER_CONFIG_ITEM}));
    EXPECT_EQ(api.log[0].first, static_cast<Dispatchable*>(&component.GetFactory()));
    EXPECT_EQ(api.log[1].first, item);
    EXPECT_EQ(KitHostApi(), nullptr);
    EXPECT_FALSE(KitSend(d, 777));  // not a component message
    EXPECT_FALSE(KitSend(nullptr, COMPONENT_GET_NAME));
}

}  // namespace
