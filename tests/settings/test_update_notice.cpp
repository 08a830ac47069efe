#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "settings/registry_settings.h"
#include "settings/update_notice.h"
#include "tests/settings/opened_addresses.h"
#include "tests/settings/settings_test_files.h"

namespace {

using settings_test::OpenedAddresses;
using settings_test::ScratchKey;

TEST(UpdateNotice, ParsesTheNumberAsAtolAndNeedsATextFirstChild) {
    struct Case {
        const char* reply;
        bool ok;
        uint32_t number;
        const char* url;
    };
    const Case cases[] = {
        {"<notice number=\"12\">http://h/p</notice>", true, 12, "http://h/p"},
        {"<?xml version=\"1.0\"?><n number=\" -1\">u</n>", true, 4294967295u, "u"},
        {"<n number=\"12ab\">u</n>", true, 12, "u"},
        {"<n number=\"ab\">u</n>", true, 0, "u"},
        {"<n number=\"+7\">u</n>", true, 7, "u"},
        {"<n number=\"99999999999\">u</n>", true, 2147483647u, "u"},
        {"<n number=\"-99999999999\">u</n>", true, 2147483648u, "u"},
        {"<n number=\"\">u</n>", true, 0, "u"},
        {"<n num=\"12\">u</n>", false, 0, nullptr},
        {"<n number=\"12\"><a>u</a></n>", false, 0, nullptr},
        {"<n number=\"12\"><!-- c -->u</n>", false, 0, nullptr},
        {"<n number=\"12\"/>", false, 0, nullptr},
        {"just text", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        UpdateNotice notice{99, "unchanged"};
        ASSERT_EQ(ParseUpdateNotice(c.reply, notice), c.ok);
        if (c.ok) {
            EXPECT_EQ(notice.number, c.number);
            EXPECT_EQ(notice.url, c.url);
        }
    }
}

// Parses on a thread with a 1 MiB stack, the size a host's threads usually get.
bool ParseOnSmallStack(const std::string& text, UpdateNotice& notice) {
    struct Job {
        const std::string* text;
        UpdateNotice* notice;
        bool ok;
    } job{&text, &notice, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            Job* j = static_cast<Job*>(p);
            j->ok = ParseUpdateNotice(*j->text, *j->notice);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(started, 0);
    if (started == 0) {
        pthread_join(thread, nullptr);
    }
    return job.ok;
}

TEST(UpdateNotice, DeeplyNestedRepliesAreRefusedWithoutExhaustingTheStack) {
    // Within the reply cap, each nesting level costs the parser stack: a reply of
    // nested elements is no notice and must not bring the thread down.
    struct Case {
        const char* what;
        std::string reply;
    };
    std::string nested = "<n number=\"5\">";
    while (nested.size() + 3 <= UPDATE_REPLY_LIMIT) {
        nested += "<a>";
    }
    std::string trailing = "<n number=\"5\">http://h/p</n>";
    while (trailing.size() + 3 <= UPDATE_REPLY_LIMIT) {
        trailing += "<a>";
    }
    const Case cases[] = {{"nested inside the root", nested}, {"nested after the root", trailing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateNotice notice{99, "unchanged"};
        EXPECT_FALSE(ParseOnSmallStack(c.reply, notice));
    }
    UpdateNotice notice{99, "unchanged"};
    ASSERT_TRUE(ParseOnSmallStack("<?xml version=\"1.0\"?><!-- n --><n number=\"3\">http://h/p</n>", notice));
    EXPECT_EQ(notice.number, 3u);
}

TEST(UpdateNotice, OpensOnlyPrintableHttpAddressesOnTheServersHost) {
    struct Case {
        const char* url;
        bool safe;
    };
    const std::string longest = "http://korvane.test/" + std::string(UPDATE_URL_LIMIT - 20, 'a');
    const Case cases[] = {
        {"http://korvane.test/news/12.html", true},
        {"https://korvane.test/news?id=12#top", true},
        {"HTTP://KORVANE.TEST:8080/x", true},
        {"http://korvane.test", true},
        {longest.c_str(), true},
        {"file:///c:/windows/system32/calc.exe", false},
        {"\\\\korvane.test\\share\\x.exe", false},
        {"http://other.test/news", false},
        {"http://korvane.test.other.test/", false},
        {"http://user:secret@korvane.test/", false},
        {"http://korvane.test@other.test/", false},
        {"http://korvane.test\\@other.test/", false},
        {"http://korvane.test/a b", false},
        {"http://korvane.test/\x01", false},
        {"http://korvane.test/\xC3\xA9", false},
        {"http://korvane.test:0/", false},
        {"http://korvane.test:65536/", false},
        {"http://korvane.test:/", false},
        {"javascript:alert(1)", false},
        {"korvane.test/news", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeNoticeUrl(c.url, "korvane.test"), c.safe) << c.url;
    }
    EXPECT_FALSE(IsSafeNoticeUrl(longest + "a", "korvane.test"));
    EXPECT_EQ(UrlHost("http://Korvane.test:81/x"), "Korvane.test");
    EXPECT_EQ(UrlHost("ftp://korvane.test/"), "");
}

TEST(UpdateNotice, ANewerNumberIsRecordedAndOpenedOnce) {
    struct Case {
        const char* what;
        bool stored;
        uint32_t shown;
        const char* number;
        bool opens;
        uint32_t after;
    };
    const Case cases[] = {
        {"nothing shown yet", false, 0, "12", true, 12},
        {"same number", true, 12, "12", false, 12},
        {"older number", true, 12, "11", false, 12},
        {"newer number", true, 12, "13", true, 13},
        {"minus one is the largest", true, 12, "-1", true, 4294967295u},
        {"nothing beats minus one", true, 4294967295u, "2000000000", false, 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey key;
        OpenedAddresses opened;
        const UpdateCheckSettings settings = opened.SettingsFor("http://korvane.test:8080", key.Subkey());
        const RegistrySettings values(HKEY_CURRENT_USER, key.Subkey());
        if (c.stored) {
            ASSERT_TRUE(values.SetDword("update_notice", c.shown));
        }
        const std::string reply =
            std::string("<notice number=\"") + c.number + "\">http://korvane.test/n</notice>";
        EXPECT_EQ(ShowUpdateNotice(reply, settings), c.opens);
        EXPECT_EQ(values.GetDword("update_notice", 0), c.after);
        EXPECT_FALSE(ShowUpdateNotice(reply, settings)) << "a rerun opens nothing";
        EXPECT_EQ(opened.Urls(), c.opens ? std::vector<std::string>{"http://korvane.test/n"}
                                       : std::vector<std::string>{});
    }
}

TEST(UpdateNotice, AnAddressElsewhereChangesNothing) {
    ScratchKey key;
    OpenedAddresses opened;
    const UpdateCheckSettings settings = opened.SettingsFor("http://korvane.test", key.Subkey());
    EXPECT_FALSE(ShowUpdateNotice("<n number=\"5\">file:///c:/x.exe</n>", settings));
    EXPECT_FALSE(ShowUpdateNotice("<n number=\"5\">http://evil.test/</n>", settings));
    EXPECT_TRUE(opened.Urls().empty());
    uint32_t shown = 0;
    EXPECT_FALSE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "update_notice", shown));
}

TEST(UpdateNotice, AFailedRegistryWriteOpensNothing) {
    OpenedAddresses opened;
    UpdateCheckSettings settings = opened.SettingsFor("http://korvane.test", "Software\\Korvane\\Test");
    // A root that is no predefined key: reading fails (every notice is new) and so does writing.
    settings.root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000100u));
    EXPECT_FALSE(ShowUpdateNotice("<n number=\"5\">http://korvane.test/n</n>", settings));
    EXPECT_TRUE(opened.Urls().empty());
}

}  // namespace
