#include "settings/update_check.h"

#include <wininet.h>
#include <shellapi.h>

#include <memory>
#include <vector>

namespace {

// Owns one WinINet handle and closes it with its close function.
class InternetHandleHolder {
public:
    InternetHandleHolder() = default;
    InternetHandleHolder(const InternetHandleHolder&) = delete;
    InternetHandleHolder& operator=(const InternetHandleHolder&) = delete;
    ~InternetHandleHolder() { Release(); }

    void Hold(HINTERNET handle, BOOL(WINAPI* close)(HINTERNET)) {
        Release();
        handle_ = handle;
        close_ = close;
        owns_ = handle != nullptr;
    }
    void Release() {
        if (owns_) {
            close_(handle_);
        }
        handle_ = nullptr;
        owns_ = false;
    }
    HINTERNET Get() const { return handle_; }

private:
    BOOL(WINAPI* close_)(HINTERNET) = nullptr;
    HINTERNET handle_ = nullptr;
    bool owns_ = false;
};

class UpdateCheck {
public:
    explicit UpdateCheck(const UpdateCheckSettings& settings) : settings_(settings) {}
    ~UpdateCheck() {
        url_.Release();
        internet_.Release();
    }

    void Run() {
        internet_.Hold(InternetOpenA("Korvane", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
                       InternetCloseHandle);
        if (internet_.Get() == nullptr) {
            return;
        }
        // A server that stops answering must not keep the thread forever.
        DWORD timeout = UPDATE_TIMEOUT_MS;
        InternetSetOptionA(internet_.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
        InternetSetOptionA(internet_.Get(), INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
        InternetSetOptionA(internet_.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
        const std::string address = settings_.server + UPDATE_NOTICE_PATH;
        url_.Hold(InternetOpenUrlA(internet_.Get(), address.c_str(), nullptr, 0,
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                       INTERNET_FLAG_PRAGMA_NOCACHE,
                                   reinterpret_cast<DWORD_PTR>(this)),
                  InternetCloseHandle);
        if (url_.Get() == nullptr) {
            return;
        }
        ReadReply();
    }

private:
    void ReadReply() {
        DWORD length = 0;
        DWORD size = sizeof length;
        if (!HttpQueryInfoA(url_.Get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                            &length, &size, nullptr)) {
            return;
        }
        // A notice is a few hundred bytes; a longer reply is not ours to read.
        if (length > UPDATE_REPLY_LIMIT) {
            return;
        }
        std::vector<char> buffer(length + 1, 0);
        DWORD total = 0;
        DWORD got = 0;
        do {
            got = 0;
            if (!InternetReadFile(url_.Get(), buffer.data() + total, length - total, &got)) {
                return;
            }
            total += got;
        } while (got > 0 && total < length);
        buffer[length] = 0;
        ShowUpdateNotice(std::string(buffer.data()), settings_);
    }

    const UpdateCheckSettings& settings_;
    InternetHandleHolder internet_;
    InternetHandleHolder url_;
};

struct ThreadStart {
    UpdateCheckSettings settings;
    HMODULE module;  // held by the thread, or null inside an executable
};

DWORD WINAPI UpdateCheckThread(LPVOID parameter) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    try {
        RunUpdateCheck(start->settings);
    } catch (...) {
        // The check is silent, and nothing may leave a thread function.
    }
    const HMODULE module = start->module;
    start.reset();
    if (module != nullptr) {
        FreeLibraryAndExitThread(module, 0);
    }
    return 0;
}

}  // namespace

void OpenInBrowser(const std::string& url, void*) {
    ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void RunUpdateCheck(const UpdateCheckSettings& settings) {
    UpdateCheck check(settings);
    check.Run();
}

bool StartUpdateCheck(const UpdateCheckSettings& settings) {
    uint32_t off = 0;
    if (ReadRegNumber(settings.root, settings.subkey, NETWORK_OFF_VALUE, off) && off != 0) {
        return false;
    }
    std::unique_ptr<ThreadStart> start(new ThreadStart{settings, nullptr});
    // A reference to the library that holds this code, so that an unload while the
    // request still waits on the network cannot pull the code from under the thread.
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&UpdateCheckThread), &module) &&
        module == GetModuleHandleA(nullptr)) {
        FreeLibrary(module);  // an executable stays loaded anyway
        module = nullptr;
    }
    start->module = module;
    HANDLE thread = CreateThread(nullptr, 0, UpdateCheckThread, start.get(), 0, nullptr);
    if (thread == nullptr) {
        if (module != nullptr) {
            FreeLibrary(module);
        }
        return false;
    }
    start.release();
    CloseHandle(thread);
    return true;
}
