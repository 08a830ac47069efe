// The native tree has no network client and no browser: the check never starts.
#include "settings/update_check.h"

void OpenInBrowser(const std::string&, void*) {}

void RunUpdateCheck(const UpdateCheckSettings&) {}

bool StartUpdateCheck(const UpdateCheckSettings&) { return false; }
