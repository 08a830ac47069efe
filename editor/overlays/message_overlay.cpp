#include "editor/overlays/message_overlay.h"

#include <algorithm>

#include "platform/surface_window.h"

namespace {

constexpr uint32_t PANEL_COLOUR = 0x008000;
constexpr uint32_t PANEL_TRANSPARENCY = 60;
constexpr uint32_t BORDER_COLOUR = 0x00FF00;
constexpr uint32_t TEXT_COLOUR = 0xFFFFFF;
constexpr uint32_t BLUR_PASSES = 2;

void Show(Widget* widget) {
    widget->visible = 1;
    widget->OnShow();
}

BoxWidget* AddBox(Widget* parent, uint32_t style, uint32_t colour) {
    auto* box = new BoxWidget(parent->host, 0);
    box->style = style;
    box->colour = colour;
    box->OnColourChanged();
    Show(box);
    parent->AddChild(box);
    return box;
}

// Whether w is tree itself or one of its descendants. Only pointers are compared, so a
// stale w is never followed.
bool Contains(Widget* tree, const Widget* w) {
    if (tree == w) {
        return true;
    }
    for (Widget* child : tree->children) {
        if (Contains(child, w)) {
            return true;
        }
    }
    return false;
}

}  // namespace

MessageOverlay::MessageOverlay(WidgetHost* host) : Widget(host, 0) {
    blur = new EffectWidget(host, 0);
    blur->effectFlags = EFFECT_BLUR;
    blur->value = BLUR_PASSES;
    Show(blur);
    AddChild(blur);

    panel = AddBox(this, BOX_FILLED, PANEL_COLOUR);
    panel->SetTransparency(PANEL_TRANSPARENCY);
    panel->SetRect(0, 0, MESSAGE_PANEL_WIDTH, MESSAGE_PANEL_HEIGHT);
    border = AddBox(this, BOX_OUTLINE, BORDER_COLOUR);
    innerBorder = AddBox(this, BOX_OUTLINE, BORDER_COLOUR);

    for (LabelWidget*& line : lines) {
        line = new LabelWidget(host, 0, 0);
        SetLabelStyle(line, host->defaultFont, TEXT_COLOUR, 2);
        Show(line);
        AddChild(line);
    }

    okButton = new ButtonWidget(host, ID_MESSAGE_OK);
    okButton->SetFont(host->defaultFont, TEXT_COLOUR, 1);
    okButton->SetRect(0, 0, MESSAGE_BUTTON_WIDTH, MESSAGE_BUTTON_HEIGHT);
    okButton->colour = BORDER_COLOUR;
    okButton->OnColourChanged();
    okButton->SetCaption("OK");
    Show(okButton);
    AddChild(okButton);
    okButton->clickCallback = &MessageOverlay::OnOk;
    okButton->clickContext = this;

    // Where the focus goes back to: the focused widget while the window has the keyboard,
    // else the one the host will give it to when the window gets it back.
    focusToRestore = SurfaceFocusWindow() == host->window ? host->focused : host->focusToRestore;
    savedTabOrder = host->tabOrder;
    host->tabOrder.assign(1, okButton);
    host->SetFocus(okButton);
}

MessageOverlay::~MessageOverlay() { ReleaseHostReferences(); }

bool MessageOverlay::SetLine(const std::string& text, uint32_t line) {
    if (line >= MESSAGE_LINE_COUNT || !lines[line]->SetText(text)) {
        return false;
    }
    SetRect(x, y, width, height);
    return true;
}

void MessageOverlay::OnRectChanged() {
    blur->SetRect(0, 0, width, height);
    const int32_t px = (width - panel->width) / 2;
    const int32_t py = (height - panel->height) / 2;
    panel->SetRect(px, py, panel->width, panel->height);
    border->SetRect(px, py, panel->width, panel->height);
    innerBorder->SetRect(px + 1, py + 1, panel->width - 2, panel->height - 2);
    for (uint32_t i = 0; i < MESSAGE_LINE_COUNT; ++i) {
        LabelWidget* line = lines[i];
        line->SetRect((width - line->width) / 2, py + int32_t(i + 4) * line->height, line->width, line->height);
    }
    okButton->SetRect(px + (panel->width - okButton->width) / 2, py + panel->height - 2 * okButton->height,
                      okButton->width, okButton->height);
}

bool MessageOverlay::OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t px, int32_t py) {
    Widget::OnMouse(window, kind, modifiers, px, py);
    return true;
}

void MessageOverlay::OnOk(void* overlay, uint32_t id) { static_cast<MessageOverlay*>(overlay)->Close(id); }

// OK is handled inside the button's own event, so the overlay must outlive it: it hides
// at once (nothing reaches it any more), gives the Tab order and focus back, and leaves
// its deletion to a timer that fires after the event has been dispatched.
void MessageOverlay::Close(uint32_t id) {
    if (closing) {
        return;
    }
    closing = true;
    OnHide();
    visible = 0;
    host->SetFocus(nullptr);
    if (closeCallback != nullptr) {
        closeCallback(closeContext, id);
    }
    GiveBackTabOrderAndFocus();
    deleteTimer = host->SetTimer(this, 0, true);
    // Without a timer the overlay stays hidden in the tree and goes with its parent.
}

void MessageOverlay::OnTimer() {
    if (!closing || deleteTimer == 0 || !host->KillTimer(deleteTimer)) {
        return;  // a timer that cannot be killed yet fires again
    }
    deleteTimer = 0;
    if (parent != nullptr) {
        parent->DeleteChild(this);  // last: this is gone afterwards
    }
}

// The close callback may have deleted widgets the overlay remembered, so only those
// still in the host's tree come back.
void MessageOverlay::GiveBackTabOrderAndFocus() {
    Widget* root = host->root;
    const auto alive = [&](const Widget* w) { return root != nullptr && Contains(root, w) && !Contains(this, w); };
    host->tabOrder.clear();
    for (Widget* w : savedTabOrder) {
        if (alive(w)) {
            host->tabOrder.push_back(w);
        }
    }
    savedTabOrder.clear();
    Widget* target = focusToRestore;
    focusToRestore = nullptr;
    if (target != nullptr && alive(target)) {
        host->SetFocus(target);
    }
}

// Whatever the host still holds of the overlay's own widgets. Only pointers are
// compared and cleared here (no focus callbacks run), because the overlay may be going
// down with the whole tree.
void MessageOverlay::ReleaseHostReferences() {
    if (deleteTimer != 0) {
        host->KillTimer(deleteTimer);
        deleteTimer = 0;
    }
    // A record the system refused to kill must not outlive the overlay either.
    host->timers.remove_if([this](const TimerRecord& r) { return r.widget == this; });
    if (host->focused != nullptr && Contains(this, host->focused)) {
        host->focused = nullptr;
    }
    if (host->focusToRestore != nullptr && Contains(this, host->focusToRestore)) {
        host->focusToRestore = nullptr;
    }
    if (host->capture != nullptr && Contains(this, host->capture)) {
        host->ReleaseCapture();
    }
    host->tabOrder.remove_if([this](Widget* w) { return Contains(this, w); });
}
