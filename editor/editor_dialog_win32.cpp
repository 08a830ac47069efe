/*
 * Runs the dialog around the drawing canvas: it creates the native controls, routes window
 * messages to the core and the canvas host, and looks after the tray icon. OnInitDialog must come
 * first, because HandleMessage ignores messages until the host exists. A low-priority thread asks
 * for frames with SendMessage, so the drawing itself happens on the dialog's own thread; the
 * atomic flags running and active steer that loop. Control notifications are matched to a member
 * control in HandleMessage and acted on in OnControlNotify. Shutdown must run before destruction,
 * since it waits for the thread and removes the icon.
 */
#include "editor/editor_dialog.h"

#include <cstring>
#include <string>

#include "editor/presets/presets_panel.h"
#include "editor/screen_kit.h"
#include "engine/editor_messages.h"
#include "platform/editor_calls.h"
#include "resources/resource_ids.h"
#include "settings/registry_settings.h"

bool EditorDialog::failControlsForTest = false;
// Moves in step with trayAdded: up by one when an editor's flag turns true, down by one when
// Shutdown clears it.
std::atomic<int> EditorDialog::trayIconsShown{0};
void (*EditorDialog::helpHookForTest)(uint32_t topic) = nullptr;
void (*EditorDialog::openHookForTest)(const char* address) = nullptr;

namespace {

constexpr const char* TRAY_TIP = "Korvane Mirel";
constexpr int32_t CANVAS_WIDTH = 373;
constexpr int32_t CANVAS_HEIGHT = 294;
constexpr uint32_t DIALOG_WIDTH = 556;
constexpr uint32_t DIALOG_HEIGHT = 485;
constexpr const char* BIT_DEPTH_TEXT =
    "Error: Mirel does not support your current bit-depth. Please click Help for instructions on changing your "
    "bit-depth.";

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = {left, top, right, bottom};
    return r;
}

// Returning TRUE keeps EnumChildWindows going; FALSE would stop it after the first child.
BOOL CALLBACK InvalidateChild(HWND child, LPARAM) {
    InvalidateRect(child, nullptr, FALSE);
    return TRUE;
}

// Writes the same value that ReadStartMinimizedSetting reads, so hiding or showing the editor
// decides how it starts next time.
void SetMinimizedValue(bool minimized) {
    RegistrySettings(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY).SetBool(MINIMIZED_VALUE, minimized);
}

}  // namespace

SkinBitmap::~SkinBitmap() { EditorDeleteBitmap(handle); }

// Frees the earlier bitmap first, so repeated loads do not leak. A control is handed the handle
// when it is created, so Load has to come before that control's Create.
void SkinBitmap::Load(uint32_t resourceId) {
    EditorDeleteBitmap(handle);
    handle = EditorLoadBitmap(resourceId);
}

EditorDialog::EditorDialog(EngineInterface* engine) : DialogCore(engine) {}

// Expects Shutdown to have run: the refresh thread, the tray icon and the engine's notify window
// are not dealt with here, and a thread still running would go on using a dead object.
EditorDialog::~EditorDialog() {
    // The host first (it deletes every screen), then the canvas's font and background;
    // the controls and their skins follow as members, the store last, in the base.
    DeleteCanvas();
    EditorDeleteFont(canvasFont);
    canvasFont = nullptr;
    EditorDeleteBitmap(canvasBitmap);
    canvasBitmap = nullptr;
}

