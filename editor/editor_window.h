// The editor window object. For now it builds no windows: Create fails, and the plug-in
// object goes on without an editor while audio is processed as usual.
#pragma once

#include <cstdint>

#include "platform/module_handle.h"
#include "platform/win32_types.h"

class EngineInterface;
class PlugIn;

class EditorDialog {
public:
    explicit EditorDialog(EngineInterface* engine) : engine_(engine) {}
    virtual ~EditorDialog() = default;
    EditorDialog(const EditorDialog&) = delete;
    EditorDialog& operator=(const EditorDialog&) = delete;

    // Whether the editor starts hidden in the notification area; true while nothing
    // says otherwise.
    static bool ReadStartMinimized();

protected:
    EngineInterface* engine_;
};

class EditorWindow : public EditorDialog {
public:
    EditorWindow(HINSTANCE module, PlugIn* owner);
    ~EditorWindow() override = default;

    bool Create(HWND parent, uint32_t dialogId, bool show);
    HWND GetFrame() const { return frame_; }

private:
    PlugIn* owner_;
    HINSTANCE module_;
    HWND frame_ = nullptr;
    HWND dialog_ = nullptr;
};
