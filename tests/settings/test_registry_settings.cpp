/*
 * Checks what the registry settings return for missing, mistyped and wrongly sized values, and
 * which type and size a write stores. Values go in through the Set calls of RegistrySettings or as
 * raw bytes through ScratchKey::SetRaw. They come back through the getters, which fall back to a
 * default, or through ReadRegNumber and ReadRegBinary, which report failure by returning false. A
 * ScratchKey opens each test, so the test starts without a key and removes its own at the end.
 */
#include <gtest/gtest.h>

#include "settings/registry_settings.h"
#include "settings/update_notice.h"
#include "tests/settings/settings_test_files.h"

namespace {

using settings_test::ScratchKey;

TEST(RegistrySettings, MissingKeyAndValuesGiveTheDefaults) {
    ScratchKey key;
    const RegistrySettings missingKey(HKEY_CURRENT_USER, key.Subkey());
    EXPECT_TRUE(missingKey.GetBool("Minimized", true));
    EXPECT_FALSE(missingKey.GetBool("Minimized", false));
    EXPECT_EQ(missingKey.GetString("Inno Setup: App Path", "dflt"), "dflt");

    // An unrelated value brings the key into being, so the reads below meet a missing value rather
    // than a missing key.
    key.SetRaw("other", REG_DWORD, "\1\0\0\0", 4);  // the key exists now
    const RegistrySettings s(HKEY_CURRENT_USER, key.Subkey());
    EXPECT_TRUE(s.GetBool("Minimized", true));
    EXPECT_EQ(s.GetString("Inno Setup: App Path", ""), "");
    EXPECT_EQ(s.GetDword("n", 77u), 77u);
    EXPECT_EQ(s.GetUint32("n", 78u), 78u);
    EXPECT_EQ(s.GetFloat("f", 2.5f), 2.5f);
    // GetBinary takes no default. The vector starts filled to show that a missing value empties
    // it.
    std::vector<uint8_t> bytes = {1, 2};
    s.GetBinary("b", bytes);
    EXPECT_TRUE(bytes.empty());
}

TEST(RegistrySettings, WritesRoundTripWithTheirTypesAndSizes) {
    ScratchKey key;
    // No key exists at this point, so the first write has to create it.
    const RegistrySettings s(HKEY_CURRENT_USER, key.Subkey());
    ASSERT_TRUE(s.SetString("text", "abc"));
    ASSERT_TRUE(s.SetBool("on", true));
    ASSERT_TRUE(s.SetBool("off", false));
    ASSERT_TRUE(s.SetDword("n", 0xDEADBEEF));
    ASSERT_TRUE(s.SetUint32("m", 5));
    ASSERT_TRUE(s.SetFloat("f", -1.25f));
    ASSERT_TRUE(s.SetBinary("b", {9, 8, 7, 6, 5}));
    ASSERT_TRUE(s.SetBinary("empty", {}));

    // Reads past RegistrySettings, because its getters would not reveal the stored type or size.
    const RegistryKey open = RegistryKey::OpenForRead(HKEY_CURRENT_USER, key.Subkey());
    struct Stored {
        const char* name;
        uint32_t type;
        uint32_t size;
    };
    // Text is stored with its terminator, so "abc" takes 4 bytes. A float goes in as 4 bytes of
    // REG_BINARY, not as a dword.
    const Stored stored[] = {{"text", REG_SZ, 4},  {"on", REG_DWORD, 4}, {"n", REG_DWORD, 4},
                             {"f", REG_BINARY, 4}, {"b", REG_BINARY, 5}, {"empty", REG_BINARY, 0}};
    for (const Stored& v : stored) {
        uint32_t type = 0, size = 0;
        ASSERT_TRUE(open.Query(v.name, &type, nullptr, &size)) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(size, v.size) << v.name;
    }

    EXPECT_EQ(s.GetString("text", "x"), "abc");
    EXPECT_TRUE(s.GetBool("on", false));
    EXPECT_FALSE(s.GetBool("off", true));
    EXPECT_EQ(s.GetDword("n", 0), 0xDEADBEEFu);
    // Written by SetUint32 and read by GetDword: both use the same stored form.
    EXPECT_EQ(s.GetDword("m", 0), 5u);
    EXPECT_EQ(s.GetFloat("f", 0), -1.25f);
    std::vector<uint8_t> bytes;
    s.GetBinary("b", bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    bytes = {1};
    s.GetBinary("empty", bytes);
    EXPECT_TRUE(bytes.empty());
}

TEST(RegistrySettings, ValuesOfTheWrongTypeOrSizeCountAsMissing) {
    ScratchKey key;
    key.SetRaw("sz0", REG_SZ, "0", 2);
    key.SetRaw("bin4", REG_BINARY, "\1\0\0\0", 4);
    key.SetRaw("bin3", REG_BINARY, "\0\0\x80", 3);
    // As a float these bytes are 0x3F800000, or 1.0, so a result of 4.0 below proves that the type
    // alone rules the value out.
    key.SetRaw("dword", REG_DWORD, "\0\0\x80\x3F", 4);
    key.SetRaw("short dword", REG_DWORD, "\1\0", 2);
    const RegistrySettings s(HKEY_CURRENT_USER, key.Subkey());

    EXPECT_TRUE(s.GetBool("sz0", true));         // "0" as text is not a number
    EXPECT_EQ(s.GetDword("bin4", 9u), 9u);       // binary is not a dword
    EXPECT_EQ(s.GetDword("short dword", 9u), 9u);
    // The two stored bytes hold 1, so accepting them would give true.
    EXPECT_FALSE(s.GetBool("short dword", false));
    EXPECT_EQ(s.GetFloat("bin3", 4.0f), 4.0f);   // a float is exactly four bytes
    EXPECT_EQ(s.GetFloat("dword", 4.0f), 4.0f);  // and binary
    // Bytes 1, 0, 0, 0 are the bit pattern 0x00000001, the smallest positive float, about 1.4e-45.
    EXPECT_EQ(s.GetFloat("bin4", 4.0f), 1.4e-45f);
    EXPECT_EQ(s.GetString("dword", "d"), "d");
    std::vector<uint8_t> bytes = {1};
    s.GetBinary("dword", bytes);
    EXPECT_TRUE(bytes.empty());
}

TEST(RegistrySettings, StringsWithoutTerminatorOrEmptyReadWhole) {
    ScratchKey key;
    key.SetRaw("bare", REG_SZ, "abc", 3);
    // A value of size 0 is present, so it reads as "" and not as the default "x".
    key.SetRaw("empty", REG_SZ, "", 0);
    // The size of 6 covers "ab", the inner zero, "cd" and the final zero, yet the text ends at the
    // first zero.
    key.SetRaw("inner zero", REG_SZ, "ab\0cd", 6);
    const RegistrySettings s(HKEY_CURRENT_USER, key.Subkey());
    EXPECT_EQ(s.GetString("bare", "x"), "abc");
    EXPECT_EQ(s.GetString("empty", "x"), "");
    EXPECT_EQ(s.GetString("inner zero", "x"), "ab");
}

TEST(RegistrySettings, NumbersOfAnyTypeUpToFourBytes) {
    ScratchKey key;
    key.SetRaw("dword", REG_DWORD, "\x0C\0\0\0", 4);
    key.SetRaw("byte", REG_BINARY, "\x02", 1);
    // Two bytes, 0x31 and 0, which read as the number 49, the code of '1'. The text is not parsed.
    key.SetRaw("text", REG_SZ, "1", 2);
    key.SetRaw("wide", REG_BINARY, "\1\0\0\0\0", 5);
    uint32_t n = 0;
    ASSERT_TRUE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "dword", n));
    EXPECT_EQ(n, 12u);
    ASSERT_TRUE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "byte", n));
    EXPECT_EQ(n, 2u);
    ASSERT_TRUE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "text", n));
    EXPECT_EQ(n, uint32_t('1'));
    EXPECT_FALSE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "wide", n));
    EXPECT_FALSE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "missing", n));
}

