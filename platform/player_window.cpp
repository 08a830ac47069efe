/*
 * Copies the text behind a player's answer into a string of our own; a null answer leaves out
 * unchanged.
 */
#include "platform/player_window.h"

#include <cstring>

bool ReadPlayerString(LRESULT answer, size_t limit, std::string* out) {
    if (answer == 0) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(answer);
    out->assign(text, strnlen(text, limit));
    return true;
}
