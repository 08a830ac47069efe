// The Windows faces of the dialog's toggles and gain displays: thin adapters over the
// native controls.
#pragma once

#include "editor/control_faces.h"
#include "ui/kv_control_kinds.h"

// Borrows the button and never deletes it, so the owner must keep it alive or call Attach with
// null before destroying it.
class BitmapButtonToggle final : public ToggleFace {
public:
    explicit BitmapButtonToggle(BitmapButton* button = nullptr) : button_(button) {}
    // Only the pointer changes: no state is carried over from the previous button.
    void Attach(BitmapButton* button) { button_ = button; }
    uint32_t GetState() const override;
    void SetState(uint32_t state, bool notify) override;

private:
    BitmapButton* button_;
};

class TextDisplayFace final : public DisplayFace {
public:
    // The null default lets the adapter exist before its control does.
    explicit TextDisplayFace(TextDisplay* display = nullptr) : display_(display) {}
    void Attach(TextDisplay* display) { display_ = display; }
    void SetText(const char* text) override;
    std::string GetText() const override;
    int32_t GetPointPosition() const override;
    void SetPointPosition(int32_t cells) override;
    uint32_t GetClickMode() const override;
    void SetClickMode(uint32_t mode) override;
    void Enable(bool enable) override;

private:
    // Not owned; null means detached, which every method in the class checks for.
    TextDisplay* display_;
};
