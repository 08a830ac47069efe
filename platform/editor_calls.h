// The Win32 calls the editor's screens and dialog make besides drawing: HTML Help,
// the shell's "open", fonts, skin bitmaps from the library's resources, enabling a
// window, the C runtime's random numbers and clock, and the tick count. On Windows each
// is one plain call; natively they act on a fake that tests script and inspect.
#pragma once

#include <cstdint>
#include <string>

#include "platform/module_handle.h"
#include "platform/surface_window.h"
#include "platform/win32_types.h"

constexpr uint32_t HH_COMMAND_HELP_CONTEXT = 0x000F;
constexpr uint32_t HH_COMMAND_CLOSE_ALL = 0x0012;

// HtmlHelpA (window, path, HH_HELP_CONTEXT, topic); failures are ignored.
void EditorOpenHelpTopic(HWND window, const std::string& helpPath, uint32_t topic);
// HtmlHelpA (no window, no file, HH_CLOSE_ALL, 0).
void EditorCloseAllHelp();
// ShellExecuteA (no window, "open", address, no parameters, no folder, SW_SHOWNORMAL).
void EditorOpenAddress(const std::string& address);

// CreateFontA (height, 0, 0, 0, weight, no italic, underline or strike-out, charset 0,
// default precisions, quality and pitch, face); DeleteObject.
HFONT EditorCreateFont(int32_t height, int32_t weight, const char* face);
void EditorDeleteFont(HFONT font);

// The module every skin bitmap is loaded from (the library itself); set by the editor
// before it builds anything.
void EditorSetResourceModule(HINSTANCE module);
HINSTANCE EditorResourceModule();
// LoadBitmapA (module, resource); null when the resource is missing.
HBITMAP EditorLoadBitmap(uint32_t resourceId);
void EditorDeleteBitmap(HBITMAP bitmap);

// EnableWindow; answers whether the window was disabled before.
bool EditorEnableWindow(HWND window, bool enable);

// The C runtime's rand, srand and time.
int EditorRand();
void EditorSrand(uint32_t seed);
uint32_t EditorTime();

// GetTickCount; natively the widget host's fake clock (SurfaceFake::tick), so one
// injected clock drives the host, the animator and the screens together.
inline uint32_t EditorTickCount() { return SurfaceTickCount(); }

#ifndef _WIN32
#include <deque>
#include <functional>
#include <map>
#include <vector>

struct EditorCallsFake {
    struct HelpCall {
        HWND window;
        std::string path;
        uint32_t command;  // HH_COMMAND_HELP_CONTEXT or HH_COMMAND_CLOSE_ALL
        uint32_t topic;
    };
    std::vector<HelpCall> help;
    std::vector<std::string> opened;  // addresses passed to the shell's "open"
    int liveFonts = 0;                // fonts made and not yet deleted
    std::vector<int32_t> fontHeights;
    // Skin bitmaps by resource number: a test puts the bitmaps it wants loaded here;
    // a missing number loads as null. Loading hands out a copy the caller owns.
    std::map<uint32_t, NativeBitmap> bitmaps;
    int liveBitmaps = 0;
    struct EnableCall {
        HWND window;
        bool enable;
    };
    std::vector<EnableCall> enables;
    std::map<HWND, bool> disabled;  // the windows currently disabled
    // rand answers these in order, then 0; srand and time are recorded and answered.
    std::deque<int> randValues;
    std::vector<uint32_t> seeds;
    uint32_t timeValue = 0;

    void Reset() { *this = EditorCallsFake(); }
};
EditorCallsFake& TheEditorCallsFake();
#endif
