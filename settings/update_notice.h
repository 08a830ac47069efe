// The update notice: a small XML reply from the maker's web server carrying a notice
// number and a web address. A notice newer than the last one shown is recorded in the
// registry and its address opened in the default browser. Every failure is silent.
#pragma once

#include <cstdint>
#include <string>

#include "settings/registry_key.h"

#ifndef KV_UPDATE_SERVER
#define KV_UPDATE_SERVER "http://www.korvane.com"
#endif

constexpr const char* UPDATE_NOTICE_PATH = "/updates/page.asp?app=wa3mrd";
constexpr const char* UPDATE_REGISTRY_KEY = "SOFTWARE\\Korvane\\Mirel\\Velmora";
constexpr const char* UPDATE_NOTICE_VALUE = "update_notice";
constexpr const char* NETWORK_OFF_VALUE = "network_off";
constexpr uint32_t UPDATE_REPLY_LIMIT = 64 * 1024;  // longer replies are not read
constexpr size_t UPDATE_URL_LIMIT = 2048;          // longer addresses are not opened
constexpr uint32_t UPDATE_TIMEOUT_MS = 15000;       // connect, send and receive
// A notice is one element with a text child; the parser recurses once per nesting
// level, so a reply with more markup than this is refused before it is parsed.
constexpr size_t UPDATE_MARKUP_LIMIT = 64;          // '<' characters

struct UpdateNotice {
    uint32_t number;
    std::string url;
};

// Opens a notice's address; the default hands it to the shell's "open".
typedef void (*NoticeOpener)(const std::string& url, void* context);
void OpenInBrowser(const std::string& url, void* context);

struct UpdateCheckSettings {
    // Scheme, host and optional port of the maker's server; a notice may only send the
    // browser to this host.
    std::string server = KV_UPDATE_SERVER;
    HKEY root = HKEY_CURRENT_USER;
    std::string subkey = UPDATE_REGISTRY_KEY;
    NoticeOpener open = OpenInBrowser;
    void* openContext = nullptr;
};

// The reply's root element carries a decimal "number" attribute and its first child
// is a text node with the address. Replies with more markup than UPDATE_MARKUP_LIMIT
// are refused unparsed.
bool ParseUpdateNotice(const std::string& text, UpdateNotice& notice);
// Reads a number as the C library's atol does with a 32-bit long: leading blanks and a
// sign, digits up to the first other character, 0 without digits, clamped on overflow.
uint32_t ParseNoticeNumber(const char* text);
// The host of an http or https address, or "" when the address has none.
std::string UrlHost(const std::string& url);
// True for a printable http or https address of bounded length on the given host,
// without credentials.
bool IsSafeNoticeUrl(const std::string& url, const std::string& host);

// A value of any type of up to four bytes, read as a little-endian number.
bool ReadRegNumber(HKEY root, const std::string& subkey, const std::string& name, uint32_t& out);
bool SetUpdateRegistryDword(const std::string& name, uint32_t value);
bool GetUpdateRegistryDword(const std::string& name, uint32_t& out);

// Parses the reply and, for a new notice with a safe address, records its number and
// opens the address. Returns whether it opened.
bool ShowUpdateNotice(const std::string& text, const UpdateCheckSettings& settings);
