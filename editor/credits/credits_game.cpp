#include "editor/credits/credits_game.h"

CreditsGame::CreditsGame(WidgetHost* host, SettingsStore* store, DisplayFace* upperDisplay,
                         DisplayFace* lowerDisplay)
    : Widget(host, 0), store(store), upperDisplay(upperDisplay), lowerDisplay(lowerDisplay) {}

bool CreditsGame::OnKey(HWND, KeyEventKind kind, uint32_t, uint32_t key) {
    if (kind == KEY_DOWN && (key == 27 || key == 'Q')) {
        host->SetFocus(nullptr);
        if (closeCallback != nullptr) {
            closeCallback(closeContext);
        }
        parent->DeleteChild(this);
        return true;
    }
    return false;
}
