// Native fakes of the dialog's toggle and numeric display faces: they keep what they
// are given and record state changes, for the presets panel and the games.
#pragma once

#include <string>
#include <vector>

#include "editor/control_faces.h"

class FakeToggle final : public ToggleFace {
public:
    uint32_t GetState() const override { return state; }
    void SetState(uint32_t newState, bool notify) override {
        state = newState;
        changes.push_back({newState, notify});
    }
    struct Change {
        uint32_t state;
        bool notify;
    };
    uint32_t state = 0;
    std::vector<Change> changes;
};

class FakeDisplay final : public DisplayFace {
public:
    void SetText(const char* newText) override {
        text = newText != nullptr ? newText : "";
        texts.push_back(text);
    }
    std::string GetText() const override { return text; }
    int32_t GetPointPosition() const override { return point; }
    void SetPointPosition(int32_t cells) override {
        point = cells;
        repaints++;
    }
    uint32_t GetClickMode() const override { return clickMode; }
    void SetClickMode(uint32_t mode) override { clickMode = mode; }
    void Enable(bool enable) override { enabled = enable; }

    std::string text;
    std::vector<std::string> texts;  // every text shown, in order
    int32_t point = 1;
    int repaints = 0;
    uint32_t clickMode = 0;
    bool enabled = true;
};
