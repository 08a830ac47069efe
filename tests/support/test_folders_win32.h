// Folders of the Wine tests: the test executable's own folder (the build tree),
// emptying a scratch folder of its files, and the installer's value that names the
// installation folder.
#pragma once

#include <windows.h>

#include <string>

#include "settings/registry_settings.h"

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

// Points the installer's "Inno Setup: App Path" value at folder, or removes the value
// for null. True when the registry took it.
inline bool SetInstallFolderValue(const std::string* folder) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_REGISTRY_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG r = folder != nullptr
                       ? RegSetValueExA(key, APP_PATH_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                                        DWORD(folder->size() + 1))
                       : RegDeleteValueA(key, APP_PATH_VALUE);
    RegCloseKey(key);
    return r == ERROR_SUCCESS || (folder == nullptr && r == ERROR_FILE_NOT_FOUND);
}

// The installer's value, when there is one.
inline bool ReadInstallFolderValue(std::string* folder) {
    char value[MAX_PATH] = {};
    DWORD size = sizeof(value) - 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_REGISTRY_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    const LONG r = RegQueryValueExA(key, APP_PATH_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) {
        return false;
    }
    *folder = value;
    return true;
}
