/*
 * Plays the player's window from one process-wide scripted playlist. String answers point into the
 * fake's own entries, so they must be read before the playlist is changed or reset.
 */
#include "platform/player_window.h"

PlayerFake& ThePlayerFake() {
    static PlayerFake fake;
    return fake;
}

HWND FindPlayerWindow() {
    ThePlayerFake().finds++;
    return ThePlayerFake().window;
}

bool IsPlayerWindowOurs(HWND window) {
    return window != nullptr && window == ThePlayerFake().window && ThePlayerFake().ours;
}

LRESULT PlayerRequest(HWND window, WPARAM wParam, LPARAM lParam) {
    PlayerFake& fake = ThePlayerFake();
    // Counted before the window is checked, so requests to a wrong window count as well.
    fake.requests++;
    if (window == nullptr || window != fake.window) {
        return 0;
    }
    if (lParam == PLAYER_GET_LIST_LENGTH) {
        return fake.lengthOverride < 0 ? fake.lengthOverride : LRESULT(fake.entries.size());
    }
    const size_t i = size_t(wParam);
    // With three entries and nullFrom 1, index 0 is answered while 1 and 2 give 0.
    if (i >= fake.entries.size() || (fake.nullFrom >= 0 && i >= size_t(fake.nullFrom))) {
        return 0;
    }
    if (lParam == PLAYER_GET_ENTRY_FILE) {
        return LRESULT(fake.entries[i].path.c_str());
    }
    if (lParam == PLAYER_GET_ENTRY_TITLE) {
        return LRESULT(fake.entries[i].title.c_str());
    }
    return 0;
}
