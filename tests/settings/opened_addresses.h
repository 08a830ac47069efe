// Stands in for the browser in the update notice tests: records every address that a
// notice opens, from whichever thread opens it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "settings/update_notice.h"

namespace settings_test {

class OpenedAddresses {
public:
    std::vector<std::string> Urls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return urls_;
    }
    int Count() const { return count_.load(); }

    // Settings that talk to server, keep their registry values under subkey and open
    // addresses into this record.
    UpdateCheckSettings SettingsFor(const std::string& server, const std::string& subkey) {
        UpdateCheckSettings s;
        s.server = server;
        s.subkey = subkey;
        s.open = Record;
        s.openContext = this;
        return s;
    }

private:
    static void Record(const std::string& url, void* context) {
        auto* self = static_cast<OpenedAddresses*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->urls_.push_back(url);
        self->count_++;
    }

    std::mutex mutex_;
    std::vector<std::string> urls_;
    std::atomic<int> count_{0};
};

}  // namespace settings_test
