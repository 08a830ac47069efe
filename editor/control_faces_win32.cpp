/*
 * Each call is forwarded to the attached native control, and a missing control is tolerated: reads
 * then give 0, -1 or an empty string and writes are dropped. Calls that need a window also check
 * that it exists.
 */
#include "editor/control_faces_win32.h"

uint32_t BitmapButtonToggle::GetState() const { return button_ != nullptr ? button_->state : 0; }

void BitmapButtonToggle::SetState(uint32_t state, bool notify) {
    if (button_ != nullptr) {
        button_->SetState(state, notify);
    }
}

void TextDisplayFace::SetText(const char* text) {
    if (display_ != nullptr) {
        display_->SetText(text);
    }
}

std::string TextDisplayFace::GetText() const {
    if (display_ == nullptr) {
        return std::string();
    }
    // The returned string ends at the first zero byte, so GetText must leave one within these 64
    // bytes.
    char text[64];
    display_->GetText(text, sizeof(text));
    return text;
}

int32_t TextDisplayFace::GetPointPosition() const { return display_ != nullptr ? display_->pointPosition : -1; }

void TextDisplayFace::SetPointPosition(int32_t cells) {
    if (display_ != nullptr) {
        // The position is stored even before the window exists; only the repaint needs one.
        // UpdateWindow makes the invalidated area paint now instead of waiting for the message
        // queue to empty.
        display_->pointPosition = cells;
        if (display_->Window() != nullptr) {
            InvalidateRect(display_->Window(), nullptr, FALSE);
            UpdateWindow(display_->Window());
        }
    }
}

uint32_t TextDisplayFace::GetClickMode() const { return display_ != nullptr ? display_->clickMode : 0; }

void TextDisplayFace::SetClickMode(uint32_t mode) {
    if (display_ != nullptr) {
        display_->clickMode = mode;
    }
}

void TextDisplayFace::Enable(bool enable) {
    // Without a window the request is lost, not remembered for later.
    if (display_ != nullptr && display_->Window() != nullptr) {
        EnableWindow(display_->Window(), enable ? TRUE : FALSE);
    }
}
