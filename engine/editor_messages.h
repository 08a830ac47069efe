// The editor's private window messages, shared by everyone that posts or sends them.
#pragma once

#include "platform/win32_types.h"

constexpr UINT WM_EDITOR_RENDER = WM_USER + 2;           // 0x402
constexpr UINT WM_EDITOR_REFRESH = WM_USER + 3;          // 0x403
constexpr UINT WM_EDITOR_PARAMS_CHANGED = WM_USER + 4;   // 0x404
constexpr UINT WM_EDITOR_FORMAT_CHANGED = WM_USER + 5;   // 0x405
constexpr UINT WM_EDITOR_SELECT_PRESET = WM_USER + 6;    // 0x406
constexpr UINT WM_EDITOR_CONTROL_PRESSED = WM_USER + 7;  // 0x407
constexpr UINT WM_EDITOR_DISPLAYS_IDLE = WM_USER + 8;    // 0x408
constexpr UINT WM_EDITOR_CONTROL_NOTIFY = WM_USER + 9;   // 0x409
constexpr UINT WM_EDITOR_TRAY = 0xBD0;
