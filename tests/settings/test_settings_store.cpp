/*
 * Checks the byte layout of the settings file and the store that loads, edits and saves it.
 * Helpers build whole or damaged files field by field; a test writes one into a scratch folder,
 * loads it, changes the preset and reference lists and compares the bytes on disk. Save and Read
 * have a file to work on only after a successful Load. Destroying a loaded store saves once more,
 * so several tests keep the store in an inner block and check the file after it. References are
 * stored as preset indexes in which "<Default>" counts as 0 although it has no record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "settings/settings_store.h"
#include "tests/settings/settings_test_files.h"

namespace {

using settings_test::Bytes;
using settings_test::ReadFileBytes;
using settings_test::ScratchFolder;
using settings_test::WriteFileBytes;

// Changes one entry in each of the three arrays, values, switches and order, so that a memcmp
// against the result covers them together. The mark tells one preset's set from another's.
ParamSet MarkedParams(float mark) {
    ParamSet p = DefaultParamSet();
    p.values[PARAM_INPUT_GAIN] = mark;
    p.switches[SWITCH_MIX_TO_MONO] = 1;
    p.order[0] = COMPONENT_REVERB;
    return p;
}

// The file a missing one becomes: header words, then the default block field by field.
Bytes FreshFileBytes() {
    Bytes b;
    b.U8(0x01).U8(0x6C)   // magic 0x6C01
        .U8(0x0F).U8(0x00)  // version 15
        .U8(0x5B).U8(0x7A)  // second magic 0x7A5B
        .U32(20).U32(20)    // window left, top
        .U32(0)             // high score
        .U32(0).U32(0)      // screen, page
        .U8(0).U8(1).U8(1).U8(0)  // overlay shown, welcome, panel flag, always 0
        .Params(DefaultParamSet());
    return b;
}

TEST(SettingsStore, MissingFileBecomesTheFresh202ByteFile) {
    ScratchFolder folder;
    // Differs from DefaultParamSet() on purpose: the "<Default>" preset must take the set passed
    // to Load, while the block in the new file holds the built-in defaults.
    const ParamSet current = MarkedParams(-3.5f);
    {
        SettingsStore store;
        ASSERT_EQ(store.Load(folder.Directory(), current), SETTINGS_OK);
        ASSERT_EQ(store.Presets().size(), 1u);
        EXPECT_EQ(store.Presets().front().name, "<Default>");
        EXPECT_EQ(std::memcmp(&store.Presets().front().values, &current, sizeof current), 0);
        EXPECT_TRUE(store.References().empty());
        const std::vector<uint8_t> expected = FreshFileBytes().data;
        // 6 bytes of header words, five 32-bit fields (20), 4 single bytes and a ParamSet of 172
        // make 202. A change in the size of ParamSet shows up here first.
        ASSERT_EQ(expected.size(), 202u);
        EXPECT_EQ(ReadFileBytes(folder.File("KvMirel.cfg")), expected);
    }
    // Destroying the store writes the same bytes again and leaves no temporary file.
    EXPECT_EQ(ReadFileBytes(folder.File("KvMirel.cfg")), FreshFileBytes().data);
    EXPECT_FALSE(std::filesystem::exists(folder.File("KvMirel.cfg.tmp")));
}

TEST(SettingsStore, PresetsReferencesAndBlockRoundTripByteStable) {
    ScratchFolder folder;
    const std::string longest(4998, 'x');  // stored length 4999, the largest allowed
    const std::string path = folder.File("KvMirel.cfg");
    std::vector<uint8_t> firstSave;
    {
        SettingsStore store;
        ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
        // Position 1 is the first place after "<Default>", which Load has put at 0. An empty name
        // is legal and is stored with length 1, its zero byte.
        store.InsertPreset(Preset{"", MarkedParams(1)}, 1);
        store.InsertPreset(Preset{"Loud & clear", MarkedParams(2)}, 2);
        store.InsertPreset(Preset{longest, MarkedParams(3)}, 3);
        // References hold the address of a preset in the store's own list, so the targets are
        // looked up there after the inserts, not taken from the temporaries passed in.
        const Preset* third = &*std::next(store.Presets().begin(), 3);
        const Preset* defaults = &store.Presets().front();
        store.InsertReference(PresetReference{"track one", third}, 0);
        store.InsertReference(PresetReference{"", defaults}, 1);
        store.InsertReference(PresetReference{longest, third}, 2);
        // Starts from the loaded block, so fields not set below keep their fresh values.
        SettingsBlock block = store.settings;
        block.windowLeft = -7;
        block.highScore = 123456;
        block.screen = 2;
        block.page = 1;
        block.presetsShown = 1;
        block.params = MarkedParams(9);
        EXPECT_EQ(store.SetSettings(block), 0);
        ASSERT_EQ(store.Save(), SETTINGS_OK);
        firstSave = ReadFileBytes(path);
    }
    // The last reference record ends with the third preset record's index, 3.
    ASSERT_GE(firstSave.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(firstSave.end() - 4, firstSave.end()),
              (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(ReadFileBytes(path), firstSave) << "the destructor's save changed the file";

    // The first store is gone by now, so this one has nothing but the file to go by.
    SettingsStore again;
    ASSERT_EQ(again.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
    ASSERT_EQ(again.Presets().size(), 4u);
    auto p = again.Presets().begin();
    EXPECT_EQ(p->name, "<Default>");
    const std::string names[] = {"", "Loud & clear", longest};
    for (int i = 0; i < 3; ++i) {
        ++p;
        EXPECT_EQ(p->name, names[i]);
        // The presets were marked 1, 2 and 3 in the order of their insertion.
        const ParamSet expected = MarkedParams(float(i + 1));
        EXPECT_EQ(std::memcmp(&p->values, &expected, sizeof expected), 0) << i;
    }
    ASSERT_EQ(again.References().size(), 3u);
    auto r = again.References().begin();
    EXPECT_EQ(r->name, "track one");
    // The index 3 in the file has become an address again, this time in the new store's list.
    EXPECT_EQ(r->target, &*std::next(again.Presets().begin(), 3));
    ++r;
    EXPECT_EQ(r->name, "");
    EXPECT_EQ(r->target, &again.Presets().front());
    ++r;
    EXPECT_EQ(r->name, longest);
    EXPECT_EQ(r->target, &*std::next(again.Presets().begin(), 3));
    EXPECT_EQ(again.settings.windowLeft, -7);
    EXPECT_EQ(again.settings.highScore, 123456u);
    EXPECT_EQ(again.settings.params.values[PARAM_INPUT_GAIN], 9.0f);
    // Loading and saving without an edit must give the same bytes, so nothing is lost or reordered
    // on the way.
    ASSERT_EQ(again.Save(), SETTINGS_OK);
    EXPECT_EQ(ReadFileBytes(path), firstSave);
}

// A valid file with two presets and one reference to the second, as the base of the
// damaged files below.
struct GoodFile {
    Bytes header = FreshFileBytes();
    Bytes preset1 = Bytes().U16(0x3987).Str("one").Params(MarkedParams(1));
    Bytes preset2 = Bytes().U16(0x3987).Str("two").Params(MarkedParams(2));
    // 0x3987 opens a preset record and 0x591E a reference record. Index 2 is "two", because
    // "<Default>" is 0 and "one" is 1.
    Bytes reference = Bytes().U16(0x591E).Str("ref").U32(2);

    // Presets go before references, the order the reader expects: a preset after a reference is
    // ignored.
    std::vector<uint8_t> All() const {
        Bytes b = header;
        b.Raw(preset1.data.data(), preset1.data.size());
        b.Raw(preset2.data.data(), preset2.data.size());
        b.Raw(reference.data.data(), reference.data.size());
        return b.data;
    }
};

// Overwrites just the first six bytes, low byte first, so 0x6C02 becomes 02 6C. The rest stays
// valid, which leaves the header words as the one possible cause of a refusal.
Bytes Header(uint16_t magic, uint16_t version, uint16_t magic2) {
    Bytes b = FreshFileBytes();
    b.data[0] = magic & 0xFF;
    b.data[1] = magic >> 8;
    b.data[2] = version & 0xFF;
    b.data[3] = version >> 8;
    b.data[4] = magic2 & 0xFF;
    b.data[5] = magic2 >> 8;
    return b;
}

// The tail follows the complete 202-byte file, settings block included, so it begins where the
// first record tag is expected.
Bytes AfterHeader(const Bytes& tail) {
    Bytes b = FreshFileBytes();
    b.Raw(tail.data.data(), tail.data.size());
    return b;
}

// With "<Default>" at 0 and "one" at 1, index 2 in the tail is the first that names no preset.
Bytes OnePresetThen(const Bytes& tail) {
    Bytes b = FreshFileBytes();
    b.U16(0x3987).Str("one").Params(MarkedParams(1));
    b.Raw(tail.data.data(), tail.data.size());
    return b;
}

struct DamagedFile {
    const char* what;
    std::vector<uint8_t> bytes;
    // What Load returns for these bytes.
    int code;
    size_t presetsKept;  // "<Default>" included
};

TEST(SettingsStore, DamagedFilesGiveTheirCodeAndStayUntouched) {
    // Data that runs out in a fixed-size part (header, block, tag, parameter set, index) gives
    // SETTINGS_NO_STREAM, while a fault in a string gives SETTINGS_MALFORMED even when the string
    // is merely cut short. The version is compared as a signed number: 0xFFFF is -1 and counts as
    // older than 15. Stored string lengths run from 1 to 4999, the zero byte included.
    const std::vector<DamagedFile> cases = {
        {"empty", {}, SETTINGS_NO_STREAM, 1},
        {"short header", {0x01, 0x6C, 0x0F}, SETTINGS_NO_STREAM, 1},
        {"wrong magic", Header(0x6C02, 15, 0x7A5B).data, SETTINGS_MALFORMED, 1},
        {"older version", Header(0x6C01, 14, 0x7A5B).data, SETTINGS_OLD_VERSION, 1},
        {"negative version", Header(0x6C01, 0xFFFF, 0x7A5B).data, SETTINGS_OLD_VERSION, 1},
        {"newer version", Header(0x6C01, 16, 0x7A5B).data, SETTINGS_MALFORMED, 1},
        {"bad second magic", Header(0x6C01, 15, 0x7A5C).data, SETTINGS_MALFORMED, 1},
        {"cut block", FreshFileBytes().Cut(1).data, SETTINGS_NO_STREAM, 1},
        {"cut tag", AfterHeader(Bytes().U8(0x87)).data, SETTINGS_NO_STREAM, 1},
        {"string length 0", AfterHeader(Bytes().U16(0x3987).U32(0).U8(0)).data, SETTINGS_MALFORMED, 1},
        {"string length 5000",
         AfterHeader(Bytes().U16(0x3987).U32(5000).Raw(std::string(5000, 0).data(), 5000)).data,
         SETTINGS_MALFORMED, 1},
        {"string without its 0 byte", AfterHeader(Bytes().U16(0x3987).U32(3).U8('a').U8('b').U8('c')).data,
         SETTINGS_MALFORMED, 1},
        {"cut string length", AfterHeader(Bytes().U16(0x3987).U16(4)).data, SETTINGS_MALFORMED, 1},
        {"cut string", AfterHeader(Bytes().U16(0x3987).U32(10).U8('a')).data, SETTINGS_MALFORMED, 1},
        {"short parameter set", AfterHeader(Bytes().U16(0x3987).Str("p").Params(DefaultParamSet()).Cut(1)).data,
         SETTINGS_NO_STREAM, 1},
        {"cut tag after a preset", OnePresetThen(Bytes().U8(0x1E)).data, SETTINGS_NO_STREAM, 2},
        {"bad reference name", OnePresetThen(Bytes().U16(0x591E).U32(6000)).data, SETTINGS_MALFORMED, 2},
        {"short reference index", OnePresetThen(Bytes().U16(0x591E).Str("r").U16(1)).data, SETTINGS_NO_STREAM, 2},
        {"reference past the presets", OnePresetThen(Bytes().U16(0x591E).Str("r").U32(2)).data,
         SETTINGS_MALFORMED, 2},
    };
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.what);
        // The path comes from the test's name and the process, so each case gets the same folder.
        // The constructor empties it and the destructor removes it before the next case.
        ScratchFolder folder;
        const std::string path = folder.File("KvMirel.cfg");
        WriteFileBytes(path, c.bytes);
        {
            SettingsStore store;
            EXPECT_EQ(store.Load(folder.Directory(), DefaultParamSet()), c.code);
            // Presets read before the fault stay in the list, even though Load failed.
            EXPECT_EQ(store.Presets().size(), c.presetsKept);
            // Without a stream a save refuses to touch the file.
            EXPECT_EQ(store.Save(), SETTINGS_NO_STREAM);
        }
        // The store is destroyed by now, so this also covers the save in its destructor.
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
}

TEST(SettingsStore, RecordsTheReaderStopsAtAreKeptAndTheRestIgnored) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t presets;
        size_t references;
    };
    GoodFile good;
    // A file that ends directly after a tag counts as a normal end, unlike one that breaks off
    // inside the string length. An unknown tag also ends the reading without an error, and the
    // valid preset tag behind it is not looked at.
    const std::vector<Case> cases = {
        {"all records", good.All(), 3, 1},
        {"ends right after a tag", AfterHeader(Bytes().U16(0x3987)).data, 1, 0},
        {"unknown tag after records", OnePresetThen(Bytes().U16(0x1234).U16(0x3987).Str("x")).data, 2, 0},
        {"preset after references",
         OnePresetThen(Bytes().U16(0x591E).Str("r").U32(1).U16(0x3987).Str("late").Params(DefaultParamSet())).data,
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WriteFileBytes(folder.File("KvMirel.cfg"), c.bytes);
        // Declared after the folder, so it is destroyed first and its last save still finds the
        // folder there.
        SettingsStore store;
        ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
        EXPECT_EQ(store.Presets().size(), c.presets);
        EXPECT_EQ(store.References().size(), c.references);
    }
}

TEST(SettingsStore, AReadWithoutTheFirstPresetRefusesReferencesToIt) {
    // Index 0 names the list's first preset; once every preset is deleted there is
    // none, and a reference to it is one past the presets read.
    struct Case {
        const char* what;
        uint32_t index;
        int code;
    };
    const Case cases[] = {{"reference to the first preset", 0, SETTINGS_MALFORMED},
                          {"reference to a preset record", 1, SETTINGS_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WriteFileBytes(folder.File("KvMirel.cfg"),
                       OnePresetThen(Bytes().U16(0x591E).Str("r").U32(c.index)).data);
        SettingsStore store;
        ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
        // The higher index goes first: deleting 0 first would move "one" from 1 to 0. The loaded
        // reference goes with whichever preset it points to.
        store.DeletePreset(1);
        store.DeletePreset(0);
        ASSERT_TRUE(store.Presets().empty());
        ASSERT_TRUE(store.References().empty());
        // Reads the same file again into the emptied lists. Unlike Load, Read adds no "<Default>".
        EXPECT_EQ(store.Read(), c.code);
        // The preset record comes before the reference, so "one" is in the list even when the
        // reference is then refused.
        ASSERT_EQ(store.Presets().size(), 1u);
        EXPECT_EQ(store.Presets().front().name, "one");
        if (c.code == SETTINGS_OK) {
            ASSERT_EQ(store.References().size(), 1u);
            // Index 1 still means the first preset record, although that record is now at position
            // 0 of the list.
            EXPECT_EQ(store.References().front().target, &store.Presets().front());
        } else {
            EXPECT_TRUE(store.References().empty());
        }
    }
}

TEST(SettingsStore, OlderFileIsDeletedAndRecreated) {
    ScratchFolder folder;
    const std::string path = folder.File("KvMirel.cfg");
    WriteFileBytes(path, Header(0x6C01, 14, 0x7A5B).data);
    SettingsStore store;
    // Load reports an older file but leaves it in place. The caller has to delete it and load
    // again to get a fresh one.
    ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OLD_VERSION);
    ASSERT_EQ(store.DeleteFile(), SETTINGS_OK);
    // Nothing is left to delete the second time, and that is reported as a failure.
    EXPECT_EQ(store.DeleteFile(), SETTINGS_DELETE_FAILED);
    ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
    EXPECT_EQ(ReadFileBytes(path), FreshFileBytes().data);
}

TEST(SettingsStore, FailedSavesLeaveTheOldFileWhole) {
    struct Case {
        const char* what;
        // Makes the next save fail, by way of either the store's contents or the folder.
        void (*damage)(SettingsStore&, const ScratchFolder&);
    };
    const Case cases[] = {
        {"folder refuses the temporary file",
         [](SettingsStore&, const ScratchFolder& f) {
             // A directory already holds the temporary file's name, so no file can be opened under
             // it.
             std::filesystem::create_directory(f.File("KvMirel.cfg.tmp"));
         }},
        {"dangling reference",
         [](SettingsStore& s, const ScratchFolder&) {
             // This preset is not in the store's list, so there is no index to write for it. Being
             // static, it also outlives the store, whose destructor tries to save again.
             static const Preset elsewhere{"gone", DefaultParamSet()};
             s.InsertReference(PresetReference{"r", &elsewhere}, 0);
         }},
        {"preset name the reader would refuse",
         [](SettingsStore& s, const ScratchFolder&) {
             // 4999 characters and the zero byte give a stored length of 5000, one more than the
             // reader accepts.
             s.InsertPreset(Preset{std::string(4999, 'n'), DefaultParamSet()}, 1);
         }},
        {"reference name the reader would refuse",
         [](SettingsStore& s, const ScratchFolder&) {
             s.InsertReference(PresetReference{std::string(4999, 'n'), &s.Presets().front()}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = folder.File("KvMirel.cfg");
        const std::vector<uint8_t> old = GoodFile().All();
        WriteFileBytes(path, old);
        {
            SettingsStore store;
            ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
            // A valid edit at the end of the list, after "<Default>", "one" and "two". A save that
            // went through would therefore change the bytes compared below.
            store.InsertPreset(Preset{"new", DefaultParamSet()}, 3);
            c.damage(store, folder);
            EXPECT_EQ(store.Save(), SETTINGS_WRITE_FAILED);
            EXPECT_EQ(ReadFileBytes(path), old);
        }
        EXPECT_EQ(ReadFileBytes(path), old) << "after the store is gone";
        // Asks for a regular file because in the first case a directory of this name is there by
        // design.
        if (std::filesystem::is_regular_file(folder.File("KvMirel.cfg.tmp"))) {
            ADD_FAILURE() << "temporary file left behind";
        }
    }
}

TEST(SettingsStore, NoFileAppearsWithoutALoadOrInAMissingFolder) {
    ScratchFolder folder;
    {
        SettingsStore unused;
        // Without a Load the store knows no folder, so neither this call nor the destructor may
        // create a file.
        EXPECT_EQ(unused.Save(), SETTINGS_NO_STREAM);
        EXPECT_EQ(unused.Read(), SETTINGS_NO_STREAM);
        // Outside a read or a save the string calls have no file to work on.
        std::string text = "kept";
        EXPECT_EQ(unused.ReadString(text), SETTINGS_NO_STREAM);
        // A failed read leaves the caller's string as it was.
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(unused.WriteString("x"), SETTINGS_WRITE_FAILED);
    }
    const std::string missing = folder.File("missing") +
                                static_cast<char>(std::filesystem::path::preferred_separator);
    {
        SettingsStore store;
        // The fresh file cannot be created because the folder does not exist, and Load does not
        // create the folder.
        EXPECT_EQ(store.Load(missing, DefaultParamSet()), SETTINGS_WRITE_FAILED);
        EXPECT_EQ(store.Read(), SETTINGS_NO_STREAM);
    }
    // Checked after both stores are gone, so a file written by a destructor would be noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(SettingsStore, DeletingAPresetDropsItsReferences) {
    SettingsStore store;
    ScratchFolder folder;
    ASSERT_EQ(store.Load(folder.Directory(), DefaultParamSet()), SETTINGS_OK);
    store.InsertPreset(Preset{"a", MarkedParams(1)}, 1);
    store.InsertPreset(Preset{"b", MarkedParams(2)}, 2);
    const Preset* a = &*std::next(store.Presets().begin(), 1);
    const Preset* b = &*std::next(store.Presets().begin(), 2);
    store.InsertReference(PresetReference{"to a", a}, 0);
    store.InsertReference(PresetReference{"to b", b}, 1);
    store.InsertReference(PresetReference{"to a again", a}, 2);
    // Removes "a" and both references to it, the first and the last in the list, which shows that
    // the search goes on after a match.
    store.DeletePreset(1);
    ASSERT_EQ(store.Presets().size(), 2u);
    ASSERT_EQ(store.References().size(), 1u);
    EXPECT_EQ(store.References().front().name, "to b");
    // "b" has moved from 2 to 1 since the deletion.
    store.ReplacePreset(1, Preset{"b2", MarkedParams(5)});
    EXPECT_EQ(store.Presets().back().name, "b2");
    const ParamSet replaced = MarkedParams(5);
    EXPECT_EQ(std::memcmp(&store.Presets().back().values, &replaced, sizeof replaced), 0);
    store.ReplacePreset(2, Preset{"past the end", MarkedParams(6)});  // nothing there
    EXPECT_EQ(store.Presets().size(), 2u);
    EXPECT_EQ(store.Presets().back().name, "b2");
    // The reference was made before the deletion and the replacement and still reaches this
    // preset: its new contents went into the same element.
    EXPECT_EQ(store.References().front().target, &store.Presets().back());
    // Gives the reference a new name and target without touching the presets.
    store.ReplaceReference(0, PresetReference{"to default", &store.Presets().front()});
    EXPECT_EQ(store.References().front().target, &store.Presets().front());
    store.EraseReference(0);
    EXPECT_TRUE(store.References().empty());
    EXPECT_EQ(store.Save(), SETTINGS_OK);
}

}  // namespace
