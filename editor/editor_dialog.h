// The editor's dialog: the controller behind the child dialog of the editor's frame.
// On Windows it owns the native controls around the canvas, their skins, the tray icon
// and the refresh thread, and turns the dialog's and the frame's messages into the
// core's reactions. Natively only the registry question is left.
#pragma once

#include <cstdint>

#include "editor/dialog_core.h"
#include "platform/win32_types.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <atomic>

#include "editor/control_faces_win32.h"
#include "ui/kv_control_kinds.h"
#endif

// The registry's answer whether the editor starts hidden in the notification area;
// true when the value is missing.
bool ReadStartMinimizedSetting();

#ifdef _WIN32

constexpr uint32_t HELP_ID_BIT_DEPTH_BUTTON = 9;  // the Help button of the bit-depth message box
constexpr const char* MAKER_HOME_PAGE = "http://www.korvane.com/";

// One skin bitmap, deleted with its holder.
struct SkinBitmap {
    HBITMAP handle = nullptr;
    SkinBitmap() = default;
    SkinBitmap(const SkinBitmap&) = delete;
    SkinBitmap& operator=(const SkinBitmap&) = delete;
    ~SkinBitmap();
    void Load(uint32_t resourceId);
};

class EditorDialog : public DialogCore {
public:
    explicit EditorDialog(EngineInterface* engine);
    ~EditorDialog() override;

    static bool ReadStartMinimized() { return ReadStartMinimizedSetting(); }

    bool OnInitDialog(HWND dialog);
    static DWORD WINAPI RefreshThreadProc(LPVOID context);
    DWORD RefreshLoop();
    void SaveState();
    void RestoreState();
    void Shutdown();
    bool HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateControls();
    void OnControlNotify(KvControl* control, uint32_t code);
    void ShowBitDepthError();

    // The frame window (the dialog's parent).
    HWND Frame() const { return dialogWindow != nullptr ? GetParent(dialogWindow) : nullptr; }
    // Every native control of the dialog, for matching the controls' messages.
    size_t OwnControls(KvControl** out, size_t capacity);
    bool TrayIconAdded() const { return trayAdded; }
    // Tray icons this process's editors have added and not yet removed.
    static int TrayIconsShown() { return trayIconsShown.load(); }

    // Test hooks: forces the next CreateControls to fail at its start.
    static bool failControlsForTest;
    static std::atomic<int> trayIconsShown;
    // Test hook: when set, help topics go here instead of to HTML Help.
    static void (*helpHookForTest)(uint32_t topic);
    // Test hook: when set, the logo's address goes here instead of to the shell.
    static void (*openHookForTest)(const char* address);

    HWND dialogWindow = nullptr;
    HANDLE refreshThread = nullptr;
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> active{0};
    HFONT canvasFont = nullptr;
    HBITMAP backgroundBitmap = nullptr;
    HBITMAP canvasBitmap = nullptr;
    NOTIFYICONDATAA trayIcon = {};
    bool trayAdded = false;
    UINT taskbarCreatedMessage = 0;
    POINT lastOrigin = {20000, 20000};
    POINT dragOffset = {0, 0};
    HWND pressedControl = nullptr;
    HINSTANCE controlModule = nullptr;  // windows and classes are made in it
    bool controlsReady = false;

    // The skins come before the controls, so that the controls go first.
    SkinBitmap tabSkins[3];
    SkinBitmap toggleSkins[2];
    SkinBitmap meterSkin, displaySkin, knobSkin, trayButtonSkin;
    BitmapButton tabButtons[3];
    BitmapButton trayButton;
    BitmapButton tabLabels[3];
    BitmapButton toggles[2];
    LedMeter meters[4];
    TextDisplay gainDisplays[2];
    RotaryKnob gainKnobs[2];
    BitmapButton logoLink;
    BitmapButtonToggle tabToggles[3];
    BitmapButtonToggle toggleAdapters[2];
    TextDisplayFace displayAdapters[2];

protected:
    void SetControlsEnabled(bool enable) override;
    void SetGainControlsEnabled(bool enable) override;
    void SetCodeTimer(uint32_t milliseconds) override;
    void StopCodeTimer() override;
    void PressControlKey(ShortcutTarget target, bool down, uint32_t key) override;
    bool ControlEnabled(ShortcutTarget target) override;

private:
    void Layout(HWND window);
    void AddTrayIcon();
    void OnMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint(HWND window);
    void OnTray(LPARAM mouseMessage);
    void HideToTray();
    void OpenHelp(uint32_t topic);
    KvControl* ShortcutControl(ShortcutTarget target);
};

#else

class EditorDialog : public DialogCore {
public:
    explicit EditorDialog(EngineInterface* engine) : DialogCore(engine) {}
    static bool ReadStartMinimized() { return ReadStartMinimizedSetting(); }
};

#endif
