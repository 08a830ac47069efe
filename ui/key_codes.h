// The virtual-key codes the drawn widgets react to. Windows' own VK_ names are macros
// there and absent natively, so the toolkit names the few it needs itself.
#pragma once

#include <cstdint>

constexpr uint32_t KEYCODE_BACK = 0x08;
constexpr uint32_t KEYCODE_ENTER = 0x0D;
constexpr uint32_t KEYCODE_SPACE = 0x20;
constexpr uint32_t KEYCODE_PAGE_UP = 0x21;
constexpr uint32_t KEYCODE_PAGE_DOWN = 0x22;
constexpr uint32_t KEYCODE_END = 0x23;
constexpr uint32_t KEYCODE_HOME = 0x24;
constexpr uint32_t KEYCODE_LEFT = 0x25;
constexpr uint32_t KEYCODE_UP = 0x26;
constexpr uint32_t KEYCODE_RIGHT = 0x27;
constexpr uint32_t KEYCODE_DOWN = 0x28;
constexpr uint32_t KEYCODE_DELETE = 0x2E;
constexpr uint32_t KEYCODE_F2 = 0x71;
