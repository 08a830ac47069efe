#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/registry_settings.h"
#include "settings/update_check.h"
#include "tests/settings/opened_addresses.h"
#include "tests/settings/settings_test_files.h"

namespace {

using settings_test::OpenedAddresses;
using settings_test::ScratchKey;

// An HTTP server on a free loopback port inside the test: it answers every request
// with one canned reply and closes the connection, recording each request line.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string reply) : reply_(std::move(reply)) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        for (;;) {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return;
            }
            std::string request;
            char chunk[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                request.append(chunk, got);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request.substr(0, request.find("\r\n")));
            }
            send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    std::string reply_;
    SOCKET listener_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

std::string Reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Notice(uint32_t number, const std::string& url) {
    return "<notice number=\"" + std::to_string(number) + "\">" + url + "</notice>";
}

std::string Repeated(const std::string& part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += part;
    }
    return out;
}

const char* REQUEST_LINE = "GET /updates/page.asp?app=wa3mrd HTTP/1.1";

TEST(UpdateCheck, ANewNoticeIsFetchedOnceAndOpenedOnce) {
    ScratchKey key;
    OpenedAddresses opened;
    const std::string url = "http://127.0.0.1/news/13.html";
    LoopbackServer server(Reply(Notice(13, url)));
    const UpdateCheckSettings settings = opened.SettingsFor(server.Address(), key.Subkey());
    ASSERT_TRUE(RegistrySettings(HKEY_CURRENT_USER, key.Subkey()).SetDword("update_notice", 12));

    RunUpdateCheck(settings);
    EXPECT_EQ(server.Requests(), std::vector<std::string>{REQUEST_LINE});
    EXPECT_EQ(opened.Urls(), std::vector<std::string>{url});
    EXPECT_EQ(RegistrySettings(HKEY_CURRENT_USER, key.Subkey()).GetDword("update_notice", 0), 13u);

    RunUpdateCheck(settings);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(opened.Urls().size(), 1u) << "a rerun opens nothing";
}

TEST(UpdateCheck, StartRunsOnItsOwnThreadUnlessTheNetworkIsOff) {
    ScratchKey key;
    OpenedAddresses opened;
    LoopbackServer server(Reply(Notice(1, "http://127.0.0.1/n")));
    const UpdateCheckSettings settings = opened.SettingsFor(server.Address(), key.Subkey());

    key.SetRaw("network_off", REG_DWORD, "\1\0\0\0", 4);
    EXPECT_FALSE(StartUpdateCheck(settings));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(server.Requests().empty());

    key.SetRaw("network_off", REG_DWORD, "\0\0\0\0", 4);
    ASSERT_TRUE(StartUpdateCheck(settings));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (opened.Count() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(opened.Count(), 1);
    EXPECT_EQ(server.Requests(), std::vector<std::string>{REQUEST_LINE});
}

TEST(UpdateCheck, HostileRepliesOpenNothing) {
    const std::string good = Notice(7, "http://127.0.0.1/n");
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"file address", Reply(Notice(7, "file:///c:/windows/notepad.exe"))},
        {"UNC address", Reply(Notice(7, "\\\\127.0.0.1\\share\\x.exe"))},
        {"another host", Reply(Notice(7, "http://evil.test/n"))},
        {"credentials", Reply(Notice(7, "http://a:b@127.0.0.1/n"))},
        {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + good},
        {"length past the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 70000\r\n\r\n" + good},
        {"length that wraps", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 4294967295\r\n\r\n" + good},
        {"malformed XML", Reply("<notice number=\"7\" http://127.0.0.1/n")},
        {"element first", Reply("<notice number=\"7\"><a/>http://127.0.0.1/n</notice>")},
        {"no number", Reply("<notice>http://127.0.0.1/n</notice>")},
        {"binary junk", Reply(std::string("\0\xFF<\x01>", 5))},
        {"deep nesting", Reply("<notice number=\"7\">" + Repeated("<a>", 21000))},
        {"garbage status", "BLAH\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey key;
        OpenedAddresses opened;
        LoopbackServer server(c.reply);
        RunUpdateCheck(opened.SettingsFor(server.Address(), key.Subkey()));
        EXPECT_TRUE(opened.Urls().empty());
        uint32_t shown = 0;
        EXPECT_FALSE(ReadRegNumber(HKEY_CURRENT_USER, key.Subkey(), "update_notice", shown));
    }
}

TEST(UpdateCheck, AClosedPortEndsQuietly) {
    ScratchKey key;
    OpenedAddresses opened;
    std::string address;
    {
        LoopbackServer gone("");
        address = gone.Address();
    }
    RunUpdateCheck(opened.SettingsFor(address, key.Subkey()));
    EXPECT_TRUE(opened.Urls().empty());
}

}  // namespace
