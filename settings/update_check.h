// The background update check: one short-lived thread per plug-in creation that asks
// the maker's server for the update notice and shows it when it is new.
#pragma once

#include "settings/update_notice.h"

// Called from the plug-in's creation on the host's thread. Returns at once: false when
// "network_off" is set (or the thread could not start), true when a check is running.
// The thread copies the settings and keeps the library loaded until it ends.
bool StartUpdateCheck(const UpdateCheckSettings& settings = UpdateCheckSettings());

// What the thread does: the request, the reply and the notice, on the calling thread.
void RunUpdateCheck(const UpdateCheckSettings& settings);