// Serves both the first add and the repeat after a shell restart. A record whose hWnd is already
// this dialog marks the repeat; Shutdown clears hWnd, so a later call fills a fresh record.
void EditorDialog::AddTrayIcon() {
    if (trayIcon.hWnd == dialogWindow && trayIcon.hWnd != nullptr) {
        // Again, after the shell restarted: the record is filled already. An icon the
        // shell still shows makes the add fail, and it stays added.
        const bool added = Shell_NotifyIconA(NIM_ADD, &trayIcon) != FALSE;
        if (added && !trayAdded) {
            trayIconsShown.fetch_add(1);
        }
        trayAdded = added || trayAdded;
        return;
    }
    trayIcon = {};
    // The record's size for the shell this code is built for (the 88-byte form is
    // the oldest one, which every shell accepts too).
    trayIcon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    trayIcon.hWnd = dialogWindow;
    trayIcon.uID = 0;
    trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIcon.uCallbackMessage = WM_EDITOR_TRAY;
    // Loaded without LR_SHARED, so the icon belongs to this object and Shutdown destroys it.
    trayIcon.hIcon = static_cast<HICON>(LoadImageA(EditorResourceModule(), MAKEINTRESOURCEA(IDI_EDITOR), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    // The record was zeroed above and the copy stops one byte short, so the tip stays terminated.
    // Its 13 characters also fit the 64 that the oldest record size covers.
    std::strncpy(trayIcon.szTip, TRAY_TIP, sizeof(trayIcon.szTip) - 1);
    trayAdded = Shell_NotifyIconA(NIM_ADD, &trayIcon) != FALSE;
    if (trayAdded) {
        trayIconsShown.fetch_add(1);
    }
}

// Builds everything in dependency order: window handle, tray icon, folders, canvas host, settings,
// controls, then the thread. A false return can leave the earlier parts in place, such as the tray
// icon or the host, so the caller still has to clean up through Shutdown and the destructor.
bool EditorDialog::OnInitDialog(HWND dialog) {
    dialogWindow = dialog;
    if (controlModule == nullptr) {
        controlModule = EditorResourceModule();
    }
    taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
    AddTrayIcon();

    char modulePath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(EditorResourceModule(), modulePath, MAX_PATH);
    // GetModuleFileNameA returns 0 on failure and the full buffer size when the path is cut off. A
    // cut path gives length 260, which is not below MAX_PATH, so the folder stays empty instead of
    // being taken from half a path.
    const std::string libraryFolder = length > 0 && length < MAX_PATH ? FolderOfPath(modulePath) : std::string();
    const std::string folder = InstallFolder(
        RegistrySettings(HKEY_LOCAL_MACHINE, UNINSTALL_REGISTRY_KEY).GetString(APP_PATH_VALUE, ""), libraryFolder);
    const std::string helpPath = folder + HELP_FILE_NAME;

    RECT rect;
    if (!GetWindowRect(dialog, &rect) || engine == nullptr) {
        return false;
    }
    host = new WidgetHost(helpPath);
    host->Create(dialog, CANVAS_WIDTH, CANVAS_HEIGHT);  // without a canvas the editor runs on, undrawn
    host->framePeriod = 20;
    // The hook goes in before the controls exist; it does nothing until the screens do.
    host->keyHook = &DialogCore::OnShortcutKey;
    host->keyHookContext = static_cast<DialogCore*>(this);
    canvasFont = EditorCreateFont(-9, 0, "Arial");
    host->defaultFont = canvasFont;
    canvasBitmap = EditorLoadBitmap(IDB_CANVAS_BACKGROUND);
    host->SetBackground(canvasBitmap);

    ParamSet current;
    engine->GetParams(&current);
    // The second load runs only if the old file could be moved away; otherwise the result of the
    // first load stands.
    if (store.Load(folder, current) == SETTINGS_OLD_VERSION) {
        // The older file keeps the user's presets: it is moved aside, never deleted.
        if (KeepOldConfigFile(store.GetFullPath(), nullptr)) {
            store.Load(folder, current);
        }
    }

    if (!CreateControls()) {
        return false;
    }
    presetsPanel->Fill();
    RestoreState();
    host->ShowRoot();

    // Both flags are set before the thread starts: RefreshLoop tests running at once and would end
    // immediately if it were still 0.
    running.store(1);
    active.store(1);
    refreshThread = CreateThread(nullptr, 0, &EditorDialog::RefreshThreadProc, this, 0, nullptr);
    // This also catches a failed CreateThread, because a null handle makes SetThreadPriority fail.
    if (!SetThreadPriority(refreshThread, THREAD_PRIORITY_LOWEST)) {
        return false;
    }
    // The engine learns the window only now that the controls and screens exist to react to its
    // messages. Shutdown takes it back as its first step.
    engine->SetNotifyWindow(dialog);
    // Posted, not sent, so the first Refresh runs from the message loop after this method has
    // returned.
    PostMessageA(dialog, WM_EDITOR_REFRESH, 0, 0);
    return true;
}

DWORD WINAPI EditorDialog::RefreshThreadProc(LPVOID context) { return static_cast<EditorDialog*>(context)->RefreshLoop(); }

// SendMessage blocks until the dialog's thread has handled the frame, so requests never pile up.
// While inactive the loop looks again every 100 ms, so a reactivated editor starts drawing within
// about that time.
DWORD EditorDialog::RefreshLoop() {
    while (running.load() != 0) {
        if (active.load() != 0) {
            SendMessageA(dialogWindow, WM_EDITOR_RENDER, 0, 0);
        } else {
            Sleep(100);
        }
    }
    return 0;
}

// Without a frame rectangle the state is saved as minimized, with 0, 0 as the position. An iconic
// frame is marked minimized too, as its rectangle is not the place the user chose.
void EditorDialog::SaveState() {
    HWND frame = Frame();
    RECT r = {};
    const bool placed = frame != nullptr && GetWindowRect(frame, &r);
    const bool minimized = !placed || IsIconic(frame);
    DialogCore::SaveState(minimized, r.left, r.top);
}

// Each axis is clamped separately from the stored position, the frame's size on that axis and the
// primary screen's size. The screens are restored even when there is no frame to move.
void EditorDialog::RestoreState() {
    HWND frame = Frame();
    RECT r = {};
    if (frame != nullptr && GetWindowRect(frame, &r)) {
        const int32_t x = ClampFrameAxis(store.settings.windowLeft, r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
        const int32_t y = ClampFrameAxis(store.settings.windowTop, r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
        SetWindowPos(frame, nullptr, x, y, 0, 0, SWP_NOSIZE);
    }
    RestoreScreens();
}

// Takes the editor out of service in a fixed order: engine messages, help windows, thread, tray
// icon. Handles and flags are reset on the way, so a second call finds no thread to wait for, no
// icon to remove and nothing to destroy twice.
void EditorDialog::Shutdown() {
    if (engine != nullptr) {
        engine->ClearNotifyWindow();
    }
    EditorCloseAllHelp();
    if (refreshThread != nullptr) {
        running.store(0);
        // The thread may be inside a SendMessage to this thread: keep handling sent
        // messages until it has seen the flag.
        while (MsgWaitForMultipleObjects(1, &refreshThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // PeekMessageA delivers waiting sent messages to their window procedure by itself, so
            // no dispatch is needed. Waiting on the thread handle alone would deadlock: the thread
            // waits for its render message and this thread waits for the thread.
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(refreshThread);
        refreshThread = nullptr;
    }
    if (trayAdded) {
        Shell_NotifyIconA(NIM_DELETE, &trayIcon);
        trayAdded = false;
        trayIconsShown.fetch_sub(1);
    }
    if (trayIcon.hIcon != nullptr) {
        DestroyIcon(trayIcon.hIcon);
        trayIcon.hIcon = nullptr;
    }
    trayIcon.hWnd = nullptr;
}

// Writes at most capacity pointers and returns how many it wrote. The list holds 18 controls, so
// the arrays of 32 in HandleMessage take them all. A new control must be added here, or its press
// and notify messages will match nothing.
size_t EditorDialog::OwnControls(KvControl** out, size_t capacity) {
    KvControl* all[] = {&tabButtons[0], &tabButtons[1], &tabButtons[2], &trayButton,    &tabLabels[0],
                        &tabLabels[1],  &tabLabels[2],  &toggles[0],    &toggles[1],    &meters[0],
                        &meters[1],     &meters[2],     &meters[3],     &gainDisplays[0], &gainDisplays[1],
                        &gainKnobs[0],  &gainKnobs[1],  &logoLink};
    const size_t n = sizeof(all) / sizeof(all[0]) < capacity ? sizeof(all) / sizeof(all[0]) : capacity;
    for (size_t i = 0; i < n; ++i) {
        out[i] = all[i];
    }
    return n;
}

// Creates the controls, connects them to the core's faces and then makes the screens. Any failure
// returns at once and leaves the controls made so far; controlsReady stays false, so meter ticks
// and control notifications are ignored.
bool EditorDialog::CreateControls() {
    if (failControlsForTest || !CreateDecorations()) {
        return false;
    }
    HWND frame = Frame();
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    auto make = [&](KvControl& control, HBITMAP skin, HCURSOR cursor, RECT r, const RECT* hit) {
        return control.Create(controlModule, dialogWindow, skin, cursor, &r, hit);
    };

    static const uint32_t TAB_SKINS[3] = {IDB_TAB_EQUALIZER, IDB_TAB_ROOM, IDB_TAB_TUBE_AMP};
    for (int t = 0; t < 3; ++t) {
        tabSkins[t].Load(TAB_SKINS[t]);
        // Each tab is 38 pixels high and starts where the one above ends: tab 0 covers 340 to 378,
        // tab 1 378 to 416 and tab 2 416 to 454. The labels further down use the same rows, so
        // button and label line up.
        if (!make(tabButtons[t], tabSkins[t].handle, arrow, Rect(31, 340 + 38 * t, 69, 378 + 38 * t), nullptr)) {
            return false;
        }
        tabButtons[t].flags = BUTTON_TOGGLE;
        tabButtons[t].focusWindow = frame;
    }
    trayButtonSkin.Load(IDB_TRAY_BUTTON);
    if (!make(trayButton, trayButtonSkin.handle, arrow, Rect(520, 10, 542, 32), nullptr)) {
        return false;
    }
    trayButton.flags = BUTTON_MOMENTARY | BUTTON_HAS_FRAMES;
    for (int t = 0; t < 3; ++t) {
        if (!make(tabLabels[t], nullptr, arrow, Rect(70, 340 + 38 * t, 188, 378 + 38 * t), nullptr)) {
            return false;
        }
        tabLabels[t].flags = BUTTON_MOMENTARY;
        tabLabels[t].focusWindow = frame;
    }
    static const uint32_t TOGGLE_SKINS[2] = {IDB_TOGGLE_PRESETS, IDB_TOGGLE_POWER};
    // Only the toggles pass a hit rectangle, 31 by 20 pixels against a control of 54 by 45; every
    // other control passes null.
    const RECT toggleHit = Rect(3, 3, 34, 23);
    for (int i = 0; i < 2; ++i) {
        toggleSkins[i].Load(TOGGLE_SKINS[i]);
        if (!make(toggles[i], toggleSkins[i].handle, arrow, Rect(341, i == 0 ? 351 : 419, 395, i == 0 ? 396 : 464),
                  &toggleHit)) {
            return false;
        }
        toggles[i].flags = BUTTON_LATCH | BUTTON_HAS_FRAMES;
        toggles[i].focusWindow = frame;
    }
    toggles[1].SetState(1, false);
    meterSkin.Load(IDB_LED_METER);
    // The meters stand in two pairs: each is 12 pixels wide, with 3 pixels between partners (442 +
    // 12 = 454, next at 457) and 14 between the pairs (457 + 12 = 469, next at 483).
    static const LONG METER_LEFT[4] = {442, 457, 483, 498};
    for (int i = 0; i < 4; ++i) {
        if (!make(meters[i], meterSkin.handle, arrow, Rect(METER_LEFT[i], 55, METER_LEFT[i] + 12, 261), nullptr)) {
            return false;
        }
        meters[i].SetFrameCount(21);
        meters[i].SetRange(0, 21);
        meters[i].focusWindow = frame;
    }
    displaySkin.Load(IDB_GAIN_GLYPHS);
    for (int i = 0; i < 2; ++i) {
        if (!make(gainDisplays[i], displaySkin.handle, arrow, Rect(447, i == 0 ? 347 : 413, 523, i == 0 ? 373 : 439),
                  nullptr)) {
            return false;
        }
        // The display is 76 pixels wide (447 to 523), which is exactly four glyph cells of 19.
        gainDisplays[i].glyphWidth = 19;
        gainDisplays[i].pointPosition = 1;
        gainDisplays[i].clickMode = 0;
        gainDisplays[i].focusWindow = frame;
        gainDisplays[i].SetText("00");
    }
    knobSkin.Load(IDB_GAIN_KNOB);
    for (int i = 0; i < 2; ++i) {
        if (!make(gainKnobs[i], knobSkin.handle, arrow, Rect(414, i == 0 ? 340 : 405, 429, i == 0 ? 385 : 450),
                  nullptr)) {
            return false;
        }
        gainKnobs[i].SetFrameCount(8);
        gainKnobs[i].focusWindow = frame;
    }
    if (!make(logoLink, nullptr, LoadCursorA(nullptr, IDC_HAND), Rect(200, 340, 315, 460), nullptr)) {
        return false;
    }
    logoLink.flags = BUTTON_MOMENTARY;
    logoLink.focusWindow = frame;

    // The core reaches the controls only through these face pointers. They point at members of
    // this object, so they stay valid as long as the dialog object does.
    for (int t = 0; t < 3; ++t) {
        tabToggles[t].Attach(&tabButtons[t]);
        tabFaces[t] = &tabToggles[t];
    }
    for (int i = 0; i < 2; ++i) {
        toggleAdapters[i].Attach(&toggles[i]);
        toggleFaces[i] = &toggleAdapters[i];
        displayAdapters[i].Attach(&gainDisplays[i]);
        displayFaces[i] = &displayAdapters[i];
    }
    CreateScreens();
    // Set last, so that the meter timer and control notifications cannot reach half-built
    // controls.
    controlsReady = true;
    return true;
}

void EditorDialog::Layout(HWND window) {
    RECT r;
    const bool haveOrigin = GetWindowRect(window, &r) != FALSE;
    LayoutCanvas(haveOrigin, r.left, r.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// Copies the background into the update region, then invalidates the children so that they repaint
// themselves on top of it. The old bitmap is selected back before the memory DC is deleted, which
// leaves the background free for deletion in WM_DESTROY.
void EditorDialog::OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc != nullptr && backgroundBitmap != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, backgroundBitmap);
        BitBlt(dc, 0, 0, DIALOG_WIDTH, DIALOG_HEIGHT, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EnumChildWindows(window, &InvalidateChild, 0);
    EndPaint(window, &ps);
}

// Decides who gets a mouse message: a gain knob under the wheel, the frame being dragged, or the
// canvas. Left presses also move the focus to the frame, whichever of them takes the message.
void EditorDialog::OnMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    uint32_t x = LOWORD(lParam);
    uint32_t y = HIWORD(lParam);
    if (message == WM_LBUTTONDOWN) {
        SetFocus(GetParent(window));
    }
    if (message == WM_MOUSEWHEEL) {
        // The step count is signed, so the word has to pass through short: 65416 becomes -120. The
        // wheel's position comes in screen coordinates, unlike the other mouse messages, and can
        // be negative on a monitor left of or above the primary one.
        const int delta = static_cast<short>(HIWORD(wParam));
        const POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        for (RotaryKnob& knobControl : gainKnobs) {
            if (knobControl.Window() == nullptr) {
                continue;
            }
            POINT p = screen;
            if (!ScreenToClient(knobControl.Window(), &p)) {
                return;
            }
            if (knobControl.HitTest(p.x, p.y)) {
                // A disabled spinner (the code game or the credits screen own it) takes
                // no wheel steps.
                if (IsWindowEnabled(knobControl.Window())) {
                    knobControl.OnMouseWheel(p.x, p.y, 0, delta);
                }
                // Ends only the search for a knob; the message still goes on to the drag test and
                // the canvas.
                break;
            }
        }
        POINT p = screen;
        if (!ScreenToClient(window, &p)) {
            return;
        }
        // Brings the point into the same unsigned 16-bit form that LOWORD gives for the other
        // messages, so a client x of -5 becomes 65531 in both cases.
        x = uint16_t(p.x);
        y = uint16_t(p.y);
    }
    if (MouseDragsFrame(x, y, host->capture != nullptr, GetCapture() == window)) {
        HWND frame = GetParent(window);
        POINT cursor;
        RECT r;
        switch (message) {
        case WM_LBUTTONDOWN:
            if (GetCursorPos(&cursor) && GetWindowRect(frame, &r)) {
                // The distance from the frame's corner to the cursor stays fixed during the drag.
                // With the cursor at 500 and the frame's left edge at 420 it is 80, so moving the
                // cursor to 530 puts the edge at 450.
                dragOffset.x = cursor.x - r.left;
                dragOffset.y = cursor.y - r.top;
                SetCapture(window);
            }
            break;
        case WM_MOUSEMOVE:
            if ((wParam & MK_LBUTTON) != 0 && GetCapture() == window && GetCursorPos(&cursor)) {
                if (SetWindowPos(frame, nullptr, cursor.x - dragOffset.x, cursor.y - dragOffset.y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER)) {
                    // The dialog is a child window and gets no WM_MOVE when only its frame moves,
                    // yet Layout depends on the screen position, so the message is posted by hand.
                    PostMessageA(window, WM_MOVE, 0, 0);
                    UpdateWindow(window);
                }
            }
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            break;
        default:
            break;
        }
        return;
    }
    host->HandleMessage(window, message, wParam, CanvasPosition(x, y));
}

// Either mouse button brings the frame back and clears the start-minimized value that HideToTray
// sets.
void EditorDialog::OnTray(LPARAM mouseMessage) {
    if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN) {
        HWND frame = Frame();
        ShowWindow(frame, SW_SHOW);
        SetForegroundWindow(frame);
        SetMinimizedValue(false);
    }
}

// Changes only the window position in a copy of the settings, so all other stored fields are
// handed back as they were. If the rectangle cannot be read, the old position stays.
void EditorDialog::HideToTray() {
    HWND frame = Frame();
    SettingsBlock block;
    std::memcpy(&block, &store.settings, sizeof block);
    RECT r;
    if (GetWindowRect(frame, &r)) {
        block.windowLeft = r.left;
        block.windowTop = r.top;
    }
    store.SetSettings(block);
    SetMinimizedValue(true);
    ShowWindow(frame, SW_HIDE);
}

// Finds the reaction by the control's address. A tab's button and its label both select the same
// tab, and the meters have no branch, so their notifications do nothing.
void EditorDialog::OnControlNotify(KvControl* control, uint32_t code) {
    for (uint32_t t = 0; t < TAB_COUNT; ++t) {
        if (control == &tabButtons[t] || control == &tabLabels[t]) {
            SelectTab(t);
            return;
        }
    }
    if (control == &toggles[0]) {
        OnPresetsToggle(toggles[0].state);
    } else if (control == &toggles[1]) {
        OnPowerToggle(toggles[1].state);
    } else if (control == &gainDisplays[0]) {
        ResetInputGain();
    } else if (control == &gainDisplays[1]) {
        OnOutputDisplay(code);
    } else if (control == &gainKnobs[0] || control == &gainKnobs[1]) {
        StepGain(control == &gainKnobs[0] ? 0 : 1, code, GetTickCount());
    } else if (control == &logoLink) {
        if (openHookForTest != nullptr) {
            openHookForTest(MAKER_HOME_PAGE);
        } else {
            EditorOpenAddress(MAKER_HOME_PAGE);
        }
    } else if (control == &trayButton) {
        HideToTray();
    }
}

void EditorDialog::ShowBitDepthError() {
    // MB_HELP adds a Help button, which makes Windows send WM_HELP to the owner window.
    // HandleMessage recognises the button's id, 9, and opens the bit-depth topic instead of the
    // main one.
    MessageBoxA(dialogWindow, BIT_DEPTH_TEXT, "Error", MB_HELP | MB_ICONHAND);
}

void EditorDialog::OpenHelp(uint32_t topic) {
    if (helpHookForTest != nullptr) {
        helpHookForTest(topic);
        return;
    }
    EditorOpenHelpTopic(host->window, host->GetHelpPath(), topic);
}

// Returns true when the message is finished here and false when the default handling should still
// follow. Messages that arrive before OnInitDialog has made the host are left alone, so
// WM_INITDIALOG has to be passed in after it, or the background and the meter timer are never set
// up.
bool EditorDialog::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (host == nullptr) {
        return false;
    }
    // The registered number is 0 if registration failed; without the second test every WM_NULL
    // would then count as a shell restart.
    if (message == taskbarCreatedMessage && message != 0) {
        // A restarted shell forgets the icons: the editor is reached only through its.
        AddTrayIcon();
        return false;
    }
    if (window != nullptr && message != WM_DESTROY) {
        RECT r;
        // Notices a moved frame from whatever message comes next. The new origin is stored before
        // WM_MOVE is sent, because that message passes through this same check and would otherwise
        // send itself again without end.
        if (GetWindowRect(window, &r) && (r.left != lastOrigin.x || r.top != lastOrigin.y)) {
            lastOrigin.x = r.left;
            lastOrigin.y = r.top;
            SendMessageA(window, WM_MOVE, 0, 0);
        }
    }
    switch (message) {
    case WM_INITDIALOG:
        backgroundBitmap = EditorLoadBitmap(IDB_DIALOG_BACKGROUND);
        SetTimer(window, TIMER_METERS, METER_PERIOD_MS, nullptr);
        Layout(window);
        return false;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
        Layout(window);
        return false;
    case WM_DISPLAYCHANGE:
        SendMessageA(window, WM_MOVE, 0, 0);
        RedrawWindow(dialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return false;
    case WM_PAINT:
        OnPaint(window);
        return false;
    case WM_ACTIVATE:
        // The high word is nonzero while the window is minimized, and frames then stop. They start
        // again only if the dialog is really visible.
        if (HIWORD(wParam) != 0) {
            active.store(0);
        } else if (IsWindowVisible(dialogWindow)) {
            active.store(1);
        }
        return false;
    case WM_SETFOCUS:
        host->HandleMessage(window, message, wParam, lParam);
        return false;
    case WM_KILLFOCUS:
        // The real button release may go to another window once the focus is lost, so both the
        // canvas and the pressed control get an artificial one and nothing stays held down.
        if (host->capture != nullptr) {
            host->HandleMessage(window, WM_LBUTTONUP, 0, 0);
        }
        if (pressedControl != nullptr) {
            PostMessageA(pressedControl, WM_LBUTTONUP, 0, 0);
        }
        host->HandleMessage(window, message, wParam, lParam);
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // Ctrl+F4 closes the frame. The close is posted, so the windows are not destroyed while
        // this key message is still being handled.
        if (message == WM_KEYDOWN && wParam == VK_F4 && (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) {
            PostMessageA(Frame(), WM_CLOSE, 0, 0);
            return false;
        }
        host->HandleMessage(window, message, wParam, lParam);
        return false;
    case WM_TIMER:
        if (wParam == TIMER_METERS) {
            if (controlsReady) {
                int32_t frames[METER_COUNT];
                UpdateMeters(frames);
                for (uint32_t i = 0; i < METER_COUNT; ++i) {
                    meters[i].SetValue(frames[i]);
                }
            }
        } else if (wParam == TIMER_CODE_GAME) {
            OnCodeGameTimer();
        } else {
            host->HandleMessage(window, message, wParam, lParam);
        }
        return false;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        OnMouse(window, message, wParam, lParam);
        return false;
    case WM_HELP: {
        // Read only a record that says it is one.
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        const bool bitDepth = info != nullptr && info->cbSize >= sizeof(HELPINFO) &&
                              info->iCtrlId == int(HELP_ID_BIT_DEPTH_BUTTON);
        OpenHelp(bitDepth ? HELP_CONTEXT_BIT_DEPTH : HELP_CONTEXT_MAIN);
        return true;  // handled here, so the dialog does not pass it on to the frame again
    }
    case WM_DESTROY:
        // Only asks the thread to stop; Shutdown does the waiting.
        running.store(0);
        host->Release();
        EditorDeleteBitmap(backgroundBitmap);
        backgroundBitmap = nullptr;
        // The position has to be read here, while the dialog still has its frame.
        SaveState();
        return false;
    case WM_EDITOR_RENDER:
        // Tested again because active may have been cleared between the thread's own check and the
        // arrival of this message.
        if (active.load() != 0) {
            host->Tick();
        }
        return true;
    case WM_EDITOR_REFRESH:
        Refresh();
        return true;
    case WM_EDITOR_PARAMS_CHANGED:
        OnParamsChanged();
        return true;
    case WM_EDITOR_FORMAT_CHANGED:
        OnFormatChanged();
        return true;
    case WM_EDITOR_SELECT_PRESET:
        // The word would be a pointer taken from the message queue, which anyone may
        // post: it is never read. In-process callers use SelectPresetByName.
        return true;
    case WM_EDITOR_CONTROL_PRESSED: {
        KvControl* own[32];
        KvControl* control = KvControl::MatchPressed(wParam, own, OwnControls(own, 32));
        // Remembered for WM_KILLFOCUS; a press that matches none of the own controls clears it.
        pressedControl = control != nullptr ? control->Window() : nullptr;
        return true;
    }
    case WM_EDITOR_DISPLAYS_IDLE:
        OnDisplaysIdle();
        return true;
    case WM_EDITOR_CONTROL_NOTIFY: {
        KvControl* own[32];
        KvControl* control = KvControl::MatchNotify(wParam, own, OwnControls(own, 32));
        if (control != nullptr && controlsReady) {
            OnControlNotify(control, uint32_t(lParam));
        }
        return true;
    }
    case WM_EDITOR_TRAY:
        OnTray(lParam);
        return false;
    default:
        return false;
    }
}

// Leaves out the tray button and the meters, so the editor can still be hidden while the other
// controls are locked. Controls without a window are skipped, as creation may have stopped early.
void EditorDialog::SetControlsEnabled(bool enable) {
    const BOOL on = enable ? TRUE : FALSE;
    KvControl* list[] = {&tabButtons[0], &tabButtons[1], &tabButtons[2], &toggles[0],   &toggles[1],
                         &gainKnobs[0],  &gainKnobs[1],  &gainDisplays[0], &gainDisplays[1], &logoLink,
                         &tabLabels[0],  &tabLabels[1],  &tabLabels[2]};
    for (KvControl* c : list) {
        if (c->Window() != nullptr) {
            EnableWindow(c->Window(), on);
        }
    }
}

// Covers both knobs and the first display; the second display keeps its state.
void EditorDialog::SetGainControlsEnabled(bool enable) {
    for (KvControl* c : {static_cast<KvControl*>(&gainKnobs[0]), static_cast<KvControl*>(&gainDisplays[0]),
                         static_cast<KvControl*>(&gainKnobs[1])}) {
        if (c->Window() != nullptr) {
            EnableWindow(c->Window(), enable ? TRUE : FALSE);
        }
    }
}

// Stops a running timer first, so one timer at most uses this id and the new period counts from
// now.
void EditorDialog::SetCodeTimer(uint32_t milliseconds) {
    KillTimer(dialogWindow, TIMER_CODE_GAME);
    SetTimer(dialogWindow, TIMER_CODE_GAME, milliseconds, nullptr);
}

void EditorDialog::StopCodeTimer() { KillTimer(dialogWindow, TIMER_CODE_GAME); }

// Targets without a native control give null, which PressControlKey ignores and ControlEnabled
// reports as disabled.
KvControl* EditorDialog::ShortcutControl(ShortcutTarget target) {
    switch (target) {
    case SHORTCUT_PRESETS_TOGGLE:
        return &toggles[0];
    case SHORTCUT_POWER_TOGGLE:
        return &toggles[1];
    case SHORTCUT_INPUT_SPINNER:
        return &gainKnobs[0];
    case SHORTCUT_OUTPUT_SPINNER:
        return &gainKnobs[1];
    default:
        return nullptr;
    }
}

// Calls the control's key handlers directly, so the shortcut works without the control having the
// focus. It does not test whether the control is enabled; ControlEnabled answers that separately.
void EditorDialog::PressControlKey(ShortcutTarget target, bool down, uint32_t key) {
    KvControl* control = ShortcutControl(target);
    if (control == nullptr || control->Window() == nullptr) {
        return;
    }
    if (down) {
        control->OnKeyDown(key);
    } else {
        control->OnKeyUp(key);
    }
}

bool EditorDialog::ControlEnabled(ShortcutTarget target) {
    KvControl* control = ShortcutControl(target);
    return control != nullptr && control->Window() != nullptr && IsWindowEnabled(control->Window());
}
