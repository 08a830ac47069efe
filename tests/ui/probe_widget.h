// A widget that records what reaches it, for tests of routing, focus and timers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/widget.h"

struct ProbeEvent {
    uint32_t kind;
    uint32_t modifiers;
    int32_t x, y;  // mouse: the point; wheel: the point, with kind 0 and delta in modifiers' place
    // Compares all four fields, so a recorded list can be checked against literal events.
    bool operator==(const ProbeEvent& o) const {
        return kind == o.kind && modifiers == o.modifiers && x == o.x && y == o.y;
    }
};

class ProbeWidget : public Widget {
public:
    ProbeWidget(WidgetHost* host, uint32_t id, bool handles = true) : Widget(host, id), handles(handles) {}
    ~ProbeWidget() override {
        // The counter belongs to the test and must outlive the probe; null turns counting off.
        if (deleted != nullptr) {
            ++*deleted;
        }
    }

    bool OnMouse(HWND, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override {
        mouse.push_back({kind, modifiers, x, y});
        return handles;
    }
    bool OnMouseWheel(HWND, uint32_t modifiers, int32_t delta, int32_t x, int32_t y) override {
        // The delta goes in kind as an unsigned word, so a delta of -120 is stored as 4294967176.
        wheel.push_back({uint32_t(delta), modifiers, x, y});
        return handles;
    }
    bool OnKey(HWND, KeyEventKind kind, uint32_t modifiers, uint32_t key) override {
        // A key event has no point: x carries the key and y stays 0.
        keys.push_back({kind, modifiers, int32_t(key), 0});
        return handles;
    }
    void OnTimer() override {
        // Counted before the callback runs, so the callback already sees the new total.
        ++timerCalls;
        if (onTimer) {
            onTimer();
        }
    }
    void OnShow() override { log += "show "; }
    void OnHide() override { log += "hide "; }
    void OnRectChanged() override { ++rectChanges; }
    void OnColourChanged() override { log += "colour "; }
    void OnGotFocus() override {
        ++gotFocus;
        if (onGotFocus) {
            onGotFocus();
        }
    }
    void OnLostFocus() override {
        ++lostFocus;
        if (onLostFocus) {
            onLostFocus();
        }
    }

    // Answer of the mouse, wheel and key handlers; they record first, so a refused event is listed
    // too.
    bool handles;
    std::vector<ProbeEvent> mouse, wheel, keys;
    int timerCalls = 0, rectChanges = 0, gotFocus = 0, lostFocus = 0;
    int* deleted = nullptr;
    // Show, hide and colour calls share one string, which keeps their order.
    std::string log;
    std::function<void()> onTimer, onGotFocus, onLostFocus;
};
