// Every plug-in made by these tests under Wine opens an editor (without its skins,
// except in a test that gives it the library's resources, as the editor fixture does
// and takes back when the test ends), which reads and writes the configuration file in
// the installation folder that the registry names, and so does the harness's library. The registry and that folder are shared by every
// test process of the Wine prefix, the editor tests among them, so each process of this
// executable holds the editor tests' lock for its whole run and points the
// installation folder at an empty folder of its own, emptied again before every test
// (one process may run many tests, shuffled or repeated): every plug-in starts from
// the default settings and nothing a test saves reaches another test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_folders_win32.h"

namespace {

// The private folder while the run holds it; empty before and after.
std::string g_folder;

class EmptyFolderBeforeEachTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        if (!g_folder.empty()) {
            RemoveFolderFiles(g_folder);
        }
    }
};

class PrivateInstallFolder : public testing::Environment {
public:
    void SetUp() override {
        lock_ = CreateMutexA(nullptr, FALSE, "KvEditorFixture");
        if (lock_ != nullptr) {
            WaitForSingleObject(lock_, 110000);
        }
        const std::string base = ExecutableFolder() + "host-tests\\";
        CreateDirectoryA(base.c_str(), nullptr);
        g_folder = base + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(g_folder.c_str(), nullptr);
        RemoveFolderFiles(g_folder);
        ASSERT_TRUE(SetInstallFolderValue(&g_folder));
    }
    void TearDown() override {
        SetInstallFolderValue(nullptr);
        RemoveFolderFiles(g_folder);
        RemoveDirectoryA(g_folder.c_str());
        g_folder.clear();
        if (lock_ != nullptr) {
            ReleaseMutex(lock_);
            CloseHandle(lock_);
        }
    }

private:
    HANDLE lock_ = nullptr;
};

testing::Environment* const privateInstallFolder = testing::AddGlobalTestEnvironment(new PrivateInstallFolder);
const bool emptyFolderBeforeEachTest = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new EmptyFolderBeforeEachTest);
    return true;
}();

}  // namespace
