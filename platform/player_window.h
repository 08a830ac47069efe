// The host player's main window ("Winamp v1.x") and the three playlist requests it
// answers within the player's own process: the entry count, an entry's path and an
// entry's title. On Windows these are FindWindowA, IsWindow with the owning process,
// and SendMessageA; natively a scripted fake playlist answers.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32_types.h"

constexpr LPARAM PLAYER_GET_LIST_LENGTH = 124;
constexpr LPARAM PLAYER_GET_ENTRY_FILE = 211;
constexpr LPARAM PLAYER_GET_ENTRY_TITLE = 212;
// The longest path or title read from the player's answer.
constexpr size_t PLAYER_STRING_LIMIT = 4096;

// FindWindowA ("Winamp v1.x", no title), or null.
HWND FindPlayerWindow();
// The window still exists and belongs to this process, so that its answers are
// pointers into our own memory.
bool IsPlayerWindowOurs(HWND window);
// SendMessageA (window, WM_USER, wParam, lParam).
LRESULT PlayerRequest(HWND window, WPARAM wParam, LPARAM lParam);
// The zero-terminated string an answer points to, at most limit bytes of it; false for
// a null answer.
bool ReadPlayerString(LRESULT answer, size_t limit, std::string* out);

#ifndef _WIN32
#include <vector>

// The native playlist: a window handle, whether it counts as ours, the entries, and
// knobs for a negative length and a null answer.
struct PlayerFake {
    struct Entry {
        std::string path;
        std::string title;
    };
    HWND window = nullptr;      // what FindPlayerWindow answers
    bool ours = true;           // IsPlayerWindowOurs of that window
    std::vector<Entry> entries;
    int lengthOverride = 0;     // answered instead of the size when negative
    int nullFrom = -1;          // entries from this index on answer null
    int finds = 0;              // FindPlayerWindow calls
    int requests = 0;

    void Reset() { *this = PlayerFake(); }
};
PlayerFake& ThePlayerFake();
#endif
