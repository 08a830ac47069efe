// Folders of the Wine tests: the test executable's own folder (the build tree), and
// emptying a scratch folder of its files.
#pragma once

#include <windows.h>

#include <string>

// The folder of the running executable, with its separator.
inline std::string ExecutableFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string s(path);
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".\\") : s.substr(0, cut + 1);
}

// Deletes the folder's files (not its subfolders).
inline void RemoveFolderFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(h, &found));
    FindClose(h);
}
