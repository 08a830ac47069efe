// The compiled help file, read back with libchm's tools: every help topic the editor
// opens by number leads to its own page inside the file, the file names no folder of
// the machine it was built on, and its pages, contents and links fit together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/screen_kit.h"

namespace {

// The tests run in the build tree, where the build compiles the help file.
const char* const HELP_FILE = "KvMirel.chm";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

uint32_t Word(const std::string& data, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(data[at + i]);
    return v;
}

uint16_t Half(const std::string& data, size_t at) { return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8); }

class HelpFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::ifstream(HELP_FILE).good()) << HELP_FILE << " is missing from the build tree";
        char pattern[] = "/tmp/kvhelpXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override {
        if (!scratch_.empty()) std::system(("rm -rf " + Quote(scratch_)).c_str());
    }

    // One entry of the file ("/#IVB", "/main.html"); fails the test when it is absent.
    std::string Entry(const std::string& name) {
        const std::string out = scratch_ + "/entry";
        std::remove(out.c_str());
        Capture("test_chmLib " + Quote(HELP_FILE) + " " + Quote(name) + " " + Quote(out) + " 2>&1");
        std::ifstream in(out, std::ios::binary);
        EXPECT_TRUE(in.good()) << "no entry " << name;
        return ReadFile(out);
    }

    // The names of every file and special file in the help file.
    std::set<std::string> Names() {
        std::set<std::string> names;
        std::istringstream lines(Capture("enum_chmLib " + Quote(HELP_FILE)));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find(" file\t") == std::string::npos) continue;
            names.insert(line.substr(line.rfind('\t') + 1));
        }
        return names;
    }

    // The context map: topic number to the name #STRINGS gives it.
    std::map<uint32_t, std::string> ContextMap() {
        const std::string ivb = Entry("/#IVB");
        const std::string strings = Entry("/#STRINGS");
        std::map<uint32_t, std::string> map;
        EXPECT_GE(ivb.size(), 4u);
        if (ivb.size() < 4) return map;
        const uint32_t bytes = Word(ivb, 0);
        EXPECT_EQ(bytes, ivb.size() - 4) << "the map's length word";
        EXPECT_EQ(bytes % 8, 0u);
        for (size_t at = 4; at + 8 <= ivb.size(); at += 8) {
            const uint32_t id = Word(ivb, at), offset = Word(ivb, at + 4);
            EXPECT_LT(offset, strings.size()) << "topic " << id;
            if (offset >= strings.size()) continue;
            EXPECT_EQ(map.count(id), 0u) << "topic " << id << " mapped twice";
            map[id] = std::string(strings.c_str() + offset);
        }
        return map;
    }

    std::string scratch_;
};

std::string Title(const std::string& page) {
    std::smatch m;
    return std::regex_search(page, m, std::regex("<title>([^<]*)</title>")) ? m[1].str() : std::string();
}

// Every topic the editor opens, with the page and title written for it.
const struct Topic {
    uint32_t id;
    const char* page;
    const char* title;
} TOPICS[] = {
    {HELP_CONTEXT_MAIN, "/main.html", "Korvane Mirel"},
    {HELP_CONTEXT_QUICKSTART, "/quickstart.html", "QuickStart"},
    {HELP_CONTEXT_EQUALIZER, "/equalizer.html", "Valve Equalizer"},
    {HELP_CONTEXT_ROOM, "/room.html", "Room"},
    {HELP_CONTEXT_SATURATION, "/saturation.html", "Tube Amp: Tube Saturation"},
    {HELP_CONTEXT_LIMITER, "/limiter.html", "Tube Amp: Tube Limiter"},
    {HELP_CONTEXT_BASS_SIMPLE, "/bass_simple.html", "Tube Amp: Bass Compression"},
    {HELP_CONTEXT_BASS_ADVANCED, "/bass_advanced.html", "Tube Amp: Bass Compression, advanced"},
    {HELP_CONTEXT_PRESETS, "/presets.html", "Presets"},
    {HELP_CONTEXT_PRESET_ASSIGN, "/preset_assign.html", "Assigning presets to songs"},
    {HELP_CONTEXT_BIT_DEPTH, "/bit_depth.html", "Changing the bit depth"},
};

