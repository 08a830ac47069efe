/*
 * Answers the start-minimized question from the current user's registry key.
 */
#include "editor/editor_dialog.h"

#include "settings/registry_settings.h"

bool ReadStartMinimizedSetting() {
    return RegistrySettings(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY).GetBool(MINIMIZED_VALUE, true);
}
