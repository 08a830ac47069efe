// The editor window object: the frame window of the class "Korvane Winamp Mirel" and,
// inside it, the child dialog made from the dialog template, with their window
// procedures. Its base is the dialog's controller. Natively there are no windows:
// Create fails and the plug-in object goes on without an editor.
#pragma once

#include <cstdint>

#include "editor/editor_dialog.h"
#include "platform/module_handle.h"
#include "platform/win32_types.h"

class PlugIn;

constexpr const char* EDITOR_FRAME_CLASS = "Korvane Winamp Mirel";
constexpr const char* EDITOR_FRAME_TITLE = "Korvane Mirel Demo";
constexpr int32_t EDITOR_WIDTH = 556;
constexpr int32_t EDITOR_HEIGHT = 485;
constexpr int32_t EDITOR_CLIENT_HEIGHT = 487;

class EditorWindow : public EditorDialog {
public:
    EditorWindow(HINSTANCE module, PlugIn* owner);
    ~EditorWindow() override;

    // Builds both windows; false leaves no window referring to the object, which the
    // caller then deletes.
    bool Create(HWND parent, uint32_t dialogId, bool show);
    HWND GetFrame() const { return frame; }
    HWND GetDialog() const { return dialog; }

#ifdef _WIN32
    static LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ForwardFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
#endif

    // Test hook: the next Create fails once the dialog exists, as a failed resize would.
    static bool failAfterDialogForTest;

    PlugIn* owner;
    HINSTANCE module;
    HWND frame = nullptr;
    HWND dialog = nullptr;

private:
    // After a failure once the dialog exists: everything that would outlive the
    // object stopped, both windows detached from it and destroyed.
    void AbandonWindows();
};
