#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/host/session_replay.h"

namespace {

// Runs kvharness.exe (beside the tests in the build tree) with args; returns its exit
// code and what it printed.
DWORD RunHarness(const std::string& args, std::string* output) {
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return 1000;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string command = "kvharness.exe " + args;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return 1001;
    }
    char buf[4096];
    DWORD got;
    while (ReadFile(readEnd, buf, sizeof(buf), &got, nullptr) && got > 0) output->append(buf, got);
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1002;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The player's whole conversation with the real library, in order. The harness declares
// the player's side on its own and calls as the player does; a call in another form
// either way stops it with a FAIL line (or a crash report) and a non-zero exit.
TEST(Harness, SessionWithTheRealLibrary) {
    std::string out;
    ASSERT_EQ(RunHarness("", &out), 0u) << out;
    const char* steps[] = {
        "WAC_getVersion: 7",
        "WAC_init: 1",
        "WAC_enumComponent: component",
        "component guid: {42A21E13-819F-40D6-B9B2-38A4E47A3DC3}",
        "host api <- 400 ",
        "host api <- 6700 ",
        "factory: type conv, name Korvane Mirel",
        "factory guid: all zero",
        "factory test string: (null), notification: 0",
        "host api <- 404 ",
        "converter accepts \"PCM\": 1",
        "converter answers checked",
        "chunk before create: answer 32, untouched",
        "create notification",
        "chunk after create (audio thread): processed",
        "destroy notification",
        "release converter: 1",
        "release it again: 0",
        "host api <- 401 ",
        "host api <- 6710 ",
        "unload: ok",
    };
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << out;
        at = found + 1;
    }
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
}

// The same file through the harness and the real library under Wine, through this
// process's own copy of the plug-in code, and through the native build, each in the
// harness's session and host-sized chunks: all agree to within one step of the format.
TEST(Harness, ProcessedWavAgreesWithTheEngine) {
    for (const SignalCase& c : SIGNAL_CASES) {
        SCOPED_TRACE(c.name);
        const WavFile in = MakeSignal(c);
        const std::string inPath = std::string("harness_in_") + c.name + ".wav";
        const std::string outPath = std::string("harness_out_") + c.name + ".wav";
        DeleteFileA(outPath.c_str());
        ASSERT_TRUE(WriteWavFile(inPath, in));
        std::string log;
        ASSERT_EQ(RunHarness(inPath + " " + outPath, &log), 0u) << log;
        EXPECT_NE(log.find("input peak:"), std::string::npos) << log;
        EXPECT_NE(log.find("output peak:"), std::string::npos) << log;
        WavFile out;
        std::string error;
        ASSERT_TRUE(ReadWavFile(outPath, &out, &error)) << error;
        EXPECT_EQ(out.rate, in.rate);
        EXPECT_EQ(out.channels, in.channels);
        EXPECT_EQ(out.bits, in.bits);
        ASSERT_EQ(out.data.size(), in.data.size());
        // It is the processed signal, not a copy of the input: the conversions alone
        // move some codes (near silence, or past 24 significant bits).
        EXPECT_NE(out.data, in.data);

        WavFile inProcess = in;
        ASSERT_TRUE(ReplaySession(&inProcess));
        EXPECT_LE(LargestDifference(out, inProcess), FormatStep(in) * 1.0001);
        DeleteFileA(inPath.c_str());
        DeleteFileA(outPath.c_str());
    }
}

// The harness's output under Wine against the native build's results for the same
// session (left by the native tree's tests, which test.sh runs first).
TEST(Harness, ProcessedWavAgreesWithTheNativeBuild) {
    for (const SignalCase& c : SIGNAL_CASES) {
        SCOPED_TRACE(c.name);
        WavFile native;
        std::string error;
        if (!ReadWavFile(NativeReferencePath(c.name, true), &native, &error)) {
            GTEST_SKIP() << "no native results (run the native tree's tests first): " << error;
        }
        const WavFile in = MakeSignal(c);
        const std::string inPath = std::string("harness_native_in_") + c.name + ".wav";
        const std::string outPath = std::string("harness_native_out_") + c.name + ".wav";
        ASSERT_TRUE(WriteWavFile(inPath, in));
        std::string log;
        ASSERT_EQ(RunHarness(inPath + " " + outPath, &log), 0u) << log;
        WavFile out;
        ASSERT_TRUE(ReadWavFile(outPath, &out, &error)) << error;
        ASSERT_EQ(native.data.size(), out.data.size());
        EXPECT_LE(LargestDifference(out, native), FormatStep(in) * 1.0001);
        DeleteFileA(inPath.c_str());
        DeleteFileA(outPath.c_str());
    }
}

// Files the harness cannot play get a message, a non-zero exit and no output at all.
TEST(Harness, BadInputWritesNothing) {
    auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    WavFile floatWav = MakeSignal(44100, 2, 32, 100);
    std::vector<uint8_t> floatBytes = SerializeWav(floatWav);
    floatBytes[20] = 3;  // format tag: IEEE float
    WavFile three = MakeSignal(44100, 1, 16, 99);
    std::vector<uint8_t> threeBytes = SerializeWav(three);
    threeBytes[22] = 3;  // three channels
    std::vector<uint8_t> twelve = SerializeWav(MakeSignal(44100, 2, 16, 10));
    twelve[34] = 12;  // 12 bits per sample
    std::vector<uint8_t> cut = SerializeWav(MakeSignal(44100, 2, 16, 10));
    cut.resize(30);  // the format chunk cut short
    std::vector<uint8_t> noData = SerializeWav(MakeSignal(44100, 2, 16, 10));
    noData.resize(44 - 8);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: the file does not exist
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", {}, "cannot open"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a RIFF/WAVE"},
        {"float", floatBytes, "not integer PCM"},
        {"three", threeBytes, "channel count"},
        {"twelve", twelve, "bits per sample"},
        {"cut", cut, "damaged format"},
        {"nodata", noData, "no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string inPath = std::string("harness_bad_") + c.name + ".wav";
        const std::string outPath = std::string("harness_bad_") + c.name + "_out.wav";
        DeleteFileA(inPath.c_str());
        DeleteFileA(outPath.c_str());
        if (!c.bytes.empty()) write(inPath, c.bytes);
        std::string log;
        EXPECT_EQ(RunHarness(inPath + " " + outPath, &log), 2u) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_FALSE(FileExists(outPath));
        EXPECT_FALSE(FileExists(outPath + ".partial"));
        DeleteFileA(inPath.c_str());
    }
    // An output that cannot be written leaves nothing behind either.
    ASSERT_TRUE(WriteWavFile("harness_bad_ok.wav", MakeSignal(44100, 2, 16, 100)));
    std::string log;
    EXPECT_EQ(RunHarness("harness_bad_ok.wav no_such_folder\\out.wav", &log), 3u) << log;
    EXPECT_FALSE(FileExists("no_such_folder\\out.wav.partial"));
    DeleteFileA("harness_bad_ok.wav");
}

}  // namespace
