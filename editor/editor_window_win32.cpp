/*
 * Builds the editor as two nested windows, a frame and a dialog filling it, and ties the C++
 * object's lifetime to the dialog. Create registers the class, makes both windows, sizes and
 * rounds the frame; each window stores the object pointer from its creation parameter. Input
 * reaching the frame is passed to the dialog's HandleMessage. Once Create has succeeded,
 * destroying the dialog deletes the object; when Create fails, AbandonWindows detaches both
 * windows first, so the object stays with the caller.
 */
#include "editor/editor_window.h"

#include "host/plug_in.h"
#include "platform/editor_calls.h"
#include "resources/resource_ids.h"

namespace {

HICON LoadEditorIcon(int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageA(EditorResourceModule(), MAKEINTRESOURCEA(IDI_EDITOR), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), 0));
}

bool IsForwardedFrameMessage(UINT message) {
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_DISPLAYCHANGE:
    case WM_MOUSEWHEEL:
    case WM_MOVE:
    case WM_MOVING:
    case WM_ACTIVATE:
    case WM_CLOSE:
    case WM_HELP:
        return true;
    default:
        return message >= WM_KEYFIRST && message <= WM_KEYLAST;
    }
}

// The editor's template as the library carries it: an empty child dialog in
// "MS Sans Serif" 8. Used when the library has no template of the number asked for.
struct EmptyChildTemplate {
    // The header is 18 bytes and WORD-packed, so the fields after it follow without a gap. Zero
    // words mean no menu, the standard dialog class and no title; DS_SETFONT makes the point size
    // and face name required.
    DLGTEMPLATE header;
    WORD menu, windowClass, title, pointSize;
    WCHAR face[14];
};

const DLGTEMPLATE* EmptyTemplate() {
    alignas(4) static EmptyChildTemplate t = {
        {WS_CHILD | DS_SETFONT, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 8, L"MS Sans Serif"};
    return &t.header;
}

}  // namespace

bool EditorWindow::failAfterDialogForTest = false;

EditorWindow::EditorWindow(HINSTANCE module, PlugIn* owner)
    : EditorDialog(owner != nullptr ? static_cast<EngineInterface*>(owner) : nullptr),
      owner(owner),
      module(module) {}

EditorWindow::~EditorWindow() = default;

// Returns false with no window left and the object undeleted. CreateDialogIndirectParamA sends
// WM_INITDIALOG before it returns, so the object's message handling already runs before the size
// and region are set.
bool EditorWindow::Create(HWND parent, uint32_t dialogId, bool show) {
    if (EditorResourceModule() == nullptr) {
        EditorSetResourceModule(module);
    }
    controlModule = module;

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // A second editor in the same module finds the class already registered; registering it again
    // would fail.
    if (!GetClassInfoExA(module, EDITOR_FRAME_CLASS, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &EditorWindow::FrameWindowProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = EDITOR_FRAME_CLASS;
        if (!RegisterClassExA(&wc)) {
            return false;
        }
    }
    const bool child = parent != nullptr;
    frame = CreateWindowExA(child ? 0 : WS_EX_TOOLWINDOW, EDITOR_FRAME_CLASS, EDITOR_FRAME_TITLE,
                            child ? WS_CHILD : (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX), child ? 0 : 100,
                            child ? 0 : 100, EDITOR_WIDTH, EDITOR_HEIGHT, parent, nullptr, module, this);
    if (frame == nullptr) {
        return false;
    }
    // The title given at creation is lost: FrameWindowProc answers WM_NCCREATE itself, and
    // DefWindowProc is what would have stored the text.
    SetWindowTextA(frame, EDITOR_FRAME_TITLE);
    SendMessageA(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadEditorIcon(SM_CXICON, SM_CYICON)));
    SendMessageA(frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadEditorIcon(SM_CXSMICON, SM_CYSMICON)));

    // The template comes from the resource module (the library); the window belongs to
    // the module the classes were registered in.
    HRSRC found = FindResourceA(EditorResourceModule(), MAKEINTRESOURCEA(dialogId), MAKEINTRESOURCEA(5));
    HGLOBAL loaded = found != nullptr ? LoadResource(EditorResourceModule(), found) : nullptr;
    const auto* dialogTemplate = loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    dialog = CreateDialogIndirectParamA(module, dialogTemplate != nullptr ? dialogTemplate : EmptyTemplate(), frame,
                                        &EditorWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    if (dialog == nullptr) {
        // The frame's own destruction detaches it; nothing else refers to the object.
        DestroyWindow(frame);
        frame = nullptr;
        return false;
    }
    ShowWindow(dialog, SW_SHOW);
    MoveWindow(dialog, 0, 0, EDITOR_WIDTH, EDITOR_HEIGHT, TRUE);

    RECT window, client;
    // Outer size minus client size is the border, which is added to the wanted client size. With
    // an outer width of 106 and a client width of 100, the frame becomes EDITOR_WIDTH + 6 wide.
    // The tests run left to right, so both rectangles are filled before they are used.
    if (failAfterDialogForTest || !GetWindowRect(frame, &window) || !GetClientRect(frame, &client) ||
        !SetWindowPos(frame, nullptr, 0, 0, window.right - window.left - client.right + EDITOR_WIDTH,
                      window.bottom - window.top - client.bottom + EDITOR_CLIENT_HEIGHT,
                      SWP_NOMOVE | SWP_NOOWNERZORDER)) {
        AbandonWindows();
        return false;
    }
    HRGN region = CreateRoundRectRgn(0, 0, EDITOR_WIDTH, EDITOR_HEIGHT, 42, 42);
    if (region == nullptr || !SetWindowRgn(frame, region, TRUE)) {
        // After a successful SetWindowRgn the system owns the region, so it is deleted here only
        // when that call failed.
        if (region != nullptr) {
            DeleteObject(region);
        }
        AbandonWindows();
        return false;
    }
    if (show) {
        ShowWindow(frame, SW_SHOW);
    }
    if (!BringWindowToTop(frame)) {
        AbandonWindows();
        return false;
    }
    return true;
}

