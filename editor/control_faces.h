// The narrow faces of the dialog's native controls that screens and games use: a
// two- or three-state toggle (the presets and power toggles) and a numeric display
// (the gain displays). On Windows the dialog hands out adapters over its BitmapButton
// and TextDisplay controls; native tests hand out fakes.
#pragma once

#include <cstdint>
#include <string>

class ToggleFace {
public:
    virtual uint32_t GetState() const = 0;
    // Stores the state and repaints; with notify the toggle tells the dialog, as a
    // click would.
    virtual void SetState(uint32_t state, bool notify) = 0;

protected:
    ~ToggleFace() = default;
};

class DisplayFace {
public:
    // Shows the text (null counts as empty) and repaints.
    virtual void SetText(const char* text) = 0;
    virtual std::string GetText() const = 0;
    // Cells to the right of the decimal point; -1 for none. Setting repaints.
    virtual int32_t GetPointPosition() const = 0;
    virtual void SetPointPosition(int32_t cells) = 0;
    // 0: a double-click notifies 0; 1: a press notifies 0; 2: a press (and a
    // double-click) notifies the index of the cell under the pointer.
    virtual uint32_t GetClickMode() const = 0;
    virtual void SetClickMode(uint32_t mode) = 0;
    // EnableWindow of the display's window.
    virtual void Enable(bool enable) = 0;

protected:
    ~DisplayFace() = default;
};
