#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/session_replay.h"

namespace {

// Runs kvharness.exe (beside the tests in the build tree) with args, given in UTF-16 as
// a caller on Windows hands them over; returns its exit code and what it printed.
DWORD RunHarness(const std::wstring& args, std::string* output) {
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return 1000;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::wstring command = L"kvharness.exe " + args;
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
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

DWORD RunHarness(const std::string& args, std::string* output) {
    return RunHarness(std::wstring(args.begin(), args.end()), output);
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
        WavFile out;
        std::string error;
        ASSERT_TRUE(ReadWavFile(outPath, &out, &error)) << error;
        // The peaks it reports are those of the two files.
        char peaks[2][64];
        std::snprintf(peaks[0], sizeof peaks[0], "input peak: %.6f ", WavPeak(in));
        std::snprintf(peaks[1], sizeof peaks[1], "output peak: %.6f ", WavPeak(out));
        EXPECT_NE(log.find(peaks[0]), std::string::npos) << peaks[0] << "\n" << log;
        EXPECT_NE(log.find(peaks[1]), std::string::npos) << peaks[1] << "\n" << log;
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
    std::vector<uint8_t> rateBeyond = SerializeWav(MakeSignal(44100, 2, 16, 10));
    // 2^31 Hz: the player's rates are signed 32-bit numbers.
    rateBeyond[24] = rateBeyond[25] = rateBeyond[26] = 0;
    rateBeyond[27] = 0x80;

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
        {"rate", rateBeyond, "unsupported sample rate 2147483648"},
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

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr) return bytes;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The temporary files a run left behind beside out.
std::vector<std::wstring> PartialFilesBeside(const std::wstring& out) {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((out + L".*.partial").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return found;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Harness, InAndOutNamingOneFileIsRefusedHoweverSpelt) {
    const std::vector<uint8_t> in = SerializeWav(MakeSignal(44100, 2, 16, 500));
    const std::wstring name = L"harness_same.wav";
    WriteAll(name, in);
    wchar_t full[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr), 0u);
    for (const std::wstring& out : {name, L".\\" + name, std::wstring(L"HARNESS_SAME.WAV"), std::wstring(full)}) {
        SCOPED_TRACE(std::string(out.begin(), out.end()));
        std::string log;
        EXPECT_EQ(RunHarness(Quoted(name) + L" " + Quoted(out), &log), 2u) << log;
        EXPECT_NE(log.find("are the same file"), std::string::npos) << log;
        EXPECT_EQ(ReadAll(name), in);
        EXPECT_TRUE(PartialFilesBeside(out).empty());
    }
    DeleteFileW(name.c_str());
}

// Each name reaches the files as written: no look-alike in the code page ("l" for
// "\u0142") is opened or replaced, and names the code page cannot hold work too.
TEST(Harness, NonAsciiNamesNameTheirOwnFiles) {
    const std::vector<uint8_t> a = SerializeWav(MakeSignal(44100, 2, 16, 3000));
    const std::vector<uint8_t> b = SerializeWav(MakeSignal(8000, 1, 16, 700));
    WriteAll(L"harness_ascii_in.wav", a);
    std::string log;
    ASSERT_EQ(RunHarness(L"harness_ascii_in.wav harness_ascii_out.wav", &log), 0u) << log;
    const std::vector<uint8_t> expected = ReadAll(L"harness_ascii_out.wav");
    ASSERT_EQ(expected.size(), a.size());
    WriteAll(L"harness_l.wav", b);
    WriteAll(L"harness_l_out.wav", b);
    const std::wstring names[][2] = {{L"harness_\u0142.wav", L"harness_\u0142_out.wav"},
                                     {L"harness_\u97F3.wav", L"harness_\u51FA\u529B.wav"}};
    for (const auto& n : names) {
        WriteAll(n[0], a);
        std::string out;
        EXPECT_EQ(RunHarness(n[0] + L" " + n[1], &out), 0u) << out;
        EXPECT_EQ(ReadAll(n[1]), expected);
        EXPECT_TRUE(PartialFilesBeside(n[1]).empty());
        DeleteFileW(n[0].c_str());
        DeleteFileW(n[1].c_str());
    }
    EXPECT_EQ(ReadAll(L"harness_l.wav"), b);
    EXPECT_EQ(ReadAll(L"harness_l_out.wav"), b);
    for (const wchar_t* f : {L"harness_ascii_in.wav", L"harness_ascii_out.wav", L"harness_l.wav", L"harness_l_out.wav"}) {
        DeleteFileW(f);
    }
}

TEST(Harness, AnExistingPartialFileBesideOutIsLeftAlone) {
    WriteAll(L"harness_p_in.wav", SerializeWav(MakeSignal(44100, 2, 16, 800)));
    const std::vector<uint8_t> keep = {'k', 'e', 'e', 'p'};
    WriteAll(L"harness_p_out.wav.partial", keep);
    std::string log;
    EXPECT_EQ(RunHarness(L"harness_p_in.wav harness_p_out.wav", &log), 0u) << log;
    EXPECT_EQ(ReadAll(L"harness_p_out.wav.partial"), keep);
    EXPECT_EQ(ReadAll(L"harness_p_out.wav").size(), 44u + 800 * 4);
    EXPECT_TRUE(PartialFilesBeside(L"harness_p_out.wav").empty());
    for (const wchar_t* f : {L"harness_p_in.wav", L"harness_p_out.wav", L"harness_p_out.wav.partial"}) {
        DeleteFileW(f);
    }
}

// The data chunk's own length bounds what plays: one longer than the file gives the
// frames that are there with a warning, and a chunk after the data is not played.
TEST(Harness, ADataChunkLongerThanTheFilePlaysTheFramesThatAreThere) {
    std::vector<uint8_t> whole = SerializeWav(MakeSignal(44100, 2, 16, 1000));
    std::vector<uint8_t> longer = whole;
    const uint32_t declared = 5000 * 4;
    std::memcpy(&longer[40], &declared, 4);
    std::vector<uint8_t> tail = whole;
    tail.insert(tail.end(), {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'});
    WriteAll(L"harness_long_whole.wav", whole);
    WriteAll(L"harness_long.wav", longer);
    WriteAll(L"harness_long_tail.wav", tail);
    std::string log;
    ASSERT_EQ(RunHarness(L"harness_long_whole.wav harness_long_whole_out.wav", &log), 0u) << log;
    log.clear();
    EXPECT_EQ(RunHarness(L"harness_long.wav harness_long_out.wav", &log), 0u) << log;
    EXPECT_NE(log.find("warning: harness_long.wav: the data chunk declares 5000 frames, the file holds 1000"),
              std::string::npos)
        << log;
    // The same file as from the intact input: 1000 frames, the header's lengths to match.
    EXPECT_EQ(ReadAll(L"harness_long_out.wav"), ReadAll(L"harness_long_whole_out.wav"));
    log.clear();
    EXPECT_EQ(RunHarness(L"harness_long_tail.wav harness_long_tail_out.wav", &log), 0u) << log;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;
    EXPECT_EQ(ReadAll(L"harness_long_tail_out.wav"), ReadAll(L"harness_long_whole_out.wav"));
    for (const wchar_t* f : {L"harness_long_whole.wav", L"harness_long.wav", L"harness_long_tail.wav",
                             L"harness_long_whole_out.wav", L"harness_long_out.wav", L"harness_long_tail_out.wav"}) {
        DeleteFileW(f);
    }
}

// 96 MB of 32-bit stereo silence (a sparse file) streams through and comes out whole,
// in a small fraction of its size in memory: a harness that held the file, and copies of
// it, took about twice the file's size and ran out of its 32-bit address space from
// about 300 MB.
TEST(Harness, ALongFileStreamsThroughInLittleMemory) {
    const uint32_t dataBytes = 96u << 20;
    WavFile format;
    format.rate = 8000;
    format.channels = 2;
    format.bits = 32;
    const std::vector<uint8_t> header = WavHeader(format, dataBytes);
    HANDLE h = CreateFileW(L"harness_big.wav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(header.size()) + dataBytes;
    const bool made = WriteFile(h, header.data(), static_cast<DWORD>(header.size()), &wrote, nullptr) &&
                      SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_TRUE(made);
    std::string log;
    EXPECT_EQ(RunHarness(L"harness_big.wav harness_big_out.wav", &log), 0u) << log;
    unsigned peakMb = 0;
    const size_t at = log.find("peak memory: ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "peak memory: %u MB", &peakMb), 1) << log;
    EXPECT_LT(peakMb, 40u) << log;
    // Every frame, in host-sized chunks: 12582912 frames are 21845 chunks of 576 and one
    // of 192.
    EXPECT_NE(log.find("played 12582912 frames in 21846 chunks of up to 576 frames (0 wrong answers)"),
              std::string::npos)
        << log;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(L"harness_big_out.wav", GetFileExInfoStandard, &data));
    EXPECT_EQ((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, header.size() + uint64_t{dataBytes});
    FILE* f = _wfopen(L"harness_big_out.wav", L"rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> outHeader(header.size());
    EXPECT_EQ(std::fread(outHeader.data(), 1, outHeader.size(), f), outHeader.size());
    std::fclose(f);
    EXPECT_EQ(outHeader, header);
    DeleteFileW(L"harness_big.wav");
    DeleteFileW(L"harness_big_out.wav");
}

}  // namespace
