#include "editor/tube_amp/tube_amp_screen.h"

TubeAmpScreen::TubeAmpScreen(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {}

void TubeAmpScreen::Refresh(const ParamSet&) {}

void TubeAmpScreen::OnDisplaysIdle() {}

void TubeAmpScreen::RememberFocus() { savedFocus = host->focused; }

int TubeAmpScreen::GetPage() { return page_; }

void TubeAmpScreen::SetPage(int page) {
    if (page >= 0 && page <= 2) {
        page_ = page;
    }
}