TEST_F(HelpFile, EveryTopicNumberOpensItsOwnPage) {
    const std::map<uint32_t, std::string> map = ContextMap();
    const std::set<std::string> names = Names();
    EXPECT_EQ(map.size(), std::size(TOPICS)) << "the map holds exactly the editor's topics";
    for (const Topic& t : TOPICS) {
        SCOPED_TRACE("topic " + std::to_string(t.id));
        ASSERT_EQ(map.count(t.id), 1u);
        EXPECT_EQ(map.at(t.id), t.page);
        EXPECT_EQ(names.count(t.page), 1u) << "the topic's page is in the file";
        EXPECT_EQ(Title(Entry(t.page)), t.title);
    }
}

TEST_F(HelpFile, NamesNoFolderOfTheBuildMachine) {
    // Topics are names at the file's root: a folder in front ("/work/.../main.html")
    // is a page that no viewer finds.
    const std::string strings = Entry("/#STRINGS");
    for (size_t at = 0; at < strings.size(); at += std::strlen(strings.c_str() + at) + 1) {
        const std::string s(strings.c_str() + at);
        if (s.empty()) continue;
        EXPECT_EQ(s.rfind('/'), 0u) << "#STRINGS holds " << s;
    }
    // Nor does any other part of the file name the build's folders.
    std::vector<std::string> folders = {"/tmp/", "help-root-"};
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) folders.push_back(cwd);
    const std::string self = __FILE__;
    const size_t tests = self.rfind("/tests/resources/");
    if (!self.empty() && self[0] == '/' && tests != std::string::npos) folders.push_back(self.substr(0, tests));
    const std::string dir = scratch_ + "/all";
    Capture("extract_chmLib " + Quote(HELP_FILE) + " " + Quote(dir) + " 2>&1");
    int files = 0;
    for (const std::string& name : Names()) {
        if (name.find("::") == 0) continue;
        const std::string data = ReadFile(dir + name);
        ++files;
        for (const std::string& folder : folders) {
            EXPECT_EQ(data.find(folder), std::string::npos) << name << " names " << folder;
        }
    }
    EXPECT_GT(files, int(std::size(TOPICS))) << "the pages and special files were extracted";
}

TEST_F(HelpFile, OpensOnTheMainPageWithContentsAndLinksThatResolve) {
    // #SYSTEM: a version word, then records {u16 code, u16 length, data}.
    const std::string system = Entry("/#SYSTEM");
    std::map<uint16_t, std::string> records;
    for (size_t at = 4; at + 4 <= system.size();) {
        const uint16_t code = Half(system, at), length = Half(system, at + 2);
        records[code] = system.substr(at + 4, length);
        at += 4 + length;
    }
    EXPECT_STREQ(records[2].c_str(), "main.html") << "default topic";
    EXPECT_STREQ(records[3].c_str(), "Korvane Mirel Help") << "title";
    const std::string contentsName = records[0].c_str();
    ASSERT_FALSE(contentsName.empty()) << "a contents file";

    // The contents list every topic's page, and every page's links lead into the file.
    const std::set<std::string> names = Names();
    const std::string contents = Entry("/" + contentsName);
    for (const Topic& t : TOPICS) {
        EXPECT_NE(contents.find(std::string("value=\"") + (t.page + 1) + "\""), std::string::npos)
            << t.page << " is in the contents";
    }
    const std::regex link("(?:href|value)=\"([A-Za-z0-9_]+\\.(?:html|css))\"");
    for (const std::string& name : names) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
        const std::string page = Entry(name);
        int links = 0;
        for (std::sregex_iterator i(page.begin(), page.end(), link), end; i != end; ++i, ++links) {
            EXPECT_EQ(names.count("/" + (*i)[1].str()), 1u) << name << " links to " << (*i)[1];
        }
        EXPECT_GT(links, 0) << name << " leads nowhere";
    }
}

}  // namespace
