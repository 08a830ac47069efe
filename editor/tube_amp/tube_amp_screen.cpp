/*
 * Lays three pages of equal size over each other and shows the one whose tab was chosen. A tab
 * click and SetPage both end in OnTabClicked, which swaps the visible page, tabs and title and
 * then focuses the screen itself, so that OnGotFocus rebuilds the Tab list for the new page. The
 * pages' visible flags are the one record of which page is current. Draw also serves as the idle
 * timer for the two pages other than the limiter.
 */
#include "editor/tube_amp/tube_amp_screen.h"

#include <list>

#include "editor/screen_kit.h"
#include "engine/editor_messages.h"
#include "platform/window_messages.h"

namespace {

const ControlDesc TAB_BUTTONS[3] = {
    {10, 243, 110, 20, "Bass Compression", SCREEN_GREEN, ID_TAB_BASS},
    {119, 243, 110, 20, "Tube Limiter", SCREEN_GREEN, ID_TAB_LIMITER},
    {228, 243, 110, 20, "Tube Saturation", SCREEN_GREEN, ID_TAB_SATURATION},
};

const char* const PAGE_TITLES[3] = {
    "Tube Amplifier :: Bass Compression",
    "Tube Amplifier :: Tube Limiter",
    "Tube Amplifier :: Tube Saturation",
};

constexpr int32_t PAGE_WIDTH = 349;
constexpr int32_t PAGE_HEIGHT = 271;

}  // namespace

TubeAmpScreen::TubeAmpScreen(WidgetHost* owner, EngineInterface* engineInterface)
    : Widget(owner, 0), engine(engineInterface) {
    for (int i = 0; i < 3; ++i) {
        tabs[i] = AddButton(this, TAB_BUTTONS[i], &TubeAmpScreen::TabClicked, this);
    }
    rule = AddRule(this);
    title = AddTitleLabel(this, PAGE_TITLES[0]);

    // The bass page is the one shown at the start, which matches the first title above and the two
    // dimmed tabs below.
    bassPage = new BassCompressionPanel(host, engine);
    AddChild(bassPage);
    ShowWidget(bassPage);
    bassPage->SetRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT);

    limiterPage = new LimiterPanel(host, engine);
    AddChild(limiterPage);
    limiterPage->SetRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT);
    saturationPage = new SaturationPanel(host, engine);
    AddChild(saturationPage);
    saturationPage->SetRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT);

    tabs[1]->SetTransparency(TAB_UNSELECTED_TRANSPARENCY);
    tabs[2]->SetTransparency(TAB_UNSELECTED_TRANSPARENCY);
}

void TubeAmpScreen::Refresh(const ParamSet& params) {
    limiterPage->Refresh(params);
    saturationPage->Refresh(params);
    bassPage->Refresh(params);
}

void TubeAmpScreen::OnDisplaysIdle() {
    bassPage->OnDisplaysIdle();
    limiterPage->fade.SetFaded(limiterPage->effectiveTransparency);
}

void TubeAmpScreen::RememberFocus() { savedFocus = host->focused; }

int TubeAmpScreen::GetPage() {
    if (bassPage->visible) {
        return 0;
    }
    if (limiterPage->visible) {
        return 1;
    }
    if (saturationPage->visible) {
        return 2;
    }
    return 0;
}

// Page 2 becomes 800 + 2 = 802, ID_TAB_SATURATION. The range is tested here because OnTabClicked
// moves the focus even for an id that is no tab.
void TubeAmpScreen::SetPage(int page) {
    if (page >= 0 && page <= 2) {
        OnTabClicked(ID_TAB_BASS + uint32_t(page));
    }
}

void TubeAmpScreen::OnTabClicked(uint32_t id) {
    if (id >= ID_TAB_BASS && id <= ID_TAB_SATURATION) {
        const int chosen = int(id - ID_TAB_BASS);
        Widget* pages[3] = {bassPage, limiterPage, saturationPage};
        // The other pages are hidden before the chosen one is shown, so two are not visible
        // together; GetPage and OnGotFocus stop at the first visible page they find.
        for (int i = 0; i < 3; ++i) {
            if (i != chosen) {
                HideWidget(pages[i]);
            }
        }
        ShowWidget(pages[chosen]);
        for (int i = 0; i < 3; ++i) {
            tabs[i]->SetTransparency(i == chosen ? 0 : TAB_UNSELECTED_TRANSPARENCY);
        }
        title->SetText(PAGE_TITLES[chosen]);
    }
    // The pressed tab has the focus; it keeps it once the Tab list is rebuilt.
    savedFocus = host->focused;
    // savedFocus has to be set before this call, since OnGotFocus reads it to pick the widget to
    // focus.
    host->SetFocus(this);
}

void TubeAmpScreen::TabClicked(void* screen, uint32_t id) { static_cast<TubeAmpScreen*>(screen)->OnTabClicked(id); }

void TubeAmpScreen::OnGotFocus() {
    std::list<Widget*> list(tabs, tabs + 3);
    if (bassPage->visible) {
        bassPage->AppendFocusables(list);
    } else if (limiterPage->visible) {
        limiterPage->AppendFocusables(list);
    } else if (saturationPage->visible) {
        saturationPage->AppendFocusables(list);
    }
    host->tabOrder = list;
    // The list begins with the three tabs, so front() is the first tab even when no page is
    // visible.
    host->SetFocus(savedFocus != nullptr ? savedFocus : list.front());
}

void TubeAmpScreen::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                         int32_t clipBottom) {
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
    // The limiter page watches the processed flag itself while it is shown.
    if (limiterPage->visible) {
        return;
    }
    // The test runs once per drawing, so the notice goes out with the first one more than
    // DISPLAY_IDLE_MS after the last activity seen. Across a wrap, a last activity at 0xFFFFFF00
    // and a count of 0x100 give 0x200, or 512 ms.
    const uint32_t now = EditorTickCount();
    if (engine->TakeProcessedFlag()) {
        lastActivity = now;
        awaitingIdle = 1;
    }
    // Unsigned difference: the tick count's wrap neither starts nor holds off a notice.
    if (awaitingIdle && now - lastActivity > DISPLAY_IDLE_MS) {
        // Cleared with the post, so a quiet spell gives one notice; the next processed block arms
        // it again.
        awaitingIdle = 0;
        PostWindowMessage(host->window, WM_EDITOR_DISPLAYS_IDLE, 0, 0);
    }
}