TEST(RegistrySettings, AnyNonZeroDwordIsTrueAndBinaryLengthsCount) {
    ScratchKey key;
    key.SetRaw("two", REG_DWORD, "\2\0\0\0", 4);
    // Bytes 0, 0, 0, 0x80 make 0x80000000, negative as a signed number and still true.
    key.SetRaw("top bit", REG_DWORD, "\0\0\0\x80", 4);
    key.SetRaw("zero", REG_DWORD, "\0\0\0\0", 4);
    // The first four bytes alone would be 1.0, so the default below shows that a longer value is
    // not cut down to fit.
    key.SetRaw("bin5", REG_BINARY, "\0\0\x80\x3F\0", 5);
    key.SetRaw("empty", REG_BINARY, "", 0);
    const RegistrySettings s(HKEY_CURRENT_USER, key.Subkey());
    EXPECT_TRUE(s.GetBool("two", false));
    EXPECT_TRUE(s.GetBool("top bit", false));
    EXPECT_FALSE(s.GetBool("zero", true));
    EXPECT_EQ(s.GetFloat("bin5", 4.0f), 4.0f);  // longer than a float: the default
    std::vector<uint8_t> out = {1, 2, 3};
    // True with an empty result means present but empty, which the return value keeps apart from a
    // failed read.
    EXPECT_TRUE(ReadRegBinary(HKEY_CURRENT_USER, key.Subkey(), "empty", out));
    EXPECT_TRUE(out.empty());
    // This value exists but is a dword, and ReadRegBinary refuses it for its type.
    EXPECT_FALSE(ReadRegBinary(HKEY_CURRENT_USER, key.Subkey(), "zero", out));
}

}  // namespace
