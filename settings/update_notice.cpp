/*
 * Turns the text of an update reply into at most one opened web address. ShowUpdateNotice parses
 * the XML into a number and an address, checks the address against the configured server's host,
 * and compares the number with the one stored in the registry. Only a higher number is stored and
 * then handed to the settings' open callback. A failure at any step ends the run without opening
 * anything.
 */
#include "settings/update_notice.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "settings/registry_settings.h"

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithNoCase(a, b.c_str());
}

// The authority of an http or https address (between "//" and the path, query or
// fragment), or false for another scheme.
bool UrlAuthority(const std::string& url, std::string& authority) {
    size_t start;
    if (StartsWithNoCase(url, "http://")) {
        start = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        start = 8;
    } else {
        return false;
    }
    const size_t end = url.find_first_of("/?#\\", start);
    authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

}  // namespace

// Reads a signed decimal, stops at the first other character and saturates at the int32 limits.
// Text without digits gives 0, "4294967295" gives 2147483647, and "-1" wraps to 4294967295 in the
// unsigned result.
uint32_t ParseNoticeNumber(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps the next multiplication far inside int64, however long
        // the digit string is.
        if (value > limit) {
            value = limit;
        }
        ++p;
    }
    const int32_t number = static_cast<int32_t>(negative ? -value : value);
    return static_cast<uint32_t>(number);
}

bool ParseUpdateNotice(const std::string& text, UpdateNotice& notice) {
    // Deep nesting would exhaust the thread's stack inside the parser.
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '<')) > UPDATE_MARKUP_LIMIT) {
        return false;
    }
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr) {
        return false;
    }
    const char* number = root->Attribute("number");
    if (number == nullptr) {
        return false;
    }
    const TiXmlNode* child = root->FirstChild();
    // The address must be the root's first child; an element or comment before it refuses the
    // notice. The output is filled only after every check has passed.
    if (child == nullptr || child->Type() != TiXmlNode::TINYXML_TEXT) {
        return false;
    }
    notice.number = ParseNoticeNumber(number);
    notice.url = child->Value();
    return true;
}

// Gives an empty string for other schemes, which IsSafeNoticeUrl refuses as a host.
std::string UrlHost(const std::string& url) {
    std::string authority;
    if (!UrlAuthority(url, authority)) {
        return "";
    }
    return authority.substr(0, authority.find(':'));
}

bool IsSafeNoticeUrl(const std::string& url, const std::string& host) {
    if (url.empty() || url.size() > UPDATE_URL_LIMIT || host.empty()) {
        return false;
    }
    for (char c : url) {
        // Printable, no blanks, and no backslash that a browser might read as a slash.
        if (c < 0x21 || c > 0x7E || c == '\\') {
            return false;
        }
    }
    std::string authority;
    if (!UrlAuthority(url, authority) || authority.find('@') != std::string::npos) {
        return false;
    }
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        // The length and digit tests come first so that std::stoul can neither throw nor overflow.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(port) == 0 || std::stoul(port) > 65535) {
            return false;
        }
    }
    // Without a colon, substr takes the whole authority. The host must match in full, so a
    // subdomain is refused.
    return EqualNoCase(authority.substr(0, colon), host);
}

bool ReadRegNumber(HKEY root, const std::string& subkey, const std::string& name, uint32_t& out) {
    const RegistryKey key = RegistryKey::OpenForRead(root, subkey);
    uint8_t bytes[4] = {};
    uint32_t type = 0;
    uint32_t size = sizeof bytes;
    if (!key.Query(name, &type, bytes, &size)) {
        return false;
    }
    // The lowest byte comes first: 01 02 00 00 gives 513. The type is not examined.
    out = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
          uint32_t(bytes[3]) << 24;
    return true;
}

bool SetUpdateRegistryDword(const std::string& name, uint32_t value) {
    return WriteRegDword(HKEY_CURRENT_USER, UPDATE_REGISTRY_KEY, name, value);
}

bool GetUpdateRegistryDword(const std::string& name, uint32_t& out) {
    return ReadRegDword(HKEY_CURRENT_USER, UPDATE_REGISTRY_KEY, name, out);
}

bool ShowUpdateNotice(const std::string& text, const UpdateCheckSettings& settings) {
    UpdateNotice notice;
    if (!ParseUpdateNotice(text, notice)) {
        return false;
    }
    // The reply comes over the network: only an address on our own server is opened,
    // and a notice with any other address changes nothing.
    if (!IsSafeNoticeUrl(notice.url, UrlHost(settings.server))) {
        return false;
    }
    uint32_t shown = 0;
    // An unreadable value counts as nothing shown yet; an equal number counts as already shown.
    if (ReadRegNumber(settings.root, settings.subkey, UPDATE_NOTICE_VALUE, shown) &&
        shown >= notice.number) {
        return false;
    }
    // Stored before opening, so a notice that cannot be recorded is not opened again at every
    // check.
    if (!WriteRegDword(settings.root, settings.subkey, UPDATE_NOTICE_VALUE, notice.number)) {
        return false;
    }
    settings.open(notice.url, settings.openContext);
    return true;
}