void EditorWindow::AbandonWindows() {
    // Everything that would outlive the object goes first; the state is not saved
    // (the windows never ran), and neither window may reach the object afterwards.
    running.store(0);
    Shutdown();
    stateRestored = false;
    if (host != nullptr) {
        host->Release();
    }
    // The pointers are cleared before DestroyWindow, which also destroys the child dialog. Its
    // WM_DESTROY then finds no object and neither deletes it nor calls ClearEditor.
    if (dialog != nullptr) {
        KillTimer(dialog, TIMER_METERS);
        KillTimer(dialog, TIMER_CODE_GAME);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
    }
    if (frame != nullptr) {
        SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
        DestroyWindow(frame);
    }
    frame = nullptr;
    dialog = nullptr;
    dialogWindow = nullptr;
}

LRESULT CALLBACK EditorWindow::FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The previous value of a new window is 0, which is also the failure result; clearing the
        // last error first tells the two apart.
        SetLastError(0);
        if (SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams)) == 0 &&
            GetLastError() != 0) {
            return 0;
        }
    } else if (message == WM_DESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    }
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Before WM_CREATE and after WM_DESTROY there is no object. WM_NCCREATE arrives in that state
    // and needs a nonzero answer, or the window is not created.
    if (self == nullptr) {
        return 1;
    }
    self->ForwardFrameMessage(message, wParam, lParam);
    if (message == WM_CLOSE) {
        return 0;  // the editor has no close command: it only hides into the tray
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void EditorWindow::ForwardFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog is null once its destruction begins, so late frame messages stop here. An unset
    // taskbarCreatedMessage of 0 would otherwise match WM_NULL.
    if (dialog != nullptr &&
        (IsForwardedFrameMessage(message) || (taskbarCreatedMessage != 0 && message == taskbarCreatedMessage))) {
        HandleMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK EditorWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetLastError(0);
        if (SetWindowLongPtrA(window, DWLP_USER, lParam) == 0 && GetLastError() != 0) {
            return FALSE;
        }
        auto* self = reinterpret_cast<EditorWindow*>(lParam);
        if (!self->OnInitDialog(window)) {
            return FALSE;
        }
        self->HandleMessage(window, WM_INITDIALOG, wParam, lParam);
        return TRUE;
    }
    if (message == WM_CTLCOLORDLG) {
        return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
    }
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrA(window, DWLP_USER));
    // A parent gets WM_DESTROY before its children, so the frame has already dropped its pointer
    // when the object is deleted here. Clearing dialog first stops forwarding, and clearing
    // DWLP_USER before the delete keeps later messages such as WM_NCDESTROY away from freed
    // memory.
    if (message == WM_DESTROY) {
        if (self != nullptr) {
            self->dialog = nullptr;
            self->HandleMessage(window, WM_DESTROY, wParam, lParam);
            if (self->owner != nullptr) {
                self->owner->ClearEditor();
            }
            self->Shutdown();
            SetWindowLongPtrA(window, DWLP_USER, 0);
            delete self;
        }
        return FALSE;
    }
    if (self == nullptr) {
        return TRUE;
    }
    return self->HandleMessage(window, message, wParam, lParam) ? TRUE : FALSE;
}
